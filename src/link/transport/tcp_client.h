#pragma once
// Modbus TCP client socket on POSIX sockets.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace transport {

class CancelSignal;

struct TcpSettings {
    // Limit for the connection attempt and for every send and receive.
    std::chrono::milliseconds timeout{3000};
};

class TcpSocket {
public:
    enum class State { NotConnected, Connected, Closed };

    explicit TcpSocket(TcpSettings settings = {});
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Connects to a numeric IPv4 address ("192.168.1.10"). Host names are refused without a
    // lookup: a name lookup could hang the caller far beyond the time-out. False on any failure;
    // lastError() then says why.
    bool connect(const std::string& ipv4, long long port);

    // Connects again to the address of the last connect() (a fresh connection, so nothing that
    // was on its way on the old one can arrive on it). False on failure, as connect().
    bool reconnect();

    // Every wait of connect, send and receive also wakes on this signal and then fails with
    // CancelledError (connect: false, lastError() "cancelled"). nullptr: no cancel.
    void setCancel(const CancelSignal* cancel) { cancel_ = cancel; }

    State state() const { return state_; }
    const std::string& lastError() const { return lastError_; }

    // Closes the socket; no-op when it holds no descriptor. Throws LinkError with the OS text
    // when close() reports an error (the descriptor is released all the same).
    void close();

    // One request and its reply: sends the whole frame and reads Modbus TCP frames, each as
    // long as its header announces, until one carries the request's transaction identifier or
    // the time-out passes. A frame with another identifier is a stale copy or a late reply to an
    // earlier request: it is dropped. Returns the reply frame (of any length, for the check to
    // judge), or what arrived of it by the time-out, or bytes that cannot start a frame.
    // Throws TimeoutError when nothing of the reply arrived in time, LinkError when the peer
    // closed the connection or the socket failed, or when the socket is not connected.
    std::vector<std::uint8_t> exchange(std::span<const std::uint8_t> frame);

private:
    void requireConnected() const;
    void sendAll(std::span<const std::uint8_t> frame);
    std::vector<std::uint8_t> receive(std::uint16_t transaction);
    // Reads into `buffer` until it holds `size` bytes; false when the deadline came first.
    bool readUpTo(std::vector<std::uint8_t>& buffer, std::size_t size, std::chrono::steady_clock::time_point deadline);

    TcpSettings settings_;
    const CancelSignal* cancel_ = nullptr;
    std::string lastIp_;
    long long lastPort_ = 0;
    int fd_ = -1;
    State state_ = State::NotConnected;
    std::string lastError_;
};

}  // namespace transport
