#pragma once
// The texts of the boxes a field shows, and the start of the one a refused save of an editor
// shows: each defined once here.

namespace gui {

inline constexpr const char* kErrorTitle = "Error";
inline constexpr const char* kInvalidValuePrefix = "Invalid value!\nResetting to default value: ";
inline constexpr const char* kTooManyChars = "Too Many Characters Inserted!";
// The start of the box a refused save of an editor shows, before the field's label (the
// settings editor, and the program on screen before a pop-up or an upload).
inline constexpr const char* kInvalidValueFor = "Invalid value for ";

}  // namespace gui
