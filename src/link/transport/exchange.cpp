/*
 * Builds Modbus register requests, sends them on whatever framing the connection has bound, and
 * reports every outcome of the exchange as a RegisterReply instead of an exception. The public
 * read and write functions check their ranges, which throw mb::FramingError before anything is
 * sent, and prepare the PDU in a fresh mb_MbClass. exchange() then frames it with a new
 * transaction number, calls SendAndReceive and maps each transport error to a Failure. Finally it
 * checks the reply and decodes the registers as big-endian byte pairs.
 */
#include "link/transport/exchange.h"

#include "link/transport/errors.h"

namespace transport {
namespace {

RegisterReply failed(Failure failure, std::string detail, mb::Verdict verdict = mb::Verdict::Ok) {
    RegisterReply reply;
    reply.failure = failure;
    reply.verdict = verdict;
    // For example, LinkLost with "no transport open" gives "link lost: no transport open"; an
    // empty detail leaves the description alone.
    reply.detail = describe(failure) + (detail.empty() ? "" : ": " + detail);
    return reply;
}

// Both bounds are inclusive: a read count of 126 throws "Modbus read count 126 out of range".
void requireRange(const char* what, long long value, long long low, long long high) {
    if (value < low || value > high) {
        throw mb::FramingError(std::string("Modbus ") + what + " " + std::to_string(value) + " out of range");
    }
}

// Frames the request built in `mb` with the link's bound framing, exchanges it and checks the
// reply.
RegisterReply exchange(Connection& link, mb_MbClass& mb, int fc, int count) {
    // Taken once, so the same framing frames the request, sizes the reply, checks it and extracts
    // its payload, even if the selection changes meanwhile.
    const std::optional<mb::Framing> framing = link.boundFraming();
    if (!framing) {
        return failed(Failure::LinkLost, "no transport open");
    }
    framing->frame(mb, link.nextTransaction());
    const std::size_t expected = framing->expectedBytes(fc, count);

    std::optional<Bytes> received;
    // The order of the catches matters: CancelledError and TimeoutError derive from LinkError and
    // would otherwise be caught as LinkLost. UnsettledError is no LinkError.
    try {
        received = link.SendAndReceive(mb.aduBuf, expected);
    } catch (const CancelledError&) {
        return failed(Failure::Cancelled, {});
    } catch (const UnsettledError& e) {
        return failed(Failure::Unsettled, e.what());
    } catch (const TimeoutError& e) {
        return failed(Failure::NoReply, e.what());  // TCP: nothing within the time-out
    } catch (const LinkError& e) {
        return failed(Failure::LinkLost, e.what());
    }
    // SendAndReceive gives nullopt only when the serial link is selected and its port is closed.
    if (!received) {
        return failed(Failure::LinkLost, "the serial port is closed");
    }
    if (received->empty()) {
        return failed(Failure::NoReply, {});  // RTU: the read time-out passed in silence
    }

    if (!framing->check(mb, fc, count, *received)) {
        // A Modbus exception is a valid answer, so the connection is not told to distrust it.
        if (mb.lastVerdict() == mb::Verdict::Exception) {
            RegisterReply reply = failed(Failure::Exception, "code " + std::to_string(*mb.lastException()));
            reply.verdict = mb::Verdict::Exception;
            reply.exception = mb.lastException();
            return reply;
        }
        // Any other rejection marks a TCP connection suspect, so the next exchange uses a fresh
        // socket.
        link.replyRejected();
        return failed(Failure::BadFrame, mb::describe(mb.lastVerdict()), mb.lastVerdict());
    }

    RegisterReply reply;
    // A write reply carries no register data, so its registers stay empty.
    if (fc != mb_WR_MULTI) {
        const auto payload = framing->payload(*received);
        reply.registers.reserve(payload.size() / 2);
        // Pairs are high byte first: 0x12 0x34 gives 0x1234. An odd trailing byte is ignored.
        for (std::size_t i = 0; i + 1 < payload.size(); i += 2) {
            reply.registers.push_back(static_cast<std::uint16_t>((payload[i] << 8) | payload[i + 1]));
        }
    }
    return reply;
}

RegisterReply read(Connection& link, int fc, int address, int count) {
    requireRange("address", address, 0, 0xFFFF);
    requireRange("read count", count, 1, 125);
    mb_MbClass mb;
    mb.preparePdu(fc, address, count);
    return exchange(link, mb, fc, count);
}

}  // namespace

std::string describe(Failure failure) {
    switch (failure) {
        case Failure::None: return "ok";
        case Failure::NoReply: return "no reply";
        case Failure::BadFrame: return "bad frame";
        case Failure::Exception: return "exception reply";
        case Failure::LinkLost: return "link lost";
        case Failure::Cancelled: return "cancelled";
        case Failure::Unsettled: return "line not settled";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}

RegisterReply readHoldingRegisters(Connection& link, int address, int count) {
    return read(link, mb_RD_HD, address, count);
}

RegisterReply readInputRegisters(Connection& link, int address, int count) {
    return read(link, mb_RD_IN, address, count);
}

RegisterReply writeRegisters(Connection& link, int address, std::span<const std::uint16_t> values) {
    requireRange("address", address, 0, 0xFFFF);
    requireRange("write count", static_cast<long long>(values.size()), 1, 123);
    mb::Bytes data;
    data.reserve(values.size() * 2);
    for (const std::uint16_t v : values) {
        data.push_back(static_cast<std::uint8_t>(v >> 8));
        data.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    const int count = static_cast<int>(values.size());
    mb_MbClass mb;
    mb.preparePdu(mb_WR_MULTI, address, count, data);
    return exchange(link, mb, mb_WR_MULTI, count);
}

}  // namespace transport
