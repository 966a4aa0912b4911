/*
 * Turns stored values into text: doubles into their shortest fixed-point form, and rounding
 * through printf-style formatting that is then read back with from_chars. It also turns raw
 * controller bytes into text a field can show. roundTo builds on roundToText, and shownStoredText
 * builds on displayableText; none of the functions keep state.
 */
#include "values/stored_value.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace values {

std::string formatDouble(double v) {
    if (std::isnan(v)) {
        return "nan";
    }
    if (std::isinf(v)) {
        return v < 0 ? "-inf" : "inf";
    }
    // Fixed notation of the largest or the smallest double needs about 330 characters.
    std::array<char, 400> buf{};
    // With fixed format and no precision, to_chars writes the shortest digits that read back to v,
    // so 0.3 gives "0.3" and not its full binary expansion.
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
    std::string text(buf.data(), res.ptr);
    // Whole values come out without a point (20.0 gives "20"), so ".0" is added to mark them as
    // doubles.
    if (text.find('.') == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string toText(const Value& v) {
    if (const auto* i = std::get_if<long long>(&v)) {
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return formatDouble(*d);
    }
    return std::get<std::string>(v);
}

std::string roundToText(double v, int decimals) {
    if (decimals < 0 || decimals > 17) {
        throw std::invalid_argument("decimal count out of range 0..17: " + std::to_string(decimals));
    }
    if (!std::isfinite(v)) {
        return formatDouble(v);
    }
    // The largest double in fixed notation with 17 decimals needs under 330 characters.
    std::array<char, 400> buf{};
    const int size = std::snprintf(buf.data(), buf.size(), "%.*f", decimals, v);
    if (size < 0 || static_cast<std::size_t>(size) >= buf.size()) {
        throw std::runtime_error("cannot format a number");
    }
    std::string text(buf.data(), static_cast<std::size_t>(size));
    return text;
}

double roundTo(double v, int decimals) {
    // The text is built first, so a bad decimal count throws even when v is not finite.
    const std::string text = roundToText(v, decimals);
    if (!std::isfinite(v)) {
        return v;
    }
    double result = 0.0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), result, std::chars_format::fixed);
    if (res.ec != std::errc{} || res.ptr != text.data() + text.size()) {
        throw std::runtime_error("cannot read back rounded number: " + text);
    }
    return result;
}

std::string displayableText(std::string_view s) {
    bool valid = true;
    for (std::size_t i = 0; i < s.size() && valid;) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Sequence length from its lead byte: 1 for ASCII, 2 for 110xxxxx, 3 for 1110xxxx, 4 for
        // 11110xxx, and 0 for a stray continuation byte or 0xF8 and above. Lead bytes 0xC0 and
        // 0xC1 are refused as well.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || (n == 2 && c < 0xC2) || i + n > s.size()) {
            valid = false;
            break;
        }
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) valid = false;
        }
        i += n;
    }
    if (valid) return std::string(s);
    std::string out;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // Each byte above 127 becomes its two-byte UTF-8 form, so 0xE9 gives C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string shownStoredText(std::string_view stored) {
    // The explicit length 5 keeps the NUL in the set, because a plain literal would end before it.
    // When the text is all padding, npos cuts it to an empty string.
    const auto end = stored.find_last_not_of(std::string_view(" \t\r\n\0", 5));
    return displayableText(stored.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace values
