#pragma once

// Kinds of on-screen keyboard a field can offer (the `withKeyboard` key of a field record).
inline constexpr int keyboard_QWERTY = 0;
inline constexpr int keyboard_NUMPAD = 1;
inline constexpr int keyboard_DISABLED = 2;  // a keyboard button shown disabled, opening nothing
inline constexpr int keyboard_NUMPAD_MULTIPOINT = 3;
