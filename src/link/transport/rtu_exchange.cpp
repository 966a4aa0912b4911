#include "link/transport/rtu_exchange.h"

#include <string>
#include <utility>

#include "link/modbus.h"
#include "link/transport/errors.h"

namespace transport {

namespace {

Bytes steps(SerialPort& port, OwedReplies& book) {
    for (;;) {
        OwedReplies::Step step = book.next(port.now());
        switch (step.kind) {
            case OwedReplies::Step::Kind::Send: {
                const auto began = port.now();
                try {
                    port.write(step.request);
                    port.flush();
                } catch (...) {
                    book.mayHaveSent(began, port.now());  // part of it, or all, may be on the line
                    throw;
                }
                book.sent(began, port.now());
                break;
            }
            case OwedReplies::Step::Kind::Listen: {
                // What has come, up to one longest frame at a time.
                const Bytes got = port.readAvailable(mb::kRtuLongestFrame, step.until);
                book.came(got, port.now());
                break;
            }
            case OwedReplies::Step::Kind::Return: return std::move(step.reply);
            case OwedReplies::Step::Kind::Unsettled: {
                const MarkerRead& m = book.marker();
                throw UnsettledError(
                    "the line is not settled: the controller did not answer the read of function " +
                    std::to_string(m.function) + " at " + std::to_string(m.address) +
                    " that shows which replies may still come, so an earlier request's reply could pass for this "
                    "one's; connecting again settles the line");
            }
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
