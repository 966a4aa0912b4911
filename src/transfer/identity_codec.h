#pragma once
// What connecting reads from the controller, decoded: the screwdriver's identity, the
// controller's passcode and its firmware version, and controller text made safe to show.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace transfer {

struct ScrewdriverIdentity {
    std::string model;   // up to 8 characters
    std::string serial;  // up to 22 characters
};

// The 30 bytes of the identity read: bytes 0-7 the model, 8-29 the serial number. Bytes above
// 127 are dropped; the model loses trailing blanks, tabs, line ends and NULs, the serial number
// those at both ends. nullopt when the payload is not exactly 30 bytes.
std::optional<ScrewdriverIdentity> decodeIdentity(std::span<const std::uint8_t> payload);

struct ControllerPasscode {
    std::uint16_t value;   // register 7235
    std::uint16_t enable;  // register 7236
};
// The 4 bytes of the passcode read, high byte first; nullopt when not exactly 4 bytes.
std::optional<ControllerPasscode> decodePasscode(std::span<const std::uint8_t> payload);

// A firmware text holding this is of a supported series.
inline constexpr std::string_view kCompatibleMarker = ".00.";
// The firmware text: one character per byte, nothing trimmed (10 bytes give 10 characters).
std::string decodeVersion(std::span<const std::uint8_t> payload);
// Supported series: the text holds ".00.".
bool isCompatibleVersion(std::string_view version);

// Controller text as it may be shown (in a field or a box): each byte is the character of that
// code (so bytes above 127 stay visible as Latin-1 letters), written as UTF-8; NULs and other
// control characters are left out. Never throws.
std::string displayText(std::string_view raw);

}  // namespace transfer
