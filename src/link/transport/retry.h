#pragma once
// The one retry rule of every request to the controller: connecting and identifying, and the
// upload and download workers, all go through it.

#include <chrono>
#include <functional>

#include "link/transport/connection.h"
#include "link/transport/exchange.h"

namespace transport {

// The numbers of the retry rule and the pauses between exchanges, as connecting and both
// transfers use them.
struct Timing {
    int errMax = 4;                          // failed attempts allowed for a read or a block
    int tryMax = 3;                          // reconnects within one attempt of a transfer
    std::chrono::milliseconds trySleep{20};  // before each reconnect
    std::chrono::milliseconds rtuSleep{12};  // after an RTU exchange
    std::chrono::milliseconds tcpSleep{10};  // after a TCP exchange
};

// A failure the link raised instead of an answer: the link lost or, over TCP, a reply that
// never came. Such a request is not sent again on the same link.
bool raisedFailure(const RegisterReply& reply, bool rtu);

struct Retry {
    // The connection's framing when its user began (a failed rescan unbinds it; the rule stays).
    bool rtu = false;
    int attempts = 1;    // exchanges whose reply fails, before the request fails
    int reconnects = 0;  // rescans of the link after a raised failure, within one attempt
    // After every exchange that ended its attempt (answered, or failed without being raised).
    std::function<void()> afterExchange;
    // Before rescan n (1..reconnects), e.g. a warning on the first and a pause.
    std::function<void(int n)> beforeReconnect;
    // After every exchange, before anything else looks at it (the workers leave here when the
    // tool is closing).
    std::function<void(const RegisterReply&)> sent;
};

struct Retried {
    RegisterReply reply;  // the good reply, or the last failed one
    int exchanges = 0;    // requests sent
    bool gone = false;    // ended on a raised failure that no reconnect mended
};

// Sends `send()` until a reply is good, at most retry.attempts failures; a raised failure is
// followed by a rescan of the link and the same request again, at most retry.reconnects times
// per attempt, and ends the request (gone) beyond that.
Retried retried(Connection& link, const Retry& retry, const std::function<RegisterReply()>& send);

}  // namespace transport
