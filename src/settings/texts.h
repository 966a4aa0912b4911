#pragma once
// The texts of the settings editor's boxes, each defined once here.

#include <string>
#include <string_view>

#include "gui/texts.h"

// Title and text of the box a refused Save shows (the field's label follows the text).
inline constexpr const char* OPTS_SAVE_ERROR_TITLE = gui::kErrorTitle;
inline constexpr const char* OPTS_SAVE_ERROR_TEXT = gui::kInvalidValueFor;
inline constexpr const char* OPTS_SAVE_ERROR_TAIL = "\nNo setting was saved.";

// The whole text of that box for the field labelled `label`.
inline std::string opts_SaveErrorText(std::string_view label) {
    std::string text = OPTS_SAVE_ERROR_TEXT;
    text += '"';
    text += label;
    text += '"';
    text += OPTS_SAVE_ERROR_TAIL;
    return text;
}
