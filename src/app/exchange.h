#pragma once
// Connect and identify's reads over the link: the read loop and the firmware check. Plain C++
// over the link's register exchange and its one retry rule (link/transport/retry.h), so they
// run on the Tk thread and are tested without a display.

#include <optional>
#include <string>

#include "app/constants.h"
#include "link/modbus.h"
#include "link/transport/connection.h"
#include "transfer/firmware.h"
#include "transfer/regmap.h"

namespace app {

struct RegisterRead {
    enum class Status { Ok, Failed, LinkLost };
    Status status = Status::Failed;
    mb::Bytes payload;      // the data bytes of the valid reply (2 per register)
    int exchanges = 0;      // frames sent
    std::string linkError;  // what the lost link raised
};

// The identity read: what connecting reads first, so every controller the tool has talked to
// answers it, and it changes nothing. The RTU link reads it to learn where the line stands.
inline constexpr transport::MarkerRead kIdentityRead{mb_RD_IN, transfer_IDENTITY_ADDR, transfer_IDENTITY_REGS};

// Reads `count` registers with function fc (mb_RD_HD or mb_RD_IN) from `addr`: up to
// zephrin_ERRMAX failed replies, a pause after every answered exchange (RTU or TCP), and no
// retry after a raised failure (the link lost; over TCP no reply).
RegisterRead readRegisters(transport::Connection& link, int fc, int addr, int count, const Pause& pause);

// The firmware check's read (see transfer/firmware.h), the one the workers make too.
using transfer::FirmwareRead;
using transfer::readFirmwareVersion;

}  // namespace app
