#pragma once
// The record of the identified controller, and the decoding of what it is filled from.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app {

// Every key empty until a scan passes all its reads; emptied again on every connect, on every
// communication failure and when the operator switches the link. guestPwEnable is written last,
// so an empty guestPwEnable means that no controller is identified.
struct ConnectedSystemData {
    std::optional<std::string> screwdriverModel;
    std::optional<std::string> screwdriverSN;
    std::optional<std::string> fatC;
    std::optional<std::string> controllerSN;
    std::optional<std::string> controllerVersion;  // the 10 bytes as read, NULs kept
    std::optional<std::string> stationName;
    std::optional<std::uint16_t> guestPwEnable;
    std::optional<std::uint16_t> guestPwValue;

    void reset() { *this = ConnectedSystemData{}; }
    bool empty() const;
    bool identified() const { return guestPwEnable.has_value(); }
    bool operator==(const ConnectedSystemData&) const = default;
};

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

// The firmware text: one character per byte, nothing trimmed (10 bytes give 10 characters).
std::string decodeVersion(std::span<const std::uint8_t> payload);
// Supported series: the text holds ".00.".
bool isCompatibleVersion(std::string_view version);

// Controller text as it may be shown (in a field or a box): each byte is the character of that
// code (so bytes above 127 stay visible as Latin-1 letters), written as UTF-8; NULs and other
// control characters are left out. Never throws.
std::string displayText(std::string_view raw);

// The torque display unit for a Unit setting: 0 cNm, 1 kgf.cm, 2 lbf.in, 3 in.oz; anything else
// (a stored code outside the list, which a download can bring) is cNm.
int unitIndexFromSetting(long long slot);

}  // namespace app
