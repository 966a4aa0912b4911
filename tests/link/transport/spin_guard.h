#pragma once
// Stops a loop that never ends, with a word of where, before CTest's time-out would stop it with
// none. The virtual line stops a runaway that writes, reads or looks at its clock (virtual_line.h);
// a loop inside the book does none of these, and a loop on a real port (a pty) reads without end
// while its clock moves. Armed for one unit of work (a row, a schedule, a test), this watches a CPU
// clock, which counts what the work spends whatever else the machine does: the thread that armed it
// (its own work), or the whole process (work that may run on another thread, as a worker's exchange
// does). Past the limit it names the unit and ends the process, which fails the test binary.

#include <gtest/gtest.h>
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
    enum class Of { Thread, Process };

    explicit SpinGuard(std::chrono::nanoseconds limit = kLimit, Of of = Of::Thread) : limit_(limit), of_(of) {
        if (of == Of::Thread) {
            pthread_getcpuclockid(pthread_self(), &clock_);
        } else {
            clock_ = CLOCK_PROCESS_CPUTIME_ID;
        }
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

    // A unit begins (of a thread's time: on the thread that made the guard).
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
                std::fprintf(stderr, "runaway: %s spent more than %.1f s of %s without ending (%s)\n", what_.c_str(),
                             std::chrono::duration<double>(limit_).count(),
                             of_ == Of::Thread ? "its thread's CPU time" : "the process's CPU time",
                             of_ == Of::Thread ? "a loop that touches no line" : "a loop that spins");
                std::fflush(stderr);
                std::_Exit(3);
            }
        }
    }

    std::chrono::nanoseconds limit_;
    Of of_;
    clockid_t clock_{};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool armed_ = false;
    std::string what_;
    std::chrono::nanoseconds armedAt_{};
    std::thread watcher_;
};

// A guard on every test of a binary, on the process's CPU time: a test of the link on a real port
// spends some milliseconds of it (it waits on the line), so one that spends seconds loops without
// end, and the binary ends at once with its name rather than at CTest's time-out with none.
// Installed once, before the tests run: installPerTest().
class SpinGuardPerTest : public ::testing::EmptyTestEventListener {
public:
    static constexpr std::chrono::seconds kLimit{10};
    static bool installPerTest() {
        ::testing::UnitTest::GetInstance()->listeners().Append(new SpinGuardPerTest);
        return true;
    }

private:
    void OnTestStart(const ::testing::TestInfo& test) override {
        guard_.arm(std::string("test ") + test.test_suite_name() + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { guard_.disarm(); }

    SpinGuard guard_{kLimit, SpinGuard::Of::Process};
};

}  // namespace linktest
