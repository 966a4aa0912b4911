/*
 * Builds Modbus requests and checks their replies for the RTU and TCP transports. preparePdu
 * checks a function code, address, count and data, then stores the PDU in pduBuf; prepareAdu wraps
 * that PDU with the transport's framing into aduBuf and keeps the transaction id for the checks.
 * CheckResponse and checkMbResponse take a received reply through checkFrame, which looks at
 * exception, length, framing and function, and then check the byte count or the write echo; record
 * keeps the last verdict and exception code. Each transport is a Backend of function pointers
 * chosen by backend(). Helpers find RTU frames in a byte stream, compare RTU requests and replies,
 * and compute the table-driven CRC-16.
 */
#include "link/modbus.h"

#include <algorithm>
#include <string>

namespace mb {
namespace {

// Function codes accepted as reads and as writes; isKnown is their union, and any other code is
// refused when a request is built.
bool isRead(int fc) { return fc == mb_RD_COILS || fc == mb_RD_DISC_IN || fc == mb_RD_HD || fc == mb_RD_IN; }

bool isWrite(int fc) { return fc == mb_WR_SINGLE || fc == mb_WR_MULTI_COILS || fc == mb_WR_MULTI; }

bool isKnown(int fc) { return isRead(fc) || isWrite(fc); }

// Packs n bits into whole bytes, rounding up: 10 coils take 1 + 1 = 2 bytes, and 16 take exactly
// 2.
long long bitsToBytes(long long n) { return n / 8 + (n % 8 != 0 ? 1 : 0); }

// A PDU as preparePdu builds it: a known function code, address and count, and for writes
// of several elements a byte count that matches both the count and the data that follows.
bool wholeRequest(std::span<const std::uint8_t> pdu) {
    if (pdu.empty() || !isKnown(pdu[0])) {
        return false;
    }
    const int fc = pdu[0];
    // Reads and the single write are 5 bytes: the function code, a 2-byte address and a 2-byte
    // count or value.
    if (fc != mb_WR_MULTI && fc != mb_WR_MULTI_COILS) {
        return pdu.size() == 5;
    }
    if (pdu.size() < 6) {
        return false;
    }
    // Example: function 16 with a count of 3 needs a byte count of 6, so the whole PDU is 6 + 6 =
    // 12 bytes.
    const long long count = (pdu[3] << 8) | pdu[4];
    const long long byteCount = fc == mb_WR_MULTI ? 2 * count : bitsToBytes(count);
    return pdu[5] == byteCount && pdu.size() == 6 + static_cast<std::size_t>(byteCount);
}

std::uint16_t word(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

bool crcMatches(std::span<const std::uint8_t> reply) {
    const std::size_t n = reply.size();
    if (n < 2) {
        return false;
    }
    // The CRC travels low byte first, so the last byte is the high half.
    const unsigned received = (static_cast<unsigned>(reply[n - 1]) << 8) | reply[n - 2];
    return mb_MbClass::Crc16(reply, n - 2) == received;
}

bool tcpHeaderMatches(std::span<const std::uint8_t> reply, std::uint16_t transaction) {
    // MBAP checks: the same transaction id, protocol 0, a length field equal to the bytes after it
    // (size - 6) and the expected unit.
    return reply.size() >= 8 && word(reply, 0) == transaction && word(reply, 2) == 0 &&
           word(reply, 4) == reply.size() - 6 && reply[6] == kUnitId;
}

// An exception reply echoes the function with its high bit set: function 3 gives 0x83.
int exceptionFunction(int fc) { return (fc | 0x80) & 0xFF; }

// RTU: slave address, PDU, CRC low byte first.
Bytes rtuFrame(std::span<const std::uint8_t> pdu, std::optional<int> rtuAddr, std::uint16_t /*transaction*/) {
    Bytes adu;
    // Without an address the RTU frame is empty; prepareAdu then stores an empty aduBuf without
    // throwing.
    if (!rtuAddr) {
        return adu;
    }
    adu.reserve(pdu.size() + 3);
    adu.push_back(toByte(*rtuAddr));
    adu.insert(adu.end(), pdu.begin(), pdu.end());
    // The CRC covers the address and the PDU and is computed before it is appended.
    const std::uint16_t crc = mb_MbClass::Crc16(adu, adu.size());
    adu.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    adu.push_back(static_cast<std::uint8_t>((crc & 0xFF00) >> 8));
    return adu;
}

Verdict rtuFraming(std::span<const std::uint8_t> reply, std::optional<int> rtuAddr, std::uint16_t /*transaction*/) {
    // The CRC is checked first; crcMatches guarantees at least 2 bytes, so reply[0] can be read.
    if (!crcMatches(reply)) {
        return Verdict::BadCrc;
    }
    if (!rtuAddr || reply[0] != *rtuAddr) {
        return Verdict::WrongAddress;
    }
    return Verdict::Ok;
}

std::optional<std::uint8_t> rtuException(int fc, std::optional<int> rtuAddr, std::uint16_t /*transaction*/,
                                         std::span<const std::uint8_t> reply) {
    // An RTU exception reply is exactly 5 bytes: the address, the function with its high bit set,
    // the code and the 2-byte CRC.
    if (reply.size() == 5 && rtuAddr && reply[0] == *rtuAddr && reply[1] == exceptionFunction(fc) &&
        crcMatches(reply)) {
        return reply[2];
    }
    return std::nullopt;
}

// TCP: the transaction identifier, protocol 0, the length of what follows, unit 7, then the PDU.
Bytes tcpFrame(std::span<const std::uint8_t> pdu, std::optional<int> /*rtuAddr*/, std::uint16_t transaction) {
    const std::size_t length = pdu.size() + 1;  // the unit identifier and the PDU
    // Bytes 2 and 3, the protocol id, stay zero from the vector's value-initialisation. A 5-byte
    // PDU gives a length field of 6 and a 12-byte frame.
    Bytes adu(7 + pdu.size());
    adu[0] = static_cast<std::uint8_t>(transaction >> 8);
    adu[1] = static_cast<std::uint8_t>(transaction & 0xFF);
    adu[4] = static_cast<std::uint8_t>((length & 0xFF00) >> 8);
    adu[5] = static_cast<std::uint8_t>(length & 0xFF);
    adu[6] = kUnitId;
    std::copy(pdu.begin(), pdu.end(), adu.begin() + 7);
    return adu;
}

Verdict tcpFraming(std::span<const std::uint8_t> reply, std::optional<int> /*rtuAddr*/, std::uint16_t transaction) {
    return tcpHeaderMatches(reply, transaction) ? Verdict::Ok : Verdict::BadHeader;
}

std::optional<std::uint8_t> tcpException(int fc, std::optional<int> /*rtuAddr*/, std::uint16_t transaction,
                                         std::span<const std::uint8_t> reply) {
    // A TCP exception reply is exactly 9 bytes: the 7-byte header, the function with its high bit
    // set and the code.
    if (reply.size() == 9 && tcpHeaderMatches(reply, transaction) && reply[7] == exceptionFunction(fc)) {
        return reply[8];
    }
    return std::nullopt;
}

// The fields are the transport type, the bytes before the function code (RTU: the address; TCP:
// the MBAP header), the bytes after the data (RTU: the CRC), then the frame, framing-check and
// exception functions.
constexpr Backend kRtu{mb_MB_TYPE_RTU, 1, 2, rtuFrame, rtuFraming, rtuException};
constexpr Backend kTcp{mb_MB_TYPE_TCP, 7, 0, tcpFrame, tcpFraming, tcpException};

// Register reads: the byte count a correct reply carries. A count whose double does not fit a
// byte can never match (and is not doubled, so no count can overflow).
long long wantedByteCount(int fc, long long nElems) {
    // -1 never equals a byte value, so an out-of-range count always fails the byte-count check.
    if (nElems < 0 || nElems > 0xFFFF) {
        return -1;
    }
    // Example: reading 10 registers wants 20 bytes; reading 10 coils wants 2.
    return (fc == mb_RD_HD || fc == mb_RD_IN) ? 2 * nElems : bitsToBytes(nElems);
}

}  // namespace

std::string describe(Verdict v) {
    switch (v) {
        case Verdict::Ok: return "reply accepted";
        case Verdict::Missing: return "no reply";
        case Verdict::WrongLength: return "reply of the wrong length";
        case Verdict::BadCrc: return "bad CRC";
        case Verdict::BadHeader: return "bad MBAP header";
        case Verdict::WrongAddress: return "reply from another slave";
        case Verdict::WrongFunction: return "reply to another function";
        case Verdict::WrongByteCount: return "wrong byte count";
        case Verdict::WrongEcho: return "write not echoed";
        case Verdict::Exception: return "exception reply";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}

std::uint8_t toByte(long long value) {
    // Out-of-range values throw rather than wrap, so a wrong slave address or CRC input fails
    // loudly.
    if (value < 0 || value > 255) {
        throw FramingError("Modbus frame element " + std::to_string(value) + " is not a byte");
    }
    return static_cast<std::uint8_t>(value);
}

const Backend& backend(int mbType) {
    // Any other transport value throws, which also makes every caller of backend() throw.
    if (mbType == mb_MB_TYPE_RTU) return kRtu;
    if (mbType == mb_MB_TYPE_TCP) return kTcp;
    throw FramingError("Modbus transport " + std::to_string(mbType) + " is neither RTU nor TCP");
}

long long replyPduLength(int fc, long long nElems) {
    // The lengths below are PDU lengths: reading 10 registers gives 2 + 20 = 22 bytes (function
    // code, byte count, data); every write reply is 5 bytes.
    if (nElems < 0 || nElems > 0xFFFF) {
        throw FramingError("Modbus element count " + std::to_string(nElems) + " out of range");
    }
    if (fc == mb_RD_HD || fc == mb_RD_IN) {
        return 2 + 2 * nElems;
    }
    if (isWrite(fc)) {
        return 5;
    }
    if (fc == mb_RD_COILS || fc == mb_RD_DISC_IN) {
        return 2 + bitsToBytes(nElems);
    }
    // An unknown function code expects a 0-byte PDU.
    return 0;
}

Verdict checkFrame(const Backend& b, int fc, long long expectedBytes, std::optional<int> rtuAddr,
                   std::uint16_t transaction, std::span<const std::uint8_t> reply,
                   std::optional<std::uint8_t>& exceptionCode) {
    // Exceptions are checked first: their 5- or 9-byte replies would otherwise be reported as the
    // wrong length.
    exceptionCode = b.exception(fc, rtuAddr, transaction, reply);
    if (exceptionCode) {
        return Verdict::Exception;
    }
    // The smallest well-formed reply: function code plus one byte (a byte count of 0).
    if (static_cast<long long>(reply.size()) != expectedBytes || reply.size() < b.header + 2 + b.trailer) {
        return Verdict::WrongLength;
    }
    // Framing is checked only after the length, since the TCP header check compares its length
    // field with the reply's size.
    if (const Verdict framing = b.checkFraming(reply, rtuAddr, transaction); framing != Verdict::Ok) {
        return framing;
    }
    // reply[b.header] is the function code, right after the address or the MBAP header.
    if (reply[b.header] != fc) {
        return Verdict::WrongFunction;
    }
    return Verdict::Ok;
}

std::optional<std::size_t> rtuReplyLength(std::span<const std::uint8_t> head) {
    // head starts at the slave address, so head[1] is the function code. nullopt means more bytes
    // are needed; 0 means no known reply starts here.
    if (head.size() < 2) {
        return std::nullopt;
    }
    const int fc = head[1];
    if ((fc & 0x80) != 0) {
        // An exception reply to a known function is 5 bytes; any other code with the high bit set
        // is not a reply.
        return isKnown(fc & 0x7F) ? std::optional<std::size_t>(5) : std::optional<std::size_t>(0);
    }
    if (isRead(fc)) {
        if (head.size() < 3) {
            return std::nullopt;
        }
        // A read reply is the address, function, byte count, data and CRC: a byte count of 20
        // gives 25 bytes.
        return 5 + std::size_t{head[2]};
    }
    // A write reply is 8 bytes: the address, the function, 4 echoed bytes and the CRC.
    return isWrite(fc) ? std::optional<std::size_t>(8) : std::optional<std::size_t>(0);
}

bool rtuReplyAlike(std::span<const std::uint8_t> reply, std::span<const std::uint8_t> request,
                   std::size_t expectedBytes) {
    // request is an RTU frame: byte 1 is the function, bytes 2 to 5 the address and the count or
    // value.
    if (reply.size() < 2 || request.size() < 6) {
        return false;
    }
    const int fc = request[1];
    // An exception to this function counts as a matching reply when it is exactly 5 bytes long.
    if (reply[1] == exceptionFunction(fc)) {
        return reply.size() == 5;
    }
    // expectedBytes is the whole frame length, CRC included.
    if (reply[1] != fc || reply.size() != expectedBytes) {
        return false;
    }
    // A write's reply echoes the address and the count (function 6: the value) written.
    return !isWrite(fc) || std::equal(request.begin() + 2, request.begin() + 6, reply.begin() + 2);
}

RtuFrameFound findRtuFrame(std::span<const std::uint8_t> stream, std::uint8_t slave) {
    std::optional<std::size_t> mayBegin;
    // Each byte equal to the slave address is tried as the start of a reply.
    for (std::size_t at = 0; at < stream.size(); ++at) {
        if (stream[at] != slave) {
            continue;
        }
        const std::optional<std::size_t> length = rtuReplyLength(stream.subspan(at));
        // A known function cannot follow here, so this byte does not start a frame.
        if (length && *length == 0) {
            continue;
        }
        // The earliest start whose length is still unknown, or runs past the bytes received, is
        // kept: a frame there may still be arriving.
        if (!length || *length > stream.size() - at) {
            if (!mayBegin) {
                mayBegin = at;
            }
            continue;
        }
        // The first candidate whose CRC matches is returned with its offset and length.
        if (crcMatches(stream.subspan(at, *length))) {
            return {at, *length};
        }
    }
    // Without a match the result has length 0, and its offset is the earliest start that may still
    // complete, or the stream's size when there is none.
    return {mayBegin.value_or(stream.size()), 0};
}

bool rtuRequestsAlike(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    // Both are RTU frames: byte 1 is the function, bytes 2 to 5 the address and the count or
    // value.
    if (a.size() < 6 || b.size() < 6 || a[1] != b[1]) {
        return false;
    }
    const int fc = a[1];
    if (isWrite(fc)) {
        return std::equal(a.begin() + 2, a.begin() + 6, b.begin() + 2);
    }
    // Reads: the same count gives replies of one length.
    return a[4] == b[4] && a[5] == b[5];
}

std::optional<std::uint16_t> tcpTransaction(std::span<const std::uint8_t> frame) {
    // The transaction id is the first two bytes, high byte first.
    if (frame.size() < 2) {
        return std::nullopt;
    }
    return word(frame, 0);
}

std::span<const std::uint8_t> readPayload(int mbType, std::span<const std::uint8_t> reply) {
    const Backend& b = backend(mbType);
    // The data starts after the header, the function code and the byte count.
    const std::size_t front = b.header + 2;  // the function code and the byte count
    // A reply too short to hold those and the trailer gives an empty span.
    if (reply.size() < front + b.trailer) return {};
    return reply.subspan(front, reply.size() - front - b.trailer);
}

}  // namespace mb

void mb_MbClass::refuse(const std::string& why) {
    // Both buffers are emptied before throwing, so a refused request leaves no stale request
    // behind and a following prepareAdu fails.
    pduBuf.clear();
    aduBuf.clear();
    throw mb::FramingError(why);
}

void mb_MbClass::preparePdu(int fc, long long startAddr, long long nElems) {
    // Writes need data bytes, so only the four-argument form can build them.
    if (mb::isWrite(fc)) {
        refuse("Modbus write request without data bytes");
    }
    preparePdu(fc, startAddr, nElems, mb::Bytes{});
}

void mb_MbClass::preparePdu(int fc, long long startAddr, long long nElems, const mb::Bytes& bytesToSend) {
    if (!mb::isKnown(fc)) {
        refuse("Modbus function code " + std::to_string(fc) + " is not supported");
    }
    mb::Bytes pdu;
    pdu.reserve(6 + bytesToSend.size());
    pdu.push_back(static_cast<std::uint8_t>(fc));
    // The address and the count keep only their low 16 bits.
    pdu.push_back(static_cast<std::uint8_t>((startAddr & 0xFF00) >> 8));
    pdu.push_back(static_cast<std::uint8_t>(startAddr & 0xFF));
    const auto countHigh = static_cast<std::uint8_t>((nElems & 0xFF00) >> 8);
    const auto countLow = static_cast<std::uint8_t>(nElems & 0xFF);

    if (mb::isRead(fc)) {
        if (!bytesToSend.empty()) {
            refuse("Modbus read request with data bytes");
        }
        pdu.push_back(countHigh);
        pdu.push_back(countLow);
    } else if (fc == mb_WR_SINGLE) {
        if (bytesToSend.size() != 2) {
            refuse("Modbus single-register write needs exactly 2 data bytes");
        }
        pdu.insert(pdu.end(), bytesToSend.begin(), bytesToSend.end());
    } else {
        // 15 and 16: the byte count must be a byte and must match the data given.
        // The count is checked before it is doubled, so no count can overflow.
        const long long most = fc == mb_WR_MULTI ? 255 / 2 : 255 * 8;
        // With byte counts up to 255, one request holds at most 127 registers or 2040 coils.
        if (nElems < 0 || nElems > most) {
            refuse("Modbus write of " + std::to_string(nElems) + " elements does not fit one request");
        }
        // Example: 10 coils need 2 data bytes, and 10 registers need 20.
        const long long byteCount = fc == mb_WR_MULTI ? 2 * nElems : mb::bitsToBytes(nElems);
        if (static_cast<long long>(bytesToSend.size()) != byteCount) {
            refuse("Modbus write of " + std::to_string(nElems) + " elements with " +
                   std::to_string(bytesToSend.size()) + " data bytes");
        }
        pdu.push_back(countHigh);
        pdu.push_back(countLow);
        pdu.push_back(static_cast<std::uint8_t>(byteCount));
        pdu.insert(pdu.end(), bytesToSend.begin(), bytesToSend.end());
    }
    // pduBuf is replaced only after every check has passed.
    pduBuf = std::move(pdu);
}

void mb_MbClass::prepareAdu(int mbType, std::optional<int> rtuAddr, std::uint16_t transaction) {
    // aduBuf is emptied first, so a failure leaves no frame from an earlier request.
    aduBuf.clear();
    if (!mb::wholeRequest(pduBuf)) {
        throw mb::FramingError("no whole Modbus request to frame");
    }
    aduBuf = mb::backend(mbType).frame(pduBuf, rtuAddr, transaction);
    // The transaction is kept for the TCP header checks of the reply.
    transaction_ = transaction;
}

int mb_MbClass::getResponseExpectedBytes(int mbType, int fc, long long nElems) {
    const mb::Backend& b = mb::backend(mbType);
    // Example: reading 10 registers expects 22 + 1 + 2 = 25 bytes over RTU and 22 + 7 = 29 over
    // TCP.
    return static_cast<int>(mb::replyPduLength(fc, nElems) + static_cast<long long>(b.header + b.trailer));
}

bool mb_MbClass::record(mb::Verdict v, std::optional<std::uint8_t> exceptionCode) {
    // Every check result goes through here, so lastVerdict_ and lastException_ always describe the
    // latest check.
    lastVerdict_ = v;
    lastException_ = exceptionCode;
    return v == mb::Verdict::Ok;
}

bool mb_MbClass::CheckResponse(int /*mbType*/, int /*fc*/, long long /*nElems*/, long long /*expectedBytes*/,
                               std::optional<int> /*rtuAddr*/) {
    // With no reply given, the verdict is Missing.
    return record(mb::Verdict::Missing);  // no reply
}

bool mb_MbClass::CheckResponse(int mbType, int fc, long long nElems, long long expectedBytes,
                               std::optional<int> rtuAddr, const std::optional<mb::Bytes>& recvBuf) {
    if (!recvBuf) {
        return record(mb::Verdict::Missing);
    }
    return CheckResponse(mbType, fc, nElems, expectedBytes, rtuAddr, *recvBuf);
}

bool mb_MbClass::CheckResponse(int mbType, int fc, long long nElems, long long expectedBytes,
                               std::optional<int> rtuAddr, const mb::Bytes& recvBuf) {
    // The reply is checked against transaction_, the transaction of the last prepareAdu on this
    // object.
    const mb::Backend& b = mb::backend(mbType);
    const std::span<const std::uint8_t> r(recvBuf);
    std::optional<std::uint8_t> code;
    if (const mb::Verdict v = mb::checkFrame(b, fc, expectedBytes, rtuAddr, transaction_, r, code);
        v != mb::Verdict::Ok) {
        return record(v, code);
    }
    const std::size_t p = b.header;
    const std::size_t dataEnd = r.size() - b.trailer;
    if (mb::isRead(fc)) {
        // For a read, the byte count must equal the one the count asks for, and the data bytes the
        // reply carries must equal that count.
        if (r[p + 1] != mb::wantedByteCount(fc, nElems) || dataEnd - (p + 2) != r[p + 1]) {
            return record(mb::Verdict::WrongByteCount);
        }
    } else if (mb::isWrite(fc)) {
        // A write reply's PDU is the function code and 4 echoed bytes.
        if (dataEnd - p != 5) {
            return record(mb::Verdict::WrongLength);
        }
        // Echo: the address of the request built on this object, when it was for this
        // function; then the count written (6: the value written).
        const bool known = pduBuf.size() >= 5 && pduBuf[0] == fc;
        // The address echo is compared only when pduBuf holds a request for this same function.
        if (known && (r[p + 1] != pduBuf[1] || r[p + 2] != pduBuf[2])) {
            return record(mb::Verdict::WrongEcho);
        }
        if (fc == mb_WR_SINGLE) {
            // Function 6 echoes the value written, which stands where a count would be.
            if (known && (r[p + 3] != pduBuf[3] || r[p + 4] != pduBuf[4])) {
                return record(mb::Verdict::WrongEcho);
            }
        } else if (mb::word(r, p + 3) != (nElems & 0xFFFF)) {
            return record(mb::Verdict::WrongEcho);
        }
    }
    return record(mb::Verdict::Ok);
}

bool mb_MbClass::checkMbResponse(int mbType, int rtuAddr, int cmd, int byteCnt, long long expectedRecvBytes,
                                 const std::optional<mb::Bytes>& recvBuf) {
    if (!recvBuf) {
        // As in CheckResponse, a missing reply is recorded as Missing.
        return record(mb::Verdict::Missing);
    }
    return checkMbResponse(mbType, rtuAddr, cmd, byteCnt, expectedRecvBytes, *recvBuf);
}

bool mb_MbClass::checkMbResponse(int mbType, int rtuAddr, int cmd, int byteCnt, long long expectedRecvBytes,
                                 const mb::Bytes& recvBuf) {
    const mb::Backend& b = mb::backend(mbType);
    const std::span<const std::uint8_t> r(recvBuf);
    std::optional<std::uint8_t> code;
    if (const mb::Verdict v = mb::checkFrame(b, cmd, expectedRecvBytes, rtuAddr, transaction_, r, code);
        v != mb::Verdict::Ok) {
        return record(v, code);
    }
    // The byte count asked for, and the data bytes the reply really carries.
    const std::size_t p = b.header;
    const std::size_t dataEnd = r.size() - b.trailer;
    // byteCnt is the caller's expected byte count; the data bytes between the byte count and the
    // trailer must equal it too.
    if (r[p + 1] != byteCnt || dataEnd - (p + 2) != r[p + 1]) {
        return record(mb::Verdict::WrongByteCount);
    }
    return record(mb::Verdict::Ok);
}

std::uint16_t mb_MbClass::calcByteCrc(int ch, std::uint16_t crc) {
    // Only values from 0 to 255 are accepted; toByte throws for anything else.
    const std::uint8_t byte = mb::toByte(ch);
    // One step of the table-driven CRC: the table entry chosen by the low byte of crc ^ byte is
    // XORed with crc shifted right by 8.
    return static_cast<std::uint16_t>((crc >> 8) ^ mb_RtuCrcTable[(crc ^ byte) & 0xFF]);
}

std::uint16_t mb_MbClass::calcByteCrc(std::string_view ch, std::uint16_t crc) {
    // Exactly one character is accepted; its byte value goes through the numeric form.
    if (ch.size() != 1) {
        throw mb::FramingError("CRC of a text that is not one character");
    }
    return calcByteCrc(static_cast<unsigned char>(ch[0]), crc);
}

std::uint16_t mb_MbClass::Crc16(std::span<const std::uint8_t> buffer, std::size_t bufferSize) {
    // Only the first bufferSize bytes are covered, so rtuFrame can pass a whole buffer and
    // crcMatches can leave out the 2 CRC bytes.
    if (bufferSize > buffer.size()) {
        throw std::out_of_range("CRC range beyond the buffer");
    }
    // The CRC starts at 0xFFFF and takes one table step per byte, as calcByteCrc does.
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < bufferSize; ++i) {
        crc = static_cast<std::uint16_t>((crc >> 8) ^ mb_RtuCrcTable[(crc ^ buffer[i]) & 0xFF]);
    }
    return crc;
}

std::uint16_t mb_MbClass::Crc16(std::string_view buffer, std::size_t bufferSize) {
    if (bufferSize > buffer.size()) {
        throw std::out_of_range("CRC range beyond the buffer");
    }
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < bufferSize; ++i) {
        // Each character is taken as its unsigned byte value, so characters above 127 give the
        // same CRC as the same bytes in a span.
        crc = calcByteCrc(static_cast<unsigned char>(buffer[i]), crc);
    }
    return crc;
}

namespace mb {

bool Framing::check(mb_MbClass& mb, int fc, long long nElems, const Bytes& reply) const {
    const auto expected = static_cast<long long>(expectedBytes(fc, nElems));
    // Function 16 replies go through CheckResponse and its echo checks; every other function goes
    // through checkMbResponse with an expected byte count of 2 × nElems. Both use kRtuSlave as the
    // RTU address.
    return fc == mb_WR_MULTI
               ? mb.CheckResponse(backend_->type, fc, nElems, expected, kRtuSlave, reply)
               : mb.checkMbResponse(backend_->type, kRtuSlave, fc, static_cast<int>(2 * nElems), expected, reply);
}

}  // namespace mb
