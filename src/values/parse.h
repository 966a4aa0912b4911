#pragma once
// Strict parsers for text typed by the operator or sent by the controller.
// Accepted: optional blanks (spaces, tabs), an optional sign '+' or '-', decimal digits,
// optional blanks. Leading zeros are plain decimal ("07" is 7, never octal).
// Never accepted: hex ("0x10"), exponents ("1e3", but see parseDecimalWithExponent), "inf",
// "nan", thousands separators, an empty text, or anything else around the number.

#include <optional>
#include <string>
#include <string_view>

namespace values {

// Whole numbers only: "7", " -12 ", "+07". "7.0" is rejected; so is a value outside the
// range of long long.
std::optional<long long> parseInt(std::string_view text);

// Decimals: digits with an optional fraction ("12", "12.5", "12.", ".5", "-0.25").
// No exponent: formatDouble never writes one.
// The result is the nearest double and is always finite: a text too large for a double is
// rejected (nullopt), one too small to tell from zero reads as 0.0 with its sign.
std::optional<double> parseDecimal(std::string_view text);

// The text without the white space (spaces, tabs, line ends) around it.
std::string_view trimSpace(std::string_view text);

// A decimal as a field takes it: parseDecimal's form with an optional exponent ("1.25e2",
// "-2.5E-1"), and any white space around it (line ends too), none inside. The value is the
// double nearest to the whole text; one too small to tell from zero reads as 0.0 with the
// mantissa's sign, one too large for a double is rejected.
std::optional<double> parseDecimalWithExponent(std::string_view text);

// A dotted IPv4 address: exactly four decimal numbers 0..255 joined by single points, nothing
// around or between them ("10.0.0.7"; "010" is 10, never octal). Gives the address written
// without leading zeros; nullopt for anything else ("999.300..1", "1.2.3", a NUL byte, blanks).
std::optional<std::string> canonicalIpv4(std::string_view text);

}  // namespace values
