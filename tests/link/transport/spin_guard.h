#pragma once
// Stops a loop that touches no line. The virtual line stops a runaway that writes, reads or looks at
// its clock (virtual_line.h); a loop inside the book does none of these and would spin until CTest's
// time-out, with no word of where. Armed for one unit of work (a row, a schedule), this watches the
// CPU time of the thread that armed it, its own time whatever else the machine does: past the
// limit it names the unit and ends the process, which fails the test binary.

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace linktest {

class SpinGuard {
public:
    // A unit's CPU time past this is a loop that never ends: a row takes about a millisecond, a
    // schedule a tenth of one.
    static constexpr std::chrono::seconds kLimit{1};

    explicit SpinGuard(std::chrono::nanoseconds limit = kLimit) : limit_(limit) {
        pthread_getcpuclockid(pthread_self(), &clock_);
        watcher_ = std::thread([this] { watch(); });
    }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;
    ~SpinGuard() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        watcher_.join();
    }

    // A unit begins on the thread that made the guard.
    void arm(std::string what) {
        const std::lock_guard lock(mutex_);
        what_ = std::move(what);
        armedAt_ = cpu();
        armed_ = true;
    }
    void disarm() {
        const std::lock_guard lock(mutex_);
        armed_ = false;
    }

private:
    std::chrono::nanoseconds cpu() const {
        timespec t{};
        clock_gettime(clock_, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }
    void watch() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, std::chrono::milliseconds(50));
            if (armed_ && cpu() - armedAt_ > limit_) {
                std::fprintf(stderr,
                             "runaway: %s spent more than %.1f s of its thread's CPU time without ending (a loop that "
                             "touches no line)\n",
                             what_.c_str(), std::chrono::duration<double>(limit_).count());
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    std::chrono::nanoseconds limit_;
    clockid_t clock_{};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool armed_ = false;
    std::string what_;
    std::chrono::nanoseconds armedAt_{};
    std::thread watcher_;
};

}  // namespace linktest
