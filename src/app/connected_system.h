#pragma once
// The record of the identified controller.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "transfer/identity_codec.h"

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

// The decoding of what the record is filled from (see transfer/identity_codec.h).
using transfer::ControllerPasscode;
using transfer::decodeIdentity;
using transfer::decodePasscode;
using transfer::decodeVersion;
using transfer::displayText;
using transfer::isCompatibleVersion;
using transfer::ScrewdriverIdentity;

}  // namespace app
