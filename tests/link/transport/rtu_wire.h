#pragma once
// Modbus RTU requests and replies as the controller at the far end of a test line writes them,
// built here from the protocol (not with the link's framing). A read reply carries a tag in its
// first register (whose reply it is, as the test names it) and zeros after it: no byte of its data
// is the slave address, so the inside of a broken reply starts no frame of its own (only its CRC,
// a write's echo or an exception's code can hold that byte).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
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
    frame.reserve(frame.size() + 2);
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
    return withCrc(std::move(b));
}

// Writes `count` registers from `address`, their values `first` + 0, 1, 2...: the same block
// written with another `first` has another request but the same echo.
inline transport::Bytes writeRequest(int address, int count, int first) {
    transport::Bytes b{kSlave, 16};
    put16(b, address);
    put16(b, count);
    b.push_back(static_cast<std::uint8_t>(2 * count));
    for (int i = 0; i < count; ++i) put16(b, first + i);
    return withCrc(std::move(b));
}
inline transport::Bytes writeRequest(int address, int count) { return writeRequest(address, count, address); }

inline int function(std::span<const std::uint8_t> request) { return request[1]; }
inline int address(std::span<const std::uint8_t> request) { return get16(request, 2); }
inline int count(std::span<const std::uint8_t> request) { return get16(request, 4); }

// The length of the reply to a request.
inline std::size_t replyBytes(std::span<const std::uint8_t> request) {
    return function(request) == 16 ? 8 : 5 + 2 * static_cast<std::size_t>(count(request));
}

// A tag (0..4095) as a register without the slave address in either byte: 10hh hhhh 01ll llll.
inline int tagRegister(int tag) { return 0x8000 | ((tag >> 6) << 8) | 0x40 | (tag & 0x3F); }
inline int tagOf(int reg) { return (((reg >> 8) & 0x3F) << 6) | (reg & 0x3F); }

// The controller's reply to a request, tagged.
inline transport::Bytes reply(std::span<const std::uint8_t> request, int tag) {
    transport::Bytes b{kSlave, static_cast<std::uint8_t>(function(request))};
    if (function(request) == 16) {
        put16(b, address(request));
        put16(b, count(request));
        return withCrc(std::move(b));
    }
    const int n = count(request);
    b.reserve(5 + 2 * static_cast<std::size_t>(n));
    b.push_back(static_cast<std::uint8_t>(2 * n));
    put16(b, tagRegister(tag));
    for (int i = 1; i < n; ++i) put16(b, 0);
    return withCrc(std::move(b));
}

// An exception reply to a request; its code is the tag's low byte.
inline transport::Bytes exception(std::span<const std::uint8_t> request, int tag) {
    return withCrc(
        {kSlave, static_cast<std::uint8_t>(function(request) | 0x80), static_cast<std::uint8_t>(tag & 0xFF)});
}

// The tag of a read reply's registers as the link hands them over.
inline std::optional<int> tag(std::span<const std::uint16_t> registers) {
    if (registers.empty()) return std::nullopt;
    return tagOf(registers[0]);
}

}  // namespace linktest::rtu
