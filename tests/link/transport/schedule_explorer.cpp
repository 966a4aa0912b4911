// The rule of owed RTU replies against every order of events: seeded schedules on a virtual
// clock, through the link as the tool builds it (the connection, the register exchange and its
// checks, the retry rule with its numbers, the book of owed replies) on a virtual serial line.
//
// The requests come as the tool makes them: connecting (identity with retries, firmware at 688
// then 596, passcode), an upload (firmware, the passcode again without reconnects, program
// writes, the settings' two single writes and their block, sequence writes), a download
// (firmware, general settings, program reads of up to five tries, sequences on one error count)
// and connecting followed at once by a download.
//
// Every line runs in time (virtual_line.h), at a drawn baud rate: the tool's 9600 half the time,
// else 19200 or 115200. One line in eight runs 4, 16 or 64 times faster than the tool is set to (a
// pty, a device that ignores the setting): the controller hears a request, and answers, before its
// time on the wire at the set rate is over. A request takes its time on the wire, and the controller
// hears it when its last byte has arrived; what comes takes its time too, byte after byte, one
// arrival after another on the one wire. A send's time is when the controller heard it: its fate,
// its window and its reply's latency count from then. Three lines in four are read through a USB
// adapter whose latency timer is 1 to 16 ms (one in eight of them slower than the rule is built
// for: 17 to 64 ms), with a drawn phase: what came since its last tick is handed over at once, so a
// long frame comes in pieces, one a tick, and a read gets all that was handed over; such an adapter
// puts half the requests on the line up to 2 ms after they were written (the line's own figure for
// an adapter, whatever margin the book holds), and half of those adapters' drains return once a
// request is handed over, before it has left (a request written then waits behind it). The others
// hand over each byte as it comes.
//
// The controller answers every request it hears in the order heard (its replies keep order, or it
// answers one request at a time) or, in the second mode, in any order. Per send it draws a fate: at
// once, under the time-out, at the time-out to the microsecond, with a copy right behind; or a
// fault: an exception reply (at once, or late inside its window: then it is often read while
// another request of its function and another count is asked), late inside the window (also at its
// end to the microsecond), past the window (in request order up to ten time-outs late), never, held
// until the next request reaches it or goes on the line (then it comes while that one goes out: a
// request made again then ends while it is still on the line, and the next waits behind it; three
// held replies in four, all where the drain returns early), a bad CRC, in two parts (a pause inside
// a latency, at the gap's edge, 2 ms under it to 2 ms over it, between a latency and 50 ms, or of
// 50 to 400 ms: two pieces no frame joins), its first part only, a copy that comes later (now and
// then right behind); or the controller is slower than the time-out for every request. A reply's
// fate holds for its last byte: in time, it is handed over by its bound. A retry's reply has the
// same bytes as the first send's, or bytes of its own; a block written again carries other data, so
// its echo is the same as the first write's. The line adds noise (random bytes, the slave address
// among them but never a whole frame; an exception with a bad CRC; a header that announces a long
// frame; at any time, or right in front of a reply, or right behind it, where an exception-like one
// has that request's function, a write's too) and foreign frames (another slave's, an echo of a
// write nobody asked for). One fault in ten is a port error right after a send, whatever that
// send's reply does (a copy later too): the next write lost or heard, or the next read; the port is
// opened again. Half the schedules put replies close to what is on its way, so that one read hands
// over two whole frames, a frame and a part of one, a copy and its reply, a reply and noise (any
// order: an earlier send's reply not read yet is now and then pulled next to a new one where its
// fate allows). The same download later on a fresh line has its adapter's ticks where this line's
// are from the download's start, and its baud rate.
//
// The verdict, take by take (every exchange that took a frame, reads and writes), is the rows'
// too (take_verdict.h): whose reply a frame is, found where the line delivered its bytes, and
// what the book's stated limits excuse, as that header words them (a late copy, a copy of a frame
// lost to a pause, a forged frame, and what each leaves over); bytes joined across a silence the
// book saw are refused. What it does not excuse is judged by the mode:
//   - in request order, no request takes another request's reply, however late it came and
//     whatever else happened;
//   - in any order, no request takes another's in a schedule where every reply came inside its
//     window (its last byte handed over by its send + two read time-outs).
// And in every schedule nothing goes out while a frame the book had begun to read arrives, and no
// exchange comes near the bound its book states (the longest one is printed beside it). Where the
// promise holds (in request order, or in any order with every reply inside its window), a reply that
// comes in time is taken: an exchange whose every request went out, was heard and answered in time
// does not end unanswered, unless a fault's bytes were read in it, what a take under a stated limit
// left over is among its replies, or a port error ended it. On an adapter slower than the rule is
// built for only the takes are judged: such an adapter may cost tries, and a request may go out while
// a frame the book dropped arrives.
// On cost, beside the replies' own latencies (to their last byte's hand-over), the requests' own
// time on the wire (a write that failed too: the book must reckon it went out whole), the pauses,
// and the line's own time (before a write, and at an exchange's end without a reply, while the
// book read bytes, runs less than a gap apart, and a gap after the last), in a schedule of at most
// two faults (not one of many, nor of a controller slower than the time-out throughout; one with a
// reply past its window is only checked for markers):
//   - with no fault (noise and foreign frames between frames allowed), nothing is sent twice and
//     nothing waits;
//   - a fault costs at most a window (two read time-outs and the margin for a request put on the
//     line late) and one marker (a short exchange: its request and its reply's own latency); a take excused under a
//     stated limit counts as a fault, as what it leaves over costs as a reply lost would;
//   - a port error is a fault of the request whose exchange it ended, and costs the same: the
//     reconnect's pause is a pause, and the request asked again listens out its lost send's
//     window;
//   - looser: where a request asked again leaves a send owed that a request of its shape waits
//     out: a window more when connecting is followed at once by a download (its fallback
//     firmware read, then the download's), a try's time-out more for two faults on one request (a
//     port error counts there too); a window more with a port error and a copy later, as a copy of a request
//     with a send still owed may be that send's reply, a sign of a controller at work, and the
//     request the port error left unanswered listens a window past it; a window more with a late
//     exception, which passes for any owed request of its function and so is such a sign too
//     (see judgePhase);
//   - a controller that answers one request at a time makes every reply behind a late one late:
//     each such reply counts as a fault of its own, so the bound grows with the queue;
//   - on a line faster than its baud rate the book reckons a request has left once its time on the
//     line at the set rate is over, unless a reply shows it left sooner: a fault may cost, beyond a
//     window, its request's time on the line at the set rate less its own, and that of each request
//     right before it that no reply showed had left (it waited behind them).
// A later download on this line costs, beyond those, no more than on a fresh line.
// It fails when it stops drawing what it counts: each plan, bauds, adapters, early drains, reads of
// several arrivals of each kind, copies right behind a long reply, frames on the wire while a
// request goes out, frames read across a write, exceptions read while another request of their
// function and another count is asked, requests written while the one before is still on the wire
// (and while it is at the tool's baud rate), requests put on the line late, pauses at the gap's
// edge, slow adapters, lines faster than their baud rate, replies held until the next request goes
// on the line (the rarer ones over 100,000 schedules or more); and, over 100,000 or more, when it
// excuses more than a bound set from a run of 10,000,000 schedules per mode: takes excepted under a
// stated limit, takes of a forged frame, takes of another's reply past its window, markers.
// What stops a schedule that runs away: a try that writes more than the book's most
// (OwedReplies::kMostWritesPerTry) fails at once; a loop that reads, waits or looks at the clock,
// at 100,000 line calls (a schedule makes some 10,000 at most) or past a virtual hour; a loop that
// touches nothing, at the spin guard's second of CPU time (spin_guard.h). A failing schedule prints
// its seed and events. A mode stops at its third failure (ZEPHRIN_SHOW sets how many).
// ZEPHRIN_SCHEDULES sets the count per mode, ZEPHRIN_FIRST_SEED where it starts (to run shards side
// by side), ZEPHRIN_SEED replays one seed (ZEPHRIN_READS=1 adds every read and write to its events),
// ZEPHRIN_TRACES=FILE writes each schedule's seed and a fingerprint of what the link did to
// FILE.request and FILE.any (two builds of the book compared schedule by schedule: a change meant to
// change no behaviour changes no line), marked "new" where the schedule draws a line faster than its
// baud rate or a reply held until the next request goes on the line (draws an older explorer did not
// make, so its fingerprints differ there).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "link/transport/connection.h"
#include "link/transport/exchange.h"
#include "link/transport/retry.h"
#include "rtu_wire.h"
#include "spin_guard.h"
#include "take_verdict.h"
#include "transport_fakes.h"
#include "values/diagnostics.h"
#include "virtual_line.h"

namespace {

using namespace std::chrono_literals;
using linktest::VirtualLine;
namespace rtu = linktest::rtu;
using Clock = std::chrono::steady_clock;
using Time = VirtualLine::Time;
using Duration = Clock::duration;

constexpr std::chrono::milliseconds kTimeout{2000};
// A try's time-out, and a window, as the book counts them: each holds the margin for a request put
// on the line late.
constexpr Duration kTryTime = kTimeout + transport::OwedReplies::kLateOnLine;
constexpr Duration kWindow = 2 * kTimeout + transport::OwedReplies::kLateOnLine;
const transport::Timing kTiming;
// The upload's pause after its program blocks (the worker's save pause).
constexpr std::chrono::milliseconds kSaveSleep{50};
// A request-order controller answers at most this late; a later download starts after it.
constexpr Duration kLatest = 10 * kTimeout;
constexpr Duration kGap = kLatest + 10s;
// The lines' baud rates: the tool's, twice as often as each other.
constexpr std::array<int, 4> kBauds{9600, 9600, 19200, 115200};
// How much faster than the tool is set to a line faster than its baud rate runs.
constexpr std::array<int, 3> kFaster{4, 16, 64};

// One character's time at a baud rate, 8N1.
std::chrono::nanoseconds characterTime(int baud) {
    transport::SerialSettings s;
    s.baudRate = baud;
    return transport::characterTime(s);
}

enum class Order { Request, Any };
enum class Flow { Connect, Upload, Download, ConnectThenDownload };
enum class Fate {
    // In time.
    AtOnce,
    UnderTimeOut,
    AtTimeOut,
    CopyBehind,
    // Faults.
    Exception,
    InWindow,
    AtWindowEnd,
    PastWindow,
    Never,
    Held,
    Broken,
    Cut,
    CutShort,
    CopyLater,
    Slow,  // a controller slower than the time-out, for every request
    // A fault too, drawn in place of three Held in four: held until the next request goes on the line,
    // and put on the line while it goes out (a request made again then ends at once, its request still
    // on the line, and the next waits behind it).
    HeldOnLine,
};
constexpr int kFaultFates = static_cast<int>(Fate::CopyLater) - static_cast<int>(Fate::Exception) + 1;

const char* name(Fate f) {
    switch (f) {
        case Fate::AtOnce: return "at once";
        case Fate::UnderTimeOut: return "under the time-out";
        case Fate::AtTimeOut: return "at the time-out";
        case Fate::CopyBehind: return "with a copy right behind";
        case Fate::Exception: return "an exception";
        case Fate::InWindow: return "inside the window";
        case Fate::AtWindowEnd: return "at the window's end";
        case Fate::PastWindow: return "past the window";
        case Fate::Never: return "never";
        case Fate::Held: return "held until the next request";
        case Fate::Broken: return "with a bad CRC";
        case Fate::Cut: return "in two parts";
        case Fate::CutShort: return "its first part only";
        case Fate::CopyLater: return "with a copy later";
        case Fate::Slow: return "slow";
        case Fate::HeldOnLine: return "held until the next request goes on the line";
    }
    return "?";
}
const char* name(Flow f) {
    switch (f) {
        case Flow::Connect: return "connect";
        case Flow::Upload: return "upload";
        case Flow::Download: return "download";
        case Flow::ConnectThenDownload: return "connect, then at once a download";
    }
    return "?";
}

long long ms(Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

std::string describe(std::span<const std::uint8_t> req) {
    std::ostringstream s;
    s << (rtu::function(req) == 16  ? "write "
          : rtu::function(req) == 4 ? "input "
                                    : "read ")
      << rtu::count(req) << " at " << rtu::address(req);
    return s.str();
}

// The schedules' dice: SplitMix64, cheap to seed (a schedule seeds a pair per send of its later
// download) and plenty for drawing.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : state_(seed) {}
    std::uint64_t operator()() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_;
};

// How a schedule draws its faults.
enum class Plan { Clean, OneFault, TwoFaults, Many, Slow };

class Schedule {
public:
    Schedule(std::uint64_t seed, Order order) : seed_(seed), order_(order), random_(seed) {
        line_.onRequest = [this](std::span<const std::uint8_t> req, int send) { hear(req, send); };
        line_.onWrite = [this](std::size_t write) { goesOut(write); };
        // A slip that makes the book send again and again fails the schedule at once; one that loops
        // reading, waiting or looking at the clock, at the line's limits (a schedule makes some 8,000
        // line calls in 80 s at most); one that loops touching nothing, at the spin guard's.
        line_.writesPerTry(transport::OwedReplies::kMostWritesPerTry);
        line_.limit(100'000, line_.start() + 1h);
    }

    // Runs it; an empty text when every promise held, else why not, with the events.
    std::string run() {
        draw();
        try {
            runPhases();
        } catch (const linktest::Runaway& e) {
            why_ += std::string("the link ran away: ") + e.what() + "\n";
        }
        checkWrites();
        return report();
    }

    // Tallies.
    Plan plan() const { return plan_; }
    bool inside() const { return inside_; }
    int takes() const { return takes_; }
    int wrongPast() const { return wrongPast_; }
    int exempt() const { return exempt_; }
    int forged() const { return forged_; }
    bool comparedLater() const { return compared_; }
    int markers() const { return markers_; }
    bool adapter() const { return line_.latency() > Duration::zero(); }
    Duration longest() const { return longest_; }
    // Drawn what the explorer did not draw before the line faster than its baud rate and the replies held
    // until the next request went on the line (a trace compared with an older build's differs there).
    bool newDraws() const {
        const Drawn d = drawn();
        return d.fastLines > 0 || d.heldOnLine > 0;
    }
    Duration bound() const { return bound_; }
    int faults() const { return faults_; }
    bool portError() const { return !portFailures_.empty(); }
    // Reads that handed over more than one arrival, by what they joined (a read may count twice).
    struct Batches {
        long reads = 0;
        long frames = 0;    // two whole frames
        long requests = 0;  // of different requests
        long part = 0;      // a frame and a part of one
        long copy = 0;      // a copy and a reply
        long noise = 0;     // a reply and noise
        Batches& operator+=(const Batches& b) {
            reads += b.reads;
            frames += b.frames;
            requests += b.requests;
            part += b.part;
            copy += b.copy;
            noise += b.noise;
            return *this;
        }
    };
    // What the line drew, beyond its reads, by what happened on it.
    struct Drawn {
        long at9600 = 0;  // schedules at the tool's baud rate, and at the others
        long at19200 = 0;
        long at115200 = 0;
        long earlyDrains = 0;         // writes whose drain returned before they had left
        long writesBehind = 0;        // writes handed over while the one before was still on the wire
        long writesBehindSet = 0;     // while the one before was, at the tool's baud rate after it was handed over
        long partReads = 0;           // reads that handed over part of a frame (not all of it)
        long framesWhileWriting = 0;  // a frame on the wire while a request went out
        long framesAcrossSend = 0;    // a frame read in part before a write and in part after it
        long copiesBehindLong = 0;    // the copy right behind a reply of 100 bytes or more, read
        long otherCounts = 0;   // an exception read while another request of its function, another count, was asked
        long lateWrites = 0;    // requests the adapter put on the line late
        long gapEdges = 0;      // pauses inside a reply at the gap's edge
        long slowAdapters = 0;  // schedules on an adapter slower than the rule is built for
        long fastLines = 0;     // schedules on a line faster than the tool's baud rate
        long heldOnLine = 0;    // replies held until the next request went on the line
        std::size_t calls = 0;  // the most line calls a schedule made
        Drawn& operator+=(const Drawn& d) {
            at9600 += d.at9600;
            at19200 += d.at19200;
            at115200 += d.at115200;
            earlyDrains += d.earlyDrains;
            writesBehind += d.writesBehind;
            writesBehindSet += d.writesBehindSet;
            partReads += d.partReads;
            framesWhileWriting += d.framesWhileWriting;
            framesAcrossSend += d.framesAcrossSend;
            copiesBehindLong += d.copiesBehindLong;
            otherCounts += d.otherCounts;
            lateWrites += d.lateWrites;
            gapEdges += d.gapEdges;
            slowAdapters += d.slowAdapters;
            fastLines += d.fastLines;
            heldOnLine += d.heldOnLine;
            calls = std::max(calls, d.calls);
            return *this;
        }
    };
    Drawn drawn() const {
        Drawn d;
        (baud_ == 9600 ? d.at9600 : baud_ == 19200 ? d.at19200 : d.at115200) = 1;
        d.fastLines = line_.baud() != baud_ ? 1 : 0;
        d.heldOnLine =
            std::count_if(sends_.begin(), sends_.end(), [](const SendRecord& r) { return r.fate == Fate::HeldOnLine; });
        const auto& writes = line_.writes();
        Time set{};  // when the write before has left the line at the tool's rate (it waits behind the one before)
        for (std::size_t i = 0; i < writes.size(); ++i) {
            d.earlyDrains += writes[i].drained < writes[i].onWire ? 1 : 0;
            d.writesBehind += i > 0 && writes[i - 1].onWire > writes[i].at ? 1 : 0;
            d.writesBehindSet += i > 0 && set > writes[i].at ? 1 : 0;
            set = std::max(set, writes[i].at) +
                  std::chrono::duration_cast<Duration>(characterTime(baud_) *
                                                       static_cast<long long>(writes[i].bytes.size()));
            d.lateWrites += writes[i].late > Duration::zero() ? 1 : 0;
        }
        d.gapEdges = gapEdges_;
        d.slowAdapters = slowAdapter() ? 1 : 0;
        d.framesWhileWriting = framesWhileWriting_;
        const auto& all = line_.delivered();
        std::vector<std::size_t> firstWrites(line_.arrivals().size(), SIZE_MAX);
        std::vector<bool> across(line_.arrivals().size(), false);
        bool partOfRead = false;  // the read of the delivery before counted already
        for (std::size_t i = 0; i < all.size(); ++i) {
            const VirtualLine::Delivery& v = all[i];
            const bool part =
                v.piece.length < line_.arrival(v.piece).bytes.size() && line_.arrival(v.piece).origin.send >= 0;
            // Once a read: its deliveries are together.
            if (part && (i == 0 || all[i - 1].read != v.read || !partOfRead)) ++d.partReads;
            partOfRead = part || (i > 0 && all[i - 1].read == v.read && partOfRead);
            std::size_t& w = firstWrites[v.piece.arrival];
            if (w == SIZE_MAX) w = v.writesBefore;
            across[v.piece.arrival] = across[v.piece.arrival] || v.writesBefore != w;
            const VirtualLine::Arrival& a = line_.arrival(v.piece);
            if (a.copyFrom < a.bytes.size() && a.copyFrom >= 100 && v.piece.offset <= a.copyFrom &&
                v.piece.offset + v.piece.length > a.copyFrom)
                ++d.copiesBehindLong;
        }
        for (std::size_t id = 0; id < across.size(); ++id) {
            d.framesAcrossSend += across[id] && line_.arrivals()[id].origin.send >= 0 ? 1 : 0;
        }
        for (std::size_t i = 0; i < outcomes_.size(); ++i) {
            const transport::Bytes& asked = requests_[static_cast<std::size_t>(outcomes_[i].request)];
            const std::size_t end = i + 1 < outcomes_.size() ? outcomes_[i + 1].firstDelivery : all.size();
            for (std::size_t k = outcomes_[i].firstDelivery; k < end; ++k) {
                const VirtualLine::Arrival& a = line_.arrival(all[k].piece);
                if (all[k].piece.offset != 0 || a.origin.send < 0 || a.bytes.size() < 2 || (a.bytes[1] & 0x80) == 0)
                    continue;
                const transport::Bytes& of =
                    requests_[static_cast<std::size_t>(sends_[static_cast<std::size_t>(a.origin.send)].request)];
                d.otherCounts += rtu::function(of) == rtu::function(asked) && rtu::count(of) != rtu::count(asked);
            }
        }
        d.calls = line_.calls();
        return d;
    }
    Batches batches() const {
        Batches b;
        const auto& all = line_.delivered();
        for (std::size_t i = 0, j = 0; i < all.size(); i = j) {
            std::vector<VirtualLine::Origin> whole;
            bool part = false;
            bool copy = false;
            bool reply = false;
            bool noise = false;
            std::size_t arrivals = 0;
            for (j = i; j < all.size() && all[j].read == all[i].read; ++j) {
                const VirtualLine::Arrival& a = line_.arrival(all[j].piece);
                arrivals += j == i || all[j].piece.arrival != all[j - 1].piece.arrival ? 1 : 0;
                if (a.origin.send < 0) {
                    noise = true;
                    continue;
                }
                const Fate f = sends_[static_cast<std::size_t>(a.origin.send)].fate;
                if (f == Fate::Cut || f == Fate::CutShort) {
                    part = true;
                } else if (f != Fate::Broken) {
                    whole.push_back(a.origin);
                }
                (a.origin.copy ? copy : reply) = true;
            }
            if (arrivals < 2) continue;
            ++b.reads;
            b.frames += whole.size() >= 2 ? 1 : 0;
            const auto request = [&](const VirtualLine::Origin& o) {
                return sends_[static_cast<std::size_t>(o.send)].request;
            };
            b.requests += std::any_of(whole.begin(), whole.end(),
                                      [&](const VirtualLine::Origin& o) { return request(o) != request(whole[0]); })
                              ? 1
                              : 0;
            b.part += part && !whole.empty() ? 1 : 0;
            b.copy += copy && reply ? 1 : 0;
            b.noise += noise && (reply || copy) ? 1 : 0;
        }
        return b;
    }
    // A fingerprint of what the link did on this line, to the clock's tick: every write, every read's
    // bytes and every exchange's end. Two books that differ in no fingerprint behave alike.
    std::uint64_t trace() const {
        std::uint64_t h = 14695981039346656037ULL;
        const auto mix = [&](std::uint64_t v) {
            for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ULL;
        };
        const auto at = [&](Time t) { mix(static_cast<std::uint64_t>((t - line_.start()).count())); };
        for (const VirtualLine::Write& w : line_.writes()) {
            at(w.at);
            mix(fingerprint(w.bytes));
            mix((w.heard ? 1U : 0U) | (w.ok ? 2U : 0U));
        }
        for (const VirtualLine::Delivery& d : line_.delivered()) {
            at(d.readAt);
            mix(d.piece.arrival);
            mix(d.piece.offset);
            mix(d.piece.length);
        }
        for (const Outcome& o : outcomes_) {
            at(o.at);
            mix(static_cast<std::uint64_t>(o.request));
            mix(static_cast<std::uint64_t>(o.failure));
            mix(static_cast<std::uint64_t>(o.take.kind));
            mix(static_cast<std::uint64_t>(o.take.send));
        }
        return h;
    }

    // What the first flow cost beyond the replies' own time and the pauses, when it was costed.
    std::optional<Duration> cost() const { return costed_ ? std::optional(cost_) : std::nullopt; }

private:
    // --- The draw.
    int pick(int n) { return static_cast<int>((*dice_)() % static_cast<std::uint64_t>(n)); }
    Duration between(Duration lo, Duration hi) {
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(hi - lo).count();
        return lo +
               std::chrono::microseconds(static_cast<long long>((*dice_)() % static_cast<std::uint64_t>(span + 1)));
    }

    // How late the adapter puts a request on the line: half of them by up to the line's most (whatever
    // margin the book holds). The later download's writes draw the same on this line and on a fresh one.
    Duration lateOnLine(std::span<const std::uint8_t> req) {
        const Duration most = VirtualLine::kMostLateOnLine;
        if (!later_) return pick(2) == 0 ? Duration::zero() : between(1us, most);
        int& nth = laterWrites_[fingerprint(req)];
        Dice d(laterSeed_ ^ fingerprint(req) ^ (0x9E37ULL * static_cast<std::uint64_t>(++nth)));
        const auto us = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(most).count());
        return d() % 2 == 0 ? Duration::zero() : Duration(1us + std::chrono::microseconds(d() % us));
    }
    bool slowAdapter() const { return line_.latency() > transport::OwedReplies::kLongestHandOver; }

    void draw() {
        flow_ = static_cast<Flow>(pick(4));
        const int p = pick(20);
        plan_ = p < 8    ? Plan::Clean
                : p < 14 ? Plan::OneFault
                : p < 18 ? Plan::TwoFaults
                : p < 19 ? Plan::Many
                         : Plan::Slow;
        slow_ = between(kTimeout + 1ms, 2 * kTimeout - 1ms);
        faultsLeft_ = plan_ == Plan::OneFault ? 1 : plan_ == Plan::TwoFaults ? 2 : 0;
        oneAtATime_ = order_ == Order::Request && pick(3) == 0;
        sameBytes_ = pick(2) == 0;
        noisy_ = pick(3) == 0;
        faultFrom_ = pick(12);
        // Most lines through a USB adapter whose latency timer is 1 to 16 ms; half the schedules
        // put replies close to what is already on its way, so that one read hands both over.
        // One in eight of them is slower than the rule is built for: 17 to 64 ms.
        if (pick(4) != 0) {
            const Duration latency = std::chrono::milliseconds(pick(8) == 0 ? 17 + pick(48) : 1 + pick(16));
            line_.adapter(latency, between(Duration::zero(), latency - 1us));
            // An adapter puts half the requests on the line up to the book's margin late.
            line_.lateOnLine = [this](std::span<const std::uint8_t> req) { return lateOnLine(req); };
        }
        close_ = pick(2) == 0;
        // Every line in time, half of them at the tool's 9600 baud: what goes out and what comes takes
        // its time on the wire. One in eight runs faster than the tool is set to (a pty, a device that
        // ignores the setting): the controller hears a request and answers before the request's time
        // on the wire at the set rate is over. (Drawn with dice of its own, so that the draws after it
        // are those of the same seed on a line at the set rate.)
        baud_ = kBauds[static_cast<std::size_t>(pick(static_cast<int>(kBauds.size())))];
        Dice line(seed_ ^ 0xFA57'11AEULL);
        line_.baud(line() % 8 == 0 ? baud_ * kFaster[line() % kFaster.size()] : baud_);
        // Half the adapters' drains return once the request is handed over, before it has left.
        line_.earlyDrain(adapter() && pick(2) == 0);
        const transport::OwedReplies book(kTimeout, linktest::kMarker, characterTime(baud_));
        gap_ = book.gap();
        bound_ = book.longestExchange();
        judge_.gap(gap_);
    }

    // Whether this send is drawn a fault, and which; a port error takes one of the faults.
    Fate drawFate(bool marker) {
        if (plan_ == Plan::Slow) return Fate::Slow;
        bool fault = false;
        if (plan_ == Plan::Many) {
            fault = pick(3) == 0;
        } else if (faultsLeft_ > 0 && !marker && (sent_ >= faultFrom_ || pick(8) == 0)) {
            fault = true;
        }
        if (fault) {
            if (plan_ != Plan::Many) --faultsLeft_;
            ++faults_;
            if (pick(10) == 0 && !portFailureDrawn_) {
                portFailureDrawn_ = true;
                const auto kind = static_cast<VirtualLine::Failure>(pick(3));
                line_.failNext(kind);
                portFailures_ += "a port error after send " + std::to_string(sent_) + ": " +
                                 (kind == VirtualLine::Failure::Read         ? "the next read"
                                  : kind == VirtualLine::Failure::WriteHeard ? "the next write, heard"
                                                                             : "the next write, lost") +
                                 "\n";
                // Whatever this send's reply does; a copy later is no fault of its own here.
                const int k = pick(5);
                return k < 4 ? static_cast<Fate>(k) : Fate::CopyLater;
            }
            const auto f = static_cast<Fate>(static_cast<int>(Fate::Exception) + pick(kFaultFates));
            // Three Held in four are held until the next request goes on the line; all of them where the
            // drain returns early, so that a request made again ends while it goes out and the next waits
            // behind it. (Dice of their own: the draws after it are those of the same seed with Held.)
            const bool onLine =
                line_.earlyDrain() || Dice(seed_ ^ (0x4E1D'0000ULL + static_cast<std::uint64_t>(sent_)))() % 4 != 0;
            return f == Fate::Held && onLine ? Fate::HeldOnLine : f;
        }
        const int k = pick(10);
        return k < 4 ? Fate::AtOnce : k < 7 ? Fate::UnderTimeOut : k < 8 ? Fate::AtTimeOut : Fate::CopyBehind;
    }

    // --- The controller.
    int requestId(std::span<const std::uint8_t> req) {
        for (std::size_t i = 0; i < requests_.size(); ++i) {
            if (std::equal(req.begin(), req.end(), requests_[i].begin(), requests_[i].end()))
                return static_cast<int>(i);
        }
        requests_.emplace_back(req.begin(), req.end());
        return static_cast<int>(requests_.size()) - 1;
    }
    static std::uint64_t fingerprint(std::span<const std::uint8_t> bytes) {
        std::uint64_t h = 14695981039346656037ULL;  // FNV-1a
        for (const std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ULL;
        return h;
    }

    struct SendRecord {
        int request = 0;
        Time at{};
        Fate fate = Fate::AtOnce;
        std::vector<std::size_t> arrivals;  // of its reply's bytes (parts, copies), put one after another
        // Where its fate lets its reply's first byte begin, and by when its last must be handed
        // over (any order: another reply may pull it close).
        std::optional<std::pair<Time, Time>> span;
        std::optional<Time> by;
        bool marker = false;
        bool warmUp = false;
        bool later = false;  // sent in the later download
    };

    // What an exchange answered, and whose it was.
    struct Outcome {
        Time begin{};
        std::size_t firstWrite = 0;     // its writes, up to the next exchange's first
        std::size_t firstDelivery = 0;  // its reads' deliveries, likewise
        Time at{};
        int request = 0;
        transport::Failure failure = transport::Failure::None;
        linktest::TakeJudge::Take take;
    };

    void put(Time at, transport::Bytes bytes, int send, bool copy) {
        sends_[static_cast<std::size_t>(send)].arrivals.push_back(
            line_.arrive(at, std::move(bytes), VirtualLine::Origin{send, copy}));
    }
    void putTwice(Time at, const transport::Bytes& bytes, int send) {
        sends_[static_cast<std::size_t>(send)].arrivals.push_back(
            line_.arriveTwice(at, bytes, VirtualLine::Origin{send, false}));
    }
    Time arrivalAt(std::size_t id) const { return line_.arrivals()[id].at; }

    // The controller hears a request: its reply (or none) goes on the line as the fate says.
    void hear(std::span<const std::uint8_t> req, int send) {
        const Time now = line_.now();
        // A reply held until this request reached the controller comes now, before this one's; so does
        // one held until the next request went on the line, when this one went on before it was heard.
        held_.insert(held_.end(), heldOnLine_.begin(), heldOnLine_.end());
        heldOnLine_.clear();
        for (const int held : held_) {
            // Now and then in the read of this request's own reply.
            const Duration after = close_ && pick(2) == 0 ? between(0ms, 5ms + line_.latency()) : between(10ms, 90ms);
            const Time at = std::max(now + after, order_ == Order::Request ? lastReply_ : Time{});
            const transport::Bytes bytes = replyTo(held);
            put(at, bytes, held, false);
            lastReply_ = std::max(lastReply_, at);
            replyDone_ = std::max(replyDone_, at + line_.wireTime(bytes.size()));
        }
        held_.clear();
        SendRecord r;
        r.request = requestId(req);
        r.at = now;
        // A marker: a request other than the one its exchange asked, when it was written (it may be
        // heard after that exchange ended).
        const Time written = line_.writeOf(send).at;
        const auto asked =
            std::find_if(asked_.rbegin(), asked_.rend(), [&](const auto& a) { return a.first <= written; });
        r.marker = !warmUp_ && asked != asked_.rend() && !std::ranges::equal(req, asked->second);
        r.warmUp = warmUp_;
        r.later = later_;
        markers_ += r.marker ? 1 : 0;
        // The later download's sends draw the same on this line and on a fresh one.
        std::optional<Dice> laterDice;
        if (later_) {
            laterDice.emplace(laterSeed_ ^ fingerprint(req) ^ static_cast<std::uint64_t>(laterSends(r.request)));
            dice_ = &*laterDice;
        }
        r.fate = warmUp_ ? Fate::AtOnce : later_ ? laterFate(r.request) : drawFate(r.marker);
        sends_.push_back(r);
        ++sent_;
        const bool noisy = noisy_ && !warmUp_ && !later_;
        if (noisy && pick(2) == 0) line_.arrive(now + between(0ms, 2 * kTimeout), noise(0));
        answer(send);
        // Or right in front of its reply, at the same instant (the reply is read after it), or right
        // behind it, inside a latency.
        const auto& arrivals = sends_.back().arrivals;
        if (noisy && !arrivals.empty() && pick(4) == 0) {
            const std::size_t first = arrivals.front();
            if (pick(2) == 0) {
                line_.arriveFirst(arrivalAt(first), noise(rtu::function(req)));
            } else {
                line_.arrive(line_.wireEnd(first) + between(Duration::zero(), line_.latency()),
                             noise(rtu::function(req)));
            }
        }
        dice_ = &random_;
    }

    // A request goes on the line: a reply held until then comes while it goes out (its request was heard
    // before this one, and this one's reply comes once it is heard: in request order it keeps its place).
    void goesOut(std::size_t write) {
        const VirtualLine::Write& w = line_.writes()[write];
        for (const int held : heldOnLine_) {
            Time at = w.begins + between(Duration::zero(), line_.wireTime(w.bytes.size()));
            if (order_ == Order::Request) at = std::max(at, lastReply_);
            const transport::Bytes bytes = replyTo(held);
            put(at, bytes, held, false);
            lastReply_ = std::max(lastReply_, at);
            replyDone_ = std::max(replyDone_, at + line_.wireTime(bytes.size()));
        }
        heldOnLine_.clear();
    }

    transport::Bytes replyTo(int send) const {
        const SendRecord& r = sends_[static_cast<std::size_t>(send)];
        const int tag = sameBytes_ ? r.request : send;
        return r.fate == Fate::Exception ? rtu::exception(requests_[static_cast<std::size_t>(r.request)], tag)
                                         : rtu::reply(requests_[static_cast<std::size_t>(r.request)], tag);
    }

    void answer(int send) {
        const Time now = line_.now();
        const Fate fate = sends_[static_cast<std::size_t>(send)].fate;
        // When the controller takes the request up: a controller that answers one request at a time
        // does when it has sent the reply before.
        const Time base = order_ == Order::Request && oneAtATime_ ? std::max(now, replyDone_) : now;
        // The fate's time from then (when its first byte begins on the wire), and the latest the
        // adapter hands its last byte over for the fate to hold.
        span_.reset();
        Duration after{};
        std::optional<Duration> by;
        Duration cut{};
        switch (fate) {
            case Fate::AtOnce:
            case Fate::CopyBehind:
            case Fate::CopyLater: after = close(0ms, 5ms); break;
            case Fate::Exception:
                // At once, or late inside its window: then most likely read while the next request is asked
                // (another of its function, whose exceptions look alike whatever the count).
                if (pick(2) == 0) {
                    after = close(0ms, 5ms);
                } else {
                    after = close(kTimeout + 1ms, 2 * kTimeout - 1ms);
                    by = 2 * kTimeout - 1ms;
                }
                break;
            case Fate::UnderTimeOut:
                after = close(kTimeout - 300ms, kTimeout - 1ms);
                by = kTimeout - 1ms;
                break;
            case Fate::AtTimeOut:
                after = pick(2) == 0 ? Duration(kTimeout) : between(kTimeout - 1ms, kTimeout);
                by = kTimeout;
                break;
            case Fate::InWindow:
                after = close(kTimeout + 1ms, 2 * kTimeout - 1ms);
                by = 2 * kTimeout - 1ms;
                break;
            case Fate::Slow:
                after = slow_;
                by = 2 * kTimeout - 1ms;
                break;
            case Fate::AtWindowEnd:
                after = pick(2) == 0 ? Duration(2 * kTimeout) : between(2 * kTimeout - 1ms, 2 * kTimeout);
                by = 2 * kTimeout;
                break;
            case Fate::PastWindow:
                after = order_ == Order::Request && pick(4) == 0 ? close(3 * kTimeout, kLatest)
                                                                 : close(2 * kTimeout + 1ms, 3 * kTimeout);
                break;
            case Fate::Broken:
            case Fate::CutShort: after = close(0ms, kTimeout - 1ms); break;
            case Fate::Cut: {
                // A pause inside a latency (one read may join the parts), at the gap's edge (a little
                // under or over it), between a latency and 50 ms, or one no frame has.
                const Duration gap = std::chrono::duration_cast<Duration>(gap_);
                const int pause = pick(4);
                cut = pause == 0 && close_ ? between(Duration::zero(), line_.latency())
                      : pause == 1         ? between(gap - 2ms, gap + 2ms)
                      : pause == 2         ? between(std::min<Duration>(line_.latency(), 50ms), 50ms)
                                           : between(50ms, 400ms);
                gapEdges_ += pause == 1 ? 1 : 0;
                after = close(0ms, 2 * kTimeout - cut);
                by = 2 * kTimeout;  // its last part
                break;
            }
            case Fate::Held: held_.push_back(send); return;
            case Fate::HeldOnLine: heldOnLine_.push_back(send); return;
            case Fate::Never: return;
        }
        transport::Bytes bytes = replyTo(send);
        // A reply cut in two: its first part, and the rest `cut` after that part has ended.
        const std::size_t part = fate == Fate::Cut || fate == Fate::CutShort
                                     ? static_cast<std::size_t>(1 + pick(static_cast<int>(bytes.size()) - 1))
                                     : bytes.size();
        // From its first byte's start to its last byte (of a reply cut in two, of its rest).
        const Duration tail = fate == Fate::Cut        ? line_.wireTime(bytes.size()) + cut
                              : fate == Fate::CutShort ? line_.wireTime(part)
                                                       : line_.wireTime(bytes.size());
        Time at = base + after;
        if (by) at = handedBy(at + tail, base + *by) - tail;
        if (order_ == Order::Request && !oneAtATime_) at = std::max(at, lastReply_);
        lastReply_ = at + cut;
        replyDone_ = at + tail + (fate == Fate::CopyBehind ? line_.wireTime(bytes.size()) : Duration::zero());
        SendRecord& r = sends_[static_cast<std::size_t>(send)];
        if (span_) r.span = std::pair(base + span_->first, base + span_->second);
        if (by) r.by = base + *by;
        pull(at);
        switch (fate) {
            case Fate::CopyBehind: putTwice(at, bytes, send); return;
            case Fate::CopyLater:
                put(at, bytes, send, false);
                put(at + (close_ && pick(2) == 0 ? between(1us, line_.latency() + 1us) : between(1ms, 3000ms)), bytes,
                    send, true);
                return;
            case Fate::Broken:
                bytes[1 + static_cast<std::size_t>(pick(static_cast<int>(bytes.size()) - 1))] ^=
                    static_cast<std::uint8_t>(1 + pick(255));
                put(at, std::move(bytes), send, false);
                return;
            case Fate::Cut:
            case Fate::CutShort: {
                const auto split = bytes.begin() + static_cast<std::ptrdiff_t>(part);
                put(at, transport::Bytes(bytes.begin(), split), send, false);
                if (fate == Fate::Cut)
                    put(at + line_.wireTime(part) + cut, transport::Bytes(split, bytes.end()), send, false);
                return;
            }
            default: put(at, std::move(bytes), send, false); return;
        }
    }
    // A time in [lo, hi] after now; in a schedule that puts replies close, now and then within a
    // latency of something already on its way in that span, so that one read hands both over.
    Duration close(Duration lo, Duration hi) {
        span_ = std::pair(lo, hi);
        // (Not in the later download, which draws the same on this line and on a fresh one.)
        if (close_ && !later_ && pick(3) == 0) {
            const Time now = line_.now();
            std::vector<Time> near;
            for (const VirtualLine::Unread& a : line_.pending()) {
                if (a.at >= now + lo && a.at <= now + hi) near.push_back(a.at);
            }
            if (!near.empty()) {
                const Time at = near[static_cast<std::size_t>(pick(static_cast<int>(near.size())))] +
                                between(-line_.latency(), line_.latency());
                return std::clamp(at - now, lo, hi);
            }
        }
        return between(lo, hi);
    }
    // In any order, in a schedule that puts replies close: now and then an earlier send's reply
    // not read yet (a late one, its parts) comes instead within a latency of this one at `at`, when
    // its fate allows it there.
    void pull(Time at) {
        if (order_ != Order::Any || !close_ || later_) return;
        const Time now = line_.now();
        std::vector<std::size_t> unread;
        for (std::size_t k = 0; k + 1 < sends_.size(); ++k) {
            const SendRecord& r = sends_[k];
            if (!r.span || r.arrivals.empty() || arrivalAt(r.arrivals.front()) <= now) continue;
            const bool pending = std::all_of(r.arrivals.begin(), r.arrivals.end(), [&](std::size_t id) {
                return !line_.arrivals()[id].fixed &&
                       std::any_of(line_.pending().begin(), line_.pending().end(),
                                   [&](const VirtualLine::Unread& u) { return u.arrival == id; });
            });
            if (pending) unread.push_back(k);
        }
        if (unread.empty()) return;
        SendRecord& r = sends_[unread[static_cast<std::size_t>(pick(static_cast<int>(unread.size())))]];
        const Time to = at + between(-line_.latency(), line_.latency());
        const Duration shift = to - arrivalAt(r.arrivals.front());
        if (to < now || to < r.span->first || to > r.span->second) return;
        const auto moveAll = [&](Duration by) {
            for (const std::size_t id : r.arrivals) line_.move(id, arrivalAt(id) + by);
        };
        moveAll(shift);
        // Its last byte still handed over in time, or it stays where it was.
        if (r.by && line_.handedOver(r.arrivals.back()) > *r.by) moveAll(-shift);
    }
    // `at` (when a reply's last byte is there), or earlier when the adapter would hand it over after
    // `bound`: then at the last tick at or before `bound` (a fate in time stays in time, one at a
    // boundary stays at it within a tick).
    Time handedBy(Time at, Time bound) {
        if (line_.handedAt(at) <= bound) return at;
        if (line_.latency() <= Duration::zero()) return bound;
        return line_.tickBy(bound) - between(Duration::zero(), line_.latency() - 1us);
    }

    // Bytes of nobody's: random noise (the slave address among them, but never a whole frame), an
    // exception of `function` (0: any the tool uses) with a bad CRC, a header that announces a long
    // frame, another slave's frame, an echo nobody asked for.
    transport::Bytes noise(int function) {
        transport::Bytes b;
        switch (pick(5)) {
            case 0:
                do {
                    b.clear();
                    for (int i = 1 + pick(12); i > 0; --i) b.push_back(static_cast<std::uint8_t>(pick(256)));
                } while (holdsFrame(b));
                break;
            case 1: {
                const int fn = function != 0 ? function : std::array{3, 4, 16}[static_cast<std::size_t>(pick(3))];
                b = rtu::withCrc({rtu::kSlave, static_cast<std::uint8_t>(0x80 | fn), 2});
                b.back() ^= 0x5A;
                break;
            }
            case 2: b = {rtu::kSlave, 3, 250, 0, 0}; break;
            case 3: b = rtu::withCrc({rtu::kSlave + 1, 3, 2, 0, 0}); break;
            case 4: b = rtu::withCrc({rtu::kSlave, 6, 0, 1, 0, 2}); break;
        }
        return b;
    }
    // Whether bytes hold a run from the slave address whose last two bytes are its CRC.
    static bool holdsFrame(std::span<const std::uint8_t> b) {
        for (std::size_t i = 0; i < b.size(); ++i) {
            if (b[i] != rtu::kSlave) continue;
            for (std::size_t end = i + 4; end <= b.size(); ++end) {
                const std::uint16_t crc = rtu::crc16(b.subspan(i, end - i - 2));
                if (b[end - 2] == (crc & 0xFF) && b[end - 1] == (crc >> 8)) return true;
            }
        }
        return false;
    }

    // --- The tool's requests.
    transport::Retry retry(int attempts, int reconnects) {
        transport::Retry r;
        r.rtu = true;
        r.attempts = attempts;
        r.reconnects = reconnects;
        r.afterExchange = [this] { pause(kTiming.rtuSleep); };
        r.beforeReconnect = [this](int) { pause(kTiming.trySleep); };
        return r;
    }
    void pause(Duration d) {
        line_.advance(d);
        pauses_ += d;
    }

    // One exchange, and what it took.
    transport::RegisterReply ask(const transport::Bytes& req, const std::function<transport::RegisterReply()>& call) {
        asked_.emplace_back(line_.now(), req);
        judge_.begin();
        line_.tryBegins();
        Outcome o;
        o.begin = line_.now();
        o.firstWrite = line_.writes().size();
        o.firstDelivery = line_.delivered().size();
        const transport::RegisterReply reply = call();
        ++exchanges_;
        o.at = line_.now();
        // No exchange comes near the bound its book states (none reaches past what the line's
        // requests had left at its start, so its start will do).
        longest_ = std::max(longest_, o.at - o.begin);
        if (o.at - o.begin >= bound_)
            why_ += describe(req) + ": an exchange took " + std::to_string(ms(o.at - o.begin)) + " ms, its bound " +
                    std::to_string(ms(bound_)) + " ms\n";
        o.request = requestId(req);
        o.failure = reply.failure;
        // A port error is a fault of the request it struck.
        if (reply.failure == transport::Failure::LinkLost) portErrorOn_.push_back(o.request);
        const bool took = reply.ok() || reply.failure == transport::Failure::Exception;
        o.take = judge_.judge(req, took ? taken(req, reply) : transport::Bytes{});
        if (took) judge(req, o.take);
        outcomes_.push_back(o);
        return reply;
    }

    // The frame an exchange took, rebuilt from what it gave back: a read's registers, a write's
    // echo, an exception.
    static transport::Bytes taken(std::span<const std::uint8_t> req, const transport::RegisterReply& reply) {
        const auto fc = static_cast<std::uint8_t>(rtu::function(req));
        if (reply.failure == transport::Failure::Exception)
            return rtu::withCrc({rtu::kSlave, static_cast<std::uint8_t>(fc | 0x80), reply.exception.value_or(0)});
        transport::Bytes b;
        b.reserve(7 + 2 * reply.registers.size());
        b.push_back(rtu::kSlave);
        b.push_back(fc);
        if (fc == 16) {
            rtu::put16(b, rtu::address(req));
            rtu::put16(b, rtu::count(req));
            return rtu::withCrc(std::move(b));
        }
        b.push_back(static_cast<std::uint8_t>(2 * reply.registers.size()));
        for (const std::uint16_t r : reply.registers) rtu::put16(b, r);
        return rtu::withCrc(std::move(b));
    }

    // A take against the promise (take_verdict.h): whose reply it was is found where the line
    // delivered its bytes. Another request's, not excused, is judged by the schedule's mode.
    void judge(const transport::Bytes& req, const linktest::TakeJudge::Take& t) {
        using Kind = linktest::TakeJudge::Kind;
        ++takes_;
        if (t.kind == Kind::Unfound) {
            why_ += describe(req) + " took a frame not in its last read as one run (strays joined, or read earlier)\n";
            return;
        }
        if (t.kind == Kind::Joined) {
            why_ += describe(req) + " took bytes joined across a silence the book had seen\n";
            return;
        }
        if (t.send < 0 && t.kind != Kind::Forged) {
            why_ += describe(req) + " took a frame nobody sent\n";
            return;
        }
        if (t.send >= 0) answered_ += t.handedAt - sends_[static_cast<std::size_t>(t.send)].at;
        forged_ += t.kind == Kind::Forged ? 1 : 0;
        if (t.another && (t.kind == Kind::Copy || t.kind == Kind::Forged || t.kind == Kind::Unclaimed)) {
            ++exempt_;
            // What such a take leaves over costs as a reply lost would.
            ++(later_ ? limitTakesLater_ : limitTakes_);
        }
        if (t.kind != Kind::Wrong) return;
        wrong_.push_back(
            describe(req) + " took the reply of send " + std::to_string(t.send) + " (" +
            describe(requests_[static_cast<std::size_t>(sends_[static_cast<std::size_t>(t.send)].request)]) + ")");
    }

    bool readOk(int fc, int address, int count, const transport::Retry& r) {
        const transport::Retried done = transport::retried(*link_, r, [&] {
            return ask(rtu::readRequest(fc, address, count), [&] {
                return fc == 4 ? transport::readInputRegisters(*link_, address, count)
                               : transport::readHoldingRegisters(*link_, address, count);
            });
        });
        return !done.gone && done.reply.ok();
    }
    // Each write its own data (its retries the same): a block written again has another request
    // and the same echo.
    int nextData() { return 1 + (7919 * ++writes_) % 30000; }
    bool writeOk(int address, int count, const transport::Retry& r) {
        const int first = nextData();
        std::vector<std::uint16_t> values;
        for (int i = 0; i < count; ++i) values.push_back(static_cast<std::uint16_t>(first + i));
        const transport::Retried done = transport::retried(*link_, r, [&] {
            return ask(rtu::writeRequest(address, count, first),
                       [&] { return transport::writeRegisters(*link_, address, values); });
        });
        return !done.gone && done.reply.ok();
    }
    bool writeOnce(int address, int count) {
        const int first = nextData();
        std::vector<std::uint16_t> values;
        for (int i = 0; i < count; ++i) values.push_back(static_cast<std::uint16_t>(first + i));
        return ask(rtu::writeRequest(address, count, first),
                   [&] { return transport::writeRegisters(*link_, address, values); })
            .ok();
    }
    // As the firmware check reads: 688, and 596 when 688 gave no valid reply; no pause, no retry;
    // a lost link ends it.
    bool firmware() {
        for (const int at : {688, 596}) {
            const auto reply =
                ask(rtu::readRequest(4, at, 5), [&] { return transport::readInputRegisters(*link_, at, 5); });
            if (reply.failure == transport::Failure::LinkLost) return false;
            if (reply.ok()) return true;
        }
        return false;
    }

    bool connect() {
        const transport::Retry r = retry(kTiming.errMax, 0);
        if (!readOk(4, 125, 15, r)) return false;
        firmware();  // its outcome is the operator's to read; connecting goes on
        return readOk(3, 7235, 2, r);
    }
    bool download(int programs, int sequences) {
        if (!firmware()) return false;
        if (!readOk(3, 7232, 16, retry(kTiming.errMax, kTiming.tryMax))) return false;
        for (int p = 0; p < programs; ++p) {
            if (!readOk(3, 113 * programAddress(), 99, retry(kTiming.errMax + 1, kTiming.tryMax))) return false;
        }
        int failed = 0;
        for (int s = 0; s < sequences; ++s) {
            const int address = 7278 + 48 * pick(8);
            while (!readOk(3, address, 32, retry(1, kTiming.tryMax))) {
                if (++failed >= kTiming.errMax) return false;
            }
        }
        return true;
    }
    bool upload() {
        if (!firmware()) return false;
        if (!readOk(3, 7235, 2, retry(kTiming.errMax, 0))) return false;
        const int programs = 1 + pick(3);
        int block = programAddress();
        for (int p = 0; p < programs; ++p) {
            // Now and then the same block again, with other data, as a second upload writes it.
            if (p > 0 && pick(2) != 0) block = programAddress();
            if (!writeOk(113 * block, 99, retry(kTiming.errMax, kTiming.tryMax))) return false;
        }
        pause(kSaveSleep);
        if (!writeOnce(7245, 3) || !writeOnce(pick(2) == 0 ? 7243 : 7244, 1) ||
            !writeOk(7233, 10, retry(kTiming.errMax, kTiming.tryMax)))
            return false;
        if (!writeOk(7278 + 48 * pick(8), 32, retry(kTiming.errMax, kTiming.tryMax))) return false;
        pause(kTiming.rtuSleep);
        return true;
    }
    int programAddress() {
        // Any of the 64 blocks: a flow may ask one twice.
        return pick(64);
    }

    bool flow() {
        switch (flow_) {
            case Flow::Connect: return connect();
            case Flow::Upload: return upload();
            case Flow::Download: return download(1 + pick(4), pick(3));
            case Flow::ConnectThenDownload: return connect() && download(1 + pick(3), pick(2));
        }
        return false;
    }

    // --- The run.
    void warm() {
        // The controller answered when the tool connected, and its windows are over.
        warmUp_ = true;
        line_.tryBegins();
        static_cast<void>(transport::readHoldingRegisters(*link_, 7235, 2));
        warmUp_ = false;
        line_.advance(10s);
    }

    struct Link {
        // The tool set to `baud`, whatever rate the line runs at.
        Link(VirtualLine& line, int baud)
            : lister(std::make_shared<linktest::FakeLister>()),
              connection(lister, std::make_shared<linktest::VirtualOpener>(line), linktest::kMarker, settings(baud)) {
            lister->ports = {linktest::port("/dev/ttyUSB0", "FTDI")};
        }
        static transport::ConnectionSettings settings(int baud) {
            transport::ConnectionSettings s;
            s.serial.readTimeout = kTimeout;
            s.serial.baudRate = baud;
            return s;
        }
        std::shared_ptr<linktest::FakeLister> lister;
        transport::Connection connection;
    };

    void runPhases() {
        Link link(line_, baud_);
        link_ = &link.connection;
        if (!link_->scanUsbSerial().isOpen()) {
            why_ += "the virtual port did not open\n";
            return;
        }
        if (flow_ == Flow::Upload || flow_ == Flow::Download) warm();
        const Time start = line_.now();
        const std::size_t writes = line_.writes().size();
        const bool ok = flow();
        spent_ = line_.now() - start;
        onWire_ = onWireFrom(writes);
        judgePhase();
        if (ok && plan_ != Plan::Many && plan_ != Plan::Slow) {
            later();
            judgeTakes();  // the later download's takes too
        }
    }

    // The takes not judged yet, against the promise of the schedule's mode.
    void judgeTakes() {
        for (const SendRecord& r : sends_) {
            for (const std::size_t a : r.arrivals) {
                if (!linktest::insideWindow(line_, a, r.at, 2 * kTimeout)) inside_ = false;
            }
        }
        for (; judged_ < wrong_.size(); ++judged_) {
            if (order_ == Order::Request || inside_) {
                why_ += wrong_[judged_] + "\n";
            } else {
                ++wrongPast_;
            }
        }
    }

    void judgePhase() {
        judgeTakes();
        // An adapter slower than the rule is built for may cost tries: only its takes are judged.
        if (plan_ == Plan::Many || plan_ == Plan::Slow || slowAdapter()) return;
        faults_ += limitTakes_;
        // A controller that answers one request at a time makes a reply late that waited behind a
        // late one (or a marker's): that is a late reply too.
        for (const SendRecord& r : sends_) {
            if (!r.warmUp && !r.later && r.fate < Fate::Exception && late(r)) ++faults_;
        }
        checkAnswered();
        answered_ += markersFrom(0);
        // The line's own time too: while bytes are coming, and a gap after, nothing goes out.
        // With no fault nothing is owed when a request goes out: every reply came in time.
        const Duration waits = lineWaits(0, outcomes_.size(), faults_ == 0);
        const Duration waste = spent_ - answered_ - onWire_ - pauses_ - waits;
        bool pastWindow = false;
        for (const SendRecord& r : sends_) pastWindow = pastWindow || r.fate == Fate::PastWindow;
        if (faults_ == 0 && (sent_ != exchanges_ + warmUps() || waste > 1us)) {
            std::ostringstream why;
            why << "nothing went wrong, yet " << sent_ - warmUps() << " requests went out for " << exchanges_
                << " asked and " << ms(waste) << " ms were spent waiting (besides " << ms(waits)
                << " ms while the line was busy)\n";
            why_ += why.str();
        }
        // A request asked again while its earlier send's window is open leaves one of the two owed
        // inside its window when a frame answers it, and a request of its shape waits that out:
        //   - connecting can end with the fallback firmware read asked twice, and a download at
        //     once reads the firmware again;
        //   - a second fault on a request's retry: the line counts as silent then, and the next
        //     try goes at once (as on a silent controller, whose box comes no later for it); the
        //     earlier try's window is then open at most one time-out longer.
        Duration leftover = flow_ == Flow::ConnectThenDownload ? kWindow : Duration::zero();
        if (faults_ == 2 && twiceOnOneRequest()) leftover += kTryTime;
        // A port error leaves its request asked again; a copy that comes meanwhile may be the reply
        // of a request made again whose send is still owed, so the controller looks busy and the
        // listen goes on a window past it.
        const bool copyLater = std::any_of(sends_.begin(), sends_.end(),
                                           [](const SendRecord& r) { return !r.later && r.fate == Fate::CopyLater; });
        if (!portFailures_.empty() && copyLater) leftover += kWindow;
        // A late exception passes for any owed request of its function, so it too may be the sign of a
        // controller at work on a send still owed: a listen-out that hears it goes on a window past it.
        if (std::any_of(sends_.begin(), sends_.end(),
                        [](const SendRecord& r) { return !r.later && r.fate == Fate::Exception && r.by; }))
            leftover += kWindow;
        // (A wait that ends past a window ends a clock tick past it: a microsecond covers them all.)
        if (!pastWindow) {
            costed_ = true;
            cost_ = waste;
        }
        // A marker is one short exchange, and a fault may cost one at most.
        const auto markers =
            std::count_if(sends_.begin(), sends_.end(), [](const SendRecord& r) { return r.marker && !r.later; });
        if (faults_ > 0 && markers > faults_) {
            why_ += std::to_string(markers) + " markers for " + std::to_string(faults_) + " fault(s)\n";
        }
        // On a line faster than the tool's baud rate a fault costs, beyond that, its request's time on the
        // line at the set rate less its own: the book's time-out and window count from when the request
        // has left as it reckons it.
        leftover += fasterLineCost();
        if (faults_ > 0 && !pastWindow && waste > faults_ * kWindow + leftover + 1us) {
            std::ostringstream why;
            why << faults_ << " fault(s) cost " << ms(waste) << " ms beyond the replies' own time (" << ms(spent_)
                << " ms in all, " << ms(answered_) << " ms the controller's, " << ms(onWire_)
                << " ms the requests' on the wire, " << ms(pauses_) << " ms pauses, " << ms(waits)
                << " ms while the line was busy)\n";
            why_ += why.str();
        }
    }
    // A reply that comes in time is taken: an exchange whose every request went out, was heard and
    // answered in time (its reply's last byte handed over by the controller's hearing it plus a read
    // time-out) does not end unanswered, unless a fault's bytes were read in it (a late reply, a part of
    // one, a copy of a reply whose fate is a fault), what a copy under a stated limit left over is among
    // its replies, it ended on a port error, or it came after a take excused under a stated limit (what
    // such a take leaves over may be taken in turn, and leave over as much).
    void checkAnswered() {
        // (In any order, a reply past its window is past the promise, and so is what it leaves over.)
        if (order_ == Order::Any && !inside_) return;
        const auto& all = line_.delivered();
        for (std::size_t i = 0; i < outcomes_.size(); ++i) {
            const Outcome& o = outcomes_[i];
            using Kind = linktest::TakeJudge::Kind;
            if (o.take.another &&
                (o.take.kind == Kind::Copy || o.take.kind == Kind::Forged || o.take.kind == Kind::Unclaimed))
                return;
            if (o.take.kind != Kind::None || o.failure == transport::Failure::LinkLost) continue;
            const std::size_t writes = i + 1 < outcomes_.size() ? outcomes_[i + 1].firstWrite : line_.writes().size();
            const std::size_t reads = i + 1 < outcomes_.size() ? outcomes_[i + 1].firstDelivery : all.size();
            const auto clean = [&](int send) {
                const SendRecord& r = sends_[static_cast<std::size_t>(send)];
                return r.fate < Fate::Exception && !late(r) && !judge_.leftOver(send);
            };
            bool inTime = o.firstWrite < writes;
            for (std::size_t w = o.firstWrite; inTime && w < writes; ++w) {
                const std::optional<int> send = line_.sendOf(w);
                inTime = line_.writes()[w].ok && send && clean(*send);
            }
            for (std::size_t d = o.firstDelivery; inTime && d < reads; ++d) {
                const int send = line_.arrival(all[d].piece).origin.send;
                inTime = send < 0 || clean(send);
            }
            if (inTime) {
                why_ += describe(requests_[static_cast<std::size_t>(o.request)]) + " ended " +
                        transport::describe(o.failure) + " at " + std::to_string(ms(o.at - line_.start())) +
                        " ms, though every request of its went out and was answered in time\n";
            }
        }
    }
    // How long the exchanges from `first` to `last` (outcomes) may have waited for the line: before
    // each write, and at an exchange's end without a reply, while the book read bytes (reads less
    // than a gap apart, a run) and up to a gap after the last it read: it knows no better when they
    // came. On a line that owes nothing (`owesNothing`), not when the last bytes read before the
    // exchange began ended a frame of the controller and none came since.
    Duration lineWaits(std::size_t first, std::size_t last, bool owesNothing = false) const {
        const auto& all = line_.delivered();
        const auto endedAFrame = [&](const VirtualLine::Delivery& d) {
            const VirtualLine::Arrival& a = line_.arrival(d.piece);
            const std::size_t end = d.piece.offset + d.piece.length;
            return a.origin.send >= 0 && (end == a.bytes.size() || end == a.copyFrom);
        };
        std::vector<std::pair<Time, Time>> runs;
        for (const VirtualLine::Delivery& d : all) {
            if (!runs.empty() && d.readAt < runs.back().second + gap_) {
                runs.back().second = std::max(runs.back().second, d.readAt);
            } else {
                runs.emplace_back(d.readAt, d.readAt);
            }
        }
        const auto waitBefore = [&](Time t, Time from) {
            const auto it = std::upper_bound(runs.begin(), runs.end(), t,
                                             [](Time x, const std::pair<Time, Time>& r) { return x < r.first; });
            if (it == runs.begin()) return Duration::zero();
            const auto& run = *(it - 1);
            if (t > run.second + gap_ + 1us) return Duration::zero();
            return std::max(Duration::zero(), t - std::max(from, run.first));
        };
        const Duration longest = line_.wireTime(256) + gap_;
        Duration waits{};
        for (std::size_t i = first; i < last; ++i) {
            const Outcome& o = outcomes_[i];
            const std::size_t end = i + 1 < outcomes_.size() ? outcomes_[i + 1].firstWrite : line_.writes().size();
            Time from = o.begin;
            for (std::size_t w = o.firstWrite; w < end; ++w) {
                // Its first write: nothing read in this exchange before it, and the bytes read before
                // ended a frame, so on a line that owes nothing it waits for nothing.
                const bool caught = std::any_of(all.begin() + static_cast<std::ptrdiff_t>(o.firstDelivery), all.end(),
                                                [&](const VirtualLine::Delivery& d) { return d.writesBefore <= w; });
                if (owesNothing && w == o.firstWrite && !caught && o.firstDelivery > 0 &&
                    endedAFrame(all[o.firstDelivery - 1])) {
                    from = line_.writes()[w].at;
                    continue;
                }
                waits += waitBefore(line_.writes()[w].at, from);
                from = line_.writes()[w].at;
            }
            if (o.take.kind == linktest::TakeJudge::Kind::None)
                waits += waitBefore(o.at, std::max(from, o.at - longest));
        }
        return waits;
    }
    // Nothing goes out while a frame arrives that the book has begun to read (take_verdict.h).
    void checkWrites() {
        const linktest::WritesIntoFrames found = linktest::writesIntoFrames(line_);
        framesWhileWriting_ = found.overlaps;
        // An adapter slower than the rule is built for can hide a frame's rest past the gap.
        if (slowAdapter()) return;
        for (const std::string& w : found.begun) why_ += w + "\n";
    }
    // The requests' own time on the wire is the line's, as a reply's latency is the controller's:
    // of the writes from `first`, a write that failed too (it may have gone out whole), and the
    // adapter's delay in putting each on the line.
    Duration onWireFrom(std::size_t first) const {
        Duration d{};
        for (std::size_t w = first; w < line_.writes().size(); ++w)
            d += line_.wireTime(line_.writes()[w].bytes.size()) + line_.writes()[w].late;
        return d;
    }
    // A marker's reply is the controller's time too, until its last byte was handed over: of the
    // deliveries from `first`.
    Duration markersFrom(std::size_t first) const {
        Duration time{};
        const auto& all = line_.delivered();
        for (std::size_t i = first; i < all.size(); ++i) {
            const VirtualLine::Delivery& d = all[i];
            const VirtualLine::Arrival& a = line_.arrival(d.piece);
            const int send = a.origin.send;
            if (send >= 0 && !a.origin.copy && d.piece.offset + d.piece.length == a.bytes.size() &&
                sends_[static_cast<std::size_t>(send)].marker)
                time += d.handedAt - sends_[static_cast<std::size_t>(send)].at;
        }
        return time;
    }
    bool twiceOnOneRequest() const {
        std::vector<int> faulted = portErrorOn_;
        for (const SendRecord& r : sends_) {
            if (!r.warmUp && !r.later && (r.fate >= Fate::Exception || late(r))) faulted.push_back(r.request);
        }
        std::sort(faulted.begin(), faulted.end());
        return std::adjacent_find(faulted.begin(), faulted.end()) != faulted.end();
    }
    // On a line faster than the tool's baud rate the book reckons a request has left once its time on the
    // line at the set rate is over, after it was handed over or after the one before it has left, unless
    // a reply shows it left sooner: a fault's time-out and window count from then. Each fault may cost,
    // beyond a window, its write's time on the line at the set rate less its own, and the wait behind the
    // writes before it that no reply showed had left, as reckoned at the set rate; two faults on one
    // request, the same once more for its last write (the window waited out may be of a send of it that a
    // reply settled in order but not in time). (A fault without a write of its own, a take under a limit:
    // the most any write costs.)
    Duration fasterLineCost() const {
        if (line_.baud() == baud_) return Duration::zero();
        const auto& writes = line_.writes();
        const auto set = [&](std::size_t w) {
            return std::chrono::duration_cast<Duration>(characterTime(baud_) *
                                                        static_cast<long long>(writes[w].bytes.size()));
        };
        // When each write has left as reckoned at the set rate, where no reply showed it sooner.
        std::vector<std::optional<Time>> reckoned(writes.size());
        std::vector<Duration> costs(writes.size());
        std::optional<Time> before;
        for (std::size_t w = 0; w < writes.size(); ++w) {
            costs[w] = set(w) - line_.wireTime(writes[w].bytes.size()) +
                       (before && *before > writes[w].at ? *before - writes[w].at : Duration::zero());
            const Time end = std::max(writes[w].at, before.value_or(writes[w].at)) + set(w);
            before = showedNothing(w) ? std::optional(end) : std::nullopt;
        }
        const Duration most = writes.empty() ? Duration::zero() : *std::max_element(costs.begin(), costs.end());
        Duration cost{};
        int counted = 0;
        std::map<transport::Bytes, std::vector<std::size_t>> byRequest;  // the faulted writes of each request
        const auto fault = [&](std::size_t w) {
            cost += costs[w];
            ++counted;
            byRequest[writes[w].bytes].push_back(w);
        };
        for (std::size_t i = 0; i < sends_.size(); ++i) {
            const SendRecord& r = sends_[i];
            if (!r.warmUp && !r.later && (r.fate >= Fate::Exception || late(r)))
                fault(line_.writeIndexOf(static_cast<int>(i)));
        }
        for (const Outcome& o : outcomes_) {
            if (o.failure == transport::Failure::LinkLost && o.firstWrite < writes.size()) fault(lastWriteOf(o));
        }
        for (const auto& [request, faulted] : byRequest) {
            if (faulted.size() < 2) continue;
            std::size_t last = 0;
            for (std::size_t w = 0; w < writes.size(); ++w) {
                if (writes[w].bytes == request) last = w;
            }
            cost += costs[last];
        }
        return cost + std::max(0, faults_ - counted) * most;
    }
    // The last write an exchange made (its first, when it made none: the next exchange's).
    std::size_t lastWriteOf(const Outcome& o) const {
        const auto next =
            std::find_if(outcomes_.begin(), outcomes_.end(), [&](const Outcome& x) { return x.begin > o.begin; });
        const std::size_t end = next != outcomes_.end() ? next->firstWrite : line_.writes().size();
        return end > o.firstWrite ? end - 1 : o.firstWrite;
    }
    // Whether no reply showed that write `v` had left the line: none of its was read whole before the
    // next write, or an earlier write of its shape may have sent the one read.
    bool showedNothing(std::size_t v) const {
        const auto& writes = line_.writes();
        const std::optional<int> send = line_.sendOf(v);
        bool read = false;
        for (const VirtualLine::Delivery& d : line_.delivered()) {
            if (d.writesBefore != v + 1) continue;
            const VirtualLine::Arrival& a = line_.arrival(d.piece);
            if (send && a.origin == VirtualLine::Origin{*send, false} && d.piece.offset == 0) read = true;
        }
        if (!read) return true;
        for (std::size_t u = 0; u < v; ++u) {
            if (linktest::TakeJudge::sameShape(writes[u].bytes, writes[v].bytes, false)) return true;
        }
        return false;
    }
    // Handed over after its request's time-out.
    bool late(const SendRecord& r) const {
        return !r.arrivals.empty() && line_.handedOver(r.arrivals.front()) - r.at > kTimeout;
    }
    int warmUps() const {
        return static_cast<int>(
            std::count_if(sends_.begin(), sends_.end(), [](const SendRecord& r) { return r.warmUp; }));
    }

    // --- A download later, on this line and on a fresh one: the same cost.
    int laterSends(int request) const {
        return static_cast<int>(std::count_if(sends_.begin(), sends_.end(),
                                              [&](const SendRecord& r) { return r.later && r.request == request; }));
    }
    Fate laterFate(int request) {
        if (lostLater_ && requests_[static_cast<std::size_t>(request)] == lostRequest_ && laterSends(request) == 0)
            return Fate::Never;
        return pick(3) == 0 ? Fate::UnderTimeOut : Fate::AtOnce;
    }

    struct LaterCost {
        Duration spent{};
        int sends = 0;
        Duration waits{};  // for the line
        Duration waste{};  // beyond the controller's time, the line's and the pauses
    };
    LaterCost laterDownload() {
        later_ = true;
        const int before = sent_;
        const std::size_t exchanges = outcomes_.size();
        const std::size_t writes = line_.writes().size();
        const std::size_t deliveries = line_.delivered().size();
        const Duration answered = answered_;
        const Duration pauses = pauses_;
        const Time start = line_.now();
        laterStart_ = start;
        download(0, 0);  // firmware and settings
        for (const int p : laterPrograms_) readOk(3, 113 * p, 99, retry(kTiming.errMax + 1, kTiming.tryMax));
        later_ = false;
        LaterCost cost{line_.now() - start, sent_ - before, lineWaits(exchanges, outcomes_.size())};
        cost.waste = cost.spent - (answered_ - answered) - markersFrom(deliveries) - onWireFrom(writes) -
                     (pauses_ - pauses) - cost.waits;
        return cost;
    }

    void later() {
        compared_ = true;
        laterSeed_ = random_();
        lostLater_ = pick(2) == 0;
        laterPrograms_ = {pick(64), pick(64)};
        lostRequest_ = rtu::readRequest(3, 113 * laterPrograms_[static_cast<std::size_t>(pick(2))], 99);
        // A reply still held comes in the gap; nothing of the first flow is left on its way.
        for (const int held : held_) put(line_.now() + 1ms, replyTo(held), held, false);
        for (const int held : heldOnLine_) put(line_.now() + 1ms, replyTo(held), held, false);
        held_.clear();
        heldOnLine_.clear();
        line_.failNext(std::nullopt);  // a port error drawn for the first flow stays there
        line_.advance(kGap);
        // A reply of the first flow left unread (a port error kept the link from it) may answer the
        // same request later, as a request made again may: not a line that answers in time again.
        for (const VirtualLine::Unread& u : line_.pending()) {
            const VirtualLine::Origin& o = line_.arrivals()[u.arrival].origin;
            if (o.send >= 0 &&
                laterAsks(requests_[static_cast<std::size_t>(sends_[static_cast<std::size_t>(o.send)].request)])) {
                compared_ = false;
                return;
            }
        }
        const LaterCost here = laterDownload();
        // The same download on a line opened afresh (answered once, as when connecting).
        Schedule fresh(seed_, order_);
        fresh.copyDraw(*this);
        Link other(fresh.line_, fresh.baud_);
        fresh.link_ = &other.connection;
        if (!other.connection.scanUsbSerial().isOpen()) {
            why_ += "the fresh virtual port did not open\n";
            return;
        }
        fresh.warm();
        // Its adapter's ticks where this line's are, from the download's start.
        if (line_.latency() > Duration::zero()) {
            const Duration l = line_.latency();
            const Duration sinceTick = laterStart_ - line_.tickBy(laterStart_);
            fresh.line_.adapter(l, ((fresh.line_.now() - sinceTick - fresh.line_.start()) % l + l) % l);
        }
        const LaterCost afresh = fresh.laterDownload();
        fresh.judgeTakes();
        why_ += fresh.why_;
        longest_ = std::max(longest_, fresh.longest_);
        // A take under a stated limit costs what it costs, as does an adapter slower than the rule's.
        if (limitTakesLater_ > 0 || slowAdapter()) return;
        // What the first flow left on the line may make it wait for the line, no more: beyond the
        // controller's time, the line's and the pauses (where an adapter's ticks fall differs), as
        // long as on a fresh line.
        if (here.waste > afresh.waste + 1us || here.sends > afresh.sends) {
            std::ostringstream why;
            why << "a later download (" << (lostLater_ ? "one request lost" : "nothing lost") << ") took "
                << ms(here.spent) << " ms (" << ms(here.waste) << " beyond the controller's time, the line's and the "
                << "pauses) and " << here.sends << " requests, on a fresh line " << ms(afresh.spent) << " ms ("
                << ms(afresh.waste) << ") and " << afresh.sends << "\n";
            why_ += why.str();
        }
    }
    bool laterAsks(std::span<const std::uint8_t> req) const {
        const auto same = [&](const transport::Bytes& r) {
            return std::equal(req.begin(), req.end(), r.begin(), r.end());
        };
        if (same(rtu::readRequest(4, 688, 5)) || same(rtu::readRequest(4, 596, 5)) ||
            same(rtu::readRequest(3, 7232, 16)))
            return true;
        return std::any_of(laterPrograms_.begin(), laterPrograms_.end(),
                           [&](int p) { return same(rtu::readRequest(3, 113 * p, 99)); });
    }
    void copyDraw(const Schedule& s) {
        line_.adapter(s.line_.latency());
        if (s.line_.lateOnLine)
            line_.lateOnLine = [this](std::span<const std::uint8_t> req) { return lateOnLine(req); };
        line_.baud(s.line_.baud());
        baud_ = s.baud_;
        line_.earlyDrain(s.line_.earlyDrain());
        gap_ = s.gap_;
        bound_ = s.bound_;
        judge_.gap(gap_);
        oneAtATime_ = s.oneAtATime_;
        sameBytes_ = s.sameBytes_;
        laterSeed_ = s.laterSeed_;
        lostLater_ = s.lostLater_;
        laterPrograms_ = s.laterPrograms_;
        lostRequest_ = s.lostRequest_;
    }

    // --- The report.
    std::string report() {
        if (why_.empty()) return {};
        return header() + why_ + portFailures_ + "events:\n" + events();
    }
    std::string header() const {
        std::ostringstream out;
        out << "seed " << seed_ << ", "
            << (order_ == Order::Any ? "in any order"
                : oneAtATime_        ? "in request order, one request at a time"
                                     : "in request order")
            << ", " << name(flow_) << ", " << faults_ << " fault(s)" << (noisy_ ? ", noisy" : "") << ", at " << baud_
            << " baud" << (line_.baud() != baud_ ? " on a line at " + std::to_string(line_.baud()) : "")
            << (sameBytes_ ? ", a request's replies alike" : "") << ":\n";
        return out.str();
    }
    // What the link did, with what the controller did, in time order.
    std::string events() const {
        std::ostringstream out;
        std::vector<std::pair<Time, std::string>> all;
        for (const Outcome& o : outcomes_) all.emplace_back(o.at, told(o));
        for (std::size_t i = 0; i < sends_.size(); ++i) {
            const SendRecord& r = sends_[i];
            std::ostringstream e;
            e << "  send " << i << " at " << ms(r.at - line_.start())
              << " ms: " << describe(requests_[static_cast<std::size_t>(r.request)]) << (r.marker ? " (marker)" : "")
              << ", reply " << name(r.fate);
            if (const VirtualLine::Write& w = line_.writeOf(static_cast<int>(i)); w.at != r.at)
                e << " (written @" << ms(w.at - line_.start()) << ")";
            // Each arrival: from its first byte's start on the wire to its last byte's hand-over.
            for (const std::size_t a : r.arrivals) {
                e << " @" << ms(line_.wireStart(a) - line_.start()) << ".." << ms(line_.handedOver(a) - line_.start());
                if (line_.arrivals()[a].origin.copy) e << " (a copy)";
            }
            all.emplace_back(r.at, e.str());
        }
        for (std::size_t a = 0; a < line_.arrivals().size(); ++a) {
            if (line_.arrivals()[a].origin.send >= 0) continue;
            all.emplace_back(line_.wireStart(a), "  noise of " + std::to_string(line_.arrivals()[a].bytes.size()) +
                                                     " bytes @" +
                                                     std::to_string(ms(line_.wireStart(a) - line_.start())) + ".." +
                                                     std::to_string(ms(line_.handedOver(a) - line_.start())));
        }
        if (std::getenv("ZEPHRIN_READS")) {
            for (const VirtualLine::Delivery& d : line_.delivered()) {
                const VirtualLine::Arrival& a = line_.arrival(d.piece);
                std::ostringstream e;
                e << "      read " << d.read << " @"
                  << std::chrono::duration<double, std::milli>(d.readAt - line_.start()).count() << ": bytes "
                  << d.piece.offset << ".." << d.piece.offset + d.piece.length << "/" << a.bytes.size()
                  << " of arrival " << d.piece.arrival << " send " << a.origin.send << (a.origin.copy ? " copy" : "")
                  << " writesBefore " << d.writesBefore;
                all.emplace_back(d.readAt, e.str());
            }
            for (std::size_t w = 0; w < line_.writes().size(); ++w) {
                const VirtualLine::Write& x = line_.writes()[w];
                std::ostringstream e;
                e << "      write " << w << " @"
                  << std::chrono::duration<double, std::milli>(x.at - line_.start()).count() << " " << describe(x.bytes)
                  << (x.heard ? " heard" : " unheard") << (x.ok ? " ok" : " failed") << " onWire "
                  << std::chrono::duration<double, std::milli>(x.onWire - line_.start()).count();
                all.emplace_back(x.at, e.str());
            }
            for (const VirtualLine::Lost& l : line_.lost()) {
                std::ostringstream e;
                e << "      lost arrival " << l.arrival << " bytes " << l.offset << ".." << l.offset + l.length
                  << " held " << l.held << " writesBefore " << l.writesBefore;
                all.emplace_back(Time{}, e.str());
            }
        }
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, text] : all) out << text << "\n";
        return out.str();
    }
    std::string told(const Outcome& o) const {
        using Kind = linktest::TakeJudge::Kind;
        const linktest::TakeJudge::Take& t = o.take;
        std::ostringstream e;
        e << "    " << ms(o.at - line_.start()) << " ms: " << describe(requests_[static_cast<std::size_t>(o.request)])
          << " -> ";
        switch (t.kind) {
            case Kind::None: e << transport::describe(o.failure); break;
            case Kind::Unfound: e << "a frame not in its last read as one run"; break;
            default:
                if (t.send < 0 && t.kind != Kind::Forged) {
                    e << "a frame nobody sent";
                    break;
                }
                e << (t.kind == Kind::Forged                       ? "a frame the line forged, begun by send "
                      : o.failure == transport::Failure::Exception ? "the exception of send "
                                                                   : "the reply of send ")
                  << t.send << (t.copy ? " (a copy)" : "")
                  << (!t.another                  ? ""
                      : t.kind == Kind::Copy      ? ", another request's copy, excepted"
                      : t.kind == Kind::Forged    ? ", excepted"
                      : t.kind == Kind::Unclaimed ? ", another request's, left unclaimed by such a take, excepted"
                                                  : ", ANOTHER REQUEST'S");
        }
        return e.str();
    }

    std::uint64_t seed_;
    Order order_;
    Dice random_;
    Dice* dice_ = &random_;  // the later download's sends draw from dice of their own
    VirtualLine line_;
    linktest::TakeJudge judge_{line_, {}, 2 * kTimeout};
    transport::Connection* link_ = nullptr;

    Flow flow_ = Flow::Connect;
    Plan plan_ = Plan::Clean;
    Duration slow_{};  // Slow: every reply this late
    int faultsLeft_ = 0;
    int faultFrom_ = 0;
    bool oneAtATime_ = false;
    bool sameBytes_ = false;
    bool noisy_ = false;
    bool close_ = false;              // replies now and then close to what is on its way
    int baud_ = 0;                    // the tool's (the line's own may be faster)
    std::chrono::nanoseconds gap_{};  // the book's: a silence no frame has
    Duration bound_{};                // the book's: the longest an exchange takes
    Duration longest_{};              // the longest exchange seen
    long framesWhileWriting_ = 0;
    int limitTakes_ = 0;  // of the first flow, and of the later download: takes under a stated limit
    int limitTakesLater_ = 0;
    std::optional<std::pair<Duration, Duration>> span_;  // of the last time close() drew
    bool portFailureDrawn_ = false;

    std::vector<transport::Bytes> requests_;
    std::vector<SendRecord> sends_;
    std::vector<int> held_;
    std::vector<int> heldOnLine_;
    Time lastReply_{};  // a reply in order begins no earlier
    Time replyDone_{};  // the last reply's last byte on the wire
    int sent_ = 0;
    int writes_ = 0;  // blocks written, for their data
    int faults_ = 0;
    int markers_ = 0;
    bool warmUp_ = false;
    bool later_ = false;

    std::vector<std::pair<Time, transport::Bytes>> asked_;  // each exchange's request, from when it began
    int exchanges_ = 0;
    int takes_ = 0;
    int exempt_ = 0;
    int forged_ = 0;
    int wrongPast_ = 0;
    std::vector<std::string> wrong_;
    std::size_t judged_ = 0;  // wrong_ judged so far
    std::vector<Outcome> outcomes_;
    std::string why_;
    std::string portFailures_;
    std::vector<int> portErrorOn_;  // the requests whose exchange a port error ended
    bool inside_ = true;
    Duration spent_{};
    bool costed_ = false;
    Duration cost_{};
    Duration answered_{};
    Duration onWire_{};  // the first flow's requests on the wire
    Duration pauses_{};

    bool compared_ = false;
    Time laterStart_{};
    std::uint64_t laterSeed_ = 0;
    bool lostLater_ = false;
    std::vector<int> laterPrograms_;
    transport::Bytes lostRequest_;
    std::map<std::uint64_t, int> laterWrites_;  // the later download's writes so far, by request
    long gapEdges_ = 0;                         // pauses inside a reply at the gap's edge
};

#ifndef ZEPHRIN_SCHEDULES_PER_MODE
#define ZEPHRIN_SCHEDULES_PER_MODE 100000
#endif

long fromEnvironment(const char* name, long fallback) {
    if (const char* n = std::getenv(name)) return std::max(1L, std::strtol(n, nullptr, 10));
    return fallback;
}

void explore(Order order, std::uint64_t firstSeed) {
    long count = fromEnvironment("ZEPHRIN_SCHEDULES", ZEPHRIN_SCHEDULES_PER_MODE);
    firstSeed = static_cast<std::uint64_t>(fromEnvironment("ZEPHRIN_FIRST_SEED", static_cast<long>(firstSeed)));
    if (const char* seed = std::getenv("ZEPHRIN_SEED")) {
        firstSeed = std::strtoull(seed, nullptr, 10);
        count = 1;
    }
    long byPlan[5] = {};
    long inside = 0;
    long takes = 0;
    long wrongPast = 0;
    long exempt = 0;
    long forged = 0;
    long compared = 0;
    long markers = 0;
    long adapters = 0;
    Schedule::Batches batches;
    Schedule::Drawn drawn;
    // The largest cost seen, by faults (0, 1, 2) and with a port error or without.
    Duration largest[3][2] = {};
    // The longest exchange seen, against the bound its book states.
    Duration longest{};
    Duration longestBound{};
    std::uint64_t longestSeed = 0;
    int failures = 0;
    const long shown = fromEnvironment("ZEPHRIN_SHOW", 3);
    // A line left unsettled says so in the diagnostic log: not here, millions of times.
    std::ostream nowhere(nullptr);
    const values::ScopedDiagnosticStream quiet(nowhere);
    // ZEPHRIN_TRACES names a file that gets each schedule's seed and fingerprint, a line each: two
    // builds of the book compared schedule by schedule.
    std::FILE* traces = nullptr;
    if (const char* path = std::getenv("ZEPHRIN_TRACES"))
        traces = std::fopen((std::string(path) + (order == Order::Request ? ".request" : ".any")).c_str(), "w");
    linktest::SpinGuard guard;
    const auto start = Clock::now();
    for (long i = 0; i < count; ++i) {
        Schedule s(firstSeed + static_cast<std::uint64_t>(i), order);
        guard.arm("schedule " + std::to_string(firstSeed + static_cast<std::uint64_t>(i)));
        const std::string why = s.run();
        guard.disarm();
        if (traces != nullptr)
            std::fprintf(traces, "%llu %016llx%s\n",
                         static_cast<unsigned long long>(firstSeed + static_cast<std::uint64_t>(i)),
                         static_cast<unsigned long long>(s.trace()), s.newDraws() ? " new" : "");
        ++byPlan[static_cast<int>(s.plan())];
        inside += s.inside() ? 1 : 0;
        takes += s.takes();
        wrongPast += s.wrongPast();
        exempt += s.exempt();
        forged += s.forged();
        compared += s.comparedLater() ? 1 : 0;
        markers += s.markers();
        adapters += s.adapter() ? 1 : 0;
        batches += s.batches();
        drawn += s.drawn();
        if (s.longest() > longest) {
            longest = s.longest();
            longestBound = s.bound();
            longestSeed = firstSeed + static_cast<std::uint64_t>(i);
        }
        if (const auto cost = s.cost(); cost && s.faults() <= 2) {
            Duration& l = largest[s.faults()][s.portError() ? 1 : 0];
            l = std::max(l, *cost);
        }
        if (!why.empty() && failures == 0) {
            std::printf("first broken promise at schedule %ld, after %.2f s\n", i + 1,
                        std::chrono::duration<double>(Clock::now() - start).count());
        }
        if (!why.empty() && ++failures <= shown) ADD_FAILURE() << why;
        if (failures >= shown) {
            count = i + 1;  // enough shown: a broken rule fails in seconds, not at the end
            break;
        }
    }
    if (traces != nullptr) std::fclose(traces);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(failures, 0) << "schedules that broke a promise";
    std::printf(
        "%ld schedules from seed %llu in %.2f s (%.0f/s): %ld clean, %ld with one fault, %ld with two, %ld with "
        "many, %ld with a controller slower than the time-out; %ld with every reply inside its window; %ld takes "
        "checked; %ld later downloads compared; %ld markers sent\n",
        count, static_cast<unsigned long long>(firstSeed), seconds, static_cast<double>(count) / seconds, byPlan[0],
        byPlan[1], byPlan[2], byPlan[3], byPlan[4], inside, takes, compared, markers);
    std::printf(
        "past the promise: %ld takes of another's reply (any order, a reply past its window); %ld takes "
        "of another's reply excepted under the stated limits (a late copy, a forged frame, a reply either "
        "left unclaimed); %ld takes of a forged frame\n",
        wrongPast, exempt, forged);
    std::printf(
        "%ld at 9600 baud, %ld at 19200, %ld at 115200; %ld on a USB adapter; %ld reads that handed over more than "
        "one arrival: %ld with two whole frames (%ld of different requests), %ld with a frame and a part of one, %ld "
        "with a copy and a reply, %ld with a reply and noise\n",
        drawn.at9600, drawn.at19200, drawn.at115200, adapters, batches.reads, batches.frames, batches.requests,
        batches.part, batches.copy, batches.noise);
    std::printf(
        "%ld reads that handed over part of a frame; %ld drains that returned before the request had left, %ld "
        "requests written while the one before was still on the wire (%ld while it was at the tool's baud rate); %ld "
        "frames on the wire while a request went out, %ld "
        "read in part before a write and in part after it; %ld copies right behind a reply of 100 bytes or more read; "
        "%ld exceptions read while another request of their function and another count was asked; at most %zu line "
        "calls in a schedule\n",
        drawn.partReads, drawn.earlyDrains, drawn.writesBehind, drawn.writesBehindSet, drawn.framesWhileWriting,
        drawn.framesAcrossSend, drawn.copiesBehindLong, drawn.otherCounts, drawn.calls);
    std::printf(
        "%ld requests an adapter put on the line late; %ld pauses inside a reply at the gap's edge; %ld schedules on "
        "an adapter slower than the rule is built for; %ld on a line faster than the tool's baud rate; %ld replies "
        "held until the next request went on the line\n",
        drawn.lateWrites, drawn.gapEdges, drawn.slowAdapters, drawn.fastLines, drawn.heldOnLine);
    const auto t = [&](int faults, int port) {
        return std::chrono::duration<double>(largest[faults][port]) / std::chrono::duration<double>(kTimeout);
    };
    std::printf(
        "largest cost, in read time-outs: one fault %.3f (with a port error %.3f), two faults %.3f (with a port "
        "error %.3f)\n",
        t(1, 0), t(1, 1), t(2, 0), t(2, 1));
    std::printf("longest exchange %.3f s (seed %llu), against its bound of %.3f s\n",
                std::chrono::duration<double>(longest).count(), static_cast<unsigned long long>(longestSeed),
                std::chrono::duration<double>(longestBound).count());
    if (count < 1000) return;
    // Each kind of schedule, and each thing the line draws, is met often enough to mean something.
    for (const long n : byPlan) EXPECT_GT(n, count / 40);
    EXPECT_GT(compared, count / 10);
    for (const long n :
         {drawn.at9600, drawn.at19200, drawn.at115200, adapters, drawn.earlyDrains, drawn.partReads, drawn.lateWrites})
        EXPECT_GT(n, count / 10);
    EXPECT_GT(drawn.slowAdapters, count / 20);
    EXPECT_GT(drawn.fastLines, count / 20);
    EXPECT_GT(drawn.writesBehindSet, count / 20);
    for (const long n : {batches.frames, batches.requests, batches.copy, batches.noise, drawn.copiesBehindLong,
                         drawn.gapEdges, drawn.heldOnLine})
        EXPECT_GT(n, count / 200);
    // The rarer ones, over enough schedules to meet them (some in a thousand, or less).
    if (count < 100'000) return;
    for (const long n : {batches.part, drawn.framesWhileWriting, drawn.framesAcrossSend}) EXPECT_GT(n, count / 400);
    EXPECT_GT(drawn.otherCounts, count / 2000);
    EXPECT_GT(drawn.writesBehind, count / 2000);
    // And no more is excused than the stated limits bring, each bound set above the rate of a run of
    // 10,000,000 schedules per mode: takes excepted under a limit 4.1 in 1,000 schedules in request
    // order and 3.7 in any order (bound 10), of a forged frame 3.6 and 3.7 in 1,000,000 (3 in 100,000),
    // of another's reply past its window in any order 7.2 in 1,000 (20), markers 262 in 1,000 (333).
    EXPECT_LE(exempt, count / 100) << "takes excepted under a stated limit";
    EXPECT_LE(forged, count / 100'000 + 2) << "takes of a forged frame";
    EXPECT_LE(wrongPast, count / 50) << "takes of another's reply past its window";
    EXPECT_LE(markers, count / 3) << "markers";
}

TEST(OwedReplySchedules, RepliesInRequestOrder) { explore(Order::Request, 1); }

TEST(OwedReplySchedules, RepliesInAnyOrder) { explore(Order::Any, 1'000'000'001); }

}  // namespace
