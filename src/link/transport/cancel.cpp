#include "link/transport/cancel.h"

#include <poll.h>
#include <time.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace transport {

CancelSignal::CancelSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) {
        throw LinkError(std::string("cannot make the cancel signal: ") + std::strerror(errno));
    }
}

CancelSignal::~CancelSignal() { ::close(fd_); }

void CancelSignal::raise() {
    raised_.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    // Only fails when the counter would overflow, and then it is raised already.
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void CancelSignal::clear() {
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &value, sizeof value);
    raised_.store(false, std::memory_order_release);
}

void CancelSignal::check() const {
    if (raised()) {
        throw CancelledError();
    }
}

void CancelSignal::sleepFor(std::chrono::milliseconds duration) const {
    check();
    if (duration.count() <= 0) {
        return;
    }
    // The pause ends at an absolute deadline kept by a timer descriptor: the wake-up comes at the
    // deadline itself, without the timer slack that a relative poll time-out gets (50 us by
    // default, on every pause of a transfer) and without drifting when a signal interrupts.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long ns = now.tv_nsec + std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
    itimerspec at{};
    at.it_value.tv_sec = now.tv_sec + static_cast<time_t>(ns / 1'000'000'000);
    at.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    const int timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (timer < 0) {
        throw LinkError(std::string("cannot make a pause timer: ") + std::strerror(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{timer};
    if (::timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr) != 0) {
        throw LinkError(std::string("cannot set a pause timer: ") + std::strerror(errno));
    }
    for (;;) {
        check();
        std::array<pollfd, 2> p{{{fd_, POLLIN, 0}, {timer, POLLIN, 0}}};
        const int ready = ::poll(p.data(), p.size(), -1);
        if (ready < 0 && errno != EINTR) {
            throw LinkError(std::strerror(errno));
        }
        if ((p[1].revents & POLLIN) != 0) {
            check();
            return;
        }
    }
}

}  // namespace transport
