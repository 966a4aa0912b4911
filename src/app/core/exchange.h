#pragma once
// The shell's reads over the link: the read loop of connect and identify, and the firmware
// check. Plain C++ over an exchange function, so they run on the Tk thread or a transfer worker
// and are tested without a display.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "app/core/constants.h"
#include "link/modbus.h"

namespace app {

// Sends one frame and returns the reply (nullopt: no reply). Throws when the link is lost.
using Exchange =
    std::function<std::optional<mb::Bytes>(std::span<const std::uint8_t> frame, std::size_t expectedBytes)>;
// Told when a reply failed its check, so the link can clean the line before the next request.
using Rejected = std::function<void()>;

// Modbus RTU for the USB-serial link, Modbus TCP for any other choice (connect and identify).
int framingFor(int selectedLink);

struct RegisterRead {
    enum class Status { Ok, Failed, LinkLost };
    Status status = Status::Failed;
    mb::Bytes payload;      // the data bytes of the valid reply (2 per register)
    int exchanges = 0;      // frames sent
    std::string linkError;  // what the lost link raised
};

// Reads `count` registers with function fc from `addr`, slave 55: up to zephrin_ERRMAX invalid
// replies, a pause after every exchange (RTU or TCP), and no retry after a raised exchange.
RegisterRead readRegisters(mb_MbClass& mb, int mbType, int fc, int addr, int count, const Exchange& exchange,
                           const Pause& pause, const Rejected& rejected = {});

// The firmware check's read: 5 input registers at addr, once more at 596 when that reply is not
// valid; no pause, nothing raised. A link choice that is neither USB-serial nor Ethernet reads
// nothing.
struct FirmwareRead {
    enum class Outcome { Compatible, Incompatible, Absent };
    Outcome outcome = Outcome::Absent;
    std::optional<std::string> version;  // 10 bytes as read
    int exchanges = 0;
};
FirmwareRead readFirmwareVersion(mb_MbClass& mb, int selectedLink, const Exchange& exchange,
                                 int addr = kFirmwareAddr, const Rejected& rejected = {});

}  // namespace app
