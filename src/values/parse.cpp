#include "values/parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace values {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Splits off an optional sign; returns the text after it.
std::string_view takeSign(std::string_view text, bool& negative)
{
    negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    return text;
}

}  // namespace

std::string_view trimSpace(std::string_view text)
{
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<long long> parseInt(std::string_view text)
{
    bool negative = false;
    const std::string_view digits = takeSign(trimBlanks(text), negative);
    if (digits.empty()) {
        return std::nullopt;
    }
    for (char c : digits) {
        if (!isDigit(c)) {
            return std::nullopt;
        }
    }
    // from_chars takes '-' but not '+'; parse with the minus kept so LLONG_MIN still fits.
    std::string body;
    body.reserve(digits.size() + 1);
    if (negative) {
        body += '-';
    }
    body += digits;
    long long value = 0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), value, 10);
    if (res.ec != std::errc{} || res.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseDecimal(std::string_view text)
{
    bool negative = false;
    const std::string_view number = takeSign(trimBlanks(text), negative);
    std::size_t intDigits = 0;
    std::size_t fracDigits = 0;
    std::size_t pos = 0;
    while (pos < number.size() && isDigit(number[pos])) {
        ++intDigits;
        ++pos;
    }
    if (pos < number.size() && number[pos] == '.') {
        ++pos;
        while (pos < number.size() && isDigit(number[pos])) {
            ++fracDigits;
            ++pos;
        }
    }
    if (pos != number.size() || intDigits + fracDigits == 0) {
        return std::nullopt;
    }
    std::string body;
    body.reserve(number.size() + 1);
    if (negative) {
        body += '-';
    }
    body += number;
    double value = 0.0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), value,
                                     std::chars_format::fixed);
    if (res.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    if (res.ec == std::errc::result_out_of_range) {
        // Too large (a non-zero digit before the point) is rejected; too small reads as zero.
        if (number.substr(0, intDigits).find_first_not_of('0') != std::string_view::npos) {
            return std::nullopt;
        }
        return negative ? -0.0 : 0.0;
    }
    if (res.ec != std::errc{}) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseDecimalWithExponent(std::string_view text)
{
    text = trimSpace(text);
    const auto e = text.find_first_of("eE");
    if (e == std::string_view::npos) {
        return parseDecimal(text);
    }
    // The mantissa and the exponent must each pass the strict parsers.
    const std::string_view mantissa = text.substr(0, e);
    const std::string_view exponent = text.substr(e + 1);
    const auto hasSpace = [](std::string_view s) { return std::any_of(s.begin(), s.end(), isSpace); };
    if (hasSpace(mantissa) || hasSpace(exponent)) {
        return std::nullopt;
    }
    const auto m = parseDecimal(mantissa);
    if (!m || !parseInt(exponent)) {
        return std::nullopt;
    }
    const bool negativeExponent = exponent.front() == '-';
    // from_chars takes no leading '+'; the text is known to be a plain decimal by now.
    const std::string body(text.front() == '+' ? text.substr(1) : text);
    double v = 0.0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (res.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to tell from zero reads as zero; too large is no usable number.
        if (negativeExponent || *m == 0.0) {
            return std::signbit(*m) ? -0.0 : 0.0;
        }
        return std::nullopt;
    }
    if (res.ec != std::errc{} || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

}  // namespace values
