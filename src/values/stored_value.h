#pragma once
// A stored value keeps its kind: whole numbers, doubles and texts are never mixed up.

#include <string>
#include <string_view>
#include <variant>

namespace values {

using Value = std::variant<long long, double, std::string>;

// Shortest fixed-point text that reads back to the same double, never with an exponent, and
// with ".0" when the value is whole: 20.0 -> "20.0", 0.3 -> "0.3", 1e-7 -> "0.0000001".
// -0.0 gives "-0.0". Non-finite values give "inf", "-inf" and "nan"; parseDecimal rejects
// those texts, so they never come back as numbers.
std::string formatDouble(double v);

// Plain text of a stored value: whole numbers in decimal, doubles through formatDouble,
// texts unchanged.
std::string toText(const Value& v);

// "%.*f": the exact binary value of v rounded to `decimals` places, ties to even
// (0.125, 2 -> "0.12"; 0.375, 2 -> "0.38"; 2.675, 2 -> "2.67"). Non-finite values give
// formatDouble(v). Throws std::invalid_argument when decimals is outside 0..17.
std::string roundToText(double v, int decimals);

// The double nearest to roundToText(v, decimals); non-finite values come back unchanged.
double roundTo(double v, int decimals);

// A byte string as a field can show it: valid UTF-8 unchanged; anything else read byte by byte
// as Latin-1 (a text from the controller may carry bytes above 127).
std::string displayableText(std::string_view text);

// What a field shows for a stored text: displayableText without the trailing blanks, tabs,
// line ends and NULs (the controller pads its text registers with NULs). Editors keep the
// stored text as it is while their field still shows exactly this.
std::string shownStoredText(std::string_view stored);

}  // namespace values
