/*
 * Helpers shared by the block codecs: problem texts, the conversion between registers and bytes,
 * text conversions and number scaling. Stored text is read as code points when it is valid UTF-8
 * and byte by byte otherwise; text from the controller is written back as UTF-8 with one character
 * per byte, so each form round-trips through the other. transfer_AppendText writes fixed-width
 * text fields and reports why a text does not fit instead of throwing.
 */
#include "transfer/codec_common.h"

#include "values/parse.h"
#include "values/stored_value.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

std::string transfer_EncodeProblem::text() const { return where + ", " + parameter + ": " + reason; }

// An empty list gives ""; problems are joined by "\n", with none after the last.
std::string transfer_ProblemsText(const transfer_EncodeProblems& problems) {
    std::string out;
    for (const auto& p : problems) {
        if (!out.empty()) out += '\n';
        out += p.text();
    }
    return out;
}

values::Bytes transfer_RegistersToBytes(std::span<const std::uint16_t> registers) {
    values::Bytes out;
    out.reserve(registers.size() * 2);
    // Two bytes per register, via utility_appendValBytes; the reserve makes room for exactly that
    // many.
    for (std::uint16_t r : registers) utility_appendValBytes(r, 2, out);
    return out;
}

transfer_Registers transfer_BytesToRegisters(const values::Bytes& bytes) {
    // An odd count is refused before anything is converted, because each register needs a byte
    // pair.
    if (bytes.size() % 2 != 0) {
        throw std::invalid_argument("a register block needs an even byte count, not " + std::to_string(bytes.size()));
    }
    transfer_Registers out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        out.push_back(static_cast<std::uint16_t>(utility_getValFrombytes(bytes, i, 2)));
    }
    return out;
}

namespace {

// The code points of valid UTF-8 (shortest forms, no surrogates), or nothing.
std::optional<std::vector<std::uint32_t>> utf8Codes(std::string_view s) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        // The lead byte fixes the length. 0xC0 and 0xC1 are refused because they can only start
        // overlong two-byte forms, and bytes from 0xF5 up would give code points above U+10FFFF.
        if (c < 0x80) {
            n = 1;
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            cp = c & 0x07u;
        } else {
            return std::nullopt;
        }
        // A sequence cut short by the end of the text is refused.
        if (i + n > s.size()) return std::nullopt;
        for (std::size_t k = 1; k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            // Every continuation byte must have the form 10xxxxxx; its low 6 bits are shifted in.
            if ((cc & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        // Three- and four-byte forms of small code points are refused: E0 80 80 decodes to 0,
        // below 0x800. Two-byte overlongs were already stopped by the 0xC2 lower bound.
        const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += n;
    }
    return out;
}

}  // namespace

std::vector<std::uint32_t> transfer_TextCodes(std::string_view text) {
    // Valid UTF-8 gives its code points: "é" stored as C3 A9 gives {0xE9}.
    if (auto codes = utf8Codes(text)) return std::move(*codes);
    std::vector<std::uint32_t> out;
    out.reserve(text.size());
    // Any invalid input gives one code per byte, so a lone byte 0xE9 also gives {0xE9}.
    for (char ch : text) out.push_back(static_cast<unsigned char>(ch));
    return out;
}

std::string transfer_TextFromBytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    // Bytes below 0x80 stay one byte; the others become two UTF-8 bytes (0xE9 becomes C3 A9),
    // hence the doubled reserve.
    for (std::uint8_t b : bytes) {
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

std::optional<std::string> transfer_AppendText(std::string_view text, std::size_t width, values::Bytes& out) {
    const std::vector<std::uint32_t> codes = transfer_TextCodes(text);
    // Counts characters, not bytes: "é" counts as one. Both checks run before anything is
    // appended, so out is untouched on failure.
    if (codes.size() > width) {
        return "has " + std::to_string(codes.size()) + " characters, at most " + std::to_string(width) + " fit";
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] > 0xFF) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(codes[i]));
            return "character " + std::to_string(i + 1) + " (" + code + ") does not fit in a byte";
        }
    }
    for (std::uint32_t c : codes) out.push_back(static_cast<std::uint8_t>(c));
    // Pads to width with zeros: "AB" at width 4 appends 41 42 00 00.
    out.insert(out.end(), width - codes.size(), 0);
    return std::nullopt;
}

std::optional<long long> transfer_detail::scaledNearest(double value, int decimals) {
    // Non-finite values and values above 1e15 in size are refused before formatting, so the parsed
    // digits stay within long long.
    if (!std::isfinite(value) || std::fabs(value) > 1e15) return std::nullopt;
    std::string text = values::roundToText(value, decimals);
    // Removing the decimal point scales the rounded text: 1.001 at 3 decimals gives "1.001", then
    // "1001".
    if (const auto dot = text.find('.'); dot != std::string::npos) text.erase(dot, 1);
    return values::parseInt(text);
}

std::optional<long long> transfer_detail::wholeOf(const values::Value& v) {
    if (const auto* n = std::get_if<long long>(&v)) return *n;
    if (const auto* d = std::get_if<double>(&v)) {
        // Doubles count only when they are whole and below 9e18 in size, so the cast stays in
        // range: 2.0 gives 2, 2.5 gives nothing, and a text always gives nothing.
        if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.0e18) return static_cast<long long>(*d);
    }
    return std::nullopt;
}
