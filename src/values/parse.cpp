#include "values/parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace values {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Splits off an optional sign; returns the text after it.
std::string_view takeSign(std::string_view text, bool& negative) {
    negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    return text;
}

// Sign, digits, an optional point and digits, at least one digit: the form alone, whatever
// the size (a long mantissa may still be a small value once its exponent applies).
bool isDecimalForm(std::string_view text) {
    bool negative = false;
    text = takeSign(text, negative);
    const auto point = text.find('.');
    const std::string_view intPart = text.substr(0, point);
    const std::string_view fracPart = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    return intPart.size() + fracPart.size() > 0 && std::all_of(intPart.begin(), intPart.end(), isDigit) &&
           std::all_of(fracPart.begin(), fracPart.end(), isDigit);
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<long long> parseInt(std::string_view text) {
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

std::optional<double> parseDecimal(std::string_view text) {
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
    const auto res = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::fixed);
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

std::optional<double> parseDecimalWithExponent(std::string_view text) {
    text = trimSpace(text);
    const auto e = text.find_first_of("eE");
    if (e == std::string_view::npos) {
        return parseDecimal(text);
    }
    const std::string_view mantissa = text.substr(0, e);
    const std::string_view exponent = text.substr(e + 1);
    const auto hasSpace = [](std::string_view s) { return std::any_of(s.begin(), s.end(), isSpace); };
    if (hasSpace(mantissa) || hasSpace(exponent) || !isDecimalForm(mantissa)) {
        return std::nullopt;
    }
    bool negativeExponent = false;
    const std::string_view expDigits = takeSign(exponent, negativeExponent);
    if (expDigits.empty() || !std::all_of(expDigits.begin(), expDigits.end(), isDigit)) {
        return std::nullopt;
    }

    // Judge the value, not its spelling: "0.000...1e800" is as large as "1e400", and a zero
    // stays zero under any exponent, however long.
    bool negative = false;
    const std::string_view number = takeSign(mantissa, negative);
    const auto point = number.find('.');
    const std::string_view intPart = number.substr(0, point);
    const std::string_view fracPart = point == std::string_view::npos ? std::string_view{} : number.substr(point + 1);
    std::string digits(intPart);
    digits += fracPart;
    const auto first = digits.find_first_not_of('0');
    const double zero = negative ? -0.0 : 0.0;
    if (first == std::string::npos) {
        return zero;
    }
    const auto last = digits.find_last_not_of('0');

    // The exponent saturates far beyond any double; the sum below cannot overflow then.
    constexpr long long kExpCap = 1'000'000'000'000LL;
    long long exp = 0;
    for (char c : expDigits) {
        exp = std::min(kExpCap, exp * 10 + (c - '0'));
    }
    if (negativeExponent) {
        exp = -exp;
    }
    // The value is d.ddd times ten to the power `scale`, with d the first non-zero digit.
    const long long scale = static_cast<long long>(intPart.size()) - static_cast<long long>(first) - 1 + exp;
    // Doubles end near 1.8e308 and their smallest subnormal is near 4.9e-324.
    if (scale > 400) {
        return std::nullopt;
    }
    if (scale < -400) {
        return zero;
    }
    std::string body;
    body.reserve(last - first + 32);
    if (negative) {
        body += '-';
    }
    body += digits[first];
    if (last > first) {
        body += '.';
        body.append(digits, first + 1, last - first);
    }
    body += 'e';
    body += std::to_string(scale);
    double v = 0.0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (res.ptr != body.data() + body.size()) {
        return std::nullopt;
    }
    if (res.ec == std::errc::result_out_of_range) {
        // Too small to tell from zero reads as zero; too large is no usable number.
        if (scale < 0) {
            return zero;
        }
        return std::nullopt;
    }
    if (res.ec != std::errc{} || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::optional<std::string> canonicalIpv4(std::string_view text) {
    std::string out;
    int groups = 0;
    while (true) {
        const auto end = text.find('.');
        std::string_view group = text.substr(0, end);
        if (group.empty() || !std::all_of(group.begin(), group.end(), isDigit)) {
            return std::nullopt;
        }
        while (group.size() > 1 && group.front() == '0') {
            group.remove_prefix(1);
        }
        if (group.size() > 3 || std::stoi(std::string(group)) > 255) {
            return std::nullopt;
        }
        if (groups > 0) {
            out += '.';
        }
        out += group;
        if (++groups == 4) {
            return end == std::string_view::npos ? std::optional<std::string>(out) : std::nullopt;
        }
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        text.remove_prefix(end + 1);
    }
}

}  // namespace values
