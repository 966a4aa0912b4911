#pragma once
// One register exchange with the controller on the selected transport: frames the request,
// sends it, receives and checks the reply, and gives back the registers or why it failed.
// Retries, reconnects and pauses are the one helper of link/transport/retry.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/modbus.h"
#include "link/transport/connection.h"

namespace transport {

enum class Failure {
    None,
    NoReply,    // nothing came: a silent controller (RTU: an empty read; TCP: the time-out)
    BadFrame,   // something came that is not the reply (length, CRC, header, slave, echo...)
    Exception,  // the controller answered with a Modbus exception; its code is in `exception`
    LinkLost,   // the port or socket failed, or the selected transport is not open
    Cancelled,  // Connection::cancel() was called
    Unsettled,  // RTU: where the line stands could not be learnt; the request was not taken
};

// "no reply", "bad frame", "exception reply", "link lost", "cancelled", "line not settled" ("ok" for
// None).
std::string describe(Failure failure);

struct RegisterReply {
    Failure failure = Failure::None;
    std::vector<std::uint16_t> registers;   // a read's values; empty for a write
    mb::Verdict verdict = mb::Verdict::Ok;  // BadFrame: what the check found
    std::optional<std::uint8_t> exception;  // Exception: the controller's code
    std::string detail;                     // text for logs: the reason and what caused it

    bool ok() const { return failure == Failure::None; }
};

// Function 3 and 4: `count` registers (1..125) from `address` (0..65535).
RegisterReply readHoldingRegisters(Connection& link, int address, int count);
RegisterReply readInputRegisters(Connection& link, int address, int count);
// Function 16: the values (1..123 of them) from `address`.
RegisterReply writeRegisters(Connection& link, int address, std::span<const std::uint16_t> values);

}  // namespace transport
