/*
 * Gives tests raw byte I/O to the simulator, either over a loopback TCP socket or over a serial
 * terminal, with both sharing one base that owns the descriptor. Each subclass constructor only
 * opens and configures fd_. After that, send, receive and receiveOnce work the same on either
 * kind, and the base destructor closes the descriptor. receive and receiveOnce record end of
 * stream in closed_, and once it is set, later receive calls return at once without reading.
 */
#include "sim/raw_client.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

RawLink::~RawLink() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

void RawLink::send(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        const ssize_t w = ::send(fd_, p, n, MSG_NOSIGNAL);
        // send fails with ENOTSOCK on a terminal, so the same bytes go through write instead;
        // MSG_NOSIGNAL turns a vanished TCP peer into an error return rather than SIGPIPE.
        const ssize_t r = (w < 0 && errno == ENOTSOCK) ? ::write(fd_, p, n) : w;
        if (r < 0 && errno == EINTR) {
            continue;
        }
        // A zero-byte write would otherwise loop forever; it ends with an exception, as does any
        // error other than EINTR.
        if (r <= 0) {
            throw std::runtime_error(std::string("send: ") + std::strerror(errno));
        }
        p += r;
        n -= static_cast<std::size_t>(r);
    }
}

std::vector<std::uint8_t> RawLink::receive(std::size_t n, std::chrono::milliseconds timeout) {
    std::vector<std::uint8_t> out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A partial result comes back as is on end of stream or time-out, so callers compare its size
    // with n.
    while (out.size() < n && !closed_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The remaining time is recomputed on each pass, so interrupted polls and short reads
        // never stretch the wait past the deadline.
        if (left.count() <= 0) {
            break;
        }
        pollfd p{fd_, POLLIN, 0};
        // A poll time-out or error just loops back to the deadline check.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        std::uint8_t buf[512];
        // Reads at most what is still missing, so bytes beyond n stay queued for the next call.
        const ssize_t r = read(fd_, buf, std::min(sizeof buf, n - out.size()));
        if (r <= 0) {
            if (r < 0 && errno == EINTR) {
                continue;
            }
            // A read of 0 is end of stream; other errors are treated the same way.
            closed_ = true;
            break;
        }
        out.insert(out.end(), buf, buf + r);
    }
    return out;
}

std::vector<std::uint8_t> RawLink::receiveOnce(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) {
        return {};
    }
    std::uint8_t buf[512];
    // Returns whatever this single read delivers, up to 512 bytes, even when more follow.
    const ssize_t r = read(fd_, buf, sizeof buf);
    if (r <= 0) {
        closed_ = true;
        return {};
    }
    return {buf, buf + r};
}

RawTcpClient::RawTcpClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        throw std::runtime_error(std::string("connect: ") + std::strerror(errno));
    }
}

RawSerial::RawSerial(const std::string& path) {
    // O_NOCTTY keeps the terminal from becoming this process's controlling terminal.
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
        throw std::runtime_error(path + ": " + std::strerror(errno));
    }
    termios t{};
    // When the path is not a terminal, tcgetattr fails and the descriptor is used as opened.
    if (tcgetattr(fd_, &t) == 0) {
        cfmakeraw(&t);
        cfsetispeed(&t, B9600);
        cfsetospeed(&t, B9600);
        // CLOCAL ignores modem control lines and CREAD enables the receiver.
        t.c_cflag |= CLOCAL | CREAD;
        tcsetattr(fd_, TCSANOW, &t);
    }
}

}  // namespace sim
