// Plain byte pipes to the simulator for tests: a TCP client on loopback and a raw terminal.
// No Modbus knowledge here: tests send frames and look at the bytes that come back.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim {

class RawLink {
public:
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;
    virtual ~RawLink();

    void send(std::span<const std::uint8_t> bytes);
    // Reads until n bytes have come, the peer closed, or the time-out passed.
    std::vector<std::uint8_t> receive(std::size_t n, std::chrono::milliseconds timeout);
    // One read: what the first chunk to arrive holds (empty on time-out or end of stream).
    std::vector<std::uint8_t> receiveOnce(std::chrono::milliseconds timeout);
    // True once the peer has closed or reset the connection.
    bool peerClosed() const { return closed_; }
    int fd() const { return fd_; }

protected:
    RawLink() = default;
    int fd_ = -1;
    bool closed_ = false;
};

class RawTcpClient : public RawLink {
public:
    explicit RawTcpClient(int port);  // 127.0.0.1; throws std::runtime_error
};

// A terminal path (the pty the simulator made), raw 9600 8N1.
class RawSerial : public RawLink {
public:
    explicit RawSerial(const std::string& path);
};

}  // namespace sim
