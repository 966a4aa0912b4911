#pragma once
// One Modbus RTU exchange on a serial port: the book of owed replies decides what happens, this
// loop only does it on the port (and takes the port's clock for the book).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "link/transport/owed_replies.h"
#include "link/transport/serial_port.h"

namespace transport {

struct RtuLineTimes {
    std::chrono::milliseconds quiet{100};        // a drain ends after this long without a byte
    std::chrono::milliseconds drainLimit{2000};  // and after this long in all
};

// Sends `request` (again, when the book says so) and returns its answer: the reply frame, the
// bytes that came instead (the caller's check refuses them), or nothing (silence). Port errors
// propagate; the book then waits for a quiet line before the next request.
Bytes rtuExchange(SerialPort& port, OwedReplies& book, std::span<const std::uint8_t> request, std::size_t replyBytes,
                  const RtuLineTimes& times);

}  // namespace transport
