#pragma once
// A serial line between the tool's pty and the simulator's, with a controller's turnaround
// time, and switches for what a real line can do: bytes already waiting, bytes after a reply,
// a device that repeats every reply, an adapter pulled out and plugged back in.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace linktest {

// A serial line's own pace: every character takes its bits at the baud rate in each direction,
// and the controller answers only after the line has been quiet for `turnaroundChars` character
// times (Modbus RTU's 3.5-character end of frame). baud 0: no pacing.
struct LinePace {
    int baud = 0;
    int bitsPerChar = 10;  // 8N1: start, 8 data, stop
    double turnaroundChars = 3.5;
    std::chrono::nanoseconds charTime() const {
        return std::chrono::nanoseconds(baud > 0 ? 1'000'000'000LL * bitsPerChar / baud : 0);
    }
};

class PtyRelay {
public:
    // toolMaster: the pty master the tool opened (through libserialport). With a pace, each frame
    // reaches the other side when its last character would have, and the fixed turnaround gives
    // way to the pace's.
    PtyRelay(int toolMaster, std::chrono::milliseconds turnaround, LinePace pace = {});
    ~PtyRelay();
    PtyRelay(const PtyRelay&) = delete;
    PtyRelay& operator=(const PtyRelay&) = delete;

    // The terminal the simulator serves on.
    const std::string& simulatorPath() const { return simPath_; }

    // Bytes the tool finds waiting before its next request (returns once they are there).
    void injectToTool(const std::vector<std::uint8_t>& bytes);
    // Waits until at least count bytes wait unread on the tool's side (a pty hands bytes on
    // asynchronously); false when they do not come within the limit.
    bool waitForToolInput(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Bytes sent right behind the next reply.
    void appendAfterReply(std::vector<std::uint8_t> bytes);
    // From now on every reply comes a second time, `after` behind it (after its last character,
    // when paced), as from a repeater or a gateway that echoes; zero: no more copies.
    void repeatReplies(std::chrono::milliseconds after);
    // The adapter is pulled: the tool's side of the line goes away.
    void hangUp();
    // The adapter is back: the tool opened its port again, as the pty master `toolMaster`. Copies
    // not yet sent are lost with the old one.
    void plugBackIn(int toolMaster);

    // Paced: how far the relay has fallen behind the line's schedule so far (its own late
    // wake-ups, and a simulator slower than the turnaround): time the tool waited that the line
    // would not have made it wait.
    std::chrono::nanoseconds behindSchedule() const { return std::chrono::nanoseconds(behind_.load()); }

private:
    // A reply's copy, due on the line back at `due`; the device heard the reply whole at `heard`.
    struct Copy {
        std::chrono::steady_clock::time_point due;
        std::chrono::steady_clock::time_point heard;
        std::vector<std::uint8_t> bytes;
    };
    void run();
    void startThread();
    void stopThread();
    void openToolSide(int toolMaster);

    int toolMaster_ = -1;  // the tool's own descriptor (only asked how much waits on it)
    int toolSide_ = -1;    // slave of the tool's master
    int simMaster_ = -1;
    int simSlave_ = -1;
    int wake_[2] = {-1, -1};
    std::string simPath_;
    std::chrono::milliseconds turnaround_;
    LinePace pace_;
    std::mutex mutex_;
    std::vector<std::uint8_t> append_;
    std::chrono::milliseconds repeatAfter_{0};  // under mutex_
    std::deque<Copy> copies_;                   // the relay thread's own
    std::atomic<long long> behind_{0};
    std::thread thread_;
};

}  // namespace linktest
