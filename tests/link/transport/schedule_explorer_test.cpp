// The rule of owed RTU replies against every order of replies: seeded schedules on a virtual
// clock. A controller answers the requests it hears, each reply after a latency drawn per
// request sent (at once, just under the time-out, inside the owed window, past it, never, twice,
// or in two parts inside the window; or a controller slower than the time-out for every
// request), in request order (its
// replies keep order, or it answers one request at a time) or, in the second mode, in any order.
// The requests come as connecting, an upload and a download make them (identity, firmware at 688
// then 596, passcode; passcode again and block writes; general settings and block reads of one
// length), through the link as the tool builds it: the register exchange, its checks, the retry
// rule and the book of owed replies, on a virtual serial port.
//
// On every schedule:
//   - while every late reply stays inside its window, no request takes another request's reply;
//   - with every reply under the time-out, nothing is sent twice and nothing waits;
//   - one reply late or lost costs at most one more read time-out: the time beyond the replies'
//     own latencies and the pauses is at most two read time-outs (the time-out and one more).
// A failing schedule prints its seed and its events. ZEPHRIN_SCHEDULES sets the count per mode;
// ZEPHRIN_SEED replays one seed in the mode of the test that is run.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "link/transport/connection.h"
#include "link/transport/exchange.h"
#include "link/transport/retry.h"
#include "rtu_wire.h"
#include "transport_fakes.h"
#include "virtual_line.h"

namespace {

using namespace std::chrono_literals;
using linktest::VirtualLine;
namespace rtu = linktest::rtu;
using Clock = std::chrono::steady_clock;
using Time = VirtualLine::Time;

constexpr std::chrono::milliseconds kTimeout{2000};
// A reply that comes in two parts: the second this long after the first.
constexpr std::chrono::milliseconds kCutApart{200};
const transport::Timing kTiming;

enum class Order { Request, Any };
enum class Flow { Connect, Upload, Download, ConnectThenDownload };
enum class Latency { AtOnce, UnderTimeOut, InWindow, PastWindow, Never, Twice, Slow, Cut };

const char* name(Latency l) {
    switch (l) {
        case Latency::AtOnce: return "at once";
        case Latency::UnderTimeOut: return "just under the time-out";
        case Latency::InWindow: return "inside the owed window";
        case Latency::PastWindow: return "past the window";
        case Latency::Never: return "never";
        case Latency::Twice: return "twice";
        case Latency::Slow: return "slow";
        case Latency::Cut: return "in two parts, 200 ms apart, inside the window";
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

// The one port the link opens: the virtual line, handed over once.
class LineOpener : public transport::SerialPortOpener {
public:
    explicit LineOpener(std::unique_ptr<VirtualLine> line) : line_(std::move(line)) {}
    std::unique_ptr<transport::SerialPort> open(const std::string&, const transport::SerialSettings&) override {
        return std::move(line_);
    }

private:
    std::unique_ptr<VirtualLine> line_;
};

class Schedule {
public:
    Schedule(std::uint64_t seed, Order order) : seed_(seed), order_(order), random_(seed) {}

    // Runs it; an empty text when every promise held, else why not, with the events.
    std::string run() {
        flow_ = static_cast<Flow>(pick(4));
        // How the latencies are drawn: none late, exactly one late or lost, or any.
        faults_ = pick(10);
        // In request order, a controller that answers one request at a time (a reply waits for
        // the one before it and then takes its own time), or one whose replies only keep order.
        serial_ = order_ == Order::Request && pick(2) == 0;
        slow_ = between(kTimeout + 1ms, 2 * kTimeout - 1ms);
        auto owned = std::make_unique<VirtualLine>(kTimeout);
        line_ = owned.get();
        line_->onRequest = [this](std::span<const std::uint8_t> req, int send) { answer(req, send); };
        auto lister = std::make_shared<linktest::FakeLister>();
        lister->ports = {linktest::port("/dev/ttyUSB0", "FTDI")};
        transport::ConnectionSettings settings;
        settings.serial.readTimeout = kTimeout;
        transport::Connection link(lister, std::make_shared<LineOpener>(std::move(owned)), settings);
        link_ = &link;
        if (!link.scanUsbSerial().isOpen()) return "the virtual port did not open";
        if (flow_ == Flow::Upload || flow_ == Flow::Download) {
            // The controller answered when the tool connected, and its windows are over by now.
            warming_ = true;
            static_cast<void>(transport::readHoldingRegisters(link, 7235, 2));
            warming_ = false;
            line_->advance(10s);
        }
        const Time start = line_->now();
        if (flow_ == Flow::Connect || flow_ == Flow::ConnectThenDownload) {
            read(4, 125, 30, kTiming.errMax);
            firmware();
            read(3, 7235, 2, kTiming.errMax);
        } else {
            firmware();
        }
        if (flow_ == Flow::Upload) {
            read(3, 7235, 2, 1);  // the passcode, read again
        } else if (flow_ != Flow::Connect) {
            read(3, 7232, 16, kTiming.errMax);  // the general settings
        }
        if (flow_ != Flow::Connect) {
            const int blocks = 2 + pick(4);
            for (int b = 0; b < blocks; ++b) {
                const bool sequence = b == blocks - 1 && pick(2) == 0;
                const int address = sequence ? 7278 + 48 * pick(8) : 113 * pick(64);
                const int count = sequence ? 32 : 99;
                if (flow_ == Flow::Upload) {
                    write(address, count);
                } else {
                    read(3, address, count, kTiming.errMax);
                }
            }
        }
        spent_ = line_->now() - start;
        link_ = nullptr;
        return verdict();
    }

    bool insideThePromise() const { return inside_; }
    // How it failed: a request took another's reply (inside the promise), something was sent
    // again or waited for with nothing late, or one late reply cost more than it may.
    bool tookAnothers() const { return tookAnothers_; }
    // Past the promise (a reply after its window): whether a request took another's reply.
    bool tookAnothersPastThePromise() const { return !inside_ && !wrong_.empty(); }
    bool waited() const { return waited_; }
    bool costly() const { return costly_; }
    bool clean() const { return clean_; }
    bool oneFault() const { return oneFault_; }

private:
    int pick(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    Clock::duration between(std::chrono::milliseconds lo, std::chrono::milliseconds hi) {
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(hi - lo).count();
        return lo + std::chrono::microseconds(static_cast<long long>(random_() % static_cast<std::uint64_t>(span + 1)));
    }

    Latency draw(int send) {
        if (faults_ < 4) {  // nothing late
            const int k = pick(10);
            return k < 6 ? Latency::AtOnce : k < 9 ? Latency::UnderTimeOut : Latency::Twice;
        }
        if (faults_ == 9) return Latency::Slow;  // a controller slower than the time-out
        if (faults_ < 8) {                       // the first request sent after a drawn point is late or lost, once
            if (!faultDone_ && (pick(4) == 0 || send >= 12)) {
                faultDone_ = true;
                return pick(2) == 0 ? Latency::InWindow : Latency::Never;
            }
            const int k = pick(10);
            return k < 6 ? Latency::AtOnce : k < 9 ? Latency::UnderTimeOut : Latency::Twice;
        }
        const int k = pick(7);
        return k == 6 ? Latency::Cut : static_cast<Latency>(k);
    }

    // The controller hears a request: its reply (or none) goes on the line.
    void answer(std::span<const std::uint8_t> req, int send) {
        requests_.emplace_back(req.begin(), req.end());
        if (warming_) {
            latencies_.emplace_back(Clock::duration::zero());
            drawn_.push_back(false);
            broken_.push_back(false);
            line_->arrive(line_->now(), rtu::reply(req, send), send);
            return;
        }
        const Latency l = draw(send);
        Clock::duration after{};
        switch (l) {
            case Latency::AtOnce:
            case Latency::Twice: after = between(0ms, 5ms); break;
            case Latency::UnderTimeOut: after = between(kTimeout - 300ms, kTimeout - 1ms); break;
            case Latency::InWindow: after = between(kTimeout + 1ms, 2 * kTimeout - 1ms); break;
            case Latency::PastWindow: after = between(2 * kTimeout + 1ms, 3 * kTimeout); break;
            case Latency::Slow: after = slow_; break;
            case Latency::Cut: after = between(0ms, 2 * kTimeout - kCutApart - 1ms); break;
            case Latency::Never: break;
        }
        Time at = line_->now() + after;
        if (order_ == Order::Request && l != Latency::Never) {
            // It waits for the replies before it.
            at = serial_ ? std::max(line_->now(), lastReply_) + after : std::max(at, lastReply_);
            lastReply_ = l == Latency::Cut ? at + kCutApart : at;
        }
        // A reply in two parts is whole when its second part has come.
        const auto latency = at - line_->now() + (l == Latency::Cut ? kCutApart : Clock::duration::zero());
        Event sentEvent;
        sentEvent.send = send;
        sentEvent.at = line_->now();
        sentEvent.replyAt = at;
        sentEvent.latency = l;
        events_.push_back(std::move(sentEvent));
        latencies_.push_back(l == Latency::Never ? std::optional<Clock::duration>{} : latency);
        drawn_.push_back(true);
        broken_.push_back(l == Latency::Cut);
        if (l == Latency::Never) return;
        const transport::Bytes reply = rtu::reply(req, send);
        if (l == Latency::Cut) {
            const auto half = static_cast<std::ptrdiff_t>(reply.size() / 2);
            line_->arrive(at, transport::Bytes(reply.begin(), reply.begin() + half), send);
            line_->arrive(at + kCutApart, transport::Bytes(reply.begin() + half, reply.end()), send);
            return;
        }
        line_->arrive(at, reply, send);
        if (l == Latency::Twice) line_->arrive(at, reply, send);
    }

    transport::Retry retry(int attempts) {
        transport::Retry r;
        r.rtu = true;
        r.attempts = attempts;
        r.reconnects = kTiming.tryMax;
        r.afterExchange = [this] {
            line_->advance(kTiming.rtuSleep);
            pauses_ += kTiming.rtuSleep;
        };
        return r;
    }

    void read(int fc, int address, int count, int attempts) {
        const transport::Retried done = transport::retried(*link_, retry(attempts), [&] {
            return fc == 4 ? transport::readInputRegisters(*link_, address, count)
                           : transport::readHoldingRegisters(*link_, address, count);
        });
        note(done.reply, rtu::readRequest(fc, address, count));
    }
    void write(int address, int count) {
        std::vector<std::uint16_t> values;
        for (int i = 0; i < count; ++i) values.push_back(static_cast<std::uint16_t>(address + i));
        const transport::Retried done = transport::retried(
            *link_, retry(kTiming.errMax), [&] { return transport::writeRegisters(*link_, address, values); });
        note(done.reply, rtu::writeRequest(address, count));
    }
    // As the firmware check reads: 688, and 596 when 688 gave no reply; no pause, no retry.
    void firmware() {
        const auto first = transport::readInputRegisters(*link_, 688, 5);
        note(first, rtu::readRequest(4, 688, 5));
        if (!first.ok()) note(transport::readInputRegisters(*link_, 596, 5), rtu::readRequest(4, 596, 5));
    }

    // What an exchange answered: for a read, the request whose reply it took (register 0 names
    // the send) must be this one; the reply's latency counts as the controller's time.
    void note(const transport::RegisterReply& reply, const transport::Bytes& req) {
        Event e;
        e.answered = true;
        e.at = line_->now();
        e.request = req;
        if (!reply.ok()) {
            e.failure = reply.failure;
            events_.push_back(std::move(e));
            ++requestsMade_;
            return;
        }
        int send = -1;
        if (rtu::function(req) == 16) {
            for (const auto& d : line_->lastRead()) {
                if (requests_.at(static_cast<std::size_t>(d.arrival.send)) == req) {
                    send = d.arrival.send;
                    break;
                }
            }
        } else if (reply.registers.size() >= 2) {
            send = reply.registers[0];
            if (send >= static_cast<int>(requests_.size()) || requests_.at(static_cast<std::size_t>(send)) != req) {
                wrong_.push_back(describe(req) + " took the reply of send " + std::to_string(send));
            }
        }
        e.send = send;
        events_.push_back(std::move(e));
        ++requestsMade_;
        if (send >= 0 && send < static_cast<int>(latencies_.size()) && latencies_[static_cast<std::size_t>(send)]) {
            answered_ += *latencies_[static_cast<std::size_t>(send)];
        }
    }

    std::string verdict() {
        std::size_t sends = 0;
        int late = 0;
        inside_ = true;
        for (std::size_t i = 0; i < latencies_.size(); ++i) {
            if (!drawn_[i]) continue;
            ++sends;
            const auto& l = latencies_[i];
            if (!l || *l >= kTimeout || broken_[i]) ++late;  // a reply in two parts is a fault too
            if (l && *l >= 2 * kTimeout) inside_ = false;
        }
        clean_ = late == 0;
        oneFault_ = late == 1 && inside_ && flow_ != Flow::ConnectThenDownload;
        std::ostringstream why;
        if (inside_ && !wrong_.empty()) {
            tookAnothers_ = true;
            for (const auto& w : wrong_) why << w << "\n";
        }
        const auto waste = spent_ - answered_ - pauses_;
        if (clean_ && (sends != requestsMade() || waste != Clock::duration::zero())) {
            waited_ = true;
            why << "nothing was late, yet " << sends << " requests went out for " << requestsMade() << " asked and "
                << ms(waste) << " ms were spent waiting\n";
        }
        if (oneFault_ && waste > 2 * kTimeout) {
            costly_ = true;
            why << "one reply late or lost cost " << ms(waste) << " ms beyond the replies' own time\n";
        }
        if (why.str().empty()) return {};
        std::ostringstream out;
        out << "seed " << seed_ << ", "
            << (order_ == Order::Any ? "in any order"
                : serial_            ? "one at a time"
                                     : "in request order")
            << ", " << name(flow_) << ":\n"
            << why.str() << "events:\n";
        for (const Event& e : events_) {
            if (e.answered) {
                out << "    " << ms(e.at) << " ms: " << describe(e.request) << " -> ";
                if (e.failure != transport::Failure::None) {
                    out << transport::describe(e.failure) << "\n";
                } else {
                    out << "the reply of send " << e.send << "\n";
                }
                continue;
            }
            out << "  send " << e.send << " at " << ms(e.at)
                << " ms: " << describe(requests_.at(static_cast<std::size_t>(e.send))) << ", reply " << name(e.latency);
            if (e.latency != Latency::Never) out << " at " << ms(e.replyAt) << " ms";
            out << "\n";
        }
        return out.str();
    }

    std::size_t requestsMade() const { return requestsMade_; }
    long long ms(Clock::duration d) const { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }
    long long ms(Time t) const { return ms(t - (Time{} + std::chrono::hours(1))); }
    static std::string describe(std::span<const std::uint8_t> req) {
        std::ostringstream s;
        s << (rtu::function(req) == 16 ? "write " : "read ") << rtu::count(req) << " at " << rtu::address(req);
        return s.str();
    }

    std::uint64_t seed_;
    Order order_;
    std::mt19937_64 random_;
    Flow flow_ = Flow::Connect;
    int faults_ = 0;
    bool serial_ = false;
    Clock::duration slow_{};
    bool faultDone_ = false;
    VirtualLine* line_ = nullptr;
    transport::Connection* link_ = nullptr;
    std::vector<transport::Bytes> requests_;                 // by send number
    std::vector<std::optional<Clock::duration>> latencies_;  // by send number; none: never answered
    std::vector<bool> drawn_;                                // false: the warm-up before a transfer
    std::vector<bool> broken_;                               // by send number: its reply came in two parts
    bool warming_ = false;
    // What happened, in order: a request sent and its reply as drawn, or an exchange's outcome.
    struct Event {
        bool answered = false;
        int send = -1;
        Time at{};
        Time replyAt{};
        Latency latency = Latency::AtOnce;
        transport::Bytes request;
        transport::Failure failure = transport::Failure::None;
    };
    std::vector<Event> events_;
    std::size_t requestsMade_ = 0;
    std::vector<std::string> wrong_;
    Time lastReply_{};
    Clock::duration pauses_{};
    Clock::duration answered_{};
    Clock::duration spent_{};
    bool inside_ = true;
    bool tookAnothers_ = false;
    bool waited_ = false;
    bool costly_ = false;
    bool clean_ = false;
    bool oneFault_ = false;
};

#ifndef ZEPHRIN_SCHEDULES_PER_MODE
#define ZEPHRIN_SCHEDULES_PER_MODE 100000
#endif

long schedulesPerMode() {
    if (const char* n = std::getenv("ZEPHRIN_SCHEDULES")) return std::max(1L, std::strtol(n, nullptr, 10));
    return ZEPHRIN_SCHEDULES_PER_MODE;
}

void explore(Order order, std::uint64_t firstSeed) {
    long count = schedulesPerMode();
    if (const char* seed = std::getenv("ZEPHRIN_SEED")) {  // replays one schedule
        firstSeed = std::strtoull(seed, nullptr, 10);
        count = 1;
    }
    long inside = 0;
    long clean = 0;
    long oneFault = 0;
    int failures = 0;
    long tookAnothers = 0;
    long waited = 0;
    long costly = 0;
    long pastThePromise = 0;
    long wrongPastThePromise = 0;
    const auto start = Clock::now();
    for (long i = 0; i < count; ++i) {
        Schedule s(firstSeed + static_cast<std::uint64_t>(i), order);
        const std::string why = s.run();
        inside += s.insideThePromise() ? 1 : 0;
        clean += s.clean() ? 1 : 0;
        oneFault += s.oneFault() ? 1 : 0;
        tookAnothers += s.tookAnothers() ? 1 : 0;
        waited += s.waited() ? 1 : 0;
        costly += s.costly() ? 1 : 0;
        pastThePromise += s.insideThePromise() ? 0 : 1;
        wrongPastThePromise += s.tookAnothersPastThePromise() ? 1 : 0;
        if (!why.empty() && ++failures <= 3) ADD_FAILURE() << why;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(failures, 0) << tookAnothers << " took another request's reply, " << waited
                           << " sent again or waited with nothing late, " << costly
                           << " paid more than one more read time-out for one late reply";
    std::printf(
        "%ld schedules (%ld inside the promise, %ld with nothing late, %ld with one reply late or lost) "
        "in %.2f s: %.0f schedules/s\n",
        count, inside, clean, oneFault, seconds, static_cast<double>(count) / seconds);
    // Past the promise nothing is asserted; how often a request took another's reply there is told.
    std::printf("past the promise: %ld schedules, %ld of them with a request that took another's reply\n",
                pastThePromise, wrongPastThePromise);
    if (count < 1000) return;
    // Each kind of schedule is met often enough to mean something.
    EXPECT_GT(clean, count / 10);
    EXPECT_GT(oneFault, count / 10);
}

TEST(OwedReplySchedules, RepliesInRequestOrder) { explore(Order::Request, 1); }

TEST(OwedReplySchedules, RepliesInAnyOrder) { explore(Order::Any, 1'000'000'001); }

}  // namespace
