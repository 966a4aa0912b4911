/*
 * Runs one request under the retry rule: each attempt resends after a raised failure, rescanning
 * the link between sends, then counts as failed unless its reply is good.
 */
#include "link/transport/retry.h"

namespace transport {

bool raisedFailure(const RegisterReply& reply, bool rtu) {
    // Over RTU a missing reply is an ordinary failed attempt, not a lost link.
    return reply.failure == Failure::LinkLost || (!rtu && reply.failure == Failure::NoReply);
}

Retried retried(Connection& link, const Retry& retry, const std::function<RegisterReply()>& send) {
    Retried result;
    result.reply.failure = Failure::NoReply;  // no attempt allowed: nothing came
    for (int failed = 0; failed < retry.attempts;) {
        for (int reconnects = 0;;) {
            result.reply = send();
            ++result.exchanges;
            if (retry.sent) {
                retry.sent(result.reply);
            }
            if (!raisedFailure(result.reply, retry.rtu)) {
                break;
            }
            // With reconnects = 2 an attempt allows three sends; a third raised failure returns
            // gone.
            if (reconnects >= retry.reconnects) {
                result.gone = true;
                return result;
            }
            ++reconnects;
            if (retry.beforeReconnect) {
                retry.beforeReconnect(reconnects);
            }
            link.rescanInterface();
        }
        if (retry.afterExchange) {
            retry.afterExchange();
        }
        if (result.reply.ok()) {
            return result;
        }
        ++failed;
    }
    return result;
}

}  // namespace transport
