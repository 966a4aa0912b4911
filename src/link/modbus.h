// Modbus request framing, CRC-16 and reply checks for the controller link.
// Pure: no I/O, no Tcl. One mb_MbClass instance builds one request at a time.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ranges>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Transports.
inline constexpr int mb_MB_TYPE_TCP = 0;
inline constexpr int mb_MB_TYPE_RTU = 1;

// Function codes.
inline constexpr int mb_RD_COILS = 1;
inline constexpr int mb_RD_DISC_IN = 2;
inline constexpr int mb_RD_HD = 3;
inline constexpr int mb_RD_IN = 4;
inline constexpr int mb_WR_SINGLE = 6;
inline constexpr int mb_WR_MULTI_COILS = 15;
inline constexpr int mb_WR_MULTI = 16;

namespace mb {

// A frame or a reply: every element is a byte, so nothing can wrap on the way to the wire.
using Bytes = std::vector<std::uint8_t>;

// What the request header carries on Modbus TCP, and the RTU slave the controller answers as.
// The link gives every request a transaction identifier of its own, so a copied or late reply is
// told from the answer; a request framed without one carries kTransactionId.
inline constexpr std::uint16_t kTransactionId = 1;
inline constexpr std::uint8_t kUnitId = 7;
inline constexpr std::uint8_t kRtuSlave = 55;
// The longest Modbus RTU frame: address, PDU of up to 253 bytes, CRC.
inline constexpr std::size_t kRtuLongestFrame = 256;

// A request that cannot be framed (byte count above 255, a data element that is not a byte,
// missing or mismatched data, an unknown function code). Thrown before anything is built.
class FramingError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Why the last check rejected a reply (Ok when it passed).
enum class Verdict {
    Ok,
    Missing,         // no reply at all
    WrongLength,     // not the expected number of bytes
    BadCrc,          // RTU: CRC-16 does not match
    BadHeader,       // TCP: transaction, protocol, length field or unit identifier wrong
    WrongAddress,    // RTU: another slave answered
    WrongFunction,   // the reply is for another function code
    WrongByteCount,  // read reply: byte count is not the one asked for
    WrongEcho,       // write reply: address, count or value not the ones written
    Exception,       // a Modbus exception reply; its code is in lastException()
};

// Short English text for logs and messages ("bad CRC", "exception 2", ...).
std::string describe(Verdict v);

// A byte converted from a wider integer; throws FramingError when it is outside 0..255.
std::uint8_t toByte(long long value);

// The data bytes of a read reply that passed a check: RTU without address, function, byte count
// and CRC; TCP without the MBAP header, function and byte count. Empty when the reply is too short.
// Any other transport is refused with FramingError, as by framing.
std::span<const std::uint8_t> readPayload(int mbType, std::span<const std::uint8_t> reply);

// What differs between Modbus RTU and Modbus TCP, in one table per transport (as libmodbus's
// backends): what goes around the PDU, how a request is framed and how a reply's framing is
// checked. Chosen once per request; the framing object's functions dispatch through it.
struct Backend {
    int type;             // mb_MB_TYPE_RTU or mb_MB_TYPE_TCP
    std::size_t header;   // bytes in front of the PDU: RTU slave address; TCP MBAP header
    std::size_t trailer;  // bytes behind it: RTU CRC
    // The frame of a whole PDU. RTU without an address gives an empty frame; TCP ignores the
    // address and writes the transaction identifier.
    Bytes (*frame)(std::span<const std::uint8_t> pdu, std::optional<int> rtuAddr, std::uint16_t transaction);
    // The framing of a reply (CRC and slave; MBAP header, transaction and unit): Ok, BadCrc,
    // WrongAddress or BadHeader. The reply holds at least header + 2 + trailer bytes.
    Verdict (*checkFraming)(std::span<const std::uint8_t> reply, std::optional<int> rtuAddr, std::uint16_t transaction);
    // An exception reply to function fc with its framing intact: its code.
    std::optional<std::uint8_t> (*exception)(int fc, std::optional<int> rtuAddr, std::uint16_t transaction,
                                             std::span<const std::uint8_t> reply);
};
// The backend of mb_MB_TYPE_RTU or mb_MB_TYPE_TCP; any other transport is refused with
// FramingError, by framing, lengths and checks alike.
const Backend& backend(int mbType);

// Length in bytes of the PDU of a correct reply (function code onwards); throws FramingError
// for a count outside 0..65535.
long long replyPduLength(int fc, long long nElems);

// The checks of a reply to function fc that both reply checks share: exception, length,
// framing, function. Ok when the reply may be looked at further.
Verdict checkFrame(const Backend& b, int fc, long long expectedBytes, std::optional<int> rtuAddr,
                   std::uint16_t transaction, std::span<const std::uint8_t> reply,
                   std::optional<std::uint8_t>& exceptionCode);

// Modbus RTU replies on a byte stream: the length of the reply frame that starts with `head`, as
// its header announces it (5 for an exception, 5 + byte count for a read, 8 for a write);
// nullopt while too few bytes are there to tell; 0 when they cannot start a reply.
std::optional<std::size_t> rtuReplyLength(std::span<const std::uint8_t> head);

// Whether the RTU frame `reply` could pass as the reply to the RTU request `request` (whose reply
// is `expectedBytes` long): its function and length, and for a write the address and count it
// echoes. A reply of another request that passes this cannot be told from the answer.
bool rtuReplyAlike(std::span<const std::uint8_t> reply, std::span<const std::uint8_t> request,
                   std::size_t expectedBytes);
// The first whole reply frame of `slave` in an RTU byte stream: the length its header announces,
// a sound CRC-16. `start` is where it begins; the bytes before it cannot begin one (noise, another
// slave's frame, a reply broken on the way). With none whole yet, `length` is 0 and `start` is
// the first byte that may still begin one once more bytes come (the stream's end when none may).
struct RtuFrameFound {
    std::size_t start = 0;
    std::size_t length = 0;
};
RtuFrameFound findRtuFrame(std::span<const std::uint8_t> stream, std::uint8_t slave);
// Whether two RTU requests can get replies that pass as each other's.
bool rtuRequestsAlike(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// The transaction identifier of a Modbus TCP frame (request or reply); nullopt when too short.
std::optional<std::uint16_t> tcpTransaction(std::span<const std::uint8_t> frame);

// Standard CRC-16/MODBUS table (reflected 0xA001): entry i is i after eight shift steps.
constexpr std::array<std::uint16_t, 256> makeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xA001U : crc >> 1;
        }
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

}  // namespace mb

inline constexpr std::array<std::uint16_t, 256> mb_RtuCrcTable = mb::makeCrcTable();

class mb_MbClass {
public:
    mb_MbClass() = default;

    // The request being built: PDU (function code first) and the complete frame to send.
    mb::Bytes pduBuf;
    mb::Bytes aduBuf;

    // Fills pduBuf. Addresses and counts keep their low 16 bits. Writes need their data:
    // function 6 exactly two bytes, 15 and 16 exactly the byte count the count implies.
    // Throws mb::FramingError when the request cannot be framed; pduBuf and aduBuf are then
    // empty, so no earlier request can be framed or sent in its place.
    void preparePdu(int fc, long long startAddr, long long nElems);
    void preparePdu(int fc, long long startAddr, long long nElems, const mb::Bytes& bytesToSend);
    // Data held in another integer type: every element must be 0..255 (a char counts as its
    // code, 0..255, as in calcByteCrc).
    template <std::ranges::input_range R>
    requires std::integral<std::ranges::range_value_t<R>> &&
        (!std::same_as<std::remove_cvref_t<R>, mb::Bytes>)void preparePdu(int fc, long long startAddr, long long nElems,
                                                                          const R& bytesToSend) {
        mb::Bytes bytes;
        for (const auto& v : bytesToSend) {
            long long value = 0;
            if constexpr (std::same_as<std::ranges::range_value_t<R>, char>) {
                value = static_cast<unsigned char>(v);
            } else {
                value = static_cast<long long>(v);
            }
            if (value < 0 || value > 255) {
                refuse("Modbus frame element " + std::to_string(value) + " is not a byte");
            }
            bytes.push_back(static_cast<std::uint8_t>(value));
        }
        preparePdu(fc, startAddr, nElems, bytes);
    }

    // Fills aduBuf from pduBuf: TCP puts the MBAP header in front (the transaction identifier
    // given, unit 7); RTU the slave address in front and the CRC behind, low byte first. RTU
    // without an address leaves aduBuf empty. Any other transport is refused (FramingError). Throws mb::FramingError,
    // with aduBuf empty, for a PDU that is not a whole request (empty, unknown function, data not matching its byte
    // count) or an address that is not a byte. The TCP checks then want that identifier back.
    void prepareAdu(int mbType, std::optional<int> rtuAddr = std::nullopt,
                    std::uint16_t transaction = mb::kTransactionId);

    // Length in bytes of the reply to a request (3 + PDU on RTU, 7 + PDU on TCP); FramingError
    // for another transport.
    static int getResponseExpectedBytes(int mbType, int fc, long long nElems);

    // Reply checks. They answer true or false and never throw for a bad reply (another transport
    // than RTU or TCP is refused with FramingError, as by framing).
    // Beyond length, slave/unit, function and CRC they check the MBAP header on TCP (with the
    // transaction identifier of the request framed last), the byte
    // count of a read reply (2 x nElems for registers), and that a write reply echoes the
    // address (when pduBuf holds the request of this function) and the count written.
    bool CheckResponse(int mbType, int fc, long long nElems, long long expectedBytes, std::optional<int> rtuAddr,
                       const std::optional<mb::Bytes>& recvBuf);
    bool CheckResponse(int mbType, int fc, long long nElems, long long expectedBytes, std::optional<int> rtuAddr,
                       const mb::Bytes& recvBuf);
    bool CheckResponse(int mbType, int fc, long long nElems, long long expectedBytes,
                       std::optional<int> rtuAddr = std::nullopt);

    // Read replies: byteCnt is the byte count the reply must carry (2 x registers read).
    bool checkMbResponse(int mbType, int rtuAddr, int cmd, int byteCnt, long long expectedRecvBytes,
                         const std::optional<mb::Bytes>& recvBuf);
    bool checkMbResponse(int mbType, int rtuAddr, int cmd, int byteCnt, long long expectedRecvBytes,
                         const mb::Bytes& recvBuf);

    // Outcome of the last check: why it failed, and the exception code of an exception reply.
    mb::Verdict lastVerdict() const { return lastVerdict_; }
    std::optional<std::uint8_t> lastException() const { return lastException_; }

    // CRC-16/MODBUS. A character counts as its code; ch outside 0..255 throws mb::FramingError.
    static std::uint16_t calcByteCrc(int ch, std::uint16_t crc);
    // A char counts as its code 0..255 (a plain char may be signed).
    template <std::same_as<char> C>
    static std::uint16_t calcByteCrc(C ch, std::uint16_t crc) {
        return calcByteCrc(static_cast<int>(static_cast<unsigned char>(ch)), crc);
    }
    static std::uint16_t calcByteCrc(std::string_view ch, std::uint16_t crc);  // one character
    // CRC of buffer[0] .. buffer[bufferSize - 1]; bufferSize beyond the buffer throws std::out_of_range.
    static std::uint16_t Crc16(std::span<const std::uint8_t> buffer, std::size_t bufferSize);
    static std::uint16_t Crc16(std::string_view buffer, std::size_t bufferSize);

private:
    // Empties both buffers and throws mb::FramingError.
    [[noreturn]] void refuse(const std::string& why);
    bool record(mb::Verdict v, std::optional<std::uint8_t> exceptionCode = std::nullopt);

    mb::Verdict lastVerdict_ = mb::Verdict::Ok;
    std::optional<std::uint8_t> lastException_;
    std::uint16_t transaction_ = mb::kTransactionId;
};

namespace mb {

// The framing of one connection, bound once to its backend (as a libmodbus context is bound to
// its RTU or TCP backend when it is made): requests are framed for the controller (slave 55 on
// RTU) and replies checked without a transport number passed to each call.
class Framing {
public:
    explicit Framing(const Backend& backend) : backend_(&backend) {}

    const Backend& backend() const { return *backend_; }
    int type() const { return backend_->type; }
    bool rtu() const { return backend_->type == mb_MB_TYPE_RTU; }

    // Frames the request held in mb.pduBuf into mb.aduBuf (see mb_MbClass::prepareAdu), with
    // the transaction identifier the connection gave it (TCP).
    void frame(mb_MbClass& mb, std::uint16_t transaction) const {
        mb.prepareAdu(backend_->type, kRtuSlave, transaction);
    }
    // Length in bytes of the reply to a request of fc over nElems registers.
    std::size_t expectedBytes(int fc, long long nElems) const {
        return static_cast<std::size_t>(mb_MbClass::getResponseExpectedBytes(backend_->type, fc, nElems));
    }
    // The reply to the request in mb: a write (function 16) must echo it, a read carry 2 bytes per
    // register. The verdict is in mb.lastVerdict().
    bool check(mb_MbClass& mb, int fc, long long nElems, const Bytes& reply) const;
    // The data bytes of a read reply that passed its check.
    std::span<const std::uint8_t> payload(std::span<const std::uint8_t> reply) const {
        return readPayload(backend_->type, reply);
    }

private:
    const Backend* backend_;
};

}  // namespace mb
