// The one retry rule of every request: failed replies counted against the attempts, a raised
// failure (lost link; over TCP no reply) followed by a rescan and the same request again, and
// the request given up (gone) once the reconnects are spent.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "link/transport/connection.h"
#include "link/transport/retry.h"
#include "transport_fakes.h"

namespace {

using transport::Failure;

struct RetryCase {
    const char* name;
    bool rtu;
    int attempts;
    int reconnects;
    std::vector<Failure> replies;  // what each exchange gives, in order
    bool ok;
    bool gone;
    int exchanges;
    int pauses;                    // afterExchange calls
    std::vector<int> reconnected;  // beforeReconnect arguments
};

TEST(Retry, AttemptsReconnectsAndWhenARequestIsGivenUp) {
    const Failure N = Failure::None, B = Failure::BadFrame, S = Failure::NoReply, L = Failure::LinkLost,
                  E = Failure::Exception;
    const std::vector<RetryCase> cases = {
        {"good at once", true, 4, 0, {N}, true, false, 1, 1, {}},
        {"good at the fourth", true, 4, 0, {B, S, E, N}, true, false, 4, 4, {}},
        {"four failures", true, 4, 0, {B, S, E, B, N}, false, false, 4, 4, {}},
        {"rtu silence is a failed reply", true, 2, 0, {S, S}, false, false, 2, 2, {}},
        {"tcp silence is raised", false, 4, 0, {S}, false, true, 1, 0, {}},
        {"lost link without reconnects", true, 4, 0, {B, L}, false, true, 2, 1, {}},
        {"lost link mended at the second rescan", true, 4, 3, {L, L, N}, true, false, 3, 1, {1, 2}},
        {"reconnects count per attempt", true, 4, 1, {L, B, L, N}, true, false, 4, 2, {1, 1}},
        {"reconnects spent", false, 4, 3, {L, S, L, L}, false, true, 4, 0, {1, 2, 3}},
        {"no attempt allowed", true, 0, 0, {N}, false, false, 0, 0, {}},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(c.name);
        transport::Connection link{linktest::kMarker};  // nothing selected: every rescan fails
        std::deque<Failure> replies(c.replies.begin(), c.replies.end());
        int pauses = 0;
        std::vector<int> reconnected;
        std::vector<Failure> seen;
        transport::Retry retry;
        retry.rtu = c.rtu;
        retry.attempts = c.attempts;
        retry.reconnects = c.reconnects;
        retry.afterExchange = [&] { ++pauses; };
        retry.beforeReconnect = [&](int n) { reconnected.push_back(n); };
        retry.sent = [&](const transport::RegisterReply& r) { seen.push_back(r.failure); };
        const transport::Retried done = transport::retried(link, retry, [&] {
            transport::RegisterReply r;
            r.failure = replies.empty() ? Failure::NoReply : replies.front();
            if (!replies.empty()) replies.pop_front();
            return r;
        });
        EXPECT_EQ(done.reply.ok(), c.ok);
        EXPECT_EQ(done.gone, c.gone);
        EXPECT_EQ(done.exchanges, c.exchanges);
        EXPECT_EQ(static_cast<int>(seen.size()), c.exchanges);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_EQ(reconnected, c.reconnected);
    }
}

}  // namespace
