#include "link/transport/cancel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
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
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + duration;
  for (;;) {
    check();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      return;
    }
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1'000'000)));
    if (ready < 0 && errno != EINTR) {
      throw LinkError(std::strerror(errno));
    }
  }
}

}  // namespace transport
