#include "pty_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace linktest {
namespace {

void makeRaw(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        throw std::system_error(errno, std::generic_category(), "tcgetattr");
    }
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
}

void writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return;  // the other side went away
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

PtyRelay::PtyRelay(int toolMaster, std::chrono::milliseconds turnaround, LinePace pace)
    : toolMaster_(toolMaster), turnaround_(turnaround), pace_(pace) {
    if (::grantpt(toolMaster) != 0 || ::unlockpt(toolMaster) != 0) {
        throw std::system_error(errno, std::generic_category(), "unlockpt");
    }
    std::array<char, 128> name{};
    if (::ptsname_r(toolMaster, name.data(), name.size()) != 0) {
        throw std::system_error(errno, std::generic_category(), "ptsname_r");
    }
    toolSide_ = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (toolSide_ < 0) {
        throw std::system_error(errno, std::generic_category(), "open tool side");
    }
    makeRaw(toolSide_);
    if (::openpty(&simMaster_, &simSlave_, name.data(), nullptr, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "openpty");
    }
    makeRaw(simSlave_);
    simPath_ = name.data();
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    thread_ = std::thread([this] { run(); });
}

PtyRelay::~PtyRelay() {
    stopThread();
    for (int fd : {toolSide_, simMaster_, simSlave_, wake_[0], wake_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void PtyRelay::stopThread() {
    if (thread_.joinable()) {
        const char stop = 'x';
        (void)!::write(wake_[1], &stop, 1);
        thread_.join();
    }
}

void PtyRelay::injectToTool(const std::vector<std::uint8_t>& bytes) {
    int before = 0;
    ::ioctl(toolMaster_, FIONREAD, &before);
    writeAll(toolSide_, bytes.data(), bytes.size());
    ::tcdrain(toolSide_);
    if (!waitForToolInput(static_cast<std::size_t>(before) + bytes.size())) {
        throw std::runtime_error("the injected bytes never reached the tool's side");
    }
}

bool PtyRelay::waitForToolInput(std::size_t count, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int waiting = 0;
        if (::ioctl(toolMaster_, FIONREAD, &waiting) == 0 && static_cast<std::size_t>(waiting) >= count) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PtyRelay::appendAfterReply(std::vector<std::uint8_t> bytes) {
    const std::lock_guard lock(mutex_);
    append_ = std::move(bytes);
}

void PtyRelay::hangUp() {
    stopThread();
    ::close(toolSide_);
    toolSide_ = -1;
}

void PtyRelay::run() {
    // The line's timing is the relay's sleeps: no slack on their wake-ups.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    using Clock = std::chrono::steady_clock;
    Clock::time_point requestAt = Clock::now();
    const bool paced = pace_.baud > 0;
    const std::chrono::nanoseconds charTime = pace_.charTime();
    const auto turnaround = std::chrono::duration_cast<std::chrono::nanoseconds>(charTime * pace_.turnaroundChars);
    Clock::time_point toSimFree = requestAt;   // the line towards the controller is busy until then
    Clock::time_point toToolFree = requestAt;  // and the line back
    // The chunk read is on the line from `start`; it has arrived once its last character has.
    const auto arrival = [&](Clock::time_point start, ssize_t n) {
        return start + charTime * static_cast<long long>(n);
    };
    const auto behind = [this](Clock::time_point due) {
        const auto late = Clock::now() - due;
        if (late.count() > 0) behind_ += std::chrono::duration_cast<std::chrono::nanoseconds>(late).count();
    };
    std::array<std::uint8_t, 512> buffer{};
    for (;;) {
        std::array<pollfd, 3> fds{{{toolSide_, POLLIN, 0}, {simMaster_, POLLIN, 0}, {wake_[0], POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[2].revents != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t n = ::read(toolSide_, buffer.data(), buffer.size());
            if (n > 0) {
                requestAt = Clock::now();
                if (paced) {
                    toSimFree = arrival(std::max(requestAt, toSimFree), n);
                    requestAt = toSimFree;
                    std::this_thread::sleep_until(toSimFree);
                    behind(toSimFree);
                }
                writeAll(simMaster_, buffer.data(), static_cast<std::size_t>(n));
            }
        }
        if ((fds[1].revents & POLLIN) != 0) {
            const ssize_t n = ::read(simMaster_, buffer.data(), buffer.size());
            if (n > 0) {
                if (paced) {
                    // The reply starts after the line's quiet time behind the request, then takes its
                    // characters' time.
                    const Clock::time_point due = arrival(std::max(requestAt + turnaround, toToolFree), n);
                    toToolFree = arrival(std::max({Clock::now(), requestAt + turnaround, toToolFree}), n);
                    std::this_thread::sleep_until(toToolFree);
                    behind(due);
                } else {
                    std::this_thread::sleep_until(requestAt + turnaround_);
                }
                // Reply and surplus go in one write, so the surplus is already waiting when the tool has
                // read the reply (as on a real line) and never drifts into the next exchange.
                std::vector<std::uint8_t> out(buffer.data(), buffer.data() + n);
                {
                    const std::lock_guard lock(mutex_);
                    out.insert(out.end(), append_.begin(), append_.end());
                    append_.clear();
                }
                writeAll(toolSide_, out.data(), out.size());
            }
        }
        if ((fds[0].revents & (POLLHUP | POLLERR)) != 0 && (fds[0].revents & POLLIN) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

}  // namespace linktest
