#pragma once
// A serial line on a virtual clock, for the rule of owed RTU replies: time moves only when the
// link waits, so a schedule of replies runs in microseconds and the same way every time. The
// controller at the far end is the test's: at every request it hears (onRequest) it puts bytes on
// the line (arrive), each at a time of its choosing.
//
// Without a baud rate an arrival comes whole at one instant, and a request takes no time on the
// wire. With one (baud(); 8N1, 10 bits a byte: at 9600 a byte takes 1.04 ms) the line runs in
// time, as a real one does:
//   - What comes takes its time on the wire, byte after byte: an arrival's first byte begins at
//     its time, or when the one before it on the line has ended (one wire: nothing put on it
//     overlaps), and each byte is there when its last bit is.
//   - A write hands its bytes to the driver and returns at once; they go on the wire after
//     whatever is still going out (and, with lateOnLine, as an adapter does, a little after they
//     were written), and the controller hears the request (onRequest, the clock at that instant)
//     when its last byte has arrived. flush() waits until the last byte written is
//     on the wire, or (earlyDrain(), as a USB adapter's drain does) returns once they are handed
//     over, before they have left. A port error stops nothing handed over: those bytes still go
//     out and are heard. A write that fails unheard hands nothing over; one that fails heard fails
//     when its last byte is on the wire (the clock then there). Writes and what comes are drawn on
//     one wire each: a request that goes out while a frame arrives is recorded (writes(), the
//     arrivals' wire times), not garbled.
// How what is there reaches a read: without an adapter a read hands over what is there (one
// arrival at most on a line without a baud rate; a frame and a copy right behind it, or noise and
// a frame, are one arrival when the test puts them as one; on a line in time, every byte there,
// one a byte time after the other). With one (adapter()), as a USB-serial adapter does: the
// adapter holds what comes until its latency timer fires, at the first tick at or after a byte is
// there (ticks every `latency`, from the start plus `phase`), and hands over at once everything
// that came meanwhile: on a line in time a frame comes in pieces, one a tick. A read gets all that
// was handed over by its deadline, joined, up to `count` bytes (the rest stays for the next read),
// or nothing at the deadline. Each read's record says which arrivals, and which bytes of them, it
// handed over, so a test knows where each byte of a frame it took came from (take_verdict.h);
// reads that found nothing are recorded too. Opening the port again drops what came on the wire
// while it was closed, the adapter's too (lost() says what went).
//
// A link that runs away stops at once: past a number of writes in one try (writesPerTry()), or of
// calls (reads, writes and looks at the clock: limit()), or past a time.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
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
    // Bytes put on the line as one.
    struct Arrival {
        Time at;  // asked for: its first byte begins on the wire then, or once the line is free
        transport::Bytes bytes;
        Origin origin;
        Time start{};        // its first byte begins on the wire
        bool fixed = false;  // a byte of it was read or lost: its start can no longer move
        // From this byte on, a copy of the bytes before (a reply and its copy right behind it, put
        // as one); none: no copy inside.
        std::size_t copyFrom = std::numeric_limits<std::size_t>::max();
        bool copyAt(std::size_t byte) const { return origin.copy || byte >= copyFrom; }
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
        Time handedAt{};               // when the adapter handed its last byte over (when it was there without one)
    };
    // Bytes of an arrival gone unread (the port opened again).
    struct Lost {
        std::size_t arrival = 0;
        std::size_t writesBefore = 0;  // writes tried before they were lost
        bool held = false;             // the port opened again while the adapter held them at the last write
        std::size_t offset = 0;
        std::size_t length = 0;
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
        Time onWire{};    // its last byte on the wire, when the controller heard it (`at` without a baud rate)
        Time begins{};    // its first byte on the wire
        Time drained{};   // when flush() said it had left (none: not flushed)
        Duration late{};  // how much later it began than the line let it (the adapter's delay)
    };
    // A port error: the next request lost before the controller hears it, heard and then the
    // error, or the next read failing.
    enum class Failure { WriteUnheard, WriteHeard, Read };

    // The most a USB adapter puts a request on the line late, after the host handed it over (the
    // next USB frame or two): the line's own figure, whatever margin a link under test holds.
    static constexpr Duration kMostLateOnLine = std::chrono::milliseconds(2);

    VirtualLine() = default;

    // Called at every request the controller hears, with its bytes and its send number, the
    // clock at the instant it heard it.
    std::function<void(std::span<const std::uint8_t> request, int send)> onRequest;
    // How late the adapter puts each request on the line after it was written (none: at once).
    std::function<Duration(std::span<const std::uint8_t> request)> lateOnLine;
    // Called at every write the controller will hear, with its number, once it is on its way (its
    // first byte's time on the wire known).
    std::function<void(std::size_t write)> onWrite;

    // Returns the arrival's number.
    std::size_t arrive(Time at, transport::Bytes bytes) { return arrive(at, std::move(bytes), Origin{}); }
    // A reply with its copy right behind it, as one arrival.
    std::size_t arriveTwice(Time at, const transport::Bytes& bytes, Origin origin) {
        transport::Bytes twice = bytes;
        twice.insert(twice.end(), bytes.begin(), bytes.end());
        const std::size_t id = arrive(at, std::move(twice), origin);
        arrivals_[id].copyFrom = bytes.size();
        return id;
    }
    std::size_t arrive(Time at, transport::Bytes bytes, Origin origin) {
        const auto it =
            std::upper_bound(pending_.begin(), pending_.end(), at, [](Time t, const Unread& u) { return t < u.at; });
        pending_.insert(it, Unread{at, record(at, std::move(bytes), origin), 0});
        reflow();
        return arrivals_.size() - 1;
    }
    // Before anything else put for that instant.
    void arriveFirst(Time at, transport::Bytes bytes) {
        const auto it =
            std::lower_bound(pending_.begin(), pending_.end(), at, [](const Unread& u, Time t) { return u.at < t; });
        pending_.insert(it, Unread{at, record(at, std::move(bytes), Origin{}), 0});
        reflow();
    }
    // An arrival not read yet comes at `at` instead; false when it was read, or part of it.
    bool move(std::size_t arrival, Time at) {
        const auto it = std::find_if(pending_.begin(), pending_.end(),
                                     [&](const Unread& u) { return u.arrival == arrival && u.offset == 0; });
        if (it == pending_.end() || arrivals_[arrival].fixed) return false;
        pending_.erase(it);
        arrivals_[arrival].at = at;
        const auto to =
            std::upper_bound(pending_.begin(), pending_.end(), at, [](Time t, const Unread& u) { return t < u.at; });
        pending_.insert(to, Unread{at, arrival, 0});
        reflow();
        return true;
    }
    // A USB adapter whose latency timer ticks every `latency`, from the start plus `phase`.
    void adapter(Duration latency, Duration phase = {}) {
        latency_ = latency;
        phase_ = phase;
        reflow();
    }
    // When the adapter hands over what is there at `at`.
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
    // The line runs in time at `bitsPerSecond`, 10 bits a byte (0: not).
    void baud(int bitsPerSecond) {
        baud_ = bitsPerSecond;
        reflow();
    }
    int baud() const { return baud_; }
    // flush() returns once the bytes are handed over, before they have left.
    void earlyDrain(bool early) { earlyDrain_ = early; }
    bool earlyDrain() const { return earlyDrain_; }
    // How long `bytes` take on the wire.
    Duration wireTime(std::size_t bytes) const {
        if (baud_ <= 0) return Duration::zero();
        const auto ns = static_cast<long long>(bytes) * 10 * 1'000'000'000LL / baud_;
        return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(ns));
    }
    // When byte `byte` of an arrival is there, and when it is handed over (its start as it stands).
    Time byteThere(std::size_t arrival, std::size_t byte) const {
        const Arrival& a = arrivals_[arrival];
        return a.start + wireTime(byte + 1);
    }
    Time byteHanded(std::size_t arrival, std::size_t byte) const { return handedAt(byteThere(arrival, byte)); }
    // When an arrival's last byte is handed over, and when its first begins on the wire and its last
    // has ended.
    Time handedOver(std::size_t arrival) const {
        return byteHanded(arrival, std::max<std::size_t>(arrivals_[arrival].bytes.size(), 1) - 1);
    }
    Time wireStart(std::size_t arrival) const { return arrivals_[arrival].start; }
    Time wireEnd(std::size_t arrival) const {
        return arrivals_[arrival].start + wireTime(arrivals_[arrival].bytes.size());
    }
    // The controller hears what reaches it meanwhile.
    void advance(Duration d) { passTo(now_ + d); }
    // Every look at the clock finds it this much later, as on a real port, whose clock moves on
    // while the link reads and decides.
    void clockMoves(Duration d) { tick_ = d; }
    // The port error comes after `writes` more writes went out as they should.
    void failNext(std::optional<Failure> kind, int writes = 0) {
        failure_ = kind;
        failAfter_ = writes;
    }
    // Raises Runaway past this many line calls (reads, writes, looks at the clock) or this time.
    void limit(std::size_t calls, Time by) {
        callLimit_ = calls;
        timeLimit_ = by;
    }
    // Raises Runaway at once past `most` writes in one try (tryBegins() starts one): a book that
    // sends again and again fails in a moment, not when its owed list has grown for minutes.
    void writesPerTry(int most) { writesPerTry_ = most; }
    void tryBegins() { tryWrites_ = 0; }
    // The port opened again: what came on the wire while it was closed is gone, the adapter's too.
    void reopened() {
        const Time lastWrite = writes_.empty() ? Time{} : writes_.back().at;
        for (auto it = pending_.begin(); it != pending_.end();) {
            const std::size_t there = thereBy(*it, now_);
            if (there == 0) break;  // nothing of it there yet, nor of any after it
            const bool held = byteHanded(it->arrival, there - 1) > lastWrite;
            if (!consume(*it, there, held)) break;
            it = pending_.erase(it);
        }
        streamFrom_ = delivered_.size();
    }

    Time start() const { return Time{} + std::chrono::hours(1); }
    // When the controller heard each request, by send number, and its bytes.
    const std::vector<Time>& sends() const { return sends_; }
    std::span<const std::uint8_t> request(int send) const { return writeOf(send).bytes; }
    const Write& writeOf(int send) const { return writes_[writeIndexOf(send)]; }
    std::size_t writeIndexOf(int send) const { return heard_[static_cast<std::size_t>(send)]; }
    // The send a write became when the controller heard it; none yet.
    std::optional<int> sendOf(std::size_t write) const {
        const auto it = std::find(heard_.begin(), heard_.end(), write);
        return it == heard_.end() ? std::nullopt : std::optional(static_cast<int>(it - heard_.begin()));
    }
    const std::vector<Write>& writes() const { return writes_; }
    const std::vector<Delivery>& delivered() const { return delivered_; }
    // When the reads that found nothing came back.
    const std::vector<Time>& emptyReads() const { return emptyReads_; }
    // Where the byte stream the link reads now begins in delivered(): what the port handed over
    // before (it was opened again since) can join nothing read after.
    std::size_t streamFrom() const { return streamFrom_; }
    // Every arrival put, by its number.
    const std::vector<Arrival>& arrivals() const { return arrivals_; }
    const Arrival& arrival(const Piece& p) const { return arrivals_[p.arrival]; }
    std::span<const std::uint8_t> bytes(const Piece& p) const {
        return std::span(arrivals_[p.arrival].bytes).subspan(p.offset, p.length);
    }
    const std::vector<Lost>& lost() const { return lost_; }
    // What has not been read yet, by the time asked for.
    const std::vector<Unread>& pending() const { return pending_; }
    std::size_t calls() const { return calls_; }

    Time now() const override {
        call();
        return now_ += tick_;
    }
    const std::string& device() const override { return device_; }
    bool isOpen() const override { return true; }
    void close() override {}
    void write(std::span<const std::uint8_t> bytes) override {
        call();
        if (writesPerTry_ && ++tryWrites_ > *writesPerTry_) {
            throw Runaway("more than " + std::to_string(*writesPerTry_) + " writes in one try");
        }
        const bool due = failAfter_ == 0;
        if (!due) --failAfter_;
        const bool unheard = due && failure_ == Failure::WriteUnheard;
        const bool heardFails = due && failure_ == Failure::WriteHeard;
        if (unheard || heardFails) failure_.reset();
        const bool heard = !unheard;
        Time first = now_;
        Time last = now_;
        Duration late{};
        if (heard) {
            const Time free = std::max(now_, wireFree_);
            first = std::max(free, now_ + (lateOnLine ? lateOnLine(bytes) : Duration::zero()));
            late = first - free;
            last = first + wireTime(bytes.size());
            wireFree_ = last;
        }
        writes_.push_back(Write{
            now_, transport::Bytes(bytes.begin(), bytes.end()), heard, !unheard && !heardFails, last, first, {}, late});
        if (!heard) throw transport::SerialError("virtual: write failed");
        unheard_.push_back(writes_.size() - 1);
        if (onWrite) onWrite(writes_.size() - 1);
        if (heardFails) {
            passTo(last);
            throw transport::SerialError("virtual: write failed");
        }
        passTo(now_);  // without a baud rate, heard now
    }
    void flush() override {
        if (!earlyDrain_) passTo(wireFree_);
        if (!writes_.empty()) writes_.back().drained = now_;
    }
    transport::Bytes readAvailable(std::size_t count, Time deadline) override {
        call();
        passTo(now_);
        if (failure_ == Failure::Read && failAfter_ == 0) {
            failure_.reset();
            throw transport::SerialError("virtual: read failed");
        }
        // Until something is handed over, or the deadline: a request heard meanwhile may put
        // bytes on the line before either.
        for (;;) {
            const std::optional<Time> next = nextHanded();
            if (next && *next <= now_) break;
            const Time until = next ? std::min(*next, deadline) : deadline;
            if (!unheard_.empty() && writes_[unheard_.front()].onWire <= until) {
                passTo(writes_[unheard_.front()].onWire);
                continue;
            }
            if (!next || *next > deadline) {
                now_ = std::max(now_, deadline);
                checkTime();
                emptyReads_.push_back(now_);
                return {};
            }
            now_ = *next;
        }
        checkTime();
        ++reads_;
        transport::Bytes got;
        // Without a baud rate or an adapter one arrival at most; else all there (handed over) by now.
        const bool oneArrival = baud_ <= 0 && latency_ <= Duration::zero();
        while (!pending_.empty() && got.size() < count) {
            Unread& first = pending_.front();
            const std::size_t handed = handedBy(first, now_);
            if (handed <= first.offset || (oneArrival && !got.empty())) break;
            const std::size_t n = std::min(count - got.size(), handed - first.offset);
            const Piece piece{first.arrival, first.offset, n};
            const std::span<const std::uint8_t> part = bytes(piece);
            got.insert(got.end(), part.begin(), part.end());
            delivered_.push_back(
                {piece, now_, sends_.size(), writes_.size(), reads_, byteHanded(first.arrival, first.offset + n - 1)});
            arrivals_[first.arrival].fixed = true;
            first.offset += n;
            // The rest of it comes to a later read.
            if (first.offset < arrivals_[first.arrival].bytes.size()) break;
            rxFree_ = std::max(rxFree_, wireEnd(first.arrival));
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
        arrivals_.push_back(Arrival{at, std::move(bytes), origin, at});
        return arrivals_.size() - 1;
    }
    // Where each arrival not begun yet begins on the wire: at its time, or when the one before it
    // has ended.
    void reflow() {
        Time free = rxFree_;
        for (const Unread& u : pending_) {
            Arrival& a = arrivals_[u.arrival];
            if (!a.fixed) a.start = baud_ > 0 ? std::max(u.at, free) : u.at;
            free = std::max(free, a.start + wireTime(a.bytes.size()));
        }
    }
    // How many of an unread arrival's bytes are there by `t` (from its first, read or not), and how
    // many the adapter handed over.
    std::size_t thereBy(const Unread& u, Time t) const {
        const Arrival& a = arrivals_[u.arrival];
        if (baud_ <= 0) return t >= a.start ? a.bytes.size() : 0;
        if (t < a.start) return 0;
        auto n = static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(t - a.start).count() *
                                          baud_ / 10'000'000'000LL);
        while (n > 0 && a.start + wireTime(n) > t) --n;
        while (n < a.bytes.size() && a.start + wireTime(n + 1) <= t) ++n;
        return std::min(n, a.bytes.size());
    }
    std::size_t handedBy(const Unread& u, Time t) const { return thereBy(u, tickBy(t)); }
    // When the next byte not read yet is handed over.
    std::optional<Time> nextHanded() const {
        if (pending_.empty()) return std::nullopt;
        const Unread& u = pending_.front();
        return byteHanded(u.arrival, u.offset);
    }
    // Loses an unread arrival's bytes up to `upTo`; true when none of it is left.
    bool consume(Unread& u, std::size_t upTo, bool held) {
        if (upTo <= u.offset) return false;
        lost_.push_back({u.arrival, writes_.size(), held, u.offset, upTo - u.offset});
        arrivals_[u.arrival].fixed = true;
        u.offset = upTo;
        if (u.offset < arrivals_[u.arrival].bytes.size()) return false;
        rxFree_ = std::max(rxFree_, wireEnd(u.arrival));
        return true;
    }
    void checkTime() const {
        if (timeLimit_ && now_ > *timeLimit_) throw Runaway("past the line's time limit");
    }
    void call() const {
        ++calls_;
        if (callLimit_ && calls_ > *callLimit_) throw Runaway("past the line's call limit");
    }

    std::string device_ = "virtual";
    mutable Time now_ = start();
    std::vector<Unread> pending_;  // by the time asked for; arrivals of one instant in the order put
    std::vector<Arrival> arrivals_;
    Time rxFree_{};  // the wire's end of what has been read or lost whole
    std::vector<Time> sends_;
    std::vector<std::size_t> heard_;    // by send number, its write
    std::vector<std::size_t> unheard_;  // writes on their way to the controller, in order
    Time wireFree_{};                   // when the last byte written is on the wire
    std::vector<Write> writes_;
    std::vector<Delivery> delivered_;
    std::vector<Time> emptyReads_;
    std::vector<Lost> lost_;
    std::size_t streamFrom_ = 0;
    std::size_t reads_ = 0;
    mutable std::size_t calls_ = 0;
    std::optional<Failure> failure_;
    int failAfter_ = 0;
    Duration tick_{};
    Duration latency_{};
    Duration phase_{};
    int baud_ = 0;
    bool earlyDrain_ = false;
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
