/*
 * Turns raw reply payloads from the controller into an identity, a passcode and a firmware text,
 * and converts controller bytes into UTF-8 that can be shown. Each decoder first checks the
 * payload length and returns nothing on a mismatch; the trimming helpers share one set of blank
 * characters.
 */
#include "transfer/identity_codec.h"

#include "transfer/regmap.h"

#include <utility>

namespace transfer {

namespace {

// The explicit length 5 keeps the NUL in the set; a view built from the literal alone would stop
// before it.
constexpr std::string_view kStripped{" \t\r\n\0", 5};

std::string ascii(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Bytes of 128 and above are dropped, not replaced.
    for (std::uint8_t b : bytes)
        if (b < 128) out.push_back(static_cast<char>(b));
    return out;
}

std::string stripRight(std::string text) {
    const auto end = text.find_last_not_of(kStripped);
    // Text made only of stripped characters becomes "", since npos erases from 0.
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::string stripBoth(std::string text) {
    text = stripRight(std::move(text));
    const auto begin = text.find_first_not_of(kStripped);
    // The right end is trimmed first; an all-blank text is already empty here.
    text.erase(0, begin == std::string::npos ? text.size() : begin);
    return text;
}

}  // namespace

std::optional<ScrewdriverIdentity> decodeIdentity(std::span<const std::uint8_t> payload) {
    if (payload.size() != 2 * transfer_IDENTITY_REGS) return std::nullopt;
    // The model is the first transfer_MODEL_BYTES bytes and the serial number all the rest.
    return ScrewdriverIdentity{stripRight(ascii(payload.first(transfer_MODEL_BYTES))),
                               stripBoth(ascii(payload.subspan(transfer_MODEL_BYTES)))};
}

std::optional<ControllerPasscode> decodePasscode(std::span<const std::uint8_t> payload) {
    if (payload.size() != 4) return std::nullopt;
    // Each pair is read high byte first: 12 34 00 01 gives value 0x1234 and enable 1.
    return ControllerPasscode{static_cast<std::uint16_t>(payload[0] << 8 | payload[1]),
                              static_cast<std::uint16_t>(payload[2] << 8 | payload[3])};
}

// Copies every byte, NULs included, so isCompatibleVersion sees the raw text.
std::string decodeVersion(std::span<const std::uint8_t> payload) { return std::string(payload.begin(), payload.end()); }

bool isCompatibleVersion(std::string_view version) { return version.find(kCompatibleMarker) != std::string_view::npos; }

std::string displayText(std::string_view raw) {
    std::string out;
    for (char c : raw) {
        const auto b = static_cast<unsigned char>(c);
        // Drops C0 controls (NUL included), DEL and the C1 range 0x80 to 0x9F.
        if (b < 0x20 || (b >= 0x7F && b < 0xA0)) continue;
        if (b < 0x80) {
            out.push_back(c);
        } else {
            // Bytes from 0xA0 up become two UTF-8 bytes: 0xE9 gives C3 A9.
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

}  // namespace transfer
