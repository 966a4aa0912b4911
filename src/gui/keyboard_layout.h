// Layout and key rules of the on-screen keyboards, as plain data and pure functions.
// The Tk view (gui/keyboard.h) builds its buttons from keyboard::layout() and runs
// keyboard::press() on every key press, so both are tested here without a display.
#pragma once

#include "gui/field_kinds.h"
#include "gui/keyboard_kinds.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where owners find the keys they wire.
inline constexpr int keyboard_ESC_NUMPAD_IND = 0;  // in specialNumpadKeys
inline constexpr int keyboard_OK_NUMPAD_IND = 1;
inline constexpr int keyboard_DEL_QWERTY_IND = 0;  // in rows[keyboard_QWERTY_SPECIAL_CHARS_ROW_IND]
inline constexpr int keyboard_SPACE_QWERTY_IND = 1;
inline constexpr int keyboard_OK_QWERTY_IND = 2;
inline constexpr int keyboard_ESC_QWERTY_IND = 3;
inline constexpr int keyboard_QWERTY_SPECIAL_CHARS_ROW_IND = 4;
inline constexpr int keyboard_QWERTY_SHIFT_CHAR_ROW_IND = 2;
inline constexpr int keyboard_QWERTY_SHIFT_CHAR_COL_IND = 0;

namespace keyboard {

// Look and grid span of one kind of key.
struct KeyStyle {
    std::string_view bg;
    std::string_view fg;
    std::string_view activeBg;
    std::string_view activeFg;
    int width;   // characters
    int height;  // text lines
    int rowspan;
    int colspan;
    int padx;
    int pady;
};

inline constexpr KeyStyle keyDict{"whitesmoke", "black", "whitesmoke", "black", 6, 2, 1, 1, 1, 1};
inline constexpr KeyStyle specialKeyDict{"whitesmoke", "black", "whitesmoke", "black", 6, 3, 2, 1, 1, 1};
inline constexpr KeyStyle delKeyDict{"whitesmoke", "darkorange", "whitesmoke", "darkorange", 6, 2, 1, 2, 1, 1};
inline constexpr KeyStyle spaceKeyDict{"whitesmoke", "black", "whitesmoke", "black", 6, 2, 1, 11, 1, 1};
inline constexpr KeyStyle okKeyDict{"whitesmoke", "green", "whitesmoke", "green", 6, 2, 1, 2, 1, 1};
inline constexpr KeyStyle escKeyDict{"whitesmoke", "red", "whitesmoke", "red", 6, 2, 1, 2, 1, 1};

inline constexpr std::string_view keyFont = "Calibri 12 ";
inline constexpr std::string_view entryFont = "Calibri 16";
inline constexpr int numpadEntryWidth = 21;
inline constexpr int qwertyEntryWidth = 92;

// Captions of the numeric pads, by grid row and column.
inline constexpr std::array<std::array<std::string_view, 3>, 4> numpadLayout{{
    {"7", "8", "9"},
    {"4", "5", "6"},
    {"1", "2", "3"},
    {"0", ".", "Del"},
}};

// Character rows of the text keyboard, by grid row and column; letters start lower case.
inline constexpr std::array<std::array<std::string_view, 17>, 4> qwertyLayout{{
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "!", "|", "\\", "\"", "$", "%", "&"},
    {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "/", "(", ")", "?", "'", "[", "]"},
    {"SHIFT", "a", "s", "d", "f", "g", "h", "j", "k", "l", "@", ";", ",", ":", ".", "_", "*"},
    {"<", ">", "z", "x", "c", "v", "b", "n", "m", "#", "+", "-", "/", "^", "=", "{", "}"},
}};

// How the point key behaves: at most one point in the value, or any number of them.
enum class PointRule { OnePoint, AnyPoints };

// One key as the view builds it.
struct KeyPlacement {
    int listRow;  // numpadKeys / rows index; -1 for specialNumpadKeys
    int listPos;  // position inside that list
    int gridRow;
    int gridCol;
    const KeyStyle* style;
    std::string_view caption;
    std::string_view fg;  // text colour; differs from style->fg for Del, Esc, Ok of the pads and SHIFT
    bool withEntry;       // the key moves the keyboard entry's cursor after an edit
    bool disabled;        // the pads' point key for whole numbers
    PointRule pointRule;
};

// Every key of a keyboard kind, in build order. Kinds that build no keys give an empty list.
// valueType is the edited field's content kind; only Int matters.
std::vector<KeyPlacement> layout(int keyboardType, gui::ContentKind valueType);
// The same with the content by name ("Int", "Float", "Text", "Values").
std::vector<KeyPlacement> layout(int keyboardType, std::string_view valueType);

// Whether a kind builds an entry and keys at all, and the width of its entry.
bool buildsKeys(int keyboardType);
int entryWidth(int keyboardType);

// The effect of pressing a key whose character is chr on the value.
struct PressResult {
    std::string value;  // the variable's new text
    bool moveCursor;    // put the entry's insertion cursor at the end
};
// Empty when the press changes nothing (Esc, Ok, SHIFT, a refused point, Del on an empty value).
std::optional<PressResult> press(std::string_view value, std::string_view chr, PointRule rule);

// The value without its last character (a whole UTF-8 sequence, never a byte of one).
std::string withoutLastChar(std::string_view value);

// The text without its trailing white space: blanks, tabs, line breaks and the other ASCII
// separators (0x1C-0x1F), and the Unicode spaces (no-break space, em space, ideographic space...)
// in their UTF-8 form. What a keyboard pop-up keeps as the value from before it opened.
std::string withoutTrailingWhitespace(std::string_view text);

}  // namespace keyboard

// The case toggle of a character key: lower case (at least one letter, all letters lower) turns
// upper, anything else turns lower. Digits and signs stay as they are.
std::string keyboard_toggledCase(std::string_view chr);
