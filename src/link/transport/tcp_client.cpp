#include "link/transport/tcp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "link/modbus.h"
#include "link/transport/cancel.h"
#include "link/transport/errors.h"

namespace transport {
namespace {

using Clock = std::chrono::steady_clock;

std::string osText(int error) { return std::strerror(error); }

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Round a partial millisecond up so poll still waits for it.
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 1'000'000'000));
}

// Waits for `events` on `fd` until the deadline. False on time-out; CancelledError as soon as
// the cancel signal is raised.
bool waitFor(int fd, short events, Clock::time_point deadline, const CancelSignal* cancel) {
    for (;;) {
        if (cancel != nullptr) {
            cancel->check();
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        pollfd p[2] = {{fd, events, 0}, {cancel != nullptr ? cancel->fd() : -1, POLLIN, 0}};
        const int ready = ::poll(p, 2, remainingMs(deadline));
        if (ready > 0 && p[0].revents != 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            throw LinkError(osText(errno));
        }
    }
}

timeval toTimeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

// A Modbus TCP header announces the length of what follows its sixth byte.
constexpr std::size_t kMbapLengthEnd = 6;
constexpr std::size_t kShortestFrame = 8;   // header, unit id and function code
constexpr std::size_t kLongestFrame = 260;  // the longest Modbus TCP frame

}  // namespace

TcpSocket::TcpSocket(TcpSettings settings) : settings_(settings) {}

TcpSocket::~TcpSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool TcpSocket::reconnect() { return connect(lastIp_, lastPort_); }

bool TcpSocket::connect(const std::string& ipv4, long long port) {
    lastError_.clear();
    lastIp_ = ipv4;
    lastPort_ = port;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    state_ = State::NotConnected;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (::inet_pton(AF_INET, ipv4.c_str(), &address.sin_addr) != 1) {
        lastError_ = "not a numeric IPv4 address: " + ipv4;
        return false;
    }
    if (port < 1 || port > 65535) {
        lastError_ = "port out of range: " + std::to_string(port);
        return false;
    }
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (cancel_ != nullptr && cancel_->raised()) {
        lastError_ = "cancelled";
        return false;
    }

    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        lastError_ = osText(errno);
        return false;
    }
    // Windows asks for SO_EXCLUSIVEADDRUSE here. Linux has no such option, and its closest
    // relative (leaving SO_REUSEADDR off, the default) only matters for a socket that binds a
    // local port; this client never binds, so nothing is set in its place.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    const auto deadline = Clock::now() + settings_.timeout;
    int rc = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (rc < 0 && errno != EINPROGRESS && errno != EINTR) {
        lastError_ = osText(errno);
        return false;
    }
    if (rc < 0) {
        try {
            if (!waitFor(fd_, POLLOUT, deadline, cancel_)) {
                lastError_ = "timed out";
                return false;
            }
        } catch (const LinkError& e) {
            lastError_ = e.what();
            return false;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) < 0) {
            error = errno;
        }
        if (error != 0) {
            lastError_ = osText(error);
            return false;
        }
    }
    // Back to blocking mode with the time-outs the socket keeps for every send and receive.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        lastError_ = osText(errno);
        return false;
    }
    const timeval tv = toTimeval(settings_.timeout);
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    state_ = State::Connected;
    return true;
}

void TcpSocket::close() {
    if (fd_ < 0) {
        state_ = State::Closed;
        return;
    }
    const int fd = fd_;
    fd_ = -1;
    state_ = State::Closed;
    if (::close(fd) < 0 && errno != EINTR) {
        throw LinkError(osText(errno));
    }
}

std::vector<std::uint8_t> TcpSocket::exchange(std::span<const std::uint8_t> frame) {
    if (cancel_ != nullptr) {
        cancel_->check();
    }
    requireConnected();
    sendAll(frame);
    return receive(mb::tcpTransaction(frame).value_or(0));
}

void TcpSocket::requireConnected() const {
    switch (state_) {
        case State::Connected: return;
        case State::Closed: throw LinkError("Bad file descriptor: the connection is closed");
        case State::NotConnected: break;
    }
    throw LinkError("Transport endpoint is not connected");
}

void TcpSocket::sendAll(std::span<const std::uint8_t> frame) {
    std::size_t sent = 0;
    const auto deadline = Clock::now() + settings_.timeout;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL: a peer that closed the connection gives EPIPE instead of killing us.
        // MSG_DONTWAIT: a full send buffer is waited for in poll, where a cancel can wake it.
        const ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd_, POLLOUT, deadline, cancel_)) {
                throw TimeoutError("timed out");
            }
            continue;
        }
        throw LinkError(n < 0 ? osText(errno) : "send failed");
    }
}

bool TcpSocket::readUpTo(std::vector<std::uint8_t>& buffer, std::size_t size, Clock::time_point deadline) {
    std::size_t got = buffer.size();
    buffer.resize(size);
    while (got < size) {
        if (!waitFor(fd_, POLLIN, deadline, cancel_)) {
            buffer.resize(got);
            return false;
        }
        // Never past the frame being read: what follows it is the next frame.
        const ssize_t n = ::recv(fd_, buffer.data() + got, size - got, MSG_DONTWAIT);
        if (n == 0) {
            throw LinkError("Connection closed by the controller");
        }
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            throw LinkError(osText(errno));
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::vector<std::uint8_t> TcpSocket::receive(std::uint16_t transaction) {
    const auto deadline = Clock::now() + settings_.timeout;
    std::vector<std::uint8_t> frame;
    for (;;) {
        frame.clear();
        if (readUpTo(frame, kMbapLengthEnd, deadline)) {
            const std::size_t announced = kMbapLengthEnd + ((std::size_t{frame[4]} << 8U) | frame[5]);
            if (announced < kShortestFrame || announced > kLongestFrame) {
                return frame;  // not a frame: the caller's check refuses it and the link starts afresh
            }
            if (readUpTo(frame, announced, deadline) && mb::tcpTransaction(frame) != transaction) {
                continue;  // a copy, or the late reply to an earlier request
            }
        }
        if (frame.empty()) {
            throw TimeoutError("timed out");
        }
        return frame;
    }
}

}  // namespace transport
