// The rule of owed RTU replies, one row per order of events: the book and the exchange loop on
// a virtual line, whose controller answers each request (by its send number) when the row says.
// A send the row gives no reply is never answered, but a marker (a request no row asks), which
// is answered at once. Times are in ms from the start; the read time-out is 2000 ms and the
// pause between exchanges 12 ms; after a port error the port is opened again 20 ms later, and the
// next exchange begins at once. A row's line takes no time (a request is heard as it is written, a
// reply comes whole), unless it has a baud rate (9600: 10 bits a byte, a write of 99 registers
// takes 216 ms, a read of 99 replies in 211 ms): then the controller hears a request when its last
// byte is there, its reply's time counts from then, and what comes takes its time on the wire, byte
// after byte. A row with an adapter reads the line through a USB adapter whose latency timer ticks
// every 16 ms from the start: what came since a tick is handed over at the next, in one read, so
// its times are when it hands the bytes over.
//
// A row's figures are of two kinds, checked and reported apart: the promise (no exchange takes a
// reply that a send of another request put on the line, but what the book's stated limits excuse),
// checked on every row whatever its figures, with the explorer's verdict (take_verdict.h), and
// that nothing goes out while a frame the book began to read arrives; and the cost (which send's
// reply each exchange took or how it ended, when it ended, how many requests went out, and where
// given the sends owed after each exchange), the row's own figures.
// What stops a row that runs away: a try that writes more than the book's most
// (kMostWritesPerTry) fails at once; a loop that reads, waits or looks at the clock, at the line's
// call limit (20,000, ten times what a row makes) or past an hour on its clock; a loop that touches
// nothing, at the spin guard's second of CPU time (spin_guard.h).

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "link/modbus.h"
#include "link/transport/errors.h"
#include "link/transport/owed_replies.h"
#include "link/transport/rtu_exchange.h"
#include "rtu_wire.h"
#include "spin_guard.h"
#include "take_verdict.h"
#include "transport_fakes.h"
#include "virtual_line.h"

namespace {

using namespace std::chrono_literals;
using linktest::VirtualLine;
namespace rtu = linktest::rtu;

constexpr auto kReadTimeOut = 2000ms;
constexpr auto kPause = 12ms;   // between exchanges, as the link's users pause
constexpr auto kReopen = 20ms;  // after a port error, before the port is opened again

// The requests of the rows, as connecting, an upload and a download make them.
transport::Bytes request(const std::string& name) {
    if (name == "passcode") return rtu::readRequest(3, 7235, 2);
    if (name == "firmware") return rtu::readRequest(4, 688, 5);
    if (name == "identity") return rtu::readRequest(4, 125, 15);   // the marker too
    if (name == "settings5") return rtu::readRequest(3, 7232, 5);  // the firmware read's count, another function
    if (name == "fallback") return rtu::readRequest(4, 596, 5);
    if (name == "read7") return rtu::readRequest(3, 7 * 113, 99);
    if (name == "read8") return rtu::readRequest(3, 8 * 113, 99);
    if (name == "write7") return rtu::writeRequest(7 * 113, 99);
    if (name == "write8") return rtu::writeRequest(8 * 113, 99);
    if (name == "write7again") return rtu::writeRequest(7 * 113, 99, 1000);  // other data, the same echo
    if (name == "write8again") return rtu::writeRequest(8 * 113, 99, 1000);
    ADD_FAILURE() << "no request " << name;
    return {};
}

enum class Shape {
    Whole,
    Copy,          // and a copy of it right behind
    CopyLater,     // and a copy of it 300 ms later
    Cut,           // its first half, the rest 200 ms later (a pause no frame has: two pieces)
    Split,         // its first half, the rest 10 ms later (shorter than a gap: one frame)
    CutShort,      // its first half only
    RestOnly,      // its second half only
    BadCrc,        // one byte changed on the way
    Exception,     // an exception reply
    Foreign,       // a write-single echo instead (a frame no request asked for)
    AfterForeign,  // such an echo and then the reply, at one instant
    Noise,         // instead: bytes that look like an exception of its function, with a bad CRC
    Held,          // kept until the next request reaches the controller, `ms` after that one
    CopySoon,      // and a copy of it 3 ms later, an arrival of its own
    CopyAlone,     // a copy of it alone (another entry puts the reply)
    AfterNoise,    // noise that announces a long frame 2 ms before it
    OtherSlave,    // instead: the start of another slave's reply
    WithPartial,   // and, in the same arrival, the start of another read's reply
    Chatter,       // instead: another slave's frames, every 10 ms for 2.5 s (a line that never falls quiet)
    Forged,        // instead: the bytes of its reply in two pieces of noise 3 ms apart (a frame the line forges)
};

struct Reply {
    int send;  // the request it answers, by send number
    int ms;    // after that request went out
    Shape shape = Shape::Whole;
    int of = -1;  // >= 0: its bytes are those of this send's reply instead
};

constexpr int kSilence = -1;    // the exchange ended with nothing
constexpr int kRefused = -2;    // it ended with bytes that are no reply of its request
constexpr int kPortError = -3;  // it ended on a port error
constexpr int kUnsettled = -4;  // it ended with the line not settled
constexpr int kUnfound = -5;    // it took a frame not in its last read as one run
constexpr int kForged = -6;     // it took a frame the line forged

struct Outcome {
    int send;  // whose reply (or exception) the exchange answered with, kSilence or kRefused
    long ms;   // when it ended
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "{"
              << (o.send == kSilence     ? "silence"
                  : o.send == kRefused   ? "refused"
                  : o.send == kPortError ? "port error"
                  : o.send == kUnsettled ? "unsettled"
                  : o.send == kUnfound   ? "a frame not read as one"
                  : o.send == kForged    ? "forged"
                                         : std::to_string(o.send))
              << " at " << o.ms << " ms}";
}

struct Row {
    std::string name;
    std::vector<std::string> asks;  // the exchanges, in order
    std::vector<Reply> replies;     // a send without one is never answered
    std::vector<Outcome> expected;  // one per exchange
    int writes;                     // requests that went out, markers too
    bool sameBytes = false;         // a request's replies carry the same bytes (else each its send's)
    // A port error in one exchange (by its index): its write lost, heard, or a read.
    struct PortError {
        int exchange = -1;
        VirtualLine::Failure kind = VirtualLine::Failure::WriteUnheard;
        int afterWrites = 0;  // writes of the exchange that go out as they should first
    };
    PortError portError{};
    bool markersAnswered = true;  // false: the controller never answers a marker
    bool clockMoves = false;      // every look at the clock finds it 1 ms later, as on a real port
    // > 0: a controller that answers every request, one at a time, this long after it took it up
    // (when it heard it, or when it sent the reply before); `replies` is not read.
    int queueMs = 0;
    // > 0: a USB adapter whose latency timer ticks every this many ms from the start: what came
    // since a tick is handed over at the next one, in one read.
    int latencyMs = 0;
    // When given: the sends owed after each exchange (OwedReplies::owedSends()).
    std::vector<std::size_t> owed{};
    // When given: the frames the book keeps to tell their copies by, after each exchange.
    std::vector<std::size_t> kept{};
    int baud = 0;             // > 0: requests take their time on the wire at this rate, and what comes its
    bool earlyDrain = false;  // the port's drain returns before the request has left
    bool neverQuiet = false;  // the line never falls quiet: a request may go out while a frame arrives
    // > 0: the book is told this baud rate, while the line takes no time (a line faster than its baud
    // rate: a pty, a device that ignores the setting).
    int toldBaud = 0;
    int lateOnLineMs = 0;  // > 0: the adapter puts every request on the line this late after it was written
};
std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.name; }

class RowLine {
public:
    explicit RowLine(const Row& row) : row_(row) {
        line.onRequest = [this](std::span<const std::uint8_t> req, int send) { hear(req, send); };
    }

    VirtualLine line;

private:
    void hear(std::span<const std::uint8_t> req, int send) {
        for (const Reply& h : held_) put(h, line.now() + std::chrono::milliseconds(h.ms));
        held_.clear();
        requests_.emplace_back(req.begin(), req.end());
        if (row_.queueMs > 0) {
            queueFree_ = std::max(queueFree_, line.now()) + std::chrono::milliseconds(row_.queueMs);
            put(Reply{send, 0}, queueFree_);
            return;
        }
        bool listed = false;
        for (const Reply& r : row_.replies) {
            if (r.send != send) continue;
            listed = true;
            if (r.shape == Shape::Held) {
                held_.push_back(r);
            } else {
                put(r, line.now() + std::chrono::milliseconds(r.ms));
            }
        }
        if (!listed && !asked(req) && row_.markersAnswered) put(Reply{send, 3}, line.now() + 3ms);  // a marker
    }
    bool asked(std::span<const std::uint8_t> req) const {
        for (const std::string& a : row_.asks) {
            const transport::Bytes r = request(a);
            if (std::equal(req.begin(), req.end(), r.begin(), r.end())) return true;
        }
        return false;
    }
    void put(const Reply& r, VirtualLine::Time at) {
        const int send = r.of >= 0 ? r.of : r.send;
        const transport::Bytes& req = requests_.at(static_cast<std::size_t>(send));
        int tag = send;
        if (row_.sameBytes) {
            tag = 0;
            while (requests_.at(static_cast<std::size_t>(tag)) != req) ++tag;
        }
        transport::Bytes bytes = rtu::reply(req, tag);
        const VirtualLine::Origin from{send, false};
        switch (r.shape) {
            case Shape::Whole:
            case Shape::Held: line.arrive(at, bytes, from); break;
            case Shape::Copy: line.arriveTwice(at, bytes, from); break;
            case Shape::CopyLater:
            case Shape::CopySoon:
                line.arrive(at, bytes, from);
                line.arrive(at + (r.shape == Shape::CopySoon ? 3ms : 300ms), bytes, {r.send, true});
                break;
            case Shape::CopyAlone: line.arrive(at, bytes, {r.send, true}); break;
            case Shape::AfterNoise:
                line.arrive(at - 2ms, {rtu::kSlave, 3, 250, 0, 0});
                line.arrive(at, bytes, from);
                break;
            case Shape::RestOnly:
                line.arrive(
                    at, transport::Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), bytes.end()),
                    from);
                break;
            case Shape::Cut:
            case Shape::Split:
            case Shape::CutShort: {
                const auto half = static_cast<std::ptrdiff_t>(bytes.size() / 2);
                line.arrive(at, transport::Bytes(bytes.begin(), bytes.begin() + half), from);
                if (r.shape != Shape::CutShort)
                    line.arrive(at + (r.shape == Shape::Cut ? 200ms : 10ms),
                                transport::Bytes(bytes.begin() + half, bytes.end()), from);
                break;
            }
            case Shape::BadCrc:
                bytes[3] ^= 0x10;
                line.arrive(at, bytes, from);
                break;
            case Shape::Exception: line.arrive(at, rtu::exception(req, 4), from); break;
            case Shape::Foreign: line.arrive(at, rtu::withCrc({rtu::kSlave, 6, 0, 1, 0, 2}), from); break;
            case Shape::AfterForeign:
                line.arrive(at, rtu::withCrc({rtu::kSlave, 6, 0, 1, 0, 2}));
                line.arrive(at, bytes, from);
                break;
            case Shape::OtherSlave: line.arrive(at, {2, 3, 4, 2, 2}); break;
            case Shape::Chatter:
                for (int k = 0; k < 250; ++k) line.arrive(at + k * 10ms, rtu::withCrc({2, 6, 0, 1, 0, 2}));
                break;
            case Shape::WithPartial:
                bytes.insert(bytes.end(), {rtu::kSlave, 3, 198});
                line.arrive(at, bytes, from);
                break;
            case Shape::Forged: {
                const auto half = static_cast<std::ptrdiff_t>(bytes.size() / 2);
                line.arrive(at, transport::Bytes(bytes.begin(), bytes.begin() + half));
                line.arrive(at + 3ms, transport::Bytes(bytes.begin() + half, bytes.end()));
                break;
            }
            case Shape::Noise: {
                transport::Bytes noise = rtu::exception(req, 2);
                noise.back() ^= 0x5A;
                line.arrive(at, noise);
                break;
            }
        }
    }

    const Row& row_;
    std::vector<transport::Bytes> requests_;  // by send number
    std::vector<Reply> held_;
    VirtualLine::Time queueFree_{};
};

// What the line did, for a row that failed.
std::string events(const VirtualLine& line) {
    const auto ms = [&](VirtualLine::Time t) {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(t - line.start()).count());
    };
    std::string out;
    for (std::size_t i = 0; i < line.sends().size(); ++i)
        out += "  send " + std::to_string(i) + " at " + ms(line.sends()[i]) + " ms\n";
    for (const VirtualLine::Delivery& d : line.delivered()) {
        const VirtualLine::Arrival& a = line.arrival(d.piece);
        out += "  read " + std::to_string(d.read) + " at " + ms(d.readAt) + " ms: bytes " +
               std::to_string(d.piece.offset) + ".." + std::to_string(d.piece.offset + d.piece.length) +
               " of arrival " + std::to_string(d.piece.arrival) + " (at " + ms(a.at) + " ms, handed over at " +
               ms(d.handedAt) + " ms), send " + std::to_string(a.origin.send) + (a.origin.copy ? " (a copy)" : "") +
               "\n";
    }
    return out;
}

std::string told(const linktest::TakeJudge::Take& t, std::span<const std::uint8_t> frame) {
    using Kind = linktest::TakeJudge::Kind;
    switch (t.kind) {
        case Kind::Unfound:
            // A read's reply names its send in its tag (each request's first send, when its replies
            // are alike).
            return std::string("a frame not in its last read as one run (strays joined, or read earlier)") +
                   (frame[1] == 3 || frame[1] == 4
                        ? ", tagged as send " + std::to_string(rtu::tagOf((frame[3] << 8) | frame[4])) + "'s"
                        : "");
        case Kind::Forged: return "a frame the line forged";
        case Kind::Joined: return "bytes joined across a silence the book saw";
        default: return std::string("the reply of send ") + std::to_string(t.send) + (t.copy ? " (a copy)" : "");
    }
}

std::vector<Outcome> play(const Row& row, int& writes, std::vector<std::size_t>& owed, std::vector<std::size_t>& kept,
                          std::string& trace) {
    RowLine rowLine(row);
    VirtualLine& line = rowLine.line;
    // A slip that makes the book send again and again fails the row at once; one that loops
    // reading, waiting or looking at the clock stops at the line's limits (a row makes some 2,000
    // line calls in 35 s at most); one that loops touching nothing, at the spin guard's.
    line.writesPerTry(transport::OwedReplies::kMostWritesPerTry);
    line.limit(20'000, line.start() + 1h);
    static linktest::SpinGuard guard;
    guard.arm("row " + row.name);
    if (row.clockMoves) line.clockMoves(1ms);
    if (row.latencyMs > 0) line.adapter(std::chrono::milliseconds(row.latencyMs));
    if (row.baud > 0) line.baud(row.baud);
    line.earlyDrain(row.earlyDrain);
    if (row.lateOnLineMs > 0) {
        line.lateOnLine = [&](std::span<const std::uint8_t>) { return std::chrono::milliseconds(row.lateOnLineMs); };
    }
    // The book knows the line's speed (a line without a baud rate takes no time), unless told another.
    const int baud = row.toldBaud > 0 ? row.toldBaud : row.baud;
    transport::OwedReplies book(kReadTimeOut, linktest::kMarker,
                                baud > 0 ? linktest::kCharacterTime * 9600 / baud : std::chrono::nanoseconds{});
    linktest::TakeJudge judge(line, book.gap(), 2 * kReadTimeOut);
    const auto start = line.now();
    book.portOpened(start);
    std::vector<Outcome> outcomes;
    const auto ms = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(line.now() - start).count(); };
    const auto finish = [&](Outcome o) {
        outcomes.push_back(o);
        owed.push_back(book.owedSends());
        kept.push_back(book.framesKept());
    };
    try {
        bool reopened = false;
        for (std::size_t i = 0; i < row.asks.size(); ++i) {
            // The next request at once after the port opened again, as the retry rule asks it.
            if (i > 0 && !std::exchange(reopened, false)) line.advance(kPause);
            const transport::Bytes req = request(row.asks[i]);
            if (row.portError.exchange == static_cast<int>(i))
                line.failNext(row.portError.kind, row.portError.afterWrites);
            judge.begin();
            line.tryBegins();
            transport::Bytes got;
            try {
                got = transport::rtuExchange(line, book, req, rtu::replyBytes(req));
            } catch (const transport::UnsettledError&) {
                judge.judge(req, {});
                finish({kUnsettled, ms()});
                continue;
            } catch (const transport::SerialError&) {
                judge.judge(req, {});
                finish({kPortError, ms()});
                line.advance(kReopen);
                line.reopened();
                book.portOpened(line.now());
                reopened = true;
                continue;
            }
            int send = got.empty() ? kSilence : kRefused;
            const mb::RtuFrameFound whole = mb::findRtuFrame(got, rtu::kSlave);
            const bool took =
                whole.start == 0 && whole.length == got.size() && mb::rtuReplyAlike(got, req, rtu::replyBytes(req));
            // The promise, as the explorer judges it (take_verdict.h): whose bytes the frame is, from
            // where the line delivered them.
            const linktest::TakeJudge::Take take = judge.judge(req, took ? std::span(got) : std::span<std::uint8_t>());
            if (took) {
                send = take.kind == linktest::TakeJudge::Kind::Unfound  ? kUnfound
                       : take.kind == linktest::TakeJudge::Kind::Forged ? kForged
                                                                        : take.send;
                EXPECT_TRUE(take.kept()) << "PROMISE: exchange " << i << " (" << row.asks[i] << ") took "
                                         << told(take, got) << "\n"
                                         << events(line);
            }
            finish({send, ms()});
        }
    } catch (const linktest::Runaway& e) {
        ADD_FAILURE() << row.name << ": the link ran away (" << e.what() << ")\n" << events(line);
    }
    guard.disarm();
    // Nothing went out while a frame the book had begun to read was arriving (but on a line that
    // never falls quiet, after one read time-out, and on an adapter slower than the rule's).
    const bool slowAdapter = std::chrono::milliseconds(row.latencyMs) > transport::OwedReplies::kLongestHandOver;
    for (const std::string& w : linktest::writesIntoFrames(line).begun) {
        if (!row.neverQuiet && !slowAdapter) ADD_FAILURE() << "LINE: " << w << "\n" << events(line);
    }
    writes = static_cast<int>(line.sends().size());
    trace = events(line);
    return outcomes;
}

class OwedReplyOrders : public ::testing::TestWithParam<Row> {};

TEST_P(OwedReplyOrders, EachExchangeTakesOnlyItsOwnRequestsReply) {
    const Row& row = GetParam();
    int writes = 0;
    std::vector<std::size_t> owed;
    std::vector<std::size_t> kept;
    std::string trace;
    EXPECT_EQ(play(row, writes, owed, kept, trace), row.expected)
        << "cost: whose reply each exchange took, and when it ended\n"
        << trace;
    EXPECT_EQ(writes, row.writes) << "cost: requests that went out";
    if (!row.owed.empty()) {
        EXPECT_EQ(owed, row.owed) << "cost: sends owed after each exchange";
    }
    if (!row.kept.empty()) {
        EXPECT_EQ(kept, row.kept) << "cost: frames kept to tell copies by, after each exchange";
    }
}

// "passcode" first makes the line one whose controller answers.
INSTANTIATE_TEST_SUITE_P(
    Rows, OwedReplyOrders,
    ::testing::Values(
        Row{"Silence", {"passcode", "firmware"}, {{0, 5}}, {{0, 5}, {kSilence, 2019}}, 2},
        // Asked again after its time-out on a line that answers: the earlier window is listened out,
        // and the late reply answers without a second request.
        Row{"LateInsideTheWindowAnswersTheRequestMadeAgainWithoutSendingIt",
            {"passcode", "read7", "read7", "read8"},
            {{0, 5}, {1, 2500}, {2, 5}},
            {{0, 5}, {kSilence, 2019}, {1, 2517}, {2, 2534}},
            3},
        Row{"LateWriteEchoAnswersTheWriteMadeAgain",
            {"passcode", "write7", "write7", "write8"},
            {{0, 5}, {1, 3900}, {2, 5}},
            {{0, 5}, {kSilence, 2019}, {1, 3917}, {2, 3934}},
            3},
        // The window of a reply ends at its send + two read time-outs and the margin for a request put on the
        // line late, the end itself inside.
        Row{"AReplyAtTheWindowsEndIsStillListenedFor",
            {"passcode", "read7", "read7", "read8"},
            {{0, 5}, {1, 4002}, {2, 5}},
            {{0, 5}, {kSilence, 2019}, {1, 4019}, {2, 4036}},
            3},
        // Past its window it is no longer listened for: the request goes again, and either reply
        // answers it (the same request).
        Row{"LatePastTheWindowIsNoLongerListenedFor",
            {"passcode", "read7", "read7"},
            {{0, 5}, {1, 4500}, {2, 5}},
            {{0, 5}, {kSilence, 2019}, {2, 4024}},
            3},
        // A line that has not answered yet sends the request again at once; the earlier reply answers
        // it, and the retry's own reply, 1.99 s after it, is waited for before the next read of the
        // same length goes out; it settles the retry, so no marker is needed.
        Row{"ARetryAnsweredByTheEarlierReplyThenItsOwn",
            {"read7", "read7", "read8"},
            {{0, 2500}, {1, 1990}, {2, 5}},
            {{kSilence, 2002}, {0, 2500}, {2, 4009}},
            3},
        // A controller that answers in order holds read7's reply until the next request reaches it:
        // after the listen-out, the retry brings it, 50 ms after the retry, and the retry's own
        // reply comes 40 ms later. The first answers read7; read8 goes out only after a marker's
        // reply shows the retry's reply can no longer come, and takes its own.
        Row{"AHeldReplyComesAfterTheRetryAndTheRetrysOwnReplyIsNotTheNextBlocks",
            {"passcode", "read7", "read7", "read8"},
            {{0, 5}, {1, 50, Shape::Held}, {2, 90}, {3, 30}, {4, 5}},
            {{0, 5}, {kSilence, 2019}, {1, 4069}, {4, 4124}},
            5},
        Row{"TheSameWithTheRetrysReplyBytesTheSame",
            {"passcode", "read7", "read7", "read8"},
            {{0, 5}, {1, 50, Shape::Held}, {2, 90}, {3, 30}, {4, 5}},
            {{0, 5}, {kSilence, 2019}, {1, 4069}, {4, 4124}},
            5,
            true},
        // The firmware read times out; the fallback read's reply comes first, the late one after it:
        // neither is taken, and the fallback is asked again when the first one's window is over.
        Row{"TheNextRequestsReplyFirstThenTheLateOne",
            {"passcode", "firmware", "fallback"},
            {{0, 5}, {1, 2200}, {2, 50}, {3, 5}},
            {{0, 5}, {kSilence, 2019}, {3, 4024}},
            4},
        Row{"TheLateOneFirstThenTheNextRequestsReply",
            {"passcode", "firmware", "fallback"},
            {{0, 5}, {1, 2100}, {2, 300}, {3, 5}},
            {{0, 5}, {kSilence, 2019}, {3, 4024}},
            4},
        // The late one at its window's very end, read right after another frame of that instant: it
        // may have come inside its window, so it is still the firmware read's as much as the
        // fallback's, and the fallback is asked again.
        Row{"TheLateOneAtItsWindowsEndBehindAnotherFrame",
            {"passcode", "firmware", "fallback"},
            {{0, 5}, {1, 4002, Shape::AfterForeign}, {2, 50}, {3, 5}},
            {{0, 5}, {kSilence, 2019}, {3, 4044}},
            4},
        Row{"TheFirstLostTheNextAnsweredIsAskedAgain",
            {"passcode", "firmware", "fallback"},
            {{0, 5}, {2, 50}, {3, 5}},
            {{0, 5}, {kSilence, 2019}, {3, 4024}},
            4},
        // Without the copy dropped, it would settle the retry's reply, which then answers read8.
        Row{"ACopyRightBehindALateReplyIsNoReplyOfItsOwn",
            {"read7", "read7", "read8"},
            {{0, 2500, Shape::Copy}, {1, 1990}, {2, 5}},
            {{kSilence, 2002}, {0, 2500}, {2, 4009}},
            3},
        Row{"ACopyRightBehindTheAnswerIsDropped",
            {"passcode", "read7", "read8"},
            {{0, 5}, {1, 5, Shape::Copy}, {2, 5}},
            {{0, 5}, {1, 22}, {2, 59}},
            3},
        // The same with the copy 300 ms later, before the next request goes out.
        Row{"ACopyLaterIsNoReplyOfItsOwnEither",
            {"read7", "read7", "read8"},
            {{0, 2500, Shape::CopyLater}, {1, 1990}, {2, 5}},
            {{kSilence, 2002}, {0, 2500}, {2, 4009}},
            3},
        // read7's copy is read just before read7 is asked again (the firmware read keeps the line owed), when no send
        // of read7 is owed: it can only be an old copy, and read7 goes again rather than take it.
        Row{.name = "ACopyAnswersItsRequestOnlyWhileASendOfItIsOwed",
            .asks = {"firmware", "read7", "passcode", "read7"},
            .replies = {{1, 5, Shape::CopyLater}, {2, 285}, {3, 5}},
            .expected = {{kSilence, 2002}, {1, 2019}, {2, 2324}, {3, 2349}},
            .writes = 4},
        // read7's late reply comes past its window (another slave's bytes, read just before, show it), so in time it
        // is the retry's: the retry counts as answered, and the copy 3 ms behind answers nothing; read7 goes again.
        Row{.name = "ASendAnsweredInTimeIsNoLongerOwed",
            .asks = {"read7", "read7", "read7"},
            .replies = {{0, 4003, Shape::OtherSlave}, {0, 4007, Shape::CopySoon}, {2, 5}},
            .expected = {{kSilence, 2002}, {0, 4007}, {2, 4044}},
            .writes = 3},
        // Part of read7's reply before its time-out, the rest 10 ms later, after it: before it gives
        // up, the exchange reads the line until it has been quiet for a gap, and takes the reply whole.
        // Given up at the time-out, read7 would be asked again.
        Row{"AReplyInTwoPartsAcrossTheTimeOut",
            {"passcode", "read7"},
            {{0, 5}, {1, 1995, Shape::Split}},
            {{0, 5}, {1, 2022}},
            2},
        // The same with the rest 200 ms later: a frame has no pause inside, so the parts join nothing,
        // and read7 asked again listens its window out in vain.
        Row{"AReplyInTwoPartsLongApartIsNoFrame",
            {"passcode", "read7", "read7"},
            {{0, 5}, {1, 1900, Shape::Cut}},
            {{0, 5}, {kRefused, 2019}, {kSilence, 6021}},
            3},
        // The same, read8 asked next: its read fails, and the rest, read on the port opened again, joins nothing:
        // read8 waits read7's window and a marker. Joined, read7's reply would let read8 go at once.
        Row{.name = "BytesReadBeforeThePortOpenedAgainJoinNothingAfter",
            .asks = {"passcode", "read7", "read8", "read8"},
            .replies = {{0, 5}, {1, 1900, Shape::Cut}, {2, 5}, {3, 5}},
            .expected = {{0, 5}, {kRefused, 2019}, {kPortError, 2031}, {3, 4029}},
            .writes = 4,
            .portError = {2, VirtualLine::Failure::Read}},
        // Part of read7's reply and then nothing: no reply; it counts as the controller speaking, so
        // read8 waits read7's window out and, read7 still owed in order, a marker's reply.
        Row{"APartAndThenSilence",
            {"passcode", "read7", "read8"},
            {{0, 5}, {1, 1900, Shape::CutShort}, {3, 5}},
            {{0, 5}, {kRefused, 2019}, {3, 4027}},
            4},
        // read7's reply in two parts 200 ms apart, the firmware read sent between them: the parts join
        // nothing, and the second, no reply's start, is not the controller speaking: the fallback read
        // goes at once.
        Row{.name = "ThePartsOfAReplyASendWentOutBetweenJoinNothing",
            .asks = {"passcode", "read7", "firmware", "fallback"},
            .replies = {{0, 5}, {1, 1900, Shape::Cut}, {4, 5}},
            .expected = {{0, 5}, {kRefused, 2019}, {kRefused, 4033}, {kSilence, 6047}},
            .writes = 4},
        // A bad CRC is no reply: read7 is not counted as answered, so its real reply, late in its
        // window, is not read8's.
        Row{"ABadCrcAnswersNothing",
            {"passcode", "read7", "read8"},
            {{0, 5}, {1, 300, Shape::BadCrc}, {1, 2400}, {2, 5}},
            {{0, 5}, {kRefused, 2019}, {2, 2422}},
            3},
        // Noise that looks like read7's exception (its function, a bad CRC) before read7's real
        // reply, late: the same.
        Row{"NoiseLikeAnExceptionAnswersNothing",
            {"passcode", "read7", "read8"},
            {{0, 5}, {1, 300, Shape::Noise}, {1, 2400}, {2, 5}},
            {{0, 5}, {kRefused, 2019}, {2, 2422}},
            3},
        // A frame no request can have sent (read7's exchange meets an echo of a write nobody asked)
        // answers nothing: read7's reply stays owed, and read8 waits for its window and a marker.
        Row{"AForeignFrameAnswersNothing",
            {"passcode", "read7", "read8"},
            {{0, 5}, {1, 5, Shape::Foreign}, {3, 5}},
            {{0, 5}, {kRefused, 2019}, {3, 4027}},
            4},
        // Another slave's bytes are not the controller speaking: read8 goes at once. Taken for speech, read8 would
        // wait out read7's window and a marker that never answers, and end unsettled.
        Row{.name = "AnotherSlavesBytesAreNotTheControllerSpeaking",
            .asks = {"passcode", "read7", "read8"},
            .replies = {{0, 5}, {1, 300, Shape::OtherSlave}},
            .expected = {{0, 5}, {kRefused, 2019}, {kSilence, 4033}},
            .writes = 3,
            .markersAnswered = false},
        // An exception is the answer of the request it can only be the reply of.
        Row{"AnExceptionAnswersItsRequest",
            {"passcode", "read7", "read8"},
            {{0, 5}, {1, 5, Shape::Exception}, {2, 5}},
            {{0, 5}, {1, 22}, {2, 39}},
            3},
        // A late reply of another shape meanwhile is dropped and costs no attempt: the exchange
        // goes on listening for its own.
        Row{"ALateReplyOfAnotherFunctionIsDroppedAndCostsNoAttempt",
            {"passcode", "firmware", "passcode"},
            {{0, 5}, {1, 2100}, {2, 300}},
            {{0, 5}, {kSilence, 2019}, {2, 2331}},
            3},
        // One listen-out in silence, then the controller counts as silent: the third try goes at once.
        Row{"TwoFailuresInARow",
            {"passcode", "read7", "read7", "read7"},
            {{0, 5}, {3, 5}},
            {{0, 5}, {kSilence, 2019}, {kSilence, 6021}, {3, 6038}},
            4},
        // The same with a foreign frame in the listen-out: the controller spoke in it, so the third try listens out
        // the second's window too.
        Row{.name = "OnlyAListenOutInSilenceCountsTheControllerSilent",
            .asks = {"passcode", "read7", "read7", "read7"},
            .replies = {{0, 5}, {1, 2500, Shape::Foreign}, {3, 5}},
            .expected = {{0, 5}, {kSilence, 2019}, {kSilence, 6021}, {3, 8026}},
            .writes = 4},
        // A line that has not answered: the retry goes at once and is answered; read8 waits until the
        // retry's reply, which might still come, can no longer come, and a marker's reply shows it
        // never will.
        Row{"ALostRequestOnASilentLine",
            {"read7", "read7", "read8"},
            {{1, 5}, {3, 5}},
            {{kSilence, 2002}, {1, 2019}, {3, 6024}},
            4},
        // read7 asked again goes at once (the controller never spoke); its first send's late reply could be read8's
        // too (settled in order by it), and read7 goes again at once: no listen-out of its own windows after a send.
        Row{.name = "TheListenOutComesOnlyBeforeTheRequestsFirstSend",
            .asks = {"read8", "read7", "read7"},
            .replies = {{1, 2100}, {3, 5}},
            .expected = {{kSilence, 2002}, {kSilence, 4016}, {3, 4139}},
            .writes = 4},
        // A controller working through a queue, slower than the time-out: the firmware read's reply
        // comes after read7 timed out, so read7 asked again listens on a window past that reply and
        // takes its own earlier send's reply when its turn comes, without going out again.
        // A controller working through a queue longer than an exchange's bound: the firmware read goes
        // unanswered eight times on a silent line, then read7 once; the eight replies come from read7's
        // time-out on, 3.95 s apart. read7 asked again listens out, a window past each, until the
        // exchange's bound (30.006 s here), where the try ends unsettled; the next listens out the rest and
        // goes out.
        Row{.name = "AControllerAtWorkOnAQueueLongerThanTheBoundEndsTheTryThere",
            .asks = {"firmware", "firmware", "firmware", "firmware", "firmware", "firmware", "firmware", "firmware",
                     "read7", "read7", "read7"},
            .replies = {{0, 18116}, {1, 20052}, {2, 21988}, {3, 23924}, {4, 25860}, {5, 27796}, {6, 29732}, {7, 31668}},
            .expected = {{kSilence, 2002},
                         {kSilence, 4016},
                         {kSilence, 6030},
                         {kSilence, 8044},
                         {kSilence, 10058},
                         {kSilence, 12072},
                         {kSilence, 14086},
                         {kSilence, 16100},
                         {kSilence, 18114},
                         {kUnsettled, 48132},
                         {kSilence, 51768}},
            .writes = 10},
        Row{"AControllerBusyWithAQueueIsHeardOutUntilTheRequestsTurn",
            {"passcode", "firmware", "read7", "read7"},
            {{0, 5}, {1, 5000}, {2, 5300}},
            {{0, 5}, {kSilence, 2019}, {kSilence, 4033}, {2, 7331}},
            3},
        // read7's reply has a copy 300 ms later; read8's write fails before the copy comes, and
        // read8 is asked again on the port opened again. The lost write may have been heard, so its
        // window is listened out, but it is not known to have gone out: the copy is still known as
        // one, and read8 takes its own reply.
        Row{"ACopyAfterALostWriteIsStillACopy",
            {"passcode", "read7", "read8", "read8"},
            {{0, 5}, {1, 5, Shape::CopyLater}, {2, 5}},
            {{0, 5}, {1, 22}, {kPortError, 34}, {2, 4041}},
            3,
            false,
            {2, VirtualLine::Failure::WriteUnheard}},
        // Another request's reply that comes after the asked one timed out settles it in order: its
        // controller is busy with no queue it is in, so read7 asked again listens only to its
        // window's end.
        Row{"AReplyAfterTheTimeOutOfARequestItSettlesIsNoQueue",
            {"passcode", "read7", "firmware", "read7"},
            {{0, 5}, {2, 1500}, {3, 5}},
            {{0, 5}, {kSilence, 2019}, {2, 3531}, {3, 4024}},
            4},
        // A frame is a stray only when no send may have sent it: the firmware read's reply past its window settles it
        // in order (the fallback read goes without a marker), and read7's, in time once the fallback's settled it,
        // answers read7 asked again.
        Row{.name = "AFrameOwedOnlyInOrderOrOnlyInTimeIsNoStray",
            .asks = {"passcode", "firmware", "read7", "fallback", "read7"},
            .replies = {{0, 5}, {1, 4020}, {2, 3000}, {3, 5}},
            .expected = {{0, 5}, {kSilence, 2019}, {kSilence, 4033}, {3, 4070}, {2, 5031}},
            .writes = 4},
        // A broken reply read at the instant read7 went out is the controller speaking since: read8
        // waits read7's window out and a marker's reply.
        Row{"SpeechAtASendsOwnInstantCounts",
            {"passcode", "read7", "read8"},
            {{0, 5}, {1, 0, Shape::BadCrc}, {3, 5}},
            {{0, 5}, {kRefused, 2019}, {3, 4027}},
            4},
        // A controller that went silent is sent no marker: read8 goes at once, and its silence
        // costs one time-out, as read7's did.
        Row{"ASilentControllerIsSentNoMarker",
            {"passcode", "read7", "read8"},
            {{0, 5}},
            {{0, 5}, {kSilence, 2019}, {kSilence, 4033}},
            3,
            false,
            {},
            false},
        // A read of the firmware read's count by another function is no rival: its reply has another
        // function code, so it goes at once though the firmware read is still owed.
        Row{"ARequestOfAnotherFunctionIsNoRival",
            {"passcode", "firmware", "settings5"},
            {{0, 5}, {1, 300, Shape::BadCrc}, {2, 5}},
            {{0, 5}, {kRefused, 2019}, {2, 2036}},
            3},
        // read7's late reply comes in two parts around a copy of the passcode's reply, while read8,
        // sent at once (the controller said nothing since read7 went out), waits for its own: the
        // parts are no frame the book read, and what an unanswered exchange hands back is never bytes
        // that would pass its check, here read7's reply joined.
        Row{"StrayBytesThatJoinIntoAFrameAreNotTaken",
            {"passcode", "read7", "read8"},
            {{0, 5}, {0, 2350, Shape::CopyAlone}, {1, 2200, Shape::Cut}},
            {{0, 5}, {kSilence, 2019}, {kSilence, 4033}},
            3},
        // The fallback read goes at once; noise, then its reply, which ties with the firmware read's: it goes again
        // and nothing comes. The noise came before that send: silence, not the noise refused.
        Row{.name = "AnUnansweredExchangeHandsBackOnlyWhatCameSinceItsLastSend",
            .asks = {"passcode", "firmware", "fallback"},
            .replies = {{0, 5}, {2, 30, Shape::Noise}, {2, 50}},
            .expected = {{0, 5}, {kSilence, 2019}, {kSilence, 6021}},
            .writes = 4},
        // The passcode's reply ends with the start of another read's reply; on a line that owes nothing, read7
        // goes once a gap's silence shows the rest will not come, and nothing comes: silence, not those
        // bytes refused.
        Row{.name = "AnExchangeOnALineOwingNothingHandsBackOnlyWhatCameDuringIt",
            .asks = {"passcode", "read7"},
            .replies = {{0, 5, Shape::WithPartial}},
            .expected = {{0, 5}, {kSilence, 2027}},
            .writes = 2},
        // The marker is never answered: read8 ends unsettled without being sent, each try with a
        // shorter marker (whose reply no owed one's could pass for); a connect's identity read is
        // answered, settles read7, and read8 then goes at once.
        Row{"AMarkerNeverAnsweredLeavesTheLineUnsettledUntilAConnect",
            {"passcode", "read7", "read8", "read8", "identity", "read8"},
            {{0, 5}, {1, 300, Shape::BadCrc}, {4, 5}, {5, 5}},
            {{0, 5}, {kRefused, 2019}, {kUnsettled, 6021}, {kUnsettled, 8035}, {4, 8052}, {5, 8077}},
            6,
            false,
            {},
            false},
        // Part of the firmware read's reply only: the fallback read waits for a marker, whose exception could be the
        // firmware read's too (it settles that one in order); in time it is the marker's, and the wait ends there.
        Row{.name = "AMarkerWhoseExceptionPassesForAnOwedRequestsIsAnswered",
            .asks = {"passcode", "firmware", "fallback"},
            .replies = {{0, 5}, {1, 5, Shape::CutShort}, {2, 3, Shape::Exception}, {3, 5}},
            .expected = {{0, 5}, {kRefused, 2019}, {3, 4047}},
            .writes = 4},
        // The firmware read, sent at once, ties with a late exception (the fallback and identity reads'
        // too, its rivals from then on, and so is the marker: all read by function 4); their windows
        // waited out, the marker answers only after its own window: unsettled. The firmware read's own
        // reply came meanwhile, late, a controller at work on a queue: asked again, it listens out
        // until the marker's reply settles the line, then goes out.
        Row{.name = "ATryEndedUnsettledLeavesItsRequestUnanswered",
            .asks = {"firmware", "fallback", "identity", "firmware", "firmware"},
            .replies = {{0, 6100, Shape::Exception}, {4, 4100}, {3, 3000}},
            .expected = {{kSilence, 2002}, {kSilence, 4016}, {kSilence, 6030}, {kUnsettled, 12032}, {kSilence, 14132}},
            .writes = 6},
        // On a port whose clock moves on while the link reads and decides (a millisecond a look),
        // reading the line up to now before a request goes out ends at the first read that finds
        // nothing: the requests still go out.
        Row{"TheLineIsReadUpToNowOnAClockThatMovesWhileItReads",
            {"passcode", "read7", "read7", "read8"},
            {{0, 5}, {1, 2500}, {2, 5}},
            {{0, 13}, {kSilence, 2036}, {1, 2533}, {2, 2558}},
            3,
            false,
            {},
            true,
            true},
        // A controller silent from the start has never spoken: the fallback read goes at once
        // though the firmware read is owed, and each costs one time-out.
        Row{"AControllerSilentFromTheStart", {"firmware", "fallback"}, {}, {{kSilence, 2002}, {kSilence, 4016}}, 2},
        // Markers never answered, try after try: each goes one register shorter than those still
        // owed, and once every one from 15 down to 1 is owed, none is left to send and the try
        // ends unsettled at once.
        Row{"EveryMarkerOwedLeavesNoneToSend",
            {"passcode", "read7", "read8", "read8", "read8", "read8", "read8", "read8", "read8", "read8", "read8",
             "read8", "read8", "read8", "read8", "read8", "read8", "read8"},
            {{0, 5}, {1, 300, Shape::BadCrc}},
            {{0, 5},
             {kRefused, 2019},
             {kUnsettled, 6021},
             {kUnsettled, 8035},
             {kUnsettled, 10049},
             {kUnsettled, 12063},
             {kUnsettled, 14077},
             {kUnsettled, 16091},
             {kUnsettled, 18105},
             {kUnsettled, 20119},
             {kUnsettled, 22133},
             {kUnsettled, 24147},
             {kUnsettled, 26161},
             {kUnsettled, 28175},
             {kUnsettled, 30189},
             {kUnsettled, 32203},
             {kUnsettled, 34217},
             {kUnsettled, 34229}},
            17,
            false,
            {},
            false},
        // A controller that answers one request at a time, 2.5 s after it takes each up (slower than
        // the time-out), each request asked again as a transfer asks it: a request made again gets
        // the same reply again, and the second, though identical to the first, is the controller at
        // work on a send still owed, so the request asked next listens a window past it.
        Row{"AControllerSlowerThanTheTimeOutRepliesAgainToARequestMadeAgain",
            {"firmware", "fallback", "fallback", "passcode", "passcode", "write7", "write7", "write7", "write8",
             "write8", "write8"},
            {},
            {{kSilence, 2002},
             {1, 5000},
             {kSilence, 7022},
             {kSilence, 9036},
             {4, 12500},
             {kSilence, 14514},
             {5, 15012},
             {kSilence, 17026},
             {kSilence, 19040},
             {7, 20024},
             {kSilence, 22038}},
            9,
            true,
            {},
            true,
            false,
            2500},
        // read7 read again (the same block twice): its write is heard but the port fails, so copies
        // stay known. Its reply, the same bytes as the first read's, comes on the port opened again:
        // a copy or the reply of the send still owed, it is read7's data either way, and answers
        // read7 asked again at once.
        Row{"TheSameReplyAgainAnswersTheRequestWhoseWriteFailed",
            {"passcode", "read7", "read7", "read7"},
            {{0, 5}, {1, 5}, {2, 1000}},
            {{0, 5}, {1, 22}, {kPortError, 34}, {2, 1034}},
            3,
            true,
            {2, VirtualLine::Failure::WriteHeard}},
        // The firmware read's reply and a copy right behind it come in one read, while read7 is still
        // owed: the copy is counted as one in that read, not left over to pass for the fallback's reply.
        Row{"ACopyRightBehindTheAnswerIsCountedInItsRead",
            {"passcode", "read7", "firmware", "fallback"},
            {{0, 5}, {2, 5, Shape::Copy}, {3, 5}},
            {{0, 5}, {kSilence, 2019}, {2, 2036}, {3, 2061}},
            4},
        // The fallback read's reply and a copy come past its window, while the firmware read listens out its own: in
        // time only the firmware read's, in order the fallback's too: nobody's data; firmware goes after a marker.
        Row{.name = "AFrameAnotherRequestMayHaveSentInOrderIsNobodysData",
            .asks = {"passcode", "firmware", "fallback", "firmware", "firmware"},
            .replies = {{0, 5}, {2, 4071, Shape::Copy}},
            .expected = {{0, 5}, {kSilence, 2019}, {kSilence, 4033}, {kSilence, 6047}, {kSilence, 12107}},
            .writes = 6},
        // A late reply read first, before the next request goes out: it is another's, not that one's.
        Row{"AReplyThatCameDuringThePauseIsReadFirst",
            {"passcode", "read7", "read8"},
            {{0, 5}, {1, 2007}, {2, 5}},
            {{0, 5}, {kSilence, 2019}, {2, 2056}},
            3},
        // read7's first reply answers read7 asked again, so the retry's own reply, with a copy 300 ms
        // later, is still owed in order when read8 goes: it is on the line by then, and read up to
        // now before read8's write, which is lost; the copy is then known as one, and read8 asked
        // again on the port opened again takes its own reply.
        Row{.name = "AReplyOnTheLineIsReadBeforeAWriteThePortLoses",
            .asks = {"passcode", "read7", "read7", "read8", "read8"},
            .replies = {{0, 5}, {1, 4100}, {2, 110, Shape::CopyLater}, {3, 5}, {4, 400}},
            .expected = {{0, 5}, {kSilence, 2019}, {1, 4117}, {kPortError, 4149}, {3, 8156}},
            .writes = 4,
            .portError = {3, VirtualLine::Failure::WriteUnheard}},
        // The same on a USB adapter, the retry's reply on the wire at the very instant the line has
        // been quiet for a gap, so still in the adapter when read8's try writes a marker (the write
        // lost): the port opened again loses it unread, and its copy, the first of it the book sees,
        // read after read8 went out, is read8's to take (a stated limit).
        Row{.name = "AdapterAReplyLostInTheAdapterLeavesItsCopyToTheNextRequest",
            .asks = {"passcode", "read7", "read7", "read8", "read8"},
            .replies = {{0, 5}, {1, 4100}, {2, 120, Shape::CopyLater}, {3, 5}, {4, 400}},
            .expected = {{0, 16}, {kSilence, 2030}, {1, 4128}, {kPortError, 4148}, {2, 4464}},
            .writes = 5,
            .portError = {3, VirtualLine::Failure::WriteUnheard},
            .latencyMs = 16},
        // On a line that stays silent each try writes once (no marker, no tie without a frame), so
        // the sends owed grow by one per try; the controller's first frame after that, read8's reply,
        // could be any of read7's: one marker, whose reply settles them all, and read8 again. Its
        // first send stays owed in time: the frame that tied was never counted as its reply.
        Row{.name = "ASilentLineOwesOneSendPerTryUntilAMarkerSettlesThem",
            .asks = {"passcode", "read7", "read7", "read7", "read7", "read7", "read8"},
            .replies = {{0, 5}, {6, 5}, {8, 5}},
            .expected = {{0, 5},
                         {kSilence, 2019},
                         {kSilence, 6021},
                         {kSilence, 8035},
                         {kSilence, 10049},
                         {kSilence, 12063},
                         {8, 14091}},
            .writes = 9,
            .owed = {0, 1, 2, 3, 4, 5, 1}},
        // On a USB adapter whose latency timer ticks every 16 ms, what came since a tick is handed
        // over at the next one, in one read (a read takes 256 bytes at most, the rest the next).
        // read7's late reply is still in the adapter when read8 goes out (the controller said nothing
        // since read7 went out), and read8's reply comes in the same read behind it: the first could
        // be either's, so neither is taken; read8 is asked again once read7's window is over.
        Row{.name = "AdapterALateReplyAndTheNextRequestsReplyInOneRead",
            .asks = {"passcode", "read7", "read8"},
            .replies = {{0, 5}, {1, 2012}, {2, 5}, {3, 5}},
            .expected = {{0, 16}, {kSilence, 2030}, {3, 4048}},
            .writes = 4,
            .latencyMs = 16},
        // The firmware read's reply and a copy 3 ms behind it, in one read while read7 is owed: the
        // copy is counted there as one, not left over to pass for the fallback read's reply.
        Row{.name = "AdapterAReplyAndItsCopyInOneRead",
            .asks = {"passcode", "read7", "firmware", "fallback"},
            .replies = {{0, 5}, {2, 3, Shape::CopySoon}, {3, 5}},
            .expected = {{0, 16}, {kSilence, 2030}, {2, 2048}, {3, 2080}},
            .writes = 4,
            .latencyMs = 16},
        // The firmware read's reply and, behind it in one read, the first part of read7's late reply:
        // the firmware read takes its own, the part waits for its rest, and read7 asked again takes
        // its reply whole without asking.
        Row{.name = "AdapterAReplyAndThePartOfAnotherInOneRead",
            .asks = {"passcode", "read7", "firmware", "read7"},
            .replies = {{0, 5}, {1, 2020, Shape::Cut}, {2, 5}},
            .expected = {{0, 16}, {kSilence, 2030}, {2, 2048}, {1, 2256}},
            .writes = 3,
            .latencyMs = 16},
        // Noise that announces a long frame, and read7's reply 2 ms behind it, in one read.
        Row{.name = "AdapterNoiseAndAReplyInOneRead",
            .asks = {"passcode", "read7"},
            .replies = {{0, 5}, {1, 8, Shape::AfterNoise}},
            .expected = {{0, 16}, {1, 48}},
            .writes = 2,
            .latencyMs = 16},
        // On the wire 2 ms before read7's time-out, handed over 4 ms after it: the exchange ends
        // unanswered, and read7 asked again takes the reply, read then, without asking.
        Row{.name = "AdapterAReplyHandedOverAfterTheTimeOutIsLate",
            .asks = {"passcode", "read7", "read7"},
            .replies = {{0, 5}, {1, 2000}},
            .expected = {{0, 16}, {kSilence, 2030}, {1, 2042}},
            .writes = 2,
            .latencyMs = 16},
        // write7 takes 216 ms on the wire, and its echo comes 1990 ms after the controller heard it:
        // in time, as the read time-out counts from when the request has left, not from the write.
        Row{.name = "BaudTheTimeOutCountsFromWhenALongRequestHasLeft",
            .asks = {"passcode", "write7"},
            .replies = {{0, 5}, {1, 1990}},
            .expected = {{0, 22}, {1, 2248}},
            .writes = 2,
            .baud = 9600},
        // passcode's second reply settles read7 in order (a controller may answer out of order), so
        // read8 waits read7's window out and goes: read7's reply, 3995 ms after the controller heard
        // read7, inside its window, is read7's. Its window counted from the write, 8 ms earlier, it
        // would be over, and the reply would pass for read8's.
        Row{.name = "BaudAReplyInsideItsWindowCountedFromWhenTheRequestLeft",
            .asks = {"passcode", "read7", "passcode", "read8"},
            .replies = {{0, 5}, {1, 3995}, {2, 5}, {3, 5}},
            .expected = {{0, 22}, {kSilence, 2045}, {2, 2079}, {3, 4497}},
            .writes = 4,
            .baud = 9600},
        // A copy of read7's reply comes 3 ms behind it, an arrival of its own, and waits on the line
        // through the pause. Nothing is owed when read8 is asked, and the line is read first: the copy,
        // identical to read7's reply, is dropped, and read8 takes its own reply. Read after read8 went
        // out, the copy would pass for its reply.
        Row{.name = "ACopyOnALineOwingNothingIsReadBeforeTheNextRequest",
            .asks = {"passcode", "read7", "read8"},
            .replies = {{0, 5}, {1, 5, Shape::CopySoon}, {2, 5}},
            .expected = {{0, 5}, {1, 22}, {2, 59}},
            .writes = 3},
        // The identity read is lost; the firmware read, sent at once, is answered with an exception,
        // which passes for the identity read's too (any exception of a function does): a tie. The
        // identity read is its rival from then on, waited out before the firmware read goes again.
        // Sent again at once, every exception would tie again.
        Row{.name = "ARequestAFrameTiedWithIsARivalThoughItReadsAnotherCount",
            .asks = {"identity", "firmware"},
            .replies = {{1, 5, Shape::Exception}, {2, 5, Shape::Exception}, {3, 5, Shape::Exception}},
            .expected = {{kSilence, 2002}, {2, 4007}},
            .writes = 3},
        // The firmware read owed in order, the fallback read waits for a marker, whose exception is
        // counted in time as its reply but could be the identity read's (owed in order before it):
        // the firmware read may still answer, so the line is not settled. Sent, the fallback read's
        // reply would tie with the firmware read's, try after try.
        Row{.name = "AMarkersReplyThatLeavesARivalOwedInOrderLeavesTheLineUnsettled",
            .asks = {"identity", "firmware", "fallback"},
            .replies =
                {{0, 5, Shape::CutShort}, {1, 300, Shape::BadCrc}, {2, 3, Shape::Exception}, {3, 5}, {4, 5}, {5, 5}},
            .expected = {{kRefused, 2002}, {kRefused, 4016}, {kUnsettled, 6039}},
            .writes = 3},
        // Another slave's bytes and read7's late reply come during the pause before read8, on a line
        // silent since read7 went out. Both are read before read8 goes out (the reading goes on until
        // a read finds nothing): read7's reply settles it, and read8 goes at once. Read after read8
        // went out, it would tie with read8's.
        Row{.name = "TheLineIsReadUntilNothingIsLeftBeforeARequestGoesOut",
            .asks = {"read7", "read8"},
            .replies = {{0, 2005, Shape::OtherSlave}, {0, 2007}, {1, 5}},
            .expected = {{kSilence, 2002}, {1, 2039}},
            .writes = 2},
        // A try of the firmware read ties with the identity read (an exception passes for both) and
        // ends unsettled, its marker unanswered; the identity read still owed, the passcode read, of
        // another function, is no rival of it: it goes at once.
        Row{.name = "ATieMakesARivalForItsOwnExchangeOnly",
            .asks = {"firmware", "identity", "firmware", "passcode"},
            .replies = {{2, 5, Shape::Exception}, {4, 5}},
            .expected = {{kSilence, 2002}, {kSilence, 4016}, {kUnsettled, 8018}, {4, 8035}},
            .writes = 5,
            .markersAnswered = false},
        // read8 goes at once (nothing came since settings5 went out) and ties with read7's late reply;
        // then the passcode read's late exception, which passes for any read of its function, settings5
        // and read8 among them, ties it again. Once a frame tied read8, every owed read of its function
        // is its rival: settings5 is waited and marked out before read8 goes again, and a try writes
        // three times. With rivals of its shape only, the try writes three times too, but read8 goes
        // again 3 ms sooner, a cost the row refuses; it was the rule before, rivals of its shape and
        // the senders of the frames that tied it, that wrote a marker and a fourth time.
        Row{.name = "AfterATieAnyOwedRequestOfItsFunctionIsARival",
            .asks = {"read7", "passcode", "settings5", "read8"},
            .replies = {{0, 6100}, {1, 4200, Shape::Exception}},
            .expected = {{kSilence, 2002}, {kSilence, 4016}, {kSilence, 6030}, {kSilence, 8239}},
            .writes = 6},
        // The same on a line whose controller answered the passcode read before.
        Row{.name = "AfterATieAnyOwedRequestOfItsFunctionIsARivalOnALineThatAnswered",
            .asks = {"passcode", "read7", "passcode", "settings5", "read8"},
            .replies = {{0, 5}, {1, 6100}, {2, 4200, Shape::Exception}},
            .expected = {{0, 5}, {kSilence, 2019}, {kSilence, 4033}, {kSilence, 6047}, {kSilence, 8256}},
            .writes = 7},
        // read7's reply and a copy right behind it, 406 bytes on a line at 9600 baud through a USB adapter:
        // read7 takes its reply from the read that also hands over the copy's first bytes, and read8, on a
        // line owing nothing, goes out only once the copy is whole and a gap has passed; it takes its own
        // reply. Sent after the first read that found nothing, read8 would go out while the copy arrives.
        Row{.name = "ACopyRightBehindALongReplyIsReadWholeBeforeTheNextRequest",
            .asks = {"passcode", "read7", "read8"},
            .replies = {{0, 5}, {1, 5, Shape::Copy}, {2, 5}},
            .expected = {{0, 32}, {1, 272}, {2, 752}},
            .writes = 3,
            .latencyMs = 16,
            .baud = 9600},
        // The same with write7's echo, whose copy's first bytes come in the echo's read: write7again (the same
        // block with other data, the same echo) goes out once the copy is whole, and takes its own echo.
        Row{.name = "AWriteEchosCopyIsReadWholeBeforeTheNextWrite",
            .asks = {"passcode", "write7", "write7again"},
            .replies = {{0, 5}, {1, 1, Shape::Copy}, {2, 5}},
            .expected = {{0, 32}, {1, 272}, {2, 544}},
            .writes = 3,
            .latencyMs = 16,
            .baud = 9600},
        // The first half of read7's reply comes while read8's first try waits, and the rest 3 s later, in
        // read8's second try: a frame has no pause inside, so they join nothing, and read8 goes again.
        // Joined, they would make read7's reply, which read8 would take (only read8 was sent before its
        // first byte came).
        Row{.name = "BytesReadSecondsApartJoinNothing",
            .asks = {"passcode", "read7", "read8", "read8"},
            .replies = {{0, 5}, {1, 5}, {2, 500, Shape::CutShort, 1}, {2, 3500, Shape::RestOnly, 1}, {3, 5}},
            .expected = {{0, 5}, {1, 22}, {kRefused, 2036}, {3, 4041}},
            .writes = 4},
        // read7's late reply arrives, in pieces, as the firmware read (no rival of it) is asked: the firmware
        // read is held back until the reply is whole and the line has been quiet for a gap, and takes its own
        // reply. Sent at the first read that found nothing, it would go out while read7's reply arrives.
        Row{.name = "ARequestIsHeldBackWhileAFrameArrives",
            .asks = {"passcode", "read7", "firmware"},
            .replies = {{0, 5}, {1, 2007}, {2, 5}},
            .expected = {{0, 32}, {kSilence, 2054}, {2, 2336}},
            .writes = 3,
            .latencyMs = 16,
            .baud = 9600},
        // write7 takes 216 ms on the wire, and the port's drain returns once it is handed over: its time-out
        // counts from when it has left, so its echo, 1970 ms after the controller heard it, is in time.
        // Counted from the drain's return, it would be late.
        Row{.name = "AnEarlyDrainsTimeOutCountsFromWhenTheRequestHasLeft",
            .asks = {"passcode", "write7"},
            .replies = {{0, 5}, {1, 1970}},
            .expected = {{0, 32}, {1, 2240}},
            .writes = 2,
            .latencyMs = 16,
            .baud = 9600,
            .earlyDrain = true},
        // Another slave chatters without a pause for 2.5 s, from before read8 is asked: read8 is held back one
        // read time-out, then goes out (the fallback read still owed) while read7's very late
        // reply arrives (read7 settled in order by the firmware read's reply, and past its window). That
        // reply's first bytes were read before read8 went out, so it is no reply of read8's: read8 takes its
        // own. Judged from its last byte, it would be read8's to take.
        Row{.name = "OnALineThatNeverFallsQuietAFrameBegunBeforeARequestIsNoReplyOfIt",
            .asks = {"read7", "firmware", "fallback", "read8"},
            .replies = {{0, 5992}, {1, 5}, {2, 2004, Shape::Chatter}, {3, 5}},
            .expected = {{kSilence, 2010}, {1, 2056}, {kSilence, 4089}, {3, 6528}},
            .writes = 4,
            .latencyMs = 8,
            .baud = 9600,
            .neverQuiet = true},
        // read8's reply ties with read7's late one (read7 still owed), so read8 waits read7's window out and
        // goes again; another slave chatters from before then, and after one read time-out read8 goes
        // while a copy of its first reply arrives. The copy's first byte was read before read8 went
        // again, and its reply since read8 last went before it: a copy, which answers nothing here (the
        // reply it copies was no one request's); read8 takes its second send's reply. Judged a copy at
        // its last read, it would not be one, and would answer read8 as its first send's reply.
        Row{.name = "OnALineThatNeverFallsQuietACopyIsJudgedAtItsFirstByte",
            .asks = {"read7", "read8"},
            .replies = {{1, 5}, {1, 3928, Shape::CopyAlone}, {1, 1968, Shape::Chatter}, {2, 5}},
            .expected = {{kSilence, 2010}, {2, 6448}},
            .writes = 3,
            .latencyMs = 16,
            .baud = 9600,
            .neverQuiet = true},
        // read8 goes at once (nothing came since read7 and the firmware read went out) and ties with read7's
        // reply, past its window; the firmware read, still owed and heard since, reads by another function:
        // no reply of its could pass for read8's, so it is no rival, and read8 goes again once the line is
        // quiet. A rival, it would be waited out and marked out first.
        Row{.name = "AfterATieARequestOfAnotherFunctionIsNoRival",
            .asks = {"read7", "firmware", "read8"},
            .replies = {{0, 4100}},
            .expected = {{kSilence, 2002}, {kSilence, 4016}, {kSilence, 6122}},
            .writes = 4},
        // The passcode read's reply comes late, while read7's first try waits and before its time-out: the
        // controller busy with something else, not with a queue read7 is in, so read7 asked again listens
        // out its own window only. Counted as a queue, the listen would go on a window past that reply.
        Row{.name = "AReplyBeforeARequestsTimeOutIsNoQueueItIsIn",
            .asks = {"passcode", "read7", "read7"},
            .replies = {{0, 2500}, {2, 5}},
            .expected = {{kSilence, 2002}, {kSilence, 4016}, {2, 6021}},
            .writes = 3},
        // Each reply is kept to tell its copies by until a request of its shape has gone out and no byte
        // read before then is held: the book keeps the last frame of each shape, however many it read.
        Row{.name = "AFrameIsKeptToTellItsCopiesByOnlyUntilNoneCanCome",
            .asks = {"read7", "read8", "read7", "read8", "firmware"},
            .replies = {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}},
            .expected = {{0, 5}, {1, 22}, {2, 39}, {3, 56}, {4, 73}},
            .writes = 5,
            .kept = {1, 1, 1, 1, 2}},
        // On a line that takes no time, read7's reply comes at the very instant read7 went out: it went
        // out before the reply's first byte was read, so the reply is read7's.
        Row{.name = "AReplyReadAtItsRequestsOwnInstantIsItsReply",
            .asks = {"passcode", "read7"},
            .replies = {{0, 5}, {1, 0}},
            .expected = {{0, 5}, {1, 17}},
            .writes = 2},
        // The firmware read's reply and, behind it in one read, the first part of read7's reply (read7 asked
        // again after its time-out); the next read fails, and the rest of read7's reply comes on the port
        // opened again: what was read before joins nothing after, and read7 goes once more.
        Row{.name = "BytesHeldWhenThePortFailsJoinNothingAfter",
            .asks = {"passcode", "read7", "firmware", "read7", "read7"},
            .replies = {{0, 5}, {1, 2020, Shape::Cut}, {2, 5}},
            .expected = {{0, 16}, {kSilence, 2030}, {2, 2048}, {kPortError, 2060}, {kSilence, 6032}},
            .writes = 4,
            .portError = {3, VirtualLine::Failure::Read},
            .latencyMs = 16},
        // write7's echo comes late, while write7 asked again (at once: the controller has said nothing) is
        // still on the wire: it ends that exchange, and read8, written at once, waits in the adapter behind
        // the write. The echo shows that write7's first send had left by then, not the second: read8's
        // time-out counts from when it has left behind the second, so its reply, 1990 ms after the
        // controller heard it, is in time. Counted from read8's own write, or from the echo's read, it would
        // be late.
        Row{.name = "ARequestWrittenBehindOneStillOnTheLineCountsFromWhenItHasLeft",
            .asks = {"write7", "write7", "read8"},
            .replies = {{0, 2100}, {2, 1990}},
            .expected = {{kSilence, 2217}, {0, 2336}, {2, 4656}},
            .writes = 3,
            .latencyMs = 16,
            .baud = 9600,
            .earlyDrain = true},
        // The same with a copy of write7's first echo, right as write7 is asked again: taken as its reply (a
        // copy under the limit), it shows the second write had left when it was still on the wire, and read8,
        // written behind it, has its time-out and window dated from the copy's read, too early. read8 ends
        // unanswered, the passcode read's reply settles it in order, and read7, once read8's window is over
        // by that reckoning, takes read8's reply, inside its true window: what the copy left over.
        Row{.name = "ACopyTakenWhileItsRequestIsOnTheLineLeavesTheRequestsBehindItOver",
            .asks = {"write7", "write7", "read8", "passcode", "read7"},
            .replies = {{0, 5}, {0, 100, Shape::CopyAlone}, {2, 3924}, {3, 5}},
            .expected = {{0, 240}, {0, 336}, {kSilence, 2358}, {3, 2400}, {2, 4624}},
            .writes = 5,
            .latencyMs = 16,
            .baud = 9600,
            .earlyDrain = true},
        // read7's reply with a copy right behind; the copy's first bytes are held when the next read fails.
        // Nothing is owed, but on the port opened again read8 waits until the copy's rest has come and the
        // line has been quiet for a gap. Sent at the first read that found nothing, it would go out while the
        // copy arrives.
        Row{.name = "AFrameBegunWhenThePortFailsIsWaitedForOnThePortOpenedAgain",
            .asks = {"read7", "read8", "read8"},
            .replies = {{0, 5, Shape::Copy}, {1, 5}},
            .expected = {{0, 240}, {kPortError, 252}, {1, 704}},
            .writes = 2,
            .portError = {1, VirtualLine::Failure::Read},
            .latencyMs = 16,
            .baud = 9600},
        // The firmware read's first read fails while read7's late reply arrives; what came while the port was
        // closed is not known, so asked again on the port opened again it waits for a gap's silence from
        // then: it goes once read7's reply is over. Counted from the last bytes read, the line would be
        // quiet at once, and the firmware read would go out while read7's reply arrives.
        Row{.name = "ThePortOpenedAgainIsQuietOnlyAfterAGap",
            .asks = {"passcode", "read7", "firmware", "firmware"},
            .replies = {{0, 5}, {1, 2002}, {2, 5}},
            .expected = {{0, 32}, {kSilence, 2054}, {kPortError, 2066}, {2, 2336}},
            .writes = 3,
            .portError = {2, VirtualLine::Failure::Read},
            .latencyMs = 16,
            .baud = 9600},
        // The same with the request held 10 ms before it goes on the line (flow control, say), past the margin:
        // the port's drain returns once it has left, and read7's window counts from then. Counted from
        // when the request would have left at the line's pace, read7's window would end 8 ms early.
        Row{.name = "AReplyInsideTheWindowOfARequestTheDrainSawLeaveLateIsItsOwn",
            .asks = {"passcode", "read7", "passcode", "read8"},
            .replies = {{0, 5}, {1, 3998}, {2, 5}, {3, 5}},
            .expected = {{0, 32}, {kSilence, 2063}, {2, 2107}, {3, 4530}},
            .writes = 4,
            .baud = 9600,
            .lateOnLineMs = 10},
        // read7 asked again listens its first send's window out; a copy of the passcode read's reply comes
        // meanwhile, after read7's time-out: it shows the controller at work only on a queue the passcode
        // read is in, not read7's, so the listen-out ends with read7's window. Taken for a sign of a queue
        // read7 is in, it would go on a window past the copy.
        Row{.name = "ACopyOfAnotherRequestsReplyIsNoSignOfAQueue",
            .asks = {"passcode", "read7", "read7"},
            .replies = {{0, 5}, {0, 2800, Shape::CopyAlone}},
            .expected = {{0, 5}, {kSilence, 2019}, {kSilence, 6021}},
            .writes = 3},
        // An adapter slower than the rule is built for (40 ms): read7's first reply, held until read7 is asked
        // again, comes past its window; read7's second reply comes right behind it, and its first bytes are
        // handed over with the end of the first. read7 takes the first; the second is a rival of read8, owed
        // in order, so a marker goes, once the line has been quiet for a gap: the adapter holds the second
        // reply's rest longer than that, so its start is dropped, and the reply is lost. read8's write then
        // fails (a port error); asked again, read8 listens its lost send's window out, and a copy of the lost
        // reply comes: read8 takes it, as the tool had no frame to tell it by.
        Row{.name = "OnASlowerAdapterACopyOfAFrameLostToAPauseMayBeTaken",
            .asks = {"passcode", "read7", "read7", "read8", "read8"},
            .replies = {{0, 5}, {1, 50, Shape::Held}, {2, 262, Shape::CopyLater}},
            .expected = {{0, 40}, {kSilence, 2062}, {1, 4360}, {kPortError, 4600}, {2, 4880}},
            .writes = 4,
            .portError = {3, VirtualLine::Failure::WriteUnheard, 1},
            .latencyMs = 40,
            .baud = 9600},
        // A line faster than the baud rate the book is told (9600: a block write 216 ms on the wire)
        // answers each write 5 ms after it: each echo shows the write had left by then, so the next one
        // queues behind nothing, and the passcode read, unanswered, times out 2 s after its own time on
        // the line. Reckoned only from the baud rate, each write would wait behind the one before, and
        // the passcode read would time out 0.6 s late.
        Row{.name = "OnALineFasterThanItsBaudARequestLeavesAsTheRepliesShow",
            .asks = {"write7", "write8", "write7again", "passcode"},
            .replies = {{0, 5}, {1, 5}, {2, 5}},
            .expected = {{0, 5}, {1, 22}, {2, 39}, {kSilence, 2061}},
            .writes = 4,
            .toldBaud = 9600},
        // The adapter puts every request on the line 2 ms after it is written, and its drain returns at
        // once. The passcode read's second reply settles read7 in order, so read8 waits read7's window out;
        // read7's reply, its first byte there 3999 ms after the controller heard read7, is inside read7's window,
        // and is read7's. Without the margin for a request put on the line late, read7's window would end
        // 2 ms early, and read8, gone out then, would take read7's reply.
        Row{.name = "AReplyInsideTheWindowOfARequestPutOnTheLineLateIsItsOwn",
            .asks = {"passcode", "read7", "passcode", "read8"},
            .replies = {{0, 5}, {1, 3998}, {2, 5}, {3, 5}},
            .expected = {{0, 24}, {kSilence, 2047}, {2, 2083}, {3, 4506}},
            .writes = 4,
            .baud = 9600,
            .earlyDrain = true,
            .lateOnLineMs = 2},
        // read8 goes unanswered; the passcode read, of another shape, goes at once and takes a frame the
        // line forges from two pieces of noise, which settles read8 in order (an earlier send than its
        // only possible sender). read7 waits read8's window out and goes; read8's reply, past its window,
        // is read7's to take: what the forged frame left over.
        Row{.name = "AFrameTheLineForgesIsTakenAndLeavesTheSendsBeforeItOver",
            .asks = {"read8", "passcode", "read7"},
            .replies = {{0, 4010}, {1, 3, Shape::Forged}},
            .expected = {{kSilence, 2002}, {kForged, 2020}, {0, 4010}},
            .writes = 3}),
    [](const auto& row) { return row.param.name; });

// What the line hands over until `until`, read as the book would: until a read finds nothing.
transport::Bytes readAll(VirtualLine& line, VirtualLine::Time until) {
    transport::Bytes got;
    for (transport::Bytes b; !(b = line.readAvailable(256, until)).empty();) got.insert(got.end(), b.begin(), b.end());
    return got;
}

// The verdict's excuse for a frame the line forges, on a line driven by hand (no book). Taken for a
// request, the frame settles in order the sends before its earliest possible sender owed in order, not
// those after it; and read while its earliest possible sender at all (owed in order, or in time) is
// the last request written and still on the line, it shows that one had left when it had not, so the
// request written behind it has its window dated too early. The replies of those it settles, and of the
// requests behind, are left over; no other.
TEST(TakeVerdict, AForgedFrameLeavesOverWhatItSettlesAndTheRequestsBehindItsSender) {
    using Kind = linktest::TakeJudge::Kind;
    struct Case {
        const char* what;
        std::vector<std::string> before;  // written 50 ms apart before the forged frame
        std::string forges;               // the request whose reply it forges
        std::vector<std::string> behind;  // written right after it was read
        std::string asked;                // then written, taking the reply of
        int sent;                         // this send
        Kind expected;
        std::string answered{};  // of `before`: its reply is read before the next is written
    };
    const std::vector<Case> cases = {
        {"a send before its earliest possible sender",
         {"read8", "passcode", "write8"},
         "passcode",
         {},
         "read7",
         0,
         Kind::Unclaimed},
        {"a send after it, written before the frame",
         {"read8", "passcode", "write8"},
         "passcode",
         {},
         "write8again",
         2,
         Kind::Wrong},
        {"a request written behind its sender on the line",
         {"write7"},
         "write7",
         {"read7"},
         "read8",
         1,
         Kind::Unclaimed},
        {"a request written once its sender had left", {"passcode"}, "passcode", {"read7"}, "read8", 1, Kind::Wrong},
        {"a request written behind a send after its sender",
         {"write7", "passcode"},
         "write7",
         {"read7"},
         "read8",
         2,
         Kind::Wrong},
        // write7again's reply never comes; the passcode read's answer settles it in order, but its window
        // is still open: it may have sent the frame, which then shows nothing of write7.
        {"a request written behind its sender while an earlier send is owed in time",
         {"write7again", "passcode", "write7"},
         "write7",
         {"read7"},
         "read8",
         3,
         Kind::Wrong,
         "passcode"},
    };
    for (const Case& c : cases) {
        VirtualLine line;
        line.baud(9600);
        line.earlyDrain(true);
        linktest::TakeJudge judge(line, std::chrono::milliseconds(24), 2 * kReadTimeOut);
        line.onRequest = [&](std::span<const std::uint8_t> req, int k) {
            if (!c.answered.empty() && std::ranges::equal(req, request(c.answered)))
                line.arrive(line.now() + 5ms, rtu::reply(req, k), VirtualLine::Origin{k, false});
        };
        const auto send = [&](const std::string& name) {
            line.write(request(name));
            line.flush();
        };
        judge.begin();
        for (std::size_t i = 0; i < c.before.size(); ++i) {
            if (i > 0) line.advance(50ms);
            send(c.before[i]);
            if (c.before[i] == c.answered) {
                ASSERT_FALSE(readAll(line, line.now() + 400ms).empty()) << c.what;
            }
        }
        // 10 ms after the last went out, the reply of `forges` forged from two pieces of noise.
        const transport::Bytes sender = request(c.forges);
        const transport::Bytes forged = rtu::reply(sender, 0);
        const auto half = static_cast<std::ptrdiff_t>(forged.size() / 2);
        line.arrive(line.now() + 10ms, transport::Bytes(forged.begin(), forged.begin() + half));
        line.arrive(line.now() + 11ms, transport::Bytes(forged.begin() + half, forged.end()));
        const transport::Bytes frame = readAll(line, line.now() + 50ms);
        ASSERT_EQ(frame, forged) << c.what;
        EXPECT_EQ(judge.judge(sender, frame).kind, Kind::Forged) << c.what;
        for (const std::string& name : c.behind) send(name);
        line.advance(3s);
        // The taking request, and the reply of `sent` coming after it.
        judge.begin();
        send(c.asked);
        const std::span<const std::uint8_t> of = line.request(c.sent);
        line.arrive(line.now() + 20ms, rtu::reply(of, c.sent), VirtualLine::Origin{c.sent, false});
        const transport::Bytes reply = readAll(line, line.now() + 400ms);
        EXPECT_EQ(judge.judge(request(c.asked), reply).kind, c.expected) << c.what;
    }
}

// The verdict's excuse for a copy, from both sides, on a line driven by hand (no book). Under its limit
// (its first byte read after a request of its shape went out, after the reply itself was read; or a copy
// of a reply an adapter slower than the rule's held past the gap, whenever it comes), a copy may be
// taken for another request's reply, and leaves over the replies not read by then of every send made
// before it. Over the limit it is neither: the book knows it for a copy, so taking it, or the reply of a
// send it would have settled, is wrong.
TEST(TakeVerdict, ACopyIsExcusedAndLeavesRepliesOverOnlyUnderItsLimit) {
    using Kind = linktest::TakeJudge::Kind;
    // A line at 9600 baud whose controller answers what the case lists, 5 ms after it heard it, and
    // whose reads the test makes: each exchange judged as the book would have ended it.
    struct Hand {
        explicit Hand(std::chrono::milliseconds latency = {}) {
            line.baud(9600);
            line.adapter(latency);
            line.onRequest = [this](std::span<const std::uint8_t> req, int k) {
                if (answers) line.arrive(line.now() + 5ms, rtu::reply(req, k), VirtualLine::Origin{k, false});
            };
        }
        // An exchange of `name`: it writes it, reads until `ms` later and is judged as taking `frame`.
        Kind ask(const std::string& name, int ms, bool take = false) {
            judge.begin();
            line.write(request(name));
            line.flush();
            const transport::Bytes got = readAll(line, line.now() + std::chrono::milliseconds(ms));
            return judge.judge(request(name), take ? std::span<const std::uint8_t>(got) : std::span<std::uint8_t>())
                .kind;
        }
        // A copy of send `k`'s reply, there in 5 ms.
        void copy(int k) {
            line.arrive(line.now() + 5ms, rtu::reply(line.request(k), k), VirtualLine::Origin{k, true});
        }
        // The passcode read is answered, read8 is not, the passcode read is asked again or not, and a copy
        // of the passcode read's answer comes in write7's exchange; read8's reply comes in read7's, which
        // is judged as taking it.
        Kind copyThenRead8sReply(bool passcodeAgain) {
            ask("passcode", 300);
            answers = false;
            ask("read8", 20);  // its reply comes later, in read7's exchange
            if (passcodeAgain) ask("passcode", 20);
            copy(0);
            ask("write7", 300);
            const int read8 = 1;
            judge.begin();
            line.write(request("read7"));
            line.flush();
            line.arrive(line.now() + 20ms, rtu::reply(line.request(read8), read8), VirtualLine::Origin{read8, false});
            return judge.judge(request("read7"), readAll(line, line.now() + 400ms)).kind;
        }
        // read8's reply, the controller's pause inside it 100 ms (two runs) or none (one run the adapter
        // hands over in pieces); read until a gap's silence after its first bytes, then read7 goes out,
        // the rest and a copy of the reply are read, and read7 is judged as taking the copy.
        Kind pausedThenCopied(bool controllerPauses) {
            answers = false;
            line.onRequest = [&](std::span<const std::uint8_t> req, int k) {
                if (k != 0) return;
                const transport::Bytes reply = rtu::reply(req, k);
                if (!controllerPauses) {
                    line.arrive(line.now() + 5ms, reply, VirtualLine::Origin{k, false});
                    return;
                }
                const auto half = static_cast<std::ptrdiff_t>(reply.size() / 2);
                line.arrive(line.now() + 5ms, transport::Bytes(reply.begin(), reply.begin() + half), {k, false});
                line.arrive(line.now() + 5ms + line.wireTime(reply.size() / 2) + 100ms,
                            transport::Bytes(reply.begin() + half, reply.end()), {k, false});
            };
            judge.begin();
            line.write(request("read8"));
            line.flush();
            transport::Bytes first = line.readAvailable(256, line.now() + 400ms);
            while (!first.empty()) first = line.readAvailable(256, line.now() + 30ms);
            judge.judge(request("read8"), {});
            judge.begin();
            line.write(request("read7"));
            line.flush();
            readAll(line, line.now() + 400ms);
            copy(0);
            return judge.judge(request("read7"), readAll(line, line.now() + 400ms)).kind;
        }
        VirtualLine line;
        linktest::TakeJudge judge{
            line,
            std::chrono::nanoseconds(
                transport::OwedReplies(kReadTimeOut, linktest::kMarker, linktest::kCharacterTime).gap()),
            2 * kReadTimeOut};
        bool answers = true;
    };
    struct Case {
        const char* what;
        std::function<Kind(Hand&)> run;
        Kind expected;
        std::chrono::milliseconds latency{};  // of the USB adapter
    };
    const std::vector<Case> cases = {
        // read7 is answered; a copy of its answer is read before read8, of its shape, goes out.
        {"a copy read before a request of its shape went out, taken for it",
         [](Hand& h) {
             h.ask("read7", 300);
             h.copy(0);
             h.judge.begin();
             const transport::Bytes copy = readAll(h.line, h.line.now() + 300ms);
             h.answers = false;
             h.line.write(request("read8"));
             h.line.flush();
             return h.judge.judge(request("read8"), copy).kind;
         },
         Kind::Wrong},
        {"a copy read after a request of its shape went out, taken for it",
         [](Hand& h) {
             h.ask("read7", 300);
             h.answers = false;
             h.copy(0);
             return h.ask("read8", 300, true);
         },
         Kind::Copy},
        // read8 goes unanswered and a copy of the passcode read's answer comes in write7's exchange: over
        // the limit (no passcode read since the answer), it settles nothing, so read8's reply is still owed
        // and read7's exchange cannot take it.
        {"a reply a copy over the limit would have settled", [](Hand& h) { return h.copyThenRead8sReply(false); },
         Kind::Wrong},
        // The same, with the passcode read asked again before the copy: under the limit, the copy may be
        // counted as the reply of read8 (or of any send made before it), and read8's reply is left over.
        {"a reply a copy under the limit settled", [](Hand& h) { return h.copyThenRead8sReply(true); },
         Kind::Unclaimed},
        // read8's reply comes in two runs 100 ms apart, read with a gap's silence between them; read7
        // goes out meanwhile, and a copy of read8's reply comes after read8's rest. An adapter slower than
        // the rule's, holding one run past the gap, excuses the copy; a pause the controller made does
        // not.
        {"a copy of a reply an adapter slower than the rule's held past the gap",
         [](Hand& h) { return h.pausedThenCopied(false); }, Kind::Copy, 40ms},
        {"a copy of a reply the controller paused inside", [](Hand& h) { return h.pausedThenCopied(true); },
         Kind::Wrong, 16ms},
    };
    for (const Case& c : cases) {
        Hand hand(c.latency);
        EXPECT_EQ(c.run(hand), c.expected) << c.what;
    }
}

// The book hands out one step at a time and hears what came of it before the next, and once an
// exchange is over (a Return or Unsettled step, or failed()) only begin() comes next: an event out of
// that order is a fault of its caller, refused rather than counted. begin() is never refused, as a
// port error ends an exchange with its step still due.
TEST(OwedReplyEvents, AnEventOutOfOrderIsRefused) {
    using Book = transport::OwedReplies;
    using Time = VirtualLine::Time;
    using Event = std::function<void(Book&, Time&)>;
    const transport::Bytes read7 = request("read7");
    const transport::Bytes read8 = request("read8");
    // Steps the book on a silent line (each Listen hears nothing by its deadline) until it hands out
    // a step of another kind. A book that never does fails here, at once and with a message.
    const auto until = [](Book& b, Time& t) {
        for (int steps = 0; steps < 100; ++steps) {
            const Book::Step s = b.next(t);
            if (s.kind != Book::Step::Kind::Listen) return s;
            t = std::max(t, s.until);
            b.came({}, t);
        }
        throw std::runtime_error("no step but Listen in 100 steps on a silent line");
    };
    const auto expectKind = [&](Book& b, Time& t, Book::Step::Kind kind) {
        if (until(b, t).kind != kind) throw std::runtime_error("another step than the one the case needs");
    };
    const Event next = [&](Book& b, Time& t) { expectKind(b, t, Book::Step::Kind::Send); };
    const Event ask = [](Book& b, Time& t) { static_cast<void>(b.next(t)); };
    const Event sent = [](Book& b, Time& t) { b.sent(t, t); };
    const Event failedWrite = [](Book& b, Time& t) { b.mayHaveSent(t, t); };
    const Event came = [](Book& b, Time& t) { b.came({}, t); };
    const Event failed = [](Book& b, Time&) { b.failed(); };
    const Event begin8 = [&](Book& b, Time&) { b.begin(read8, rtu::replyBytes(read8)); };
    // read7 goes out and its reply comes: the exchange ends with a Return.
    const Event answered = [&](Book& b, Time& t) {
        next(b, t);
        sent(b, t);
        static_cast<void>(b.next(t));  // Awaiting
        b.came(rtu::reply(read7, 0), t);
        if (b.next(t).kind != Book::Step::Kind::Return) throw std::runtime_error("read7 not answered");
    };
    // read7 goes out and the controller starts a reply it never ends; the exchange ends unanswered.
    // read8, of its shape, then waits read7's window out, marks it out and, its marker unanswered,
    // ends Unsettled.
    const Event unsettled = [&](Book& b, Time& t) {
        next(b, t);
        sent(b, t);
        static_cast<void>(b.next(t));  // Awaiting
        b.came(transport::Bytes{rtu::kSlave, 3}, t);
        expectKind(b, t, Book::Step::Kind::Return);
        begin8(b, t);
        expectKind(b, t, Book::Step::Kind::Send);  // the marker
        sent(b, t);
        expectKind(b, t, Book::Step::Kind::Unsettled);
    };
    struct Case {
        const char* what;
        std::vector<Event> events;  // after begin() of read7; the last is refused, the others are not
        bool refused = true;        // false: none is
    };
    const std::vector<Case> cases = {
        {"came() before any step", {came}},
        {"a second came()", {ask, came, came}},
        {"sent() before any step", {sent}},
        {"came() after a Send", {next, came}},
        {"a second sent()", {next, sent, sent}},
        {"mayHaveSent() after sent()", {next, sent, failedWrite}},
        {"a step asked for before the Send was done", {next, next}},
        {"a step asked for after a Return", {answered, ask}},
        {"came() after a Return", {answered, came}},
        {"failed() after a Return", {answered, failed}},
        {"a step asked for after Unsettled", {unsettled, ask}},
        {"failed() after Unsettled", {unsettled, failed}},
        {"a second failed()", {next, sent, ask, failed, failed}},
        {"a step asked for after failed()", {next, sent, ask, failed, ask}},
        {"came() after failed()", {next, sent, ask, failed, came}},
        {"begin() after a port error with a Listen due, and the next exchange",
         {next, sent, ask, failed, begin8, next},
         false},
    };
    for (const Case& c : cases) {
        Book book(kReadTimeOut, linktest::kMarker, linktest::kCharacterTime);
        book.begin(read7, rtu::replyBytes(read7));
        Time t = VirtualLine::Time{} + 1h;
        const std::size_t allowed = c.refused ? c.events.size() - 1 : c.events.size();
        for (std::size_t i = 0; i < allowed; ++i) EXPECT_NO_THROW(c.events[i](book, t)) << c.what << ", event " << i;
        if (c.refused) {
            EXPECT_THROW(c.events.back()(book, t), std::logic_error) << c.what;
        }
    }
}

}  // namespace
