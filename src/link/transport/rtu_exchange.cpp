#include "link/transport/rtu_exchange.h"

#include <utility>

#include "link/transport/errors.h"

namespace transport {

namespace {

constexpr std::size_t kLongestRtuFrame = 256;

Bytes steps(SerialPort& port, OwedReplies& book, std::span<const std::uint8_t> request, const RtuLineTimes& times) {
    for (;;) {
        OwedReplies::Step step = book.next(port.now());
        switch (step.kind) {
            case OwedReplies::Step::Kind::Drain:
                port.drainUntilQuiet(times.quiet, times.drainLimit);
                book.drained();
                break;
            case OwedReplies::Step::Kind::Send:
                port.resetOutput();
                if (step.clean) {
                    // Before the write, not after it: once the request has left, the reply may be
                    // back before this thread runs again (a pty; a loaded machine, and a USB
                    // adapter whose drain returns before the last byte is on the line).
                    port.resetInput();
                }
                port.write(request);
                port.flush();
                book.sent(port.now());
                break;
            case OwedReplies::Step::Kind::Listen: {
                const Bytes got = port.readAvailable(kLongestRtuFrame, step.until);
                book.came(got, port.now());
                break;
            }
            case OwedReplies::Step::Kind::Answer: return std::move(step.reply);
        }
    }
}

}  // namespace

Bytes rtuExchange(SerialPort& port, OwedReplies& book, std::span<const std::uint8_t> request, std::size_t replyBytes,
                  const RtuLineTimes& times) {
    book.begin(request, replyBytes);
    try {
        return steps(port, book, request, times);
    } catch (const LinkError&) {
        book.spoiled();
        throw;
    }
}

}  // namespace transport
