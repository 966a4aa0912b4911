#pragma once
// The firmware check over the connection: what connecting does after the identity read and what
// both workers do before anything else.

#include <optional>
#include <string>

#include "link/transport/connection.h"
#include "transfer/regmap.h"

namespace transfer {

// The read: 5 input registers at addr, once more at the fallback 596 when that reply is not
// valid; no pause, no reconnect. A raised failure (the link lost; over TCP no reply) ends it
// at once; a link with no transport open reads nothing.
struct FirmwareRead {
    enum class Outcome { Compatible, Incompatible, Absent };
    Outcome outcome = Outcome::Absent;
    std::optional<std::string> version;  // 10 bytes as read
    int exchanges = 0;

    // The box text when the version is refused (none read, or of another series); empty when
    // the version is compatible.
    std::string refusal() const;
};
FirmwareRead readFirmwareVersion(transport::Connection& link, int addr = transfer_FIRMWARE_ADDR);

}  // namespace transfer
