#pragma once
// The texts of the settings editor's boxes, each defined once here.

#include "gui/texts.h"

// Title and text of the box a refused Save shows (the field's label follows the text).
inline constexpr const char* OPTS_SAVE_ERROR_TITLE = gui::kErrorTitle;
inline constexpr const char* OPTS_SAVE_ERROR_TEXT = gui::kInvalidValueFor;
inline constexpr const char* OPTS_SAVE_ERROR_TAIL = "\nNo setting was saved.";
