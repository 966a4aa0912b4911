// Framing, CRC, reply lengths and reply checks, byte for byte.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/modbus.h"

using mb::Bytes;

namespace {

// One request with the exact RTU and TCP frames it must produce; addr and count are long long so
// values beyond 16 bits can be passed.
struct FrameCase {
    const char* name;
    int fc;
    long long addr;
    long long count;
    std::optional<Bytes> data;
    Bytes rtu;
    Bytes tcp;
};

// A fresh object per frame, so nothing from an earlier request reaches the bytes; RTU uses slave
// 55.
Bytes frame(const FrameCase& c, int mbType) {
    mb_MbClass m;
    if (c.data) {
        m.preparePdu(c.fc, c.addr, c.count, *c.data);
    } else {
        m.preparePdu(c.fc, c.addr, c.count);
    }
    m.prepareAdu(mbType, 55);
    return m.aduBuf;
}

TEST(ModbusFraming, WorkedFramesAndEdgeCases) {
    // Identity read: RTU is 0x37, function 4, address 0x007D (125), count 0x000F (15), CRC low
    // byte first; TCP is transaction 00 01, protocol 00 00, length 00 06 (unit plus five PDU
    // bytes), unit 7, then the same PDU.
    const std::vector<FrameCase> cases = {
        {"identity read",
         4,
         125,
         15,
         std::nullopt,
         {0x37, 0x04, 0x00, 0x7D, 0x00, 0x0F, 0x25, 0x80},
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x07, 0x04, 0x00, 0x7D, 0x00, 0x0F}},
        {"passcode read",
         3,
         7235,
         2,
         std::nullopt,
         {0x37, 0x03, 0x1C, 0x43, 0x00, 0x02, 0x37, 0xD9},
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x07, 0x03, 0x1C, 0x43, 0x00, 0x02}},
        {"write 5 at 7244",
         16,
         7244,
         1,
         Bytes{0x00, 0x05},
         {0x37, 0x10, 0x1C, 0x4C, 0x00, 0x01, 0x02, 0x00, 0x05, 0xCA, 0x3F},
         {0x00, 0x01, 0x00, 0x00, 0x00, 0x09, 0x07, 0x10, 0x1C, 0x4C, 0x00, 0x01, 0x02, 0x00, 0x05}},
    };
    // Each request is framed for both transports from the same PDU; only the wrapper differs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame(c, mb_MB_TYPE_RTU), c.rtu);
        EXPECT_EQ(frame(c, mb_MB_TYPE_TCP), c.tcp);
    }

    // tcpLength is the MBAP length field, one unit byte plus the PDU: 5 PDU bytes give 6, a coil
    // write of 8 gives 9.
    struct PduCase {
        const char* name;
        int fc;
        long long addr;
        long long count;
        std::optional<Bytes> data;
        Bytes pdu;
        int tcpLength;
    };
    // Only the low 16 bits of address and count are kept, so 0x12345 frames as 23 45; coil data is
    // packed eight to a byte, so 10 and 16 coils both need byte count 2.
    const std::vector<PduCase> pdus = {
        {"address and count keep 16 bits", 3, 0x12345, 0x12345, std::nullopt, {3, 0x23, 0x45, 0x23, 0x45}, 6},
        {"read coils", 1, 7244, 10, std::nullopt, {1, 0x1C, 0x4C, 0, 10}, 6},
        {"read discrete inputs", 2, 0, 10, std::nullopt, {2, 0, 0, 0, 10}, 6},
        {"write single", 6, 7244, 1, Bytes{0x12, 0x34}, {6, 0x1C, 0x4C, 0x12, 0x34}, 6},
        {"10 coils", 15, 0, 10, Bytes{0xFF, 0x03}, {15, 0, 0, 0, 10, 2, 0xFF, 0x03}, 9},
        {"16 coils", 15, 0, 16, Bytes{0xFF, 0xFF}, {15, 0, 0, 0, 16, 2, 0xFF, 0xFF}, 9},
        {"read nothing", 3, 0, 0, std::nullopt, {3, 0, 0, 0, 0}, 6},
    };
    for (const auto& c : pdus) {
        SCOPED_TRACE(c.name);
        mb_MbClass m;
        if (c.data) {
            m.preparePdu(c.fc, c.addr, c.count, *c.data);
        } else {
            m.preparePdu(c.fc, c.addr, c.count);
        }
        EXPECT_EQ(m.pduBuf, c.pdu);
        m.prepareAdu(mb_MB_TYPE_TCP);
        // The seven-byte MBAP header (transaction, protocol and length of two bytes each, then the
        // unit) precedes the PDU.
        ASSERT_EQ(m.aduBuf.size(), 7 + c.pdu.size());
        // Length field read big-endian from bytes 4 and 5.
        EXPECT_EQ(m.aduBuf[4] << 8 | m.aduBuf[5], c.tcpLength);
    }
}

TEST(ModbusFraming, NinetyNineRegisterWrite) {
    Bytes data;
    for (int i = 0; i < 198; ++i) {
        data.push_back(static_cast<std::uint8_t>(i));
    }
    mb_MbClass m;
    // 113 × 63 = 7119, the start of the last program.
    m.preparePdu(mb_WR_MULTI, 113 * 63, 99, data);
    // Function, address, count and byte count take 6 bytes, then 198 data bytes: 204.
    ASSERT_EQ(m.pduBuf.size(), 204U);
    EXPECT_EQ(m.pduBuf[5], 198);
    EXPECT_EQ(Bytes(m.pduBuf.begin() + 6, m.pduBuf.end()), data);

    m.prepareAdu(mb_MB_TYPE_TCP);
    // 7 + 204 = 211, and the length field is 204 + 1 = 205 = 0xCD.
    ASSERT_EQ(m.aduBuf.size(), 211U);
    EXPECT_EQ(m.aduBuf[4], 0x00);
    EXPECT_EQ(m.aduBuf[5], 0xCD);

    m.prepareAdu(mb_MB_TYPE_RTU, 55);
    // Slave, 204-byte PDU and two CRC bytes make 207; the CRC covers the first 205 bytes and is
    // stored low byte first.
    ASSERT_EQ(m.aduBuf.size(), 207U);
    const auto crc = mb_MbClass::Crc16(m.aduBuf, 205);
    EXPECT_EQ(m.aduBuf[205], crc & 0xFF);
    EXPECT_EQ(m.aduBuf[206], crc >> 8);
}

TEST(ModbusFraming, TransportAndSlaveAddress) {
    mb_MbClass m;
    // One PDU framed three ways on the same object; each prepareAdu replaces aduBuf while pduBuf
    // stays.
    m.preparePdu(mb_RD_HD, 7235, 2);
    m.prepareAdu(mb_MB_TYPE_RTU);
    EXPECT_TRUE(m.aduBuf.empty());  // RTU without a slave address

    m.prepareAdu(mb_MB_TYPE_TCP, 99);  // TCP ignores the slave address: unit 7, transaction 1
    EXPECT_EQ(Bytes(m.aduBuf.begin(), m.aduBuf.begin() + 7), (Bytes{0, 1, 0, 0, 0, 6, 7}));

    // Given a slave again, the same PDU frames the full RTU request.
    m.prepareAdu(mb_MB_TYPE_RTU, 55);
    EXPECT_EQ(m.aduBuf, (Bytes{0x37, 0x03, 0x1C, 0x43, 0x00, 0x02, 0x37, 0xD9}));

    // Data in a wider integer type frames the same when every element is a byte.
    m.preparePdu(mb_WR_MULTI, 7244, 1, std::vector<int>{0, 5});
    // Each int element becomes one byte, so {0, 5} frames exactly like Bytes{0, 5}.
    m.prepareAdu(mb_MB_TYPE_RTU, 55);
    EXPECT_EQ(m.aduBuf, (Bytes{0x37, 0x10, 0x1C, 0x4C, 0x00, 0x01, 0x02, 0x00, 0x05, 0xCA, 0x3F}));
    // Characters count as their codes, 128..255 included.
    m.preparePdu(mb_WR_MULTI, 7244, 1, std::string("\xC3\x05"));
    // '\xC3' may be negative as a plain char, yet it must frame as byte 0xC3.
    EXPECT_EQ(m.pduBuf, (Bytes{0x10, 0x1C, 0x4C, 0x00, 0x01, 0x02, 0xC3, 0x05}));
}

// Requests that cannot be framed are refused before anything is built, and the request built
// before them is gone too: nothing stale can be framed or sent in their place.
TEST(ModbusFraming, UnframeableRequestsAreRefused) {
    // One object is reused throughout, so every refusal is checked to clear what the previous
    // valid request left.
    mb_MbClass m;

    // 128 registers need 256 data bytes and 2041 coils need ceil(2041 / 8) = 256, one more than
    // the one-byte byte count holds; elements must lie in 0..255, and the data must be exactly 2
    // bytes per register.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"128 registers: byte count 256", [&] { m.preparePdu(mb_WR_MULTI, 0, 128, Bytes(256, 0)); }},
        {"2041 coils: byte count 256", [&] { m.preparePdu(mb_WR_MULTI_COILS, 0, 2041, Bytes(256, 0)); }},
        {"negative count", [&] { m.preparePdu(mb_WR_MULTI, 0, -1, Bytes{}); }},
        {"element 256",
         [&] {
             m.preparePdu(mb_WR_MULTI, 0, 1, std::vector<int>{1, 256});
         }},
        {"element -1",
         [&] {
             m.preparePdu(mb_WR_MULTI, 0, 1, std::vector<long long>{-1, 0});
         }},
        {"data shorter than the count",
         [&] {
             m.preparePdu(mb_WR_MULTI, 0, 2, Bytes{0, 1});
         }},
        {"data longer than the count",
         [&] {
             m.preparePdu(mb_WR_MULTI, 0, 1, Bytes{0, 1, 2});
         }},
        {"write without data", [&] { m.preparePdu(mb_WR_MULTI, 0, 1); }},
        {"single write of one byte", [&] { m.preparePdu(mb_WR_SINGLE, 0, 1, Bytes{5}); }},
        {"read with data", [&] { m.preparePdu(mb_RD_HD, 0, 1, Bytes{5}); }},
        {"unknown function", [&] { m.preparePdu(7, 0, 1); }},
    };
    for (const auto& [name, call] : refused) {
        SCOPED_TRACE(name);
        // A valid request is framed first so the emptiness checks prove the refusal wiped it.
        m.preparePdu(mb_RD_HD, 7235, 2);
        m.prepareAdu(mb_MB_TYPE_RTU, 55);
        EXPECT_THROW(call(), mb::FramingError);
        EXPECT_TRUE(m.pduBuf.empty());
        EXPECT_TRUE(m.aduBuf.empty());
        // With pduBuf emptied, framing must refuse rather than emit a header with no PDU.
        EXPECT_THROW(m.prepareAdu(mb_MB_TYPE_TCP), mb::FramingError);
        EXPECT_TRUE(m.aduBuf.empty());
    }

    m.preparePdu(mb_RD_HD, 7235, 2);
    m.prepareAdu(mb_MB_TYPE_RTU, 55);
    // 256 does not fit the one-byte RTU slave address; the frame built just before is cleared as
    // well.
    EXPECT_THROW(m.prepareAdu(mb_MB_TYPE_RTU, 256), mb::FramingError);
    EXPECT_TRUE(m.aduBuf.empty());

    // A PDU put together by hand is framed only when it is a whole request.
    const std::vector<std::pair<const char*, Bytes>> partial = {
        {"function only", {3}},
        {"read without its count", {3, 0x1C, 0x43}},
        {"write short of its data", {16, 0x1C, 0x4C, 0, 2, 4, 0, 5}},
        {"byte count not matching the count", {16, 0x1C, 0x4C, 0, 1, 4, 0, 5, 0, 0}},
        {"unknown function", {7, 0, 0, 0, 1}},
    };
    // In the byte-count case, count 1 needs byte count 2 but the PDU says 4; in the short write,
    // count 2 needs 4 data bytes but only 2 follow.
    for (const auto& [name, pdu] : partial) {
        SCOPED_TRACE(name);
        for (int mbType : {mb_MB_TYPE_TCP, mb_MB_TYPE_RTU}) {
            // pduBuf is written directly, bypassing preparePdu, so prepareAdu must validate the
            // PDU itself on both transports.
            m.pduBuf = pdu;
            EXPECT_THROW(m.prepareAdu(mbType, 55), mb::FramingError);
            EXPECT_TRUE(m.aduBuf.empty());
        }
    }

    // A never-used object has no PDU and frames nothing.
    mb_MbClass empty;
    EXPECT_THROW(empty.prepareAdu(mb_MB_TYPE_TCP), mb::FramingError);
    EXPECT_THROW(empty.prepareAdu(mb_MB_TYPE_RTU, 55), mb::FramingError);

    // The largest requests still frame: 127 registers, 2040 coils.
    EXPECT_NO_THROW(m.preparePdu(mb_WR_MULTI, 0, 127, Bytes(254, 0)));
    // 2040 coils pack into 255 bytes, the largest byte count.
    EXPECT_NO_THROW(m.preparePdu(mb_WR_MULTI_COILS, 0, 2040, Bytes(255, 0)));
}

TEST(ModbusCrc, CheckValuesAndTable) {
    // 0x4B37 is the well-known CRC-16/MODBUS check value of "123456789"; the text and byte-vector
    // overloads must agree.
    EXPECT_EQ(mb_MbClass::Crc16("123456789", 9), 0x4B37);
    const Bytes digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(mb_MbClass::Crc16(digits, 9), 0x4B37);
    // Zero bytes leave the initial value 0xFFFF.
    EXPECT_EQ(mb_MbClass::Crc16(digits, 0), 0xFFFF);
    EXPECT_EQ(mb_MbClass::Crc16(digits, 3), mb_MbClass::Crc16("123", 3));  // leading bytes only
    // A length past the buffer's end throws instead of reading beyond it.
    EXPECT_THROW(mb_MbClass::Crc16(digits, 10), std::out_of_range);

    // Spot checks of the lookup table at entries 0, 1 and 255.
    EXPECT_EQ(mb_RtuCrcTable[0], 0x0000);
    EXPECT_EQ(mb_RtuCrcTable[1], 0xC0C1);
    EXPECT_EQ(mb_RtuCrcTable[255], 0x4040);
    // A one-character string, a char and an int all stand for the same byte; 'A' is 65.
    EXPECT_EQ(mb_MbClass::calcByteCrc("A", 0xFFFF), mb_MbClass::calcByteCrc(65, 0xFFFF));
    EXPECT_EQ(mb_MbClass::calcByteCrc('A', 0x1234), mb_MbClass::calcByteCrc(65, 0x1234));
    // A char at or above 0x80 counts as its unsigned code, whether given alone or in a
    // one-character string.
    EXPECT_EQ(mb_MbClass::calcByteCrc('\xE9', 0x1234), mb_MbClass::calcByteCrc(0xE9, 0x1234));
    EXPECT_EQ(mb_MbClass::calcByteCrc("\xE9", 0x1234), mb_MbClass::calcByteCrc(0xE9, 0x1234));
    EXPECT_EQ(mb_MbClass::calcByteCrc(0xE9U, 0x1234), mb_MbClass::calcByteCrc(std::uint8_t{0xE9}, 0x1234));
    // Only a single character or a value 0..255 is accepted: "AB" and 256 throw.
    EXPECT_THROW(mb_MbClass::calcByteCrc("AB", 0xFFFF), mb::FramingError);
    EXPECT_THROW(mb_MbClass::calcByteCrc(256, 0xFFFF), mb::FramingError);
}

TEST(ModbusReplies, ExpectedLengths) {
    struct Case {
        int fc;
        long long n;
        int rtu;
        int tcp;
    };
    // RTU read reply is slave, function, byte count, data and two CRC bytes, so 15 input registers
    // give 3 + 30 + 2 = 35; writes (16, 6, 15) give 8 (slave, function, four echo bytes, CRC);
    // coil and discrete reads pack 8 per byte, so 10 or 16 give 2 data bytes, 7 in all.
    const std::vector<Case> cases = {
        {4, 15, 35, 39}, {4, 5, 15, 19}, {3, 2, 9, 13},  {3, 99, 203, 207}, {16, 99, 8, 12}, {6, 1, 8, 12},
        {15, 10, 8, 12}, {1, 10, 7, 11}, {2, 16, 7, 11}, {3, 0, 5, 9},      {7, 3, 3, 7},
    };
    // TCP replaces the slave byte and CRC (3 bytes) with the 7-byte MBAP header, so every TCP
    // length is the RTU length plus 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fc) + " x " + std::to_string(c.n));
        EXPECT_EQ(mb_MbClass::getResponseExpectedBytes(mb_MB_TYPE_RTU, c.fc, c.n), c.rtu);
        EXPECT_EQ(mb_MbClass::getResponseExpectedBytes(mb_MB_TYPE_TCP, c.fc, c.n), c.tcp);
    }
}

// A transport that is neither RTU nor TCP is refused, by framing, lengths and checks alike, and
// leaves nothing framed behind.
TEST(ModbusFraming, AnUnknownTransportIsRefusedEverywhere) {
    // A valid RTU frame first, so each refused transport is shown to clear it.
    mb_MbClass m;
    m.preparePdu(mb_RD_HD, 7235, 2);
    m.prepareAdu(mb_MB_TYPE_RTU, 55);
    // -1, 2, 5 and 9 are neither RTU nor TCP; checks refuse them by throwing rather than by
    // returning a verdict.
    for (const int unknown : {-1, 2, 5, 9}) {
        SCOPED_TRACE(unknown);
        EXPECT_THROW(m.prepareAdu(unknown, 55), mb::FramingError);
        EXPECT_TRUE(m.aduBuf.empty());
        EXPECT_THROW(mb_MbClass::getResponseExpectedBytes(unknown, 3, 2), mb::FramingError);
        EXPECT_THROW(m.checkMbResponse(unknown, 55, mb_RD_HD, 4, 9, Bytes(9, 0)), mb::FramingError);
        EXPECT_THROW(m.CheckResponse(unknown, mb_RD_HD, 2, 9, 55, Bytes(9, 0)), mb::FramingError);
    }
}

// Appends the CRC of all bytes so far, low byte first, as RTU frames carry it.
Bytes withCrc(Bytes b) {
    const auto crc = mb_MbClass::Crc16(b, b.size());
    b.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    b.push_back(static_cast<std::uint8_t>(crc >> 8));
    return b;
}

// exception defaults to none, so a case that names no code requires lastException to be empty.
struct ReplyCase {
    const char* name;
    std::optional<Bytes> reply;
    mb::Verdict verdict;
    std::optional<std::uint8_t> exception = std::nullopt;
};

// check closes over the same m, so the verdict and exception read back are the ones that check
// just recorded; a true result must go with Ok and nothing else.
void expectVerdicts(mb_MbClass& m, const std::vector<ReplyCase>& cases,
                    const std::function<bool(const std::optional<Bytes>&)>& check) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.reply), c.verdict == mb::Verdict::Ok);
        EXPECT_EQ(m.lastVerdict(), c.verdict) << mb::describe(m.lastVerdict());
        EXPECT_EQ(m.lastException(), c.exception);
    }
}

// Reply to "write 5 at 7244" (function 16, one register), as built on the same object.
TEST(ModbusReplies, WriteReplyRtu) {
    // Framed on m so CheckResponse can compare the echoed address and count with this request.
    mb_MbClass m;
    m.preparePdu(mb_WR_MULTI, 7244, 1, Bytes{0, 5});
    m.prepareAdu(mb_MB_TYPE_RTU, 55);
    // 0x37, 0x10, address 1C 4C, count 00 01, then CRC 0x18C2 stored as C2 18.
    const Bytes good{0x37, 0x10, 0x1C, 0x4C, 0x00, 0x01, 0xC2, 0x18};
    // Absent is Missing but empty is WrongLength; an exception counts only as a whole five-byte
    // frame from slave 55 with a good CRC, anything else is measured against the 8 bytes expected,
    // so an 8-byte frame with 0x90 is a wrong function.
    const std::vector<ReplyCase> cases = {
        {"good", good, mb::Verdict::Ok},
        {"none", std::nullopt, mb::Verdict::Missing},
        {"empty", Bytes{}, mb::Verdict::WrongLength},
        {"one byte short", Bytes(good.begin(), good.end() - 1), mb::Verdict::WrongLength},
        {"one byte long",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }(),
         mb::Verdict::WrongLength},
        {"CRC bytes swapped", Bytes{0x37, 0x10, 0x1C, 0x4C, 0x00, 0x01, 0x18, 0xC2}, mb::Verdict::BadCrc},
        {"slave 54", withCrc({0x36, 0x10, 0x1C, 0x4C, 0x00, 0x01}), mb::Verdict::WrongAddress},
        {"function 0x90 at full length", withCrc({0x37, 0x90, 0x1C, 0x4C, 0x00, 0x01}), mb::Verdict::WrongFunction},
        {"function 3", withCrc({0x37, 0x03, 0x1C, 0x4C, 0x00, 0x01}), mb::Verdict::WrongFunction},
        {"other address echoed", withCrc({0x37, 0x10, 0x1C, 0x4D, 0x00, 0x01}), mb::Verdict::WrongEcho},
        {"other count echoed", withCrc({0x37, 0x10, 0x1C, 0x4C, 0x00, 0x02}), mb::Verdict::WrongEcho},
        {"exception 4", withCrc({0x37, 0x90, 0x04}), mb::Verdict::Exception, 4},
        {"exception with a bad CRC", Bytes{0x37, 0x90, 0x04, 0x00, 0x00}, mb::Verdict::WrongLength},
        {"exception from slave 54", withCrc({0x36, 0x90, 0x04}), mb::Verdict::WrongLength},
    };
    expectVerdicts(m, cases, [&](const std::optional<Bytes>& r) {
        return m.CheckResponse(mb_MB_TYPE_RTU, mb_WR_MULTI, 1, 8, 55, r);
    });
    // The same good reply fails when slave 54 is expected.
    EXPECT_FALSE(m.CheckResponse(mb_MB_TYPE_RTU, mb_WR_MULTI, 1, 8, 54, good));
    EXPECT_EQ(m.lastVerdict(), mb::Verdict::WrongAddress);
    EXPECT_FALSE(m.CheckResponse(mb_MB_TYPE_RTU, mb_WR_MULTI, 1, 8));  // no slave, no reply

    // Checked without the request on this object: the count is still checked, the address cannot be.
    mb_MbClass fresh;
    // fresh holds no request: the address echo 1C 4D passes, while the count is still compared
    // with the count argument, so count 2 fails.
    EXPECT_TRUE(fresh.CheckResponse(mb_MB_TYPE_RTU, mb_WR_MULTI, 1, 8, 55, good));
    EXPECT_TRUE(
        fresh.CheckResponse(mb_MB_TYPE_RTU, mb_WR_MULTI, 1, 8, 55, withCrc({0x37, 0x10, 0x1C, 0x4D, 0x00, 0x01})));
    EXPECT_FALSE(fresh.CheckResponse(mb_MB_TYPE_RTU, mb_WR_MULTI, 2, 8, 55, good));
}

TEST(ModbusReplies, WriteReplyTcp) {
    mb_MbClass m;
    m.preparePdu(mb_WR_MULTI, 7244, 1, Bytes{0, 5});
    m.prepareAdu(mb_MB_TYPE_TCP);
    // MBAP 00 01 00 00 00 06 with unit 7, then function 0x10 and the echoed 1C 4C 00 01.
    const Bytes good{0, 1, 0, 0, 0, 6, 7, 0x10, 0x1C, 0x4C, 0x00, 0x01};
    // Good reply with one byte replaced: 1 is the low transaction byte, 3 protocol, 5 length, 6
    // unit, 7 function, 9 address low, 11 count low.
    auto with = [&](std::size_t at, std::uint8_t v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    // Any header field off gives BadHeader; a 9-byte exception with unit 7 is accepted with code
    // 2, while with unit 8 it is measured against the 12 bytes expected.
    const std::vector<ReplyCase> cases = {
        {"good", good, mb::Verdict::Ok},
        {"none", std::nullopt, mb::Verdict::Missing},
        {"one byte short", Bytes(good.begin(), good.end() - 1), mb::Verdict::WrongLength},
        {"transaction 2", with(1, 2), mb::Verdict::BadHeader},
        {"protocol 1", with(3, 1), mb::Verdict::BadHeader},
        {"length field 7", with(5, 7), mb::Verdict::BadHeader},
        {"unit 8", with(6, 8), mb::Verdict::BadHeader},
        {"function 3", with(7, 3), mb::Verdict::WrongFunction},
        {"other address echoed", with(9, 0x4D), mb::Verdict::WrongEcho},
        {"other count echoed", with(11, 2), mb::Verdict::WrongEcho},
        {"exception 2", Bytes{0, 1, 0, 0, 0, 3, 7, 0x90, 0x02}, mb::Verdict::Exception, 2},
        {"exception, unit 8", Bytes{0, 1, 0, 0, 0, 3, 8, 0x90, 0x02}, mb::Verdict::WrongLength},
    };
    expectVerdicts(m, cases, [&](const std::optional<Bytes>& r) {
        return m.CheckResponse(mb_MB_TYPE_TCP, mb_WR_MULTI, 1, 12, 55, r);
    });
}

// Reply to "read 2 holding registers from 7235", registers 1 and 2.
TEST(ModbusReplies, ReadReplyBothChecks) {
    // Only the PDU is framed here; the replies are still judged with slave 55 and transaction 1.
    mb_MbClass m;
    m.preparePdu(mb_RD_HD, 7235, 2);
    // 0x37, function 3, byte count 4, registers 0001 and 0002, CRC low byte first.
    const Bytes rtuGood{0x37, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02, 0x7C, 0x31};
    // Length field 7 covers unit, function, byte count and four data bytes.
    const Bytes tcpGood{0, 1, 0, 0, 0, 7, 7, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02};
    // "damaged data" changes a register but keeps the old CRC, so it fails as BadCrc; 0x83 is
    // function 3 with the exception bit.
    const std::vector<ReplyCase> rtu = {
        {"good", rtuGood, mb::Verdict::Ok},
        {"byte count 5", withCrc({0x37, 0x03, 0x05, 0x00, 0x01, 0x00, 0x02}), mb::Verdict::WrongByteCount},
        {"function 4", withCrc({0x37, 0x04, 0x04, 0x00, 0x01, 0x00, 0x02}), mb::Verdict::WrongFunction},
        {"slave 56", withCrc({0x38, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02}), mb::Verdict::WrongAddress},
        {"damaged data", Bytes{0x37, 0x03, 0x04, 0x00, 0x01, 0x00, 0x03, 0x7C, 0x31}, mb::Verdict::BadCrc},
        {"exception 2", withCrc({0x37, 0x83, 0x02}), mb::Verdict::Exception, 2},
        {"none", std::nullopt, mb::Verdict::Missing},
    };
    // checkMbResponse takes the byte count 4 and the slave first, CheckResponse the register count
    // 2 and the slave later; each case must give the same verdict through both.
    expectVerdicts(m, rtu, [&](const std::optional<Bytes>& r) {
        return m.checkMbResponse(mb_MB_TYPE_RTU, 55, mb_RD_HD, 4, 9, r);
    });
    expectVerdicts(
        m, rtu, [&](const std::optional<Bytes>& r) { return m.CheckResponse(mb_MB_TYPE_RTU, mb_RD_HD, 2, 9, 55, r); });

    auto with = [&](std::size_t at, std::uint8_t v) {
        Bytes b = tcpGood;
        b[at] = v;
        return b;
    };
    // The byte count must be exactly 4: 2 and 6 fail even with the frame length unchanged.
    const std::vector<ReplyCase> tcp = {
        {"good", tcpGood, mb::Verdict::Ok},
        {"byte count 2", with(8, 2), mb::Verdict::WrongByteCount},
        {"byte count 6", with(8, 6), mb::Verdict::WrongByteCount},
        {"function 4", with(7, 4), mb::Verdict::WrongFunction},
        {"transaction 0", with(1, 0), mb::Verdict::BadHeader},
        {"unit 1", with(6, 1), mb::Verdict::BadHeader},
        {"length field 6", with(5, 6), mb::Verdict::BadHeader},
        {"one byte long",
         [&] {
             Bytes b = tcpGood;
             b.push_back(0);
             return b;
         }(),
         mb::Verdict::WrongLength},
        {"exception 3", Bytes{0, 1, 0, 0, 0, 3, 7, 0x83, 0x03}, mb::Verdict::Exception, 3},
    };
    expectVerdicts(m, tcp, [&](const std::optional<Bytes>& r) {
        return m.checkMbResponse(mb_MB_TYPE_TCP, 55, mb_RD_HD, 4, 13, r);
    });
    expectVerdicts(
        m, tcp, [&](const std::optional<Bytes>& r) { return m.CheckResponse(mb_MB_TYPE_TCP, mb_RD_HD, 2, 13, 55, r); });

    // The byte count the caller asks for must match the data the reply carries.
    EXPECT_FALSE(m.checkMbResponse(mb_MB_TYPE_TCP, 55, mb_RD_HD, 2, 13, tcpGood));
    // Three registers would need 6 data bytes, not the 4 this reply carries.
    EXPECT_FALSE(m.CheckResponse(mb_MB_TYPE_RTU, mb_RD_HD, 3, 9, 55, rtuGood));
    // A check never reads past a reply shorter than the caller's contract.
    EXPECT_FALSE(m.checkMbResponse(mb_MB_TYPE_RTU, 55, mb_RD_HD, 0, 2, Bytes{0x37, 0x03}));
    // Expected lengths 2 and 3 are shorter than any reply header; the check must fail without
    // indexing past the bytes given.
    EXPECT_FALSE(m.CheckResponse(mb_MB_TYPE_TCP, mb_RD_HD, 0, 3, 55, Bytes{0, 1, 0}));

    // Slave, function, byte count and CRC are stripped, leaving the 4 data bytes.
    EXPECT_EQ(mb::readPayload(mb_MB_TYPE_RTU, rtuGood).size(), 4U);
    // Byte 3 of the TCP payload is the low byte of register 2.
    EXPECT_EQ(mb::readPayload(mb_MB_TYPE_TCP, tcpGood)[3], 2);
    // Too short for a header gives an empty payload; only an unknown transport throws.
    EXPECT_TRUE(mb::readPayload(mb_MB_TYPE_TCP, Bytes{0, 1}).empty());
    EXPECT_THROW(mb::readPayload(2, rtuGood), mb::FramingError);
}

TEST(ModbusReplies, SingleWriteEchoesAddressAndValue) {
    mb_MbClass m;
    m.preparePdu(mb_WR_SINGLE, 7244, 1, Bytes{0x12, 0x34});
    // Function 6 replies with the request itself, address 1C 4C and value 12 34, so a changed
    // value is a wrong echo.
    EXPECT_TRUE(m.CheckResponse(mb_MB_TYPE_RTU, mb_WR_SINGLE, 1, 8, 55, withCrc({0x37, 6, 0x1C, 0x4C, 0x12, 0x34})));
    EXPECT_FALSE(m.CheckResponse(mb_MB_TYPE_RTU, mb_WR_SINGLE, 1, 8, 55, withCrc({0x37, 6, 0x1C, 0x4C, 0x12, 0x35})));
    EXPECT_EQ(m.lastVerdict(), mb::Verdict::WrongEcho);
}

}  // namespace

// Counts far outside 16 bits: refused or rejected before any arithmetic on them, so nothing
// overflows (the sanitizer build shows an overflow as a failure).
TEST(ModbusFraming, HugeCountsAreRefusedWithoutOverflow) {
    mb_MbClass m;
    // LLONG_MAX / 2 + 1 is the smallest count whose doubling into bytes passes LLONG_MAX;
    // LLONG_MIN and -1 cannot be counts at all.
    for (const long long count : {LLONG_MIN, LLONG_MIN + 1, -1LL, LLONG_MAX, LLONG_MAX / 2 + 1}) {
        SCOPED_TRACE(count);
        for (const int fc : {mb_WR_MULTI, mb_WR_MULTI_COILS}) {
            // Refused before a byte count is worked out from the count.
            EXPECT_THROW(m.preparePdu(fc, 0, count, Bytes{}), mb::FramingError);
        }
        EXPECT_THROW(mb_MbClass::getResponseExpectedBytes(mb_MB_TYPE_TCP, mb_RD_HD, count), mb::FramingError);
        // A read reply whose header is sound: its byte count can never match such a count.
        const Bytes tcpRead{0, 1, 0, 0, 0, 7, 7, 3, 4, 0, 1, 0, 2};
        const Bytes rtuRead = withCrc({0x37, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02});
        // No slave on TCP; the header is good, so the count comparison alone must fail.
        EXPECT_FALSE(m.CheckResponse(mb_MB_TYPE_TCP, mb_RD_HD, count, 13, std::nullopt, tcpRead));
        EXPECT_EQ(m.lastVerdict(), mb::Verdict::WrongByteCount);
        // Input-register and coil reads also turn counts into byte counts, so both are checked on
        // RTU.
        EXPECT_FALSE(m.CheckResponse(mb_MB_TYPE_RTU, mb_RD_IN, count, 9, 55, rtuRead));
        EXPECT_FALSE(m.CheckResponse(mb_MB_TYPE_RTU, mb_RD_COILS, count, 9, 55, rtuRead));
    }
    // The largest counts that fit still frame.
    m.preparePdu(mb_WR_MULTI, 0, 127, Bytes(254, 1));
    // 127 × 2 = 254 data bytes fit the byte count.
    EXPECT_EQ(m.pduBuf[5], 254);
    m.preparePdu(mb_WR_MULTI_COILS, 0, 2040, Bytes(255, 1));
    EXPECT_EQ(m.pduBuf[5], 255);
}

// A request framed with a transaction identifier of its own wants that identifier back.
TEST(ModbusReplies, TcpReplyMustEchoTheRequestsTransaction) {
    mb_MbClass m;
    m.preparePdu(mb_RD_HD, 7235, 2);
    // Third argument sets the transaction; the slave is left out as TCP does not use it.
    m.prepareAdu(mb_MB_TYPE_TCP, std::nullopt, 0x1234);
    EXPECT_EQ(Bytes(m.aduBuf.begin(), m.aduBuf.begin() + 2), (Bytes{0x12, 0x34}));
    // Read big-endian from the first two bytes.
    EXPECT_EQ(mb::tcpTransaction(m.aduBuf), 0x1234);
    const Bytes answer{0x12, 0x34, 0, 0, 0, 7, 7, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02};
    // The reply echoes 12 34 and passes.
    EXPECT_TRUE(m.checkMbResponse(mb_MB_TYPE_TCP, 55, mb_RD_HD, 4, 13, answer));
    Bytes stale = answer;
    stale[1] = 0x33;  // the reply to the request before
    EXPECT_FALSE(m.checkMbResponse(mb_MB_TYPE_TCP, 55, mb_RD_HD, 4, 13, stale));
    EXPECT_EQ(m.lastVerdict(), mb::Verdict::BadHeader);
    // An exception with the right transaction is recognized; one with another transaction is not,
    // though its bytes otherwise form a good exception.
    EXPECT_FALSE(m.CheckResponse(mb_MB_TYPE_TCP, mb_RD_HD, 2, 9, 55, Bytes{0x12, 0x34, 0, 0, 0, 3, 7, 0x83, 0x02}));
    EXPECT_EQ(m.lastVerdict(), mb::Verdict::Exception);
    EXPECT_FALSE(m.CheckResponse(mb_MB_TYPE_TCP, mb_RD_HD, 2, 9, 55, Bytes{0x12, 0x35, 0, 0, 0, 3, 7, 0x83, 0x02}));
    EXPECT_NE(m.lastVerdict(), mb::Verdict::Exception);
}

// Replies on an RTU byte stream: where a frame ends, and which frames could pass as the reply to
// a request.
TEST(ModbusRtuStream, FrameLengthsFromTheHeader) {
    // length nullopt means more bytes are needed to tell; 0 means the header cannot start a known
    // reply.
    struct Case {
        const char* name;
        Bytes head;
        std::optional<std::size_t> length;
    };
    // Read length is 3 header bytes + byte count + 2 CRC, so 4 → 9, 198 → 203, 10 → 15; write
    // replies are 8 and exceptions 5; 0x95 is an exception to function 0x15, which has no known
    // length, so 0.
    const std::vector<Case> cases = {
        {"nothing", {}, std::nullopt},
        {"the address alone", {0x37}, std::nullopt},
        {"read, no byte count yet", {0x37, 0x03}, std::nullopt},
        {"read of 2 registers", {0x37, 0x03, 0x04}, 9},
        {"read of 99 registers", {0x37, 0x03, 198, 0, 0}, 203},
        {"input read of 5", {0x37, 0x04, 10}, 15},
        {"write reply", {0x37, 0x10}, 8},
        {"exception", {0x37, 0x83}, 5},
        {"exception to an unknown function", {0x37, 0x85 + 0x10}, 0},
        {"no function", {0x37, 0x00}, 0},
        {"unknown function", {0x37, 0x2B, 0x0E}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mb::rtuReplyLength(c.head), c.length) << c.name;
    }
}

TEST(ModbusRtuStream, RepliesAndRequestsThatPassForEachOther) {
    // Writes carry 2 bytes of value 1 per register, so two writes of equal count have identical
    // data.
    const auto frame = [](int fc, int addr, int count) {
        mb_MbClass m;
        if (fc == mb_WR_MULTI) {
            m.preparePdu(fc, addr, count, Bytes(static_cast<std::size_t>(2 * count), 1));
        } else {
            m.preparePdu(fc, addr, count);
        }
        m.prepareAdu(mb_MB_TYPE_RTU, 55);
        return m.aduBuf;
    };
    const Bytes read688 = frame(mb_RD_IN, 688, 5);
    const Bytes read596 = frame(mb_RD_IN, 596, 5);
    const Bytes read125 = frame(mb_RD_IN, 125, 15);
    const Bytes hold596 = frame(mb_RD_HD, 596, 5);
    const Bytes write0 = frame(mb_WR_MULTI, 0, 99);
    const Bytes write113 = frame(mb_WR_MULTI, 113, 99);
    // Same function and count at different addresses are alike for reads, whose replies carry no
    // address.
    EXPECT_TRUE(mb::rtuRequestsAlike(read688, read596));
    EXPECT_FALSE(mb::rtuRequestsAlike(read688, read125));
    // Input and holding reads differ in function.
    EXPECT_FALSE(mb::rtuRequestsAlike(read596, hold596));
    // Writes at different addresses differ, since their replies echo the address; an identical
    // write is alike.
    EXPECT_FALSE(mb::rtuRequestsAlike(write0, write113));
    EXPECT_TRUE(mb::rtuRequestsAlike(write0, frame(mb_WR_MULTI, 0, 99)));

    // 15-byte reply to a five-register input read: function 4, byte count 10, ten data bytes, CRC.
    const Bytes version = withCrc({0x37, 0x04, 10, '0', '1', '.', '0', '0', '.', '1', '5', 0, 0});
    EXPECT_TRUE(mb::rtuReplyAlike(version, read596, 15));
    // Not alike when the expected length or the function differs.
    EXPECT_FALSE(mb::rtuReplyAlike(version, read125, 35));
    EXPECT_FALSE(mb::rtuReplyAlike(version, hold596, 15));
    // An exception to function 4 (0x84) fits any function-4 read whatever its expected length.
    EXPECT_TRUE(mb::rtuReplyAlike(withCrc({0x37, 0x84, 0x02}), read125, 35));  // an exception to function 4
    // A write reply echoing address 0 and count 99 fits the write at 0 only.
    const Bytes echo0 = withCrc({0x37, 0x10, 0x00, 0x00, 0x00, 99});
    EXPECT_TRUE(mb::rtuReplyAlike(echo0, write0, 8));
    EXPECT_FALSE(mb::rtuReplyAlike(echo0, write113, 8));
}

// Whole frames of one slave in a byte stream: everything before one is noise, and the start of
// a frame still coming is kept.
TEST(ModbusRtuStream, WholeFramesAmongNoise) {
    // Nine-byte read reply from slave 0x37; broken flips a data bit so the CRC no longer matches.
    const Bytes reply = withCrc({0x37, 0x03, 0x04, 0x12, 0x34, 0x00, 0x01});
    Bytes broken = reply;
    broken[4] ^= 0x40;
    // Same content from slave 0x38, with its own good CRC.
    const Bytes otherSlave = withCrc({0x38, 0x03, 0x04, 0x12, 0x34, 0x00, 0x01});
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    // start is how many leading bytes are dropped as noise; length is the whole frame at that
    // start, 0 when none is complete yet.
    struct Case {
        const char* name;
        Bytes stream;
        mb::RtuFrameFound found;
    };
    // The 0x37 ending the noise cannot begin a valid frame; broken and foreign frames are passed
    // over whole (9); 0x37 0x03 0xC6 announces a 203-byte read that never completes, yet the reply
    // behind it is found at 3; an unfinished reply is kept at its start, with leading noise
    // counted off.
    const std::vector<Case> cases = {
        {"nothing", {}, {0, 0}},
        {"a whole reply", reply, {0, 9}},
        {"noise, then a reply", join({{0x00, 0xFF, 0x37}, reply}), {3, 9}},
        {"a bad CRC, then a reply", join({broken, reply}), {9, 9}},
        {"another slave's frame, then a reply", join({otherSlave, reply}), {9, 9}},
        {"noise that announces a long frame, then a reply", join({{0x37, 0x03, 0xC6}, reply}), {3, 9}},
        {"the first part of a reply", Bytes(reply.begin(), reply.begin() + 5), {0, 0}},
        {"noise, then the first part of a reply",
         join({{0x11, 0x22}, Bytes(reply.begin(), reply.begin() + 3)}),
         {2, 0}},
        {"a bad CRC alone", broken, {9, 0}},
        {"an exception with a bad CRC", {0x37, 0x83, 0x02, 0x00, 0x00}, {5, 0}},
        {"an exception", withCrc({0x37, 0x83, 0x02}), {0, 5}},
    };
    for (const Case& c : cases) {
        // Searched for slave 0x37 only.
        const mb::RtuFrameFound got = mb::findRtuFrame(c.stream, 0x37);
        EXPECT_EQ(got.start, c.found.start) << c.name;
        EXPECT_EQ(got.length, c.found.length) << c.name;
    }
}
