#include "link/transport/rtu_exchange.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "link/modbus.h"
#include "link/transport/errors.h"

namespace transport {

namespace {

std::string seconds(std::chrono::nanoseconds d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double>(d).count());
    return text;
}

Bytes steps(SerialPort& port, OwedReplies& book) {
    // However the book steps, the exchange ends by its deadline: a wait never reaches past it, and a
    // step still due there ends the exchange as a try that failed (never a loop without end).
    OwedReplies::Time now = port.now();
    const OwedReplies::Time deadline = book.deadline(now);
    for (;; now = port.now()) {
        OwedReplies::Step step = book.next(now);
        if (step.kind == OwedReplies::Step::Kind::Return) return std::move(step.reply);
        if (step.kind == OwedReplies::Step::Kind::Unsettled) {
            const MarkerRead& m = book.marker();
            throw UnsettledError(
                "the line is not settled: the controller did not answer the read of function " +
                std::to_string(m.function) + " at " + std::to_string(m.address) +
                " that shows which replies may still come, so an earlier request's reply could pass for this "
                "one's; connecting again settles the line");
        }
        if (now >= deadline) {
            throw ExchangeOverrun("the exchange ran past its bound of " + seconds(book.longestExchange()) +
                                  " s without an answer: the try fails");
        }
        if (step.kind == OwedReplies::Step::Kind::Send) {
            const auto began = port.now();
            try {
                port.write(step.request);
                port.flush();
            } catch (...) {
                book.mayHaveSent(began, port.now());  // part of it, or all, may be on the line
                throw;
            }
            book.sent(began, port.now());
        } else {
            // What has come, up to one longest frame at a time.
            const Bytes got = port.readAvailable(mb::kRtuLongestFrame, std::min(step.until, deadline));
            book.came(got, port.now());
        }
    }
}

}  // namespace

Bytes rtuExchange(SerialPort& port, OwedReplies& book, std::span<const std::uint8_t> request, std::size_t replyBytes) {
    book.begin(request, replyBytes);
    try {
        return steps(port, book);
    } catch (const LinkError&) {
        book.failed();
        throw;
    }
}

}  // namespace transport
