#pragma once
// A cancel that wakes a blocked connect, send, receive or pause at once, from any thread and
// without any lock: it is an eventfd that every wait polls beside its own descriptor.

#include <atomic>
#include <chrono>

#include "link/transport/errors.h"

namespace transport {

// The exchange, scan or pause was cancelled. Its own type: a cancel is not a lost link.
class CancelledError : public LinkError {
public:
    CancelledError() : LinkError("cancelled") {}
};

class CancelSignal {
public:
    CancelSignal();  // throws LinkError when the descriptor cannot be made
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    void raise();  // stays raised until clear()
    void clear();
    bool raised() const { return raised_.load(std::memory_order_acquire); }
    // Readable while raised: poll it beside the descriptor a wait is for.
    int fd() const { return fd_; }
    // Throws CancelledError when raised.
    void check() const;
    // Sleeps for `duration`; throws CancelledError as soon as it is raised.
    void sleepFor(std::chrono::milliseconds duration) const;

private:
    int fd_ = -1;
    std::atomic<bool> raised_{false};  // read on every exchange without a system call
};

}  // namespace transport
