#pragma once
// Modbus RTU requests and replies as the controller at the far end of a test line writes them,
// built here from the protocol (not with the link's framing), and read back: every read reply
// names the request it answers in its first register (the send number) and its address in the
// second, so a test sees which request's reply the link took.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/transport/serial_port.h"

namespace linktest::rtu {

inline constexpr std::uint8_t kSlave = 55;

// CRC-16/MODBUS (reflected 0xA001, from 0xFFFF), a byte at a time from a table of its own.
inline std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1U) != 0 ? (c >> 1) ^ 0xA001U : c >> 1;
            t[i] = static_cast<std::uint16_t>(c);
        }
        return t;
    }();
    unsigned crc = 0xFFFF;
    for (const std::uint8_t b : bytes) crc = (crc >> 8) ^ table[(crc ^ b) & 0xFFU];
    return static_cast<std::uint16_t>(crc);
}

inline transport::Bytes withCrc(transport::Bytes frame) {
    const std::uint16_t crc = crc16(frame);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

inline void put16(transport::Bytes& b, int v) {
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

inline int get16(std::span<const std::uint8_t> b, std::size_t at) { return (b[at] << 8) | b[at + 1]; }

inline transport::Bytes readRequest(int function, int address, int count) {
    transport::Bytes b{kSlave, static_cast<std::uint8_t>(function)};
    put16(b, address);
    put16(b, count);
    return withCrc(b);
}

inline transport::Bytes writeRequest(int address, int count) {
    transport::Bytes b{kSlave, 16};
    put16(b, address);
    put16(b, count);
    b.push_back(static_cast<std::uint8_t>(2 * count));
    for (int i = 0; i < count; ++i) put16(b, address + i);
    return withCrc(b);
}

inline int function(std::span<const std::uint8_t> request) { return request[1]; }
inline int address(std::span<const std::uint8_t> request) { return get16(request, 2); }
inline int count(std::span<const std::uint8_t> request) { return get16(request, 4); }

// The length of the reply to a request.
inline std::size_t replyBytes(std::span<const std::uint8_t> request) {
    return function(request) == 16 ? 8 : 5 + 2 * static_cast<std::size_t>(count(request));
}

// The controller's reply to a request, sent as send number `send`.
inline transport::Bytes reply(std::span<const std::uint8_t> request, int send) {
    transport::Bytes b{kSlave, static_cast<std::uint8_t>(function(request))};
    if (function(request) == 16) {
        put16(b, address(request));
        put16(b, count(request));
        return withCrc(b);
    }
    const int n = count(request);
    b.reserve(5 + 2 * static_cast<std::size_t>(n));
    b.push_back(static_cast<std::uint8_t>(2 * n));
    for (int i = 0; i < n; ++i) put16(b, i == 0 ? send : i == 1 ? address(request) : address(request) + i);
    return withCrc(b);
}

// Of a read reply as the link hands it over: the send it answers and the address it holds
// (nullopt for anything else).
struct Origin {
    int send;
    int address;
};
inline std::optional<Origin> origin(std::span<const std::uint8_t> reply) {
    if (reply.size() < 9 || reply[1] > 4 || reply.size() != 5 + std::size_t{reply[2]} || reply[2] < 4)
        return std::nullopt;
    return Origin{get16(reply, 3), get16(reply, 5)};
}

}  // namespace linktest::rtu
