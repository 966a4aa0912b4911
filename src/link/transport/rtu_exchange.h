#pragma once
// One Modbus RTU exchange on a serial port: the book of owed replies decides what happens, this
// loop only does it on the port (and takes the port's clock for the book), and ends it by the
// deadline the book states, whatever the book or the line does.

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/transport/owed_replies.h"
#include "link/transport/serial_port.h"

namespace transport {

// Sends `request` (and, when the book says so, a marker request or the request again) and
// returns its answer: the reply frame, the bytes that came instead (the caller's check refuses
// them), or nothing. Port errors propagate; the exchange then counts as unanswered. A step still
// due at the book's deadline ends it with ExchangeOverrun, an UnsettledError: the try failed.
Bytes rtuExchange(SerialPort& port, OwedReplies& book, std::span<const std::uint8_t> request, std::size_t replyBytes);

}  // namespace transport
