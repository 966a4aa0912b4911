// The simulator itself: register map, request log, unit/slave filter and every fault switch,
// over TCP loopback and over its pty. Frames are written out by hand here (and a libmodbus
// client is used for plain reads and writes) so these tests do not lean on the tool's framing.
#include <gtest/gtest.h>

#include <modbus/modbus.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sim/raw_client.h"
#include "sim/simulator.h"

namespace sim {
// Google Test finds a PrintTo overload by argument-dependent lookup, so it must sit in namespace
// sim. With it, failure messages show a Link parameter as "TCP" or "RTU" instead of raw bytes.
void PrintTo(Link link, std::ostream* os) { *os << (link == Link::Tcp ? "TCP" : "RTU"); }
}  // namespace sim

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Computes the Modbus RTU CRC-16 over the first n bytes of b, which lets a test check a whole
// frame or only its head. It starts from 0xFFFF and uses the reflected polynomial 0xA001, and the
// frame carries the low byte first.
std::uint16_t crc16(const Bytes& b, std::size_t n) {
    unsigned crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= b[i];
        for (int k = 0; k < 8; ++k) {
            // For each bit, low bit first: when the bit shifted out is 1, the shifted value is
            // XORed with 0xA001; otherwise it is only shifted.
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ 0xA001U : crc >> 1;
        }
    }
    return static_cast<std::uint16_t>(crc);
}

// The frame needs at least one byte before its two CRC bytes. For a 9-byte RTU read reply, the CRC
// of bytes 0..6 must equal b[7] | b[8] << 8, with the low byte sent first.
bool crcOk(const Bytes& b) {
    return b.size() >= 3 && crc16(b, b.size() - 2) == (b[b.size() - 2] | (b[b.size() - 1] << 8));
}

// A request PDU wrapped for one link: MBAP header (transaction 1, unit) or slave address + CRC.
Bytes wrap(sim::Link link, const Bytes& pdu, int unitOrSlave) {
    // TCP builds the MBAP header with transaction 0x0001 and protocol 0. RTU builds the slave
    // address, then the PDU, then the CRC.
    Bytes out;
    if (link == sim::Link::Tcp) {
        // The MBAP length counts the unit byte plus the PDU. The 5-byte kReadPasscode gives 6, so
        // the header is {0,1,0,0,0,6,unit}.
        const auto len = pdu.size() + 1;
        out = {0,
               1,
               0,
               0,
               static_cast<std::uint8_t>(len >> 8),
               static_cast<std::uint8_t>(len & 0xFF),
               static_cast<std::uint8_t>(unitOrSlave)};
        out.insert(out.end(), pdu.begin(), pdu.end());
    } else {
        out.push_back(static_cast<std::uint8_t>(unitOrSlave));
        out.insert(out.end(), pdu.begin(), pdu.end());
        // The CRC covers the address and the PDU, and it is appended low byte first. kReadPasscode
        // for slave 55 becomes an 8-byte frame.
        const auto crc = crc16(out, out.size());
        out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        out.push_back(static_cast<std::uint8_t>(crc >> 8));
    }
    return out;
}

// Addresses the simulator's own unit 7 or slave 55, so the request passes its unit/slave filter.
Bytes request(sim::Link link, const Bytes& pdu) {
    return wrap(link, pdu, link == sim::Link::Tcp ? sim::kUnitId : sim::kRtuSlave);
}

// Function 3 from 0x1C43 (7235) for 2 registers reads the passcode and its enable register. Below
// it, function 16 at 0x1C4C (7244) writes 1 register, with byte count 2 and value 0x0005.
const Bytes kReadPasscode{0x03, 0x1C, 0x43, 0x00, 0x02};                 // 2 holding from 7235
const Bytes kWrite7244{0x10, 0x1C, 0x4C, 0x00, 0x01, 0x02, 0x00, 0x05};  // 7244 := 5

// Each TEST_P runs twice, once for each Link value. Only the server for that link is started.
class SimTest : public ::testing::TestWithParam<sim::Link> {
protected:
    // SetUp fixes the passcode at 1 and the enable at 2, so every read of kReadPasscode answers
    // the data bytes 0,1,0,2.
    void SetUp() override {
        if (GetParam() == sim::Link::Tcp) {
            port = simulator.startTcp();
        } else {
            path = simulator.startRtuPty();
        }
        client = open();
        simulator.setPasscode(1, 2);
    }

    // Builds a fresh raw client for the current link. A test calls it again when a dropped TCP
    // connection must be replaced.
    std::unique_ptr<sim::RawLink> open() {
        if (GetParam() == sim::Link::Tcp) {
            return std::make_unique<sim::RawTcpClient>(port);
        }
        return std::make_unique<sim::RawSerial>(path);
    }

    bool tcp() const { return GetParam() == sim::Link::Tcp; }
    // A TCP reply has its 7-byte MBAP header before the function code; an RTU reply has 1 address
    // byte. head() - 1 is therefore the unit or slave byte.
    std::size_t head() const { return tcp() ? 7 : 1; }  // where the reply PDU starts
    // Reply lengths of the two requests above.
    std::size_t readLen() const { return tcp() ? 13 : 9; }
    // The function 16 reply echoes the function, address and quantity, which is 5 PDU bytes:
    // 7+5=12 on TCP and 1+5+2=8 on RTU. The read reply has 6 PDU bytes, giving 13 or 9.
    std::size_t writeLen() const { return tcp() ? 12 : 8; }

    // Sends one request and collects up to `expected` bytes within `wait`. The tests read an empty
    // result as no reply.
    Bytes exchange(const Bytes& pdu, std::size_t expected, std::chrono::milliseconds wait = 2000ms) {
        client->send(request(GetParam(), pdu));
        return client->receive(expected, wait);
    }

    sim::Simulator simulator;
    int port = 0;
    std::string path;
    std::unique_ptr<sim::RawLink> client;
};

// The TCP length field is 7: the unit byte plus function 3, byte count 4 and four data bytes. 0x37
// is slave 55, and the last two RTU bytes are the CRC.
TEST_P(SimTest, AnswersReadsAndKeepsWrites) {
    const Bytes read = exchange(kReadPasscode, readLen());
    if (tcp()) {
        EXPECT_EQ(read, (Bytes{0, 1, 0, 0, 0, 7, 7, 3, 4, 0, 1, 0, 2}));
    } else {
        EXPECT_EQ(read, (Bytes{0x37, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02, 0x7C, 0x31}));
    }

    const Bytes written = exchange(kWrite7244, writeLen());
    if (tcp()) {
        EXPECT_EQ(written, (Bytes{0, 1, 0, 0, 0, 6, 7, 0x10, 0x1C, 0x4C, 0, 1}));
    } else {
        EXPECT_EQ(written, (Bytes{0x37, 0x10, 0x1C, 0x4C, 0x00, 0x01, 0xC2, 0x18}));
    }
    // The write reached the register map, not only the reply.
    EXPECT_EQ(simulator.holding(7244), 5);

    const auto log = simulator.log();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0].function, 3);
    EXPECT_EQ(log[0].address, 7235);
    EXPECT_EQ(log[0].count, 2);
    EXPECT_TRUE(log[0].answered);
    EXPECT_EQ(log[1].function, 16);
    EXPECT_EQ(log[1].address, 7244);
    EXPECT_EQ(log[1].count, 1);
    EXPECT_EQ(log[1].data, (std::vector<std::uint16_t>{5}));
    EXPECT_EQ(log[1].frame, request(GetParam(), kWrite7244));
    // The log keeps arrival order, so the timestamps never go backwards.
    EXPECT_LE(log[0].time, log[1].time);
    EXPECT_EQ(log[1].link, GetParam());
}

// Unit 8 and slave 54 are not the simulator's. The request is logged, marked unanswered, and no
// reply comes back.
TEST_P(SimTest, AnswersOnlyItsOwnUnitOrSlave) {
    client->send(wrap(GetParam(), kReadPasscode, tcp() ? 8 : 54));
    EXPECT_TRUE(client->receive(1, 300ms).empty());
    // The log is filled on the serving thread, so the test waits for the entry instead of reading
    // the log right after the receive time-out.
    ASSERT_TRUE(simulator.waitForRequests(1, 1s));
    EXPECT_EQ(simulator.log()[0].unit, tcp() ? 8 : 54);
    EXPECT_FALSE(simulator.log()[0].answered);
    // The next request for the controller is answered as usual.
    EXPECT_EQ(exchange(kReadPasscode, readLen()).size(), readLen());
}

// 0x1F40 (8000) lies past the 7662 holding registers, so libmodbus itself replies. The exception
// PDU is 2 bytes, giving 9 bytes on TCP and 5 on RTU.
TEST_P(SimTest, LibmodbusExceptionForAddressOutsideTheMap) {
    const Bytes reply = exchange({0x03, 0x1F, 0x40, 0x00, 0x02}, tcp() ? 9 : 5);  // 8000
    ASSERT_EQ(reply.size(), tcp() ? 9U : 5U);
    EXPECT_EQ(reply[head()], 0x83);
    EXPECT_EQ(reply[head() + 1], MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
}

struct FaultCase {
    sim::Fault fault;
    const char* name;
};

// A separate name gives the fault tests their own instantiation on both links.
class SimFaultTest : public SimTest {};

// Each fault is injected for one request only, with a normal read before and after. The log ends
// with 9 entries: normal, seven faulted requests, then normal again.
TEST_P(SimFaultTest, EveryFaultSwitchOnceThenNormalAgain) {
    const Bytes normal = exchange(kReadPasscode, readLen());
    ASSERT_EQ(normal.size(), readLen());

    // Silence.
    simulator.inject(sim::Fault::Silence);
    // A short wait is enough, since no reply is coming.
    EXPECT_TRUE(exchange(kReadPasscode, readLen(), 300ms).empty());

    // Bad CRC: RTU CRC damaged, TCP last byte damaged; nothing else changes.
    simulator.inject(sim::Fault::BadCrc);
    Bytes r = exchange(kReadPasscode, readLen());
    ASSERT_EQ(r.size(), normal.size());
    EXPECT_NE(r, normal);
    // Only the last byte differs. On RTU that byte is the high CRC byte.
    EXPECT_TRUE(std::equal(r.begin(), r.end() - 1, normal.begin()));
    if (!tcp()) {
        EXPECT_FALSE(crcOk(r));
    }

    // Wrong slave / unit, framing otherwise sound.
    simulator.inject(sim::Fault::WrongSlave);
    r = exchange(kReadPasscode, readLen());
    ASSERT_EQ(r.size(), normal.size());
    // The byte before the PDU carries unit 8 on TCP or slave 56 on RTU.
    EXPECT_EQ(r[head() - 1], tcp() ? 8 : 56);
    if (!tcp()) {
        EXPECT_TRUE(crcOk(r));
    }

    // Wrong function, framing otherwise sound.
    simulator.inject(sim::Fault::WrongFunction);
    r = exchange(kReadPasscode, readLen());
    ASSERT_EQ(r.size(), normal.size());
    // Function 4 takes the place of the requested 3.
    EXPECT_EQ(r[head()], 4);
    if (!tcp()) {
        EXPECT_TRUE(crcOk(r));
    }

    // Exception reply with the code asked for.
    simulator.inject({.fault = sim::Fault::Exception, .exceptionCode = 6});
    // An exception reply is 2 PDU bytes long. 0x83 is function 3 with the high bit set, and 6 is
    // the code this plan chose.
    r = exchange(kReadPasscode, tcp() ? 9 : 5);
    ASSERT_EQ(r.size(), tcp() ? 9U : 5U);
    EXPECT_EQ(r[head()], 0x83);
    EXPECT_EQ(r[head() + 1], 6);
    if (!tcp()) {
        EXPECT_TRUE(crcOk(r));
    }

    // Short reply: one byte missing.
    simulator.inject(sim::Fault::ShortReply);
    // The reply never reaches readLen bytes, so receive runs out its 300 ms and returns what came.
    r = exchange(kReadPasscode, readLen(), 300ms);
    EXPECT_EQ(r, Bytes(normal.begin(), normal.end() - 1));

    // Split reply: the first chunk holds only the first part, the rest follows.
    simulator.inject({.fault = sim::Fault::SplitReply, .splitAt = 4, .splitDelay = 400ms});
    client->send(request(GetParam(), kReadPasscode));
    const Bytes first = client->receiveOnce(1s);
    EXPECT_EQ(first, Bytes(normal.begin(), normal.begin() + 4));
    Bytes rest = client->receive(normal.size() - first.size(), 1s);
    Bytes whole = first;
    whole.insert(whole.end(), rest.begin(), rest.end());
    EXPECT_EQ(whole, normal);

    // Every plan above had times 1, so all have been used up.
    EXPECT_EQ(simulator.pendingFaults(), 0U);
    EXPECT_EQ(exchange(kReadPasscode, readLen()), normal);

    const auto log = simulator.log();
    // Entry 1 (Silence) got no reply. Entry 5 is the Exception. Entry 8, the final read, ran
    // without a fault.
    ASSERT_EQ(log.size(), 9U);
    EXPECT_FALSE(log[1].answered);
    EXPECT_EQ(log[1].fault, sim::Fault::Silence);
    EXPECT_EQ(log[5].fault, sim::Fault::Exception);
    EXPECT_FALSE(log[8].fault.has_value());
}

// The plan matches function 16 only. The reply is 0x90 (16 | 0x80) with the default code 4, and
// 7244 keeps its value 1 because the write was not applied.
TEST_P(SimFaultTest, ExceptionLeavesTheRegistersAlone) {
    simulator.inject({.fault = sim::Fault::Exception, .function = 16});
    const Bytes r = exchange(kWrite7244, tcp() ? 9 : 5);
    ASSERT_EQ(r.size(), tcp() ? 9U : 5U);
    EXPECT_EQ(r[head()], 0x90);
    EXPECT_EQ(r[head() + 1], 4);
    EXPECT_EQ(simulator.holding(7244), 1);
}

// The read does not match, so it neither counts as the skip nor uses up a time. The first write is
// the skipped one, the next two are silenced, and the fifth is answered again.
TEST_P(SimFaultTest, PlansMatchFunctionAddressSkipAndTimes) {
    // Silence for the second and third write at 7244 only.
    simulator.inject({.fault = sim::Fault::Silence, .times = 2, .function = 16, .address = 7244, .skip = 1});
    EXPECT_EQ(exchange(kReadPasscode, readLen()).size(), readLen());  // other function
    EXPECT_EQ(exchange(kWrite7244, writeLen()).size(), writeLen());   // skipped
    EXPECT_TRUE(exchange(kWrite7244, writeLen(), 250ms).empty());
    EXPECT_TRUE(exchange(kWrite7244, writeLen(), 250ms).empty());
    EXPECT_EQ(exchange(kWrite7244, writeLen()).size(), writeLen());
    EXPECT_EQ(simulator.pendingFaults(), 0U);

    // clearFaults drops a pending plan that still had all 3 of its times left.
    simulator.inject(sim::Fault::Silence, 3);
    simulator.clearFaults();
    EXPECT_EQ(exchange(kReadPasscode, readLen()).size(), readLen());
}

// On TCP the dropped connection shows as peer-closed and needs a new client. On RTU the request
// only goes unanswered, and the same line answers the next one.
TEST_P(SimFaultTest, DroppedConnection) {
    simulator.inject(sim::Fault::DropConnection);
    EXPECT_TRUE(exchange(kReadPasscode, readLen(), 500ms).empty());
    // TCP: the connection is closed; RTU has no connection and stays silent only once.
    EXPECT_EQ(client->peerClosed(), tcp());
    if (tcp()) {
        client = open();
    }
    EXPECT_EQ(exchange(kReadPasscode, readLen()).size(), readLen());
}

// The first reply still carries 1234, and the map holds 4321 as soon as that reply is out. The
// second read then returns 4321.
TEST_P(SimFaultTest, PasscodeChangesAfterItWasRead) {
    simulator.setPasscode(1234, 1);
    simulator.changePasscodeAfterRead(4321);
    Bytes r = exchange(kReadPasscode, readLen());
    ASSERT_EQ(r.size(), readLen());
    // head() + 2 skips the function and byte-count bytes. This is the first register, read high
    // byte first.
    EXPECT_EQ(r[head() + 2] << 8 | r[head() + 3], 1234);
    EXPECT_EQ(simulator.holding(sim::kPasscodeAddr), 4321);
    r = exchange(kReadPasscode, readLen());
    ASSERT_EQ(r.size(), readLen());
    EXPECT_EQ(r[head() + 2] << 8 | r[head() + 3], 4321);
}

// A late reply goes out when the test releases it or, at the latest, right before the reply to
// the next request (unless later replies overtake it: then on release only); so does the copy of
// a double reply.
TEST_P(SimFaultTest, HeldRepliesGoOutOnReleaseOrBeforeTheNextReply) {
    // The baseline reply that each held reply must match byte for byte.
    const Bytes normal = exchange(kReadPasscode, readLen());
    ASSERT_EQ(normal.size(), readLen());

    simulator.inject(sim::Fault::LateReply);
    EXPECT_TRUE(exchange(kReadPasscode, readLen(), 300ms).empty());
    EXPECT_TRUE(simulator.holding());
    // Release sends the held reply, and holding() turns false once it has gone out.
    ASSERT_TRUE(simulator.releaseHeldReply());
    EXPECT_FALSE(simulator.holding());
    EXPECT_EQ(client->receive(readLen(), 2s), normal);

    simulator.inject(sim::Fault::LateReply);
    EXPECT_TRUE(exchange(kReadPasscode, readLen(), 300ms).empty());
    // The next request flushes the held read reply first, then gets its own write reply. The later
    // release still returns true because the bytes already went out.
    client->send(request(GetParam(), kWrite7244));
    EXPECT_EQ(client->receive(readLen(), 2s), normal);
    EXPECT_EQ(client->receive(writeLen(), 2s).size(), writeLen());
    EXPECT_TRUE(simulator.releaseHeldReply());  // it went out already

    // Overtaken: the reply to the next request goes out first, the late one only on release.
    simulator.inject(sim::FaultPlan{.fault = sim::Fault::LateReply, .overtaken = true});
    EXPECT_TRUE(exchange(kReadPasscode, readLen(), 300ms).empty());
    EXPECT_TRUE(simulator.holding());
    client->send(request(GetParam(), kWrite7244));
    EXPECT_EQ(client->receive(writeLen(), 2s).size(), writeLen());
    EXPECT_TRUE(simulator.holding());
    ASSERT_TRUE(simulator.releaseHeldReply());
    EXPECT_FALSE(simulator.holding());
    EXPECT_EQ(client->receive(readLen(), 2s), normal);

    // The reply comes at once and a copy stays held. The next request makes the copy go out ahead
    // of its own answer.
    simulator.inject(sim::Fault::DoubleReply);
    EXPECT_EQ(exchange(kReadPasscode, readLen()), normal);
    EXPECT_TRUE(simulator.holding());
    client->send(request(GetParam(), kReadPasscode));
    EXPECT_EQ(client->receive(readLen(), 2s), normal);  // the copy
    EXPECT_EQ(client->receive(readLen(), 2s), normal);  // the answer

    const auto log = simulator.log();
    // The log holds 8 requests: baseline, late, late, write, late overtaken, write, double, and
    // the final read.
    ASSERT_EQ(log.size(), 8U);
    EXPECT_EQ(log[1].fault, sim::Fault::LateReply);
    EXPECT_TRUE(log[1].answered);
    EXPECT_EQ(log[4].fault, sim::Fault::LateReply);
    EXPECT_EQ(log[6].fault, sim::Fault::DoubleReply);
}

// Supplies the parameter suffix of each test name, e.g.
// Links/SimTest.AnswersReadsAndKeepsWrites/Tcp.
std::string linkName(const ::testing::TestParamInfo<sim::Link>& p) { return p.param == sim::Link::Tcp ? "Tcp" : "Rtu"; }

// Both fixtures run on both links.
INSTANTIATE_TEST_SUITE_P(Links, SimTest, ::testing::Values(sim::Link::Tcp, sim::Link::Rtu), linkName);
INSTANTIATE_TEST_SUITE_P(Links, SimFaultTest, ::testing::Values(sim::Link::Tcp, sim::Link::Rtu), linkName);

// The header claims 7 bytes after the length field, but only the unit byte and a 5-byte PDU
// follow. The request counts as a framing error and is logged unanswered.
TEST(SimTcp, UnsoundMbapHeaderIsNotAnswered) {
    sim::Simulator simulator;
    const int port = simulator.startTcp();
    sim::RawTcpClient client(port);
    // Length field one too large: libmodbus alone would answer it; the simulator does not.
    client.send(Bytes{0, 1, 0, 0, 0, 7, 7, 3, 0x1C, 0x43, 0, 2});
    EXPECT_TRUE(client.receive(1, 300ms).empty());
    EXPECT_EQ(simulator.framingErrors(), 1);
    ASSERT_EQ(simulator.log().size(), 1U);
    EXPECT_FALSE(simulator.log()[0].answered);
}

// Every reply carries the transaction identifier of its request, a held copy too.
TEST(SimTcp, RepliesEchoTheTransactionIdentifier) {
    sim::Simulator simulator;
    sim::RawTcpClient client(simulator.startTcp());
    const Bytes read{0x12, 0x34, 0, 0, 0, 6, 7, 3, 0x1C, 0x43, 0, 2};
    client.send(read);
    Bytes r = client.receive(13, 2s);
    ASSERT_EQ(r.size(), 13U);
    EXPECT_EQ(r[0], 0x12);
    EXPECT_EQ(r[1], 0x34);

    simulator.inject({.fault = sim::Fault::Exception, .exceptionCode = 2});
    client.send(Bytes{0xAB, 0xCD, 0, 0, 0, 6, 7, 3, 0x1C, 0x43, 0, 2});
    r = client.receive(9, 2s);
    ASSERT_EQ(r.size(), 9U);
    EXPECT_EQ(r[0], 0xAB);
    EXPECT_EQ(r[1], 0xCD);

    simulator.inject(sim::Fault::DoubleReply);
    client.send(read);
    // The first reply comes at once with 0x1234. The held copy keeps that identifier when
    // transaction 9 flushes it, and only the real answer carries 9.
    EXPECT_EQ(client.receive(13, 2s).at(1), 0x34);
    client.send(Bytes{0, 9, 0, 0, 0, 6, 7, 3, 0x1C, 0x43, 0, 2});
    EXPECT_EQ(client.receive(13, 2s).at(1), 0x34);  // the copy, as it was
    EXPECT_EQ(client.receive(13, 2s).at(1), 9);
}

TEST(SimTcp, RefusedConnectionsThenAccepted) {
    sim::Simulator simulator;
    const int port = simulator.startTcp();
    // Only connections accepted from now on are refused. The refusals come before any request can
    // arrive.
    simulator.refuseConnections(2);
    for (int i = 0; i < 2; ++i) {
        // The kernel finishes the handshake before accept, so the constructor connects. The
        // simulator then resets the connection.
        sim::RawTcpClient refused(port);  // the kernel completes the handshake; then the reset
        EXPECT_TRUE(refused.receive(13, 2s).empty());
        EXPECT_TRUE(refused.peerClosed());
    }
    sim::RawTcpClient client(port);
    client.send(request(sim::Link::Tcp, kReadPasscode));
    EXPECT_EQ(client.receive(13, 2s).size(), 13U);
    EXPECT_EQ(simulator.connectionsRefused(), 2);
    EXPECT_EQ(simulator.connectionsAccepted(), 1);
    // Refused connections carry no requests, so the log holds only the one read.
    EXPECT_EQ(simulator.requestCount(), 1U);
}

TEST(SimMap, DefaultControllerThroughLibmodbusClient) {
    sim::Simulator simulator;
    const int port = simulator.startTcp();
    // modbus_free is the deleter, so the context is released on every exit path, including failed
    // ASSERTs.
    std::unique_ptr<modbus_t, decltype(&modbus_free)> ctx(modbus_new_tcp("127.0.0.1", port), &modbus_free);
    ASSERT_NE(ctx, nullptr);
    modbus_set_slave(ctx.get(), sim::kUnitId);
    ASSERT_EQ(modbus_connect(ctx.get()), 0);

    // Decodes registers high byte first, the order in which setInputText stores text.
    auto text = [](const std::uint16_t* r, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += static_cast<char>(r[i] >> 8);
            s += static_cast<char>(r[i] & 0xFF);
        }
        return s;
    };
    std::uint16_t regs[125];
    ASSERT_EQ(modbus_read_input_registers(ctx.get(), sim::kFirmwareAddr, 5, regs), 5);
    // Without setters, both firmware blocks, at 688 and 596, hold kDefaultFirmware.
    EXPECT_EQ(text(regs, 5), sim::kDefaultFirmware);
    ASSERT_EQ(modbus_read_input_registers(ctx.get(), sim::kFallbackFirmwareAddr, 5, regs), 5);
    EXPECT_EQ(text(regs, 5), sim::kDefaultFirmware);

    simulator.setIdentity("AB12", "SN42");
    ASSERT_EQ(modbus_read_input_registers(ctx.get(), sim::kIdentityAddr, 15, regs), 15);
    // The model fills 4 registers (8 bytes), NUL padded. The serial takes the next 11 registers
    // (22 bytes), of which only the first 5 bytes are checked.
    EXPECT_EQ(text(regs, 4), std::string("AB12\0\0\0\0", 8));
    EXPECT_EQ(text(regs + 4, 11).substr(0, 5), std::string("SN42\0", 5));

    // Every block of the map reads and keeps what is written: last program, last sequence.
    std::vector<std::uint16_t> block(99);
    for (int i = 0; i < 99; ++i) {
        block[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(1000 + i);
    }
    // Program 63 starts at 113*63 = 7119 and ends at 7217, still below the settings at 7232.
    ASSERT_EQ(modbus_write_registers(ctx.get(), sim::kProgramStep * 63, 99, block.data()), 99);
    EXPECT_EQ(simulator.program(63), block);
    EXPECT_EQ(simulator.program(62)[25], 6144);
    // Sequence 7 starts at 7278 + 48*7 = 7614 and ends at 7645, inside the 7662 holding registers.
    ASSERT_EQ(modbus_write_registers(ctx.get(), sim::kSequenceAddr + sim::kSequenceStep * 7, 32, block.data()), 32);
    EXPECT_EQ(simulator.sequence(7), std::vector<std::uint16_t>(block.begin(), block.begin() + 32));
    ASSERT_EQ(modbus_read_registers(ctx.get(), sim::kSettingsAddr, 16, regs), 16);
    EXPECT_EQ(std::vector<std::uint16_t>(regs, regs + 16), simulator.settings());

    const auto log = simulator.log();
    // The 6 requests are firmware, fallback, identity, the program write (log[3]), the sequence
    // write and the settings read.
    ASSERT_EQ(log.size(), 6U);
    EXPECT_EQ(log[3].data, block);
}

// Every request of a connect, an upload and a download, in their order, through a libmodbus client.
TEST(SimMap, ServesEveryExchangeOfConnectUploadAndDownload) {
    sim::Simulator simulator;
    const int port = simulator.startTcp();
    std::unique_ptr<modbus_t, decltype(&modbus_free)> ctx(modbus_new_tcp("127.0.0.1", port), &modbus_free);
    ASSERT_NE(ctx, nullptr);
    modbus_set_slave(ctx.get(), sim::kUnitId);
    ASSERT_EQ(modbus_connect(ctx.get()), 0);
    std::uint16_t regs[125];

    // Connect: identity, firmware, passcode.
    ASSERT_EQ(modbus_read_input_registers(ctx.get(), 125, 15, regs), 15);
    ASSERT_EQ(modbus_read_input_registers(ctx.get(), 688, 5, regs), 5);
    ASSERT_EQ(modbus_read_input_registers(ctx.get(), 596, 5, regs), 5);
    ASSERT_EQ(modbus_read_registers(ctx.get(), 7235, 2, regs), 2);

    // Upload: 64 programs, settings in three requests, 8 sequences.
    auto block = [](int tag, int n) {
        std::vector<std::uint16_t> b(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            b[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(tag * 256 + i);
        }
        return b;
    };
    for (int p = 0; p < sim::kPrograms; ++p) {
        // Program p takes 99 of its 113 registers, leaving a 14-register gap before the next
        // program.
        ASSERT_EQ(modbus_write_registers(ctx.get(), 113 * p, 99, block(p, 99).data()), 99) << p;
    }
    // Together these four writes cover 7233..7247 in three requests and leave 7232 untouched. Read
    // from 7232, regs[1..10] is 7233..7242, regs[11] is 7243, regs[12] is 7244 and regs[13..15] is
    // 7245..7247.
    ASSERT_EQ(modbus_write_registers(ctx.get(), 7245, 3, block(70, 3).data()), 3);
    ASSERT_EQ(modbus_write_registers(ctx.get(), 7244, 1, block(71, 1).data()), 1);  // screw mode Program
    ASSERT_EQ(modbus_write_registers(ctx.get(), 7243, 1, block(74, 1).data()), 1);  // screw mode Sequence
    ASSERT_EQ(modbus_write_registers(ctx.get(), 7233, 10, block(72, 10).data()), 10);
    for (int s = 0; s < sim::kSequences; ++s) {
        ASSERT_EQ(modbus_write_registers(ctx.get(), 7278 + 48 * s, 32, block(80 + s, 32).data()), 32) << s;
    }

    // Download reads back what was written; the gaps between blocks were never touched.
    ASSERT_EQ(modbus_read_registers(ctx.get(), 7232, 16, regs), 16);
    EXPECT_EQ(std::vector<std::uint16_t>(regs + 1, regs + 11), block(72, 10));
    EXPECT_EQ(regs[11], block(74, 1)[0]);
    EXPECT_EQ(regs[12], block(71, 1)[0]);
    EXPECT_EQ(std::vector<std::uint16_t>(regs + 13, regs + 16), block(70, 3));
    for (int p = 0; p < sim::kPrograms; ++p) {
        ASSERT_EQ(modbus_read_registers(ctx.get(), 113 * p, 99, regs), 99);
        ASSERT_EQ(std::vector<std::uint16_t>(regs, regs + 99), block(p, 99)) << p;
        // 113*p + 99 is the first register of the gap after program p. It stays 0 because no write
        // reaches it.
        ASSERT_EQ(simulator.holding(113 * p + 99), 0) << p;
    }
    for (int s = 0; s < sim::kSequences; ++s) {
        ASSERT_EQ(modbus_read_registers(ctx.get(), 7278 + 48 * s, 32, regs), 32);
        ASSERT_EQ(std::vector<std::uint16_t>(regs, regs + 32), block(80 + s, 32)) << s;
    }
    // The total is 4 connect reads, 64 program writes, 4 settings writes, 8 sequence writes, 1
    // settings read, 64 program reads and 8 sequence reads: 153.
    EXPECT_EQ(simulator.requestCount(), 4U + 64 + 4 + 8 + 1 + 64 + 8);
    EXPECT_EQ(simulator.framingErrors(), 0);
}

// One thread sets 7235 2000 times while the TCP thread serves 50 reads of it. Every reply must
// still arrive whole, with both threads going through mutex_ on the mapping.
TEST(SimMap, SettersAreSafeWhileServing) {
    sim::Simulator simulator;
    const int port = simulator.startTcp();
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            simulator.setHolding(7235, static_cast<std::uint16_t>(i));
        }
    });
    sim::RawTcpClient client(port);
    for (int i = 0; i < 50; ++i) {
        client.send(request(sim::Link::Tcp, kReadPasscode));
        ASSERT_EQ(client.receive(13, 2s).size(), 13U);
    }
    writer.join();
    EXPECT_EQ(simulator.requestCount(), 50U);
}

TEST(SimRtu, LibmodbusRtuClientOnThePty) {
    sim::Simulator simulator;
    const std::string path = simulator.startRtuPty();
    // A libmodbus RTU client at 9600 8N1 on the pty path, addressing slave 55.
    std::unique_ptr<modbus_t, decltype(&modbus_free)> ctx(modbus_new_rtu(path.c_str(), 9600, 'N', 8, 1), &modbus_free);
    ASSERT_NE(ctx, nullptr);
    modbus_set_slave(ctx.get(), sim::kRtuSlave);
    ASSERT_EQ(modbus_connect(ctx.get()), 0);
    const std::uint16_t values[3] = {3, 1, 2};
    ASSERT_EQ(modbus_write_registers(ctx.get(), 7245, 3, values), 3);
    std::uint16_t back[3] = {};
    ASSERT_EQ(modbus_read_registers(ctx.get(), 7245, 3, back), 3);
    EXPECT_EQ(std::vector<std::uint16_t>(back, back + 3), std::vector<std::uint16_t>(values, values + 3));
    // The line is closed before the unique_ptr frees the context.
    modbus_close(ctx.get());
}

}  // namespace
