// The rule of owed RTU replies, one row per order of events: the book and the exchange loop on
// a virtual line, whose controller answers each request (by its send number) when the row says.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "link/transport/owed_replies.h"
#include "link/transport/rtu_exchange.h"
#include "rtu_wire.h"
#include "virtual_line.h"

namespace {

using namespace std::chrono_literals;
using linktest::VirtualLine;
namespace rtu = linktest::rtu;

constexpr auto kReadTimeOut = 2000ms;
constexpr auto kPause = 12ms;  // between exchanges, as the link's users pause

// The requests of the rows, as connecting, an upload and a download make them.
transport::Bytes request(const std::string& name) {
    if (name == "passcode") return rtu::readRequest(3, 7235, 2);
    if (name == "firmware") return rtu::readRequest(4, 688, 5);
    if (name == "fallback") return rtu::readRequest(4, 596, 5);
    if (name == "read7") return rtu::readRequest(3, 7 * 113, 99);
    if (name == "read8") return rtu::readRequest(3, 8 * 113, 99);
    if (name == "write7") return rtu::writeRequest(7 * 113, 99);
    if (name == "write8") return rtu::writeRequest(8 * 113, 99);
    ADD_FAILURE() << "no request " << name;
    return {};
}

enum class Shape {
    Whole,
    Copy,           // and a copy of it right behind
    Cut,            // its first half, the rest 200 ms later
    OtherFunction,  // a write-single echo instead (a frame no request asked for)
};

struct Reply {
    int send;  // the request it answers, by send number
    int ms;    // after that request went out
    Shape shape = Shape::Whole;
};

constexpr int kSilence = -1;  // the exchange ended with nothing
constexpr int kRefused = -2;  // it ended with bytes that are no reply of its request

struct Outcome {
    int send;  // whose reply the exchange answered with, kSilence or kRefused
    long ms;   // when it ended, from the start
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    return os << "{"
              << (o.send == kSilence   ? "silence"
                  : o.send == kRefused ? "refused"
                                       : std::to_string(o.send))
              << " at " << o.ms << " ms}";
}

struct Row {
    std::string name;
    std::vector<std::string> asks;  // the exchanges, in order
    std::vector<Reply> replies;     // a send without one is never answered
    std::vector<Outcome> expected;  // one per exchange
    int writes;                     // requests that went out
};
std::ostream& operator<<(std::ostream& os, const Row& r) { return os << r.name; }

std::vector<Outcome> play(const Row& row, int& writes) {
    VirtualLine line(kReadTimeOut);
    transport::OwedReplies book(kReadTimeOut);
    const auto start = line.now();
    line.onRequest = [&](std::span<const std::uint8_t> req, int send) {
        for (const Reply& r : row.replies) {
            if (r.send != send) continue;
            const auto at = line.now() + std::chrono::milliseconds(r.ms);
            transport::Bytes bytes = rtu::reply(req, send);
            switch (r.shape) {
                case Shape::Whole: line.arrive(at, bytes, send); break;
                case Shape::Copy:
                    line.arrive(at, bytes, send);
                    line.arrive(at, bytes, send);
                    break;
                case Shape::Cut: {
                    const auto half = static_cast<std::ptrdiff_t>(bytes.size() / 2);
                    line.arrive(at, transport::Bytes(bytes.begin(), bytes.begin() + half), send);
                    line.arrive(at + 200ms, transport::Bytes(bytes.begin() + half, bytes.end()), send);
                    break;
                }
                case Shape::OtherFunction: line.arrive(at, rtu::withCrc({rtu::kSlave, 6, 0, 1, 0, 2}), send); break;
            }
        }
    };
    std::vector<Outcome> outcomes;
    for (std::size_t i = 0; i < row.asks.size(); ++i) {
        if (i > 0) line.advance(kPause);
        const transport::Bytes req = request(row.asks[i]);
        const transport::Bytes got =
            transport::rtuExchange(line, book, req, rtu::replyBytes(req), {100ms, kReadTimeOut});
        const long ms = std::chrono::duration_cast<std::chrono::milliseconds>(line.now() - start).count();
        int send = got.empty() ? kSilence : kRefused;
        if (got.size() == rtu::replyBytes(req)) {
            if (const auto from = rtu::origin(got)) {
                EXPECT_EQ(from->address, rtu::address(req)) << row.name << ": exchange " << i;
                send = from->send;
            } else if (rtu::function(req) == 16) {
                send = static_cast<int>(line.lastRead().back().arrival.send);
            }
        }
        outcomes.push_back({send, ms});
    }
    writes = static_cast<int>(line.sends().size());
    return outcomes;
}

class OwedReplyOrders : public ::testing::TestWithParam<Row> {};

TEST_P(OwedReplyOrders, EachExchangeTakesOnlyItsOwnRequestsReply) {
    const Row& row = GetParam();
    int writes = 0;
    EXPECT_EQ(play(row, writes), row.expected);
    EXPECT_EQ(writes, row.writes);
}

// Times in ms from the start; the pause between exchanges is 12 ms; "passcode" first makes the
// line one whose controller answers.
INSTANTIATE_TEST_SUITE_P(
    Rows, OwedReplyOrders,
    ::testing::Values(Row{"Silence", {"passcode", "firmware"}, {{0, 5}}, {{0, 5}, {kSilence, 2017}}, 2},
                      Row{"LateInsideTheWindowAnswersTheRequestMadeAgainWithoutSendingIt",
                          {"passcode", "read7", "read7", "read8"},
                          {{0, 5}, {1, 2500}, {2, 5}},
                          {{0, 5}, {kSilence, 2017}, {1, 2517}, {2, 2534}},
                          3},
                      Row{"LateWriteEchoAnswersTheWriteMadeAgain",
                          {"passcode", "write7", "write7", "write8"},
                          {{0, 5}, {1, 3900}, {2, 5}},
                          {{0, 5}, {kSilence, 2017}, {1, 3917}, {2, 3934}},
                          3},
                      Row{"LatePastTheWindowIsNoLongerWaitedFor",
                          {"passcode", "read7", "read7"},
                          {{0, 5}, {1, 4500}, {2, 5}},
                          {{0, 5}, {kSilence, 2017}, {2, 4022}},
                          3},
                      // A line that has not answered yet sends the request again at once; the earlier reply
                      // answers it, and the retry's own reply, 1.99 s after it, is waited for and dropped
                      // before the next read of the same length goes out.
                      Row{"ARetryAnsweredByTheEarlierReplyThenItsOwn",
                          {"read7", "read7", "read8"},
                          {{0, 2500}, {1, 1990}, {2, 5}},
                          {{kSilence, 2000}, {0, 2500}, {2, 4007}},
                          3},
                      // The firmware read times out; the fallback read's reply comes first, the late one after
                      // it: neither is taken, the fallback is asked again when the first one's window is over.
                      Row{"TheNextRequestsReplyFirstThenTheLateOne",
                          {"passcode", "firmware", "fallback"},
                          {{0, 5}, {1, 2200}, {2, 50}, {3, 5}},
                          {{0, 5}, {kSilence, 2017}, {3, 4022}},
                          4},
                      Row{"TheLateOneFirstThenTheNextRequestsReply",
                          {"passcode", "firmware", "fallback"},
                          {{0, 5}, {1, 2100}, {2, 300}, {3, 5}},
                          {{0, 5}, {kSilence, 2017}, {3, 4022}},
                          4},
                      Row{"TheFirstLostTheNextAnsweredIsAskedAgain",
                          {"passcode", "firmware", "fallback"},
                          {{0, 5}, {2, 50}, {3, 5}},
                          {{0, 5}, {kSilence, 2017}, {3, 4022}},
                          4},
                      // Without the copy dropped, it would settle the retry's reply, which then answers read8.
                      Row{"ACopyRightBehindALateReplyIsNoReplyOfItsOwn",
                          {"read7", "read7", "read8"},
                          {{0, 2500, Shape::Copy}, {1, 1990}, {2, 5}},
                          {{kSilence, 2000}, {0, 2500}, {2, 4007}},
                          3},
                      Row{"ACopyRightBehindTheAnswerIsDropped",
                          {"passcode", "read7", "read8"},
                          {{0, 5}, {1, 5, Shape::Copy}, {2, 5}},
                          {{0, 5}, {1, 22}, {2, 39}},
                          3},
                      // The part can only begin read7's reply: it is refused as read7's, broken, and the rest
                      // is drained before read8, which goes out at once on the quiet line.
                      Row{"APartialFrame",
                          {"passcode", "read7", "read8"},
                          {{0, 5}, {1, 1900, Shape::Cut}, {2, 5}},
                          {{0, 5}, {kRefused, 2017}, {2, 2222}},
                          3},
                      // A line that has not answered: the retry goes at once, and part of a reply comes as
                      // its listen ends. Either send may have begun it: the one whose window ends first is
                      // struck off, so the retry's own reply, inside its window, cannot pass for read8's
                      // (sent at once, the line never having answered whole): read8 is asked again.
                      Row{"APartialFrameWhileTwoSendsOweTheReply",
                          {"read7", "read7", "read8"},
                          {{0, 3900, Shape::Cut}, {1, 2400}},
                          {{kSilence, 2000}, {kRefused, 4012}, {kSilence, 8012}},
                          4},
                      Row{"ALateReplyOfAnotherFunctionIsDroppedAndCostsNoAttempt",
                          {"passcode", "firmware", "passcode"},
                          {{0, 5}, {1, 2100}, {2, 300}},
                          {{0, 5}, {kSilence, 2017}, {2, 2329}},
                          3},
                      // Refused as its request's broken reply, it leaves nothing owed: read8 goes at once.
                      Row{"AFrameNoRequestAskedForIsRefused",
                          {"passcode", "read7", "read8"},
                          {{0, 5}, {1, 5, Shape::OtherFunction}, {2, 5}},
                          {{0, 5}, {kRefused, 22}, {2, 39}},
                          3},
                      // One listen in silence, then the controller counts as silent: the third try goes at once.
                      Row{"TwoFailuresInARow",
                          {"passcode", "read7", "read7", "read7"},
                          {{0, 5}, {3, 5}},
                          {{0, 5}, {kSilence, 2017}, {kSilence, 6017}, {3, 6034}},
                          4},
                      // Past the promise: read7's first reply comes after its window and answers the read made
                      // again; that one's own reply then fits no owed request but one asked lately. It is
                      // dropped, and the windows double: read8's reply, 5 s late, is listened for, not asked
                      // for again.
                      Row{"AReplyAfterItsWindowDoublesTheWindows",
                          {"passcode", "read7", "read7", "passcode", "read8", "read8"},
                          {{0, 5}, {1, 4483}, {2, 983}, {3, 1000}, {4, 5000}},
                          {{0, 5}, {kSilence, 2017}, {1, 4500}, {3, 5512}, {kSilence, 7524}, {4, 10524}},
                          5},
                      // A line that has not answered: the retry goes at once and is answered; read8 waits
                      // until the retry's reply, which might still come, can no longer come.
                      Row{"ALostRequestOnASilentLine",
                          {"read7", "read7", "read8"},
                          {{1, 5}, {2, 5}},
                          {{kSilence, 2000}, {1, 2017}, {2, 6017}},
                          3}),
    [](const auto& row) { return row.param.name; });

}  // namespace
