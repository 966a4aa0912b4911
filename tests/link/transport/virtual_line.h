#pragma once
// A serial line on a virtual clock, for the rule of owed RTU replies: time moves only when the
// link waits, so a schedule of replies runs in microseconds and the same way every time. The
// controller at the far end is the test's: at every request it hears (onRequest) it puts bytes on
// the line (arrive), each at a time of its choosing.
//
// An arrival comes whole at one instant (its wire time). Without an adapter a read hands over one
// arrival at most (a frame and a copy right behind it, or noise and a frame, are one arrival when
// the test puts them as one). With one (adapter()), as a USB-serial adapter does: the adapter
// holds what comes until its latency timer fires, at the first tick at or after the wire time
// (ticks every `latency`, from the start plus `phase`), and hands over at once everything that
// came meanwhile; a read gets all that was handed over by its deadline, joined, up to `count`
// bytes (the rest stays for the next read), or nothing at the deadline. Each read's record says
// which arrivals, and which bytes of them, it handed over, so a test knows where each byte of a
// frame it took came from (take_verdict.h). Clearing the input drops what the adapter handed over,
// not what it still holds; opening the port again resets the adapter too (lost() says what went).
//
// A request takes no time on the wire, and the controller hears it as it is written, unless the
// line has a baud rate (baud(); 8N1, 10 bits a byte: at 9600 a byte takes 1.04 ms). Then a write
// hands its bytes to the driver and returns at once; they go on the wire after whatever is still
// going out, and the controller hears the request (onRequest, the clock at that instant) when its
// last byte has arrived; flush() waits until the last byte written is on the wire. A port error
// stops nothing handed over: those bytes still go out and are heard. A write that fails unheard
// hands nothing over; one that fails heard fails when its last byte is on the wire (the clock
// then there). Replies are the controller's: each comes at the time it chose.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/transport/errors.h"
#include "link/transport/serial_port.h"

namespace linktest {

// A line that ran past its limits: the link waits for ever or loops without time passing.
struct Runaway : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class VirtualLine : public transport::SerialPort {
public:
    using Time = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    // Whose bytes an arrival carries: the reply of send number `send` (or a copy of it), or
    // nobody's (send -1: noise, a foreign frame).
    struct Origin {
        int send = -1;
        bool copy = false;
        bool operator==(const Origin&) const = default;
    };
    // Bytes put on the line, whole, as one.
    struct Arrival {
        Time at;  // on the wire
        transport::Bytes bytes;
        Origin origin;
    };
    // Of an arrival (by its number among all put): from `offset` on, `length` bytes.
    struct Piece {
        std::size_t arrival = 0;
        std::size_t offset = 0;
        std::size_t length = 0;
    };
    // The bytes of one arrival that one read handed over.
    struct Delivery {
        Piece piece;
        Time readAt;
        std::size_t sendsBefore = 0;   // requests the controller heard before it was read
        std::size_t writesBefore = 0;  // writes tried before it was read
        std::size_t read = 0;          // the read's number: the deliveries of one read are together
        Time handedAt{};               // when the adapter handed the arrival over (its wire time without one)
    };
    // An arrival gone unread (the port opened again, or its input cleared), part of it or all.
    struct Lost {
        std::size_t arrival = 0;
        std::size_t writesBefore = 0;  // writes tried before it was lost
        bool held = false;             // the port opened again before it was handed over by the last write
    };
    // What has not been read yet: an arrival, from `offset` on.
    struct Unread {
        Time at;
        std::size_t arrival = 0;
        std::size_t offset = 0;
    };
    // A write the link tried: whether the controller heard it, and whether the port said it went out.
    struct Write {
        Time at;  // handed to the driver
        transport::Bytes bytes;
        bool heard = false;
        bool ok = false;
        Time onWire{};  // its last byte on the wire, when the controller heard it (`at` without a baud rate)
    };
    // A port error: the next request lost before the controller hears it, heard and then the
    // error, or the next read failing.
    enum class Failure { WriteUnheard, WriteHeard, Read };

    VirtualLine() = default;

    // Called at every request the controller hears, with its bytes and its send number, the
    // clock at the instant it heard it.
    std::function<void(std::span<const std::uint8_t> request, int send)> onRequest;

    // Returns the arrival's number.
    std::size_t arrive(Time at, transport::Bytes bytes) { return arrive(at, std::move(bytes), Origin{}); }
    std::size_t arrive(Time at, transport::Bytes bytes, Origin origin) {
        const auto it =
            std::upper_bound(pending_.begin(), pending_.end(), at, [](Time t, const Unread& u) { return t < u.at; });
        pending_.insert(it, Unread{at, record(at, std::move(bytes), origin), 0});
        return arrivals_.size() - 1;
    }
    // Before anything else that comes at that instant.
    void arriveFirst(Time at, transport::Bytes bytes) {
        const auto it =
            std::lower_bound(pending_.begin(), pending_.end(), at, [](const Unread& u, Time t) { return u.at < t; });
        pending_.insert(it, Unread{at, record(at, std::move(bytes), Origin{}), 0});
    }
    // An arrival not read yet comes at `at` instead; false when it was read, or part of it.
    bool move(std::size_t arrival, Time at) {
        const auto it = std::find_if(pending_.begin(), pending_.end(),
                                     [&](const Unread& u) { return u.arrival == arrival && u.offset == 0; });
        if (it == pending_.end()) return false;
        pending_.erase(it);
        arrivals_[arrival].at = at;
        const auto to =
            std::upper_bound(pending_.begin(), pending_.end(), at, [](Time t, const Unread& u) { return t < u.at; });
        pending_.insert(to, Unread{at, arrival, 0});
        return true;
    }
    // A USB adapter whose latency timer ticks every `latency`, from the start plus `phase`.
    void adapter(Duration latency, Duration phase = {}) {
        latency_ = latency;
        phase_ = phase;
    }
    // When the adapter hands over what came on the wire at `at`.
    Time handedAt(Time at) const {
        if (latency_ <= Duration::zero()) return at;
        const Time origin = start() + phase_;
        const Duration since = at - origin;
        auto ticks = since / latency_;
        if (ticks * latency_ < since) ++ticks;  // up to the first tick at or after it
        return origin + ticks * latency_;
    }
    // The last tick at or before `t` (t itself without an adapter).
    Time tickBy(Time t) const {
        if (latency_ <= Duration::zero()) return t;
        const Time origin = start() + phase_;
        const Duration since = t - origin;
        auto ticks = since / latency_;
        if (ticks * latency_ > since) --ticks;
        return origin + ticks * latency_;
    }
    Duration latency() const { return latency_; }
    // Requests take their time on the wire at `bitsPerSecond`, 10 bits a byte (0: none).
    void baud(int bitsPerSecond) { baud_ = bitsPerSecond; }
    int baud() const { return baud_; }
    // How long `bytes` take on the wire.
    Duration wireTime(std::size_t bytes) const {
        if (baud_ <= 0) return Duration::zero();
        const auto ns = static_cast<long long>(bytes) * 10 * 1'000'000'000LL / baud_;
        return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(ns));
    }
    // The controller hears what reaches it meanwhile.
    void advance(Duration d) { passTo(now_ + d); }
    // Every look at the clock finds it this much later, as on a real port, whose clock moves on
    // while the link reads and decides.
    void clockMoves(Duration d) { tick_ = d; }
    void failNext(std::optional<Failure> kind) { failure_ = kind; }
    // Raises Runaway past this many line calls or this time.
    void limit(std::size_t calls, Time by) {
        callLimit_ = calls;
        timeLimit_ = by;
    }
    // Raises Runaway at once past `most` writes in one try (tryBegins() starts one): a book that
    // sends again and again fails in a moment, not when its owed list has grown for minutes.
    void writesPerTry(int most) { writesPerTry_ = most; }
    void tryBegins() { tryWrites_ = 0; }
    // The port opened again: what came while it was closed is gone (the adapter is reset too).
    void reopened() {
        std::erase_if(pending_, [&](const Unread& u) {
            if (u.at > now_) return false;
            lose(u, writes_.empty() || handedAt(u.at) > writes_.back().at);
            return true;
        });
        streamFrom_ = delivered_.size();
    }

    Time start() const { return Time{} + std::chrono::hours(1); }
    // When the controller heard each request, by send number, and its bytes.
    const std::vector<Time>& sends() const { return sends_; }
    std::span<const std::uint8_t> request(int send) const { return writeOf(send).bytes; }
    const Write& writeOf(int send) const { return writes_[heard_[static_cast<std::size_t>(send)]]; }
    const std::vector<Write>& writes() const { return writes_; }
    const std::vector<Delivery>& delivered() const { return delivered_; }
    // Where the byte stream the link reads now begins in delivered(): what the port handed over
    // before (it was opened again, or its input cleared since) can join nothing read after.
    std::size_t streamFrom() const { return streamFrom_; }
    // Every arrival put, by its number.
    const std::vector<Arrival>& arrivals() const { return arrivals_; }
    const Arrival& arrival(const Piece& p) const { return arrivals_[p.arrival]; }
    std::span<const std::uint8_t> bytes(const Piece& p) const {
        return std::span(arrivals_[p.arrival].bytes).subspan(p.offset, p.length);
    }
    const std::vector<Lost>& lost() const { return lost_; }
    // What has not been read yet, by arrival time.
    const std::vector<Unread>& pending() const { return pending_; }
    std::size_t calls() const { return calls_; }

    Time now() const override { return now_ += tick_; }
    const std::string& device() const override { return device_; }
    bool isOpen() const override { return true; }
    void close() override {}
    // What the adapter handed over is gone; what it still holds is not (a flush reaches the
    // kernel's buffer, not the adapter's).
    void resetInput() override {
        while (!pending_.empty() && handedAt(pending_.front().at) <= now_) {
            lose(pending_.front(), false);
            pending_.erase(pending_.begin());
        }
        streamFrom_ = delivered_.size();
    }
    void write(std::span<const std::uint8_t> bytes) override {
        call();
        if (writesPerTry_ && ++tryWrites_ > *writesPerTry_) {
            throw Runaway("more than " + std::to_string(*writesPerTry_) + " writes in one try");
        }
        const std::optional<Failure> failing = failure_;
        if (failing == Failure::WriteUnheard || failing == Failure::WriteHeard) failure_.reset();
        const bool heard = failing != Failure::WriteUnheard;
        Time last = now_;
        if (heard) {
            last = std::max(now_, wireFree_) + wireTime(bytes.size());
            wireFree_ = last;
        }
        writes_.push_back(Write{now_, transport::Bytes(bytes.begin(), bytes.end()), heard,
                                !failing.has_value() || failing == Failure::Read, last});
        if (!heard) throw transport::SerialError("virtual: write failed");
        unheard_.push_back(writes_.size() - 1);
        if (failing == Failure::WriteHeard) {
            passTo(last);
            throw transport::SerialError("virtual: write failed");
        }
        passTo(now_);  // without a baud rate, heard now
    }
    void flush() override { passTo(wireFree_); }
    transport::Bytes readAvailable(std::size_t count, Time deadline) override {
        call();
        passTo(now_);
        if (failure_ == Failure::Read) {
            failure_.reset();
            throw transport::SerialError("virtual: read failed");
        }
        // Until something is handed over, or the deadline: a request heard meanwhile may put
        // bytes on the line before either.
        for (;;) {
            const std::optional<Time> next =
                pending_.empty() ? std::nullopt : std::optional(handedAt(pending_.front().at));
            if (next && *next <= now_) break;
            const Time until = next ? std::min(*next, deadline) : deadline;
            if (!unheard_.empty() && writes_[unheard_.front()].onWire <= until) {
                passTo(writes_[unheard_.front()].onWire);
                continue;
            }
            if (!next || *next > deadline) {
                now_ = std::max(now_, deadline);
                checkTime();
                return {};
            }
            now_ = *next;
        }
        checkTime();
        ++reads_;
        transport::Bytes got;
        // Without an adapter one arrival at most; with one, all it handed over by now.
        while (!pending_.empty() && got.size() < count) {
            Unread& first = pending_.front();
            const Time at = handedAt(first.at);
            if (latency_ > Duration::zero() ? at > now_ : !got.empty()) break;
            const transport::Bytes& whole = arrivals_[first.arrival].bytes;
            const std::size_t n = std::min(count - got.size(), whole.size() - first.offset);
            const Piece piece{first.arrival, first.offset, n};
            const std::span<const std::uint8_t> part = bytes(piece);
            got.insert(got.end(), part.begin(), part.end());
            delivered_.push_back({piece, now_, sends_.size(), writes_.size(), reads_, at});
            if (first.offset + n < whole.size()) {
                // The rest of it stays for the next read, at the same instant.
                first.offset += n;
                break;
            }
            pending_.erase(pending_.begin());
        }
        return got;
    }

private:
    // The clock moves to `t` (no earlier than it is), and the controller hears every request whose
    // last byte is on the wire by then, each at that instant.
    void passTo(Time t) {
        while (!unheard_.empty() && writes_[unheard_.front()].onWire <= std::max(now_, t)) {
            const std::size_t w = unheard_.front();
            unheard_.erase(unheard_.begin());
            const Time was = now_;
            now_ = writes_[w].onWire;
            const int send = static_cast<int>(sends_.size());
            sends_.push_back(now_);
            heard_.push_back(w);
            if (onRequest) onRequest(writes_[w].bytes, send);
            now_ = std::max(now_, was);
        }
        now_ = std::max(now_, t);
    }
    std::size_t record(Time at, transport::Bytes bytes, Origin origin) {
        arrivals_.push_back(Arrival{at, std::move(bytes), origin});
        return arrivals_.size() - 1;
    }
    void lose(const Unread& u, bool held) { lost_.push_back({u.arrival, writes_.size(), held}); }
    void checkTime() const {
        if (timeLimit_ && now_ > *timeLimit_) throw Runaway("past the line's time limit");
    }
    void call() {
        ++calls_;
        if (callLimit_ && calls_ > *callLimit_) throw Runaway("past the line's call limit");
    }

    std::string device_ = "virtual";
    mutable Time now_ = start();
    std::vector<Unread> pending_;  // by arrival time; arrivals of one instant in the order put
    std::vector<Arrival> arrivals_;
    std::vector<Time> sends_;
    std::vector<std::size_t> heard_;    // by send number, its write
    std::vector<std::size_t> unheard_;  // writes on their way to the controller, in order
    Time wireFree_{};                   // when the last byte written is on the wire
    std::vector<Write> writes_;
    std::vector<Delivery> delivered_;
    std::vector<Lost> lost_;
    std::size_t streamFrom_ = 0;
    std::size_t reads_ = 0;
    std::size_t calls_ = 0;
    std::optional<Failure> failure_;
    Duration tick_{};
    Duration latency_{};
    Duration phase_{};
    int baud_ = 0;
    std::optional<std::size_t> callLimit_;
    std::optional<Time> timeLimit_;
    std::optional<int> writesPerTry_;
    int tryWrites_ = 0;
};

// The virtual line as the link opens it, again after a port error: each opening is a port of
// its own on the one line.
class VirtualPort : public transport::SerialPort {
public:
    using Time = VirtualLine::Time;
    explicit VirtualPort(VirtualLine& line) : line_(line) {}
    Time now() const override { return line_.now(); }
    const std::string& device() const override { return line_.device(); }
    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }
    void resetInput() override { line_.resetInput(); }
    void write(std::span<const std::uint8_t> bytes) override { line_.write(bytes); }
    void flush() override { line_.flush(); }
    transport::Bytes readAvailable(std::size_t count, Time deadline) override {
        return line_.readAvailable(count, deadline);
    }

private:
    VirtualLine& line_;
    bool open_ = true;
};

class VirtualOpener : public transport::SerialPortOpener {
public:
    explicit VirtualOpener(VirtualLine& line) : line_(line) {}
    std::unique_ptr<transport::SerialPort> open(const std::string&, const transport::SerialSettings&) override {
        line_.reopened();
        return std::make_unique<VirtualPort>(line_);
    }

private:
    VirtualLine& line_;
};

}  // namespace linktest
