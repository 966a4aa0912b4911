/*
 * Relays bytes both ways between the tool's pty and a second pty the simulator serves on, on one
 * background thread that polls the tool's side, the simulator's master and a wake pipe. The
 * constructor opens the tool's slave, creates the simulator pair and the pipe, then starts the
 * thread; stopThread wakes it through the pipe and joins, and hangUp and plugBackIn stop it before
 * touching toolSide_. Paced, run keeps one "line free" time point per direction and sleeps until
 * each chunk's last character would have arrived, adding any lateness to behind_. Each reply
 * carries the pending append_ bytes taken under mutex_, and with repeating on it is queued in
 * copies_, which sendCopies writes once due.
 */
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

// Raw mode keeps the line discipline from echoing, translating or line-buffering the bytes; only a
// tcgetattr failure throws, the tcsetattr result is not checked.
void makeRaw(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        throw std::system_error(errno, std::generic_category(), "tcgetattr");
    }
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
}

// Loops over partial writes, retrying on EINTR and EAGAIN; any other error drops the rest without
// a report.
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

// The thread starts last because run polls the tool's side, the simulator's master and the pipe,
// so all must be open first.
PtyRelay::PtyRelay(int toolMaster, std::chrono::milliseconds turnaround, LinePace pace)
    : turnaround_(turnaround), pace_(pace) {
    openToolSide(toolMaster);
    std::array<char, 128> name{};
    // openpty writes the slave's path into name, which becomes simulatorPath.
    if (::openpty(&simMaster_, &simSlave_, name.data(), nullptr, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "openpty");
    }
    makeRaw(simSlave_);
    simPath_ = name.data();
    // A byte written to wake_[1] makes ppoll in run return with the pipe's entry ready.
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    startThread();
}

void PtyRelay::openToolSide(int toolMaster) {
    // The slave of toolMaster can only be opened once grant and unlock succeed; both failures are
    // reported as "unlockpt".
    if (::grantpt(toolMaster) != 0 || ::unlockpt(toolMaster) != 0) {
        throw std::system_error(errno, std::generic_category(), "unlockpt");
    }
    std::array<char, 128> name{};
    if (::ptsname_r(toolMaster, name.data(), name.size()) != 0) {
        throw std::system_error(errno, std::generic_category(), "ptsname_r");
    }
    toolMaster_ = toolMaster;
    // O_NOCTTY keeps this slave from becoming the process's controlling terminal.
    toolSide_ = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (toolSide_ < 0) {
        throw std::system_error(errno, std::generic_category(), "open tool side");
    }
    makeRaw(toolSide_);
}

// The thread is stopped before any close so run never polls a closed descriptor; toolMaster_ is
// not among those closed.
PtyRelay::~PtyRelay() {
    stopThread();
    for (int fd : {toolSide_, simMaster_, simSlave_, wake_[0], wake_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void PtyRelay::startThread() {
    thread_ = std::thread([this] { run(); });
}

// The joinable check makes a second call harmless, as when hangUp is followed by the destructor.
void PtyRelay::stopThread() {
    if (thread_.joinable()) {
        char stop = 'x';
        (void)!::write(wake_[1], &stop, 1);
        thread_.join();
        // The thread leaves the byte: taken back, so a thread started again does not stop at once.
        (void)!::read(wake_[0], &stop, 1);
    }
}

// Bytes already waiting are counted first, so the wait is for those plus the new ones: 3 waiting
// and 5 injected waits for 8.
void PtyRelay::injectToTool(const std::vector<std::uint8_t>& bytes) {
    int before = 0;
    ::ioctl(toolMaster_, FIONREAD, &before);
    writeAll(toolSide_, bytes.data(), bytes.size());
    ::tcdrain(toolSide_);
    if (!waitForToolInput(static_cast<std::size_t>(before) + bytes.size())) {
        throw std::runtime_error("the injected bytes never reached the tool's side");
    }
}

// Polls FIONREAD once a millisecond; a failing ioctl counts as not there yet.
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

// Replaces any bytes still pending; the relay thread takes and clears them with the next reply.
void PtyRelay::appendAfterReply(std::vector<std::uint8_t> bytes) {
    const std::lock_guard lock(mutex_);
    append_ = std::move(bytes);
}

void PtyRelay::repeatReplies(std::chrono::milliseconds after) {
    const std::lock_guard lock(mutex_);
    repeatAfter_ = after;
}

// The simulator's side stays open; only the tool's slave goes.
void PtyRelay::hangUp() {
    stopThread();
    ::close(toolSide_);
    toolSide_ = -1;
}

// copies_ is cleared while no thread runs, since otherwise only the relay thread touches it.
void PtyRelay::plugBackIn(int toolMaster) {
    stopThread();
    if (toolSide_ >= 0) {
        ::close(toolSide_);
        toolSide_ = -1;
    }
    copies_.clear();
    openToolSide(toolMaster);
    startThread();
}

void PtyRelay::run() {
    // The line's timing is the relay's sleeps: no slack on their wake-ups.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    using Clock = std::chrono::steady_clock;
    Clock::time_point requestAt = Clock::now();
    const bool paced = pace_.baud > 0;
    // E.g. 9600 baud, 10 bits: 1'000'000'000 * 10 / 9600 = 1'041'666 ns a character, so 3.5
    // characters of turnaround are about 3.65 ms.
    const std::chrono::nanoseconds charTime = pace_.charTime();
    const auto turnaround = std::chrono::duration_cast<std::chrono::nanoseconds>(charTime * pace_.turnaroundChars);
    Clock::time_point toSimFree = requestAt;   // the line towards the controller is busy until then
    Clock::time_point toToolFree = requestAt;  // and the line back
    // The chunk read is on the line from `start`; it has arrived once its last character has.
    const auto arrival = [&](Clock::time_point start, ssize_t n) {
        // E.g. 8 characters at 9600 baud starting at t arrive at t + 8.33 ms.
        return start + charTime * static_cast<long long>(n);
    };
    // Only positive lateness adds to behind_; an early wake-up subtracts nothing.
    const auto behind = [this](Clock::time_point due) {
        const auto late = Clock::now() - due;
        if (late.count() > 0) behind_ += std::chrono::duration_cast<std::chrono::nanoseconds>(late).count();
    };
    // The copies due go out on the line back in turn with the replies.
    const auto sendCopies = [&] {
        // Paced, each due copy starts no earlier than toToolFree, so it queues behind replies
        // still on the line.
        while (!copies_.empty() && copies_.front().due <= Clock::now()) {
            const Copy copy = std::move(copies_.front());
            copies_.pop_front();
            if (paced) {
                toToolFree = arrival(std::max(copy.due, toToolFree), static_cast<ssize_t>(copy.bytes.size()));
                std::this_thread::sleep_until(toToolFree);
                behind(toToolFree);
            }
            writeAll(toolSide_, copy.bytes.data(), copy.bytes.size());
        }
    };
    std::array<std::uint8_t, 512> buffer{};
    for (;;) {
        // Entry order is fixed: 0 the tool, 1 the simulator, 2 the wake pipe.
        std::array<pollfd, 3> fds{{{toolSide_, POLLIN, 0}, {simMaster_, POLLIN, 0}, {wake_[0], POLLIN, 0}}};
        timespec untilCopy{};
        if (!copies_.empty()) {
            // The timeout is the time until the first copy is due, clamped at zero; with no copies
            // ppoll waits indefinitely.
            const auto wait = std::max(Clock::duration::zero(), copies_.front().due - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
            untilCopy.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            untilCopy.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        }
        if (::ppoll(fds.data(), fds.size(), copies_.empty() ? nullptr : &untilCopy, nullptr) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Any event on the pipe ends the thread; stopThread reads back the byte left there.
        if (fds[2].revents != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t n = ::read(toolSide_, buffer.data(), buffer.size());
            if (n > 0) {
                // Paced, requestAt becomes the time the request's last character reached the
                // simulator, so the reply's turnaround counts from there.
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
                Clock::time_point start = Clock::now();
                if (paced) {
                    // The reply starts after the line's quiet time behind the request, then takes its
                    // characters' time.
                    const Clock::time_point due = arrival(std::max(requestAt + turnaround, toToolFree), n);
                    start = std::max({start, requestAt + turnaround, toToolFree});
                    toToolFree = arrival(start, n);
                    std::this_thread::sleep_until(toToolFree);
                    behind(due);
                } else {
                    // Unpaced, the fixed turnaround counts from the request's read; if it has
                    // already passed, there is no sleep.
                    std::this_thread::sleep_until(requestAt + turnaround_);
                }
                // Reply and surplus go in one write, so the surplus is already waiting when the tool has
                // read the reply (as on a real line) and never drifts into the next exchange.
                std::vector<std::uint8_t> out(buffer.data(), buffer.data() + n);
                std::chrono::milliseconds repeatAfter{0};
                {
                    const std::lock_guard lock(mutex_);
                    out.insert(out.end(), append_.begin(), append_.end());
                    append_.clear();
                    repeatAfter = repeatAfter_;
                }
                writeAll(toolSide_, out.data(), out.size());
                if (repeatAfter.count() > 0) {
                    // Paced, the repeating device has heard the reply once its last character came. A
                    // reply read in parts is one reply: a part right behind the last joins its copy.
                    const Clock::time_point heard = paced ? toToolFree : Clock::now();
                    const auto together = paced ? charTime : std::chrono::nanoseconds(1'000'000);
                    // A part starting within one character time (paced) or 1 ms (unpaced) of the
                    // last copy's heard joins that copy, whose due then moves to this part's heard
                    // plus repeatAfter.
                    if (copies_.empty() || start - copies_.back().heard > together) {
                        copies_.push_back(Copy{heard + repeatAfter, heard, {}});
                    }
                    Copy& copy = copies_.back();
                    copy.bytes.insert(copy.bytes.end(), buffer.data(), buffer.data() + n);
                    copy.heard = heard;
                    copy.due = heard + repeatAfter;
                }
            }
        }
        sendCopies();
        // After the tool's side hangs up, ppoll reports POLLHUP at once on every pass; the short
        // sleep keeps the loop from spinning.
        if ((fds[0].revents & (POLLHUP | POLLERR)) != 0 && (fds[0].revents & POLLIN) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

}  // namespace linktest
