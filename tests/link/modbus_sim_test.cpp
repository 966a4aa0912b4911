// Our frames against libmodbus: requests built by mb_MbClass go to the simulator over TCP
// loopback and over its pty; the replies libmodbus builds must pass our checks, and every
// fault the simulator injects must fail them with the right verdict.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "link/modbus.h"
#include "sim/raw_client.h"
#include "sim/simulator.h"

using namespace std::chrono_literals;
using mb::Bytes;

namespace {

// Suite parameter: mbType selects RTU or TCP framing for the whole fixture, and name is what
// PrintTo and the instantiation use to label each run.
struct Transport {
    int mbType;
    const char* name;
};

// Lets googletest print a parameter by its name rather than as raw bytes.
void PrintTo(const Transport& t, std::ostream* os) { *os << t.name; }

class FramingAgainstLibmodbus : public ::testing::TestWithParam<Transport> {
protected:
    // Starts the simulator on the link that matches the parameter and keeps a raw client to it;
    // every exchange below goes through this client.
    void SetUp() override {
        if (rtu()) {
            client = std::make_unique<sim::RawSerial>(simulator.startRtuPty());
        } else {
            client = std::make_unique<sim::RawTcpClient>(simulator.startTcp());
        }
    }

    bool rtu() const { return GetParam().mbType == mb_MB_TYPE_RTU; }

    // One exchange as the tool makes it: frame, send, read the expected length.
    std::optional<Bytes> exchange(int fc, int addr, int count, const Bytes& data = {},
                                  std::chrono::milliseconds wait = 2s) {
        // An empty data vector selects the overload without data, which is how reads are framed;
        // writes always pass their register bytes.
        if (data.empty()) {
            m.preparePdu(fc, addr, count);
        } else {
            m.preparePdu(fc, addr, count, data);
        }
        // Slave 55 is 0x37, the first byte of the RTU frames compared below; on TCP the unit byte
        // is 7 whatever slave is passed, as the framing tests show.
        m.prepareAdu(GetParam().mbType, 55);
        // Kept in the fixture so that every check judges the reply against the length this receive
        // asked for; a check therefore belongs to the exchange just before it.
        expected = mb_MbClass::getResponseExpectedBytes(GetParam().mbType, fc, count);
        client->send(m.aduBuf);
        // The optional returned always holds a value, so a silent or cut-short reply is judged on
        // its length (WrongLength), never as Missing.
        Bytes reply = client->receive(static_cast<std::size_t>(expected), wait);
        return reply;
    }

    // Takes a register count but passes a byte count: 15 registers become 30 data bytes.
    bool checkRead(int fc, int count, const std::optional<Bytes>& reply) {
        return m.checkMbResponse(GetParam().mbType, 55, fc, 2 * count, expected, reply);
    }

    // CheckResponse takes the register count and puts the slave after the expected length, unlike
    // checkMbResponse.
    bool checkWrite(int count, const std::optional<Bytes>& reply) {
        return m.CheckResponse(GetParam().mbType, mb_WR_MULTI, count, expected, 55, reply);
    }

    // Members are destroyed in reverse order, so m and the client go before the simulator stops.
    sim::Simulator simulator;
    std::unique_ptr<sim::RawLink> client;
    // Holds the last framed request; a write reply's echoed address and count are compared against
    // it, so it must not be rebuilt between an exchange and its check.
    mb_MbClass m;
    int expected = 0;
};

TEST_P(FramingAgainstLibmodbus, ConnectReadsPassOurChecks) {
    simulator.setIdentity("AB12", "SN42");
    // 4321 is 0x10E1, so the passcode read below must return 10 E1 00 01.
    simulator.setPasscode(4321, 1);

    auto reply = exchange(mb_RD_IN, sim::kIdentityAddr, 15);
    ASSERT_TRUE(checkRead(mb_RD_IN, 15, reply)) << mb::describe(m.lastVerdict());
    // The firmware gate checks its read with CheckResponse.
    EXPECT_TRUE(m.CheckResponse(GetParam().mbType, mb_RD_IN, 15, expected, 55, reply));
    // 15 registers give 30 payload bytes, the first 8 of which hold "AB12" padded with zero bytes.
    auto payload = mb::readPayload(GetParam().mbType, *reply);
    ASSERT_EQ(payload.size(), 30U);
    EXPECT_EQ(std::string(payload.begin(), payload.begin() + 8), std::string("AB12\0\0\0\0", 8));

    reply = exchange(mb_RD_IN, sim::kFirmwareAddr, 5);
    ASSERT_TRUE(m.CheckResponse(GetParam().mbType, mb_RD_IN, 5, expected, 55, reply));
    payload = mb::readPayload(GetParam().mbType, *reply);
    EXPECT_EQ(std::string(payload.begin(), payload.end()), sim::kDefaultFirmware);

    reply = exchange(mb_RD_HD, sim::kPasscodeAddr, 2);
    ASSERT_TRUE(checkRead(mb_RD_HD, 2, reply));
    payload = mb::readPayload(GetParam().mbType, *reply);
    EXPECT_EQ(Bytes(payload.begin(), payload.end()), (Bytes{0x10, 0xE1, 0x00, 0x01}));
}

TEST_P(FramingAgainstLibmodbus, WorkedRepliesComeFromLibmodbus) {
    simulator.setPasscode(1, 2);
    auto reply = exchange(mb_RD_HD, 7235, 2);
    ASSERT_TRUE(checkRead(mb_RD_HD, 2, reply));
    // One register of value 5 at 7244 (0x1C4C); only RTU is compared byte for byte, since TCP
    // replies carry no CRC.
    reply = exchange(mb_WR_MULTI, 7244, 1, {0x00, 0x05});
    ASSERT_TRUE(checkWrite(1, reply));
    if (rtu()) {
        EXPECT_EQ(*reply, (Bytes{0x37, 0x10, 0x1C, 0x4C, 0x00, 0x01, 0xC2, 0x18}));
    }
    EXPECT_EQ(simulator.holding(7244), 5);
}

TEST_P(FramingAgainstLibmodbus, NinetyNineRegisterBlocksRoundTrip) {
    Bytes data;
    std::vector<std::uint16_t> regs;
    for (int i = 0; i < 99; ++i) {
        // Distinct big-endian values from 0xA000 to 0xA2AE (i = 98), so a shifted or swapped
        // register shows.
        const auto v = static_cast<std::uint16_t>(0xA000 + 7 * i);
        regs.push_back(v);
        data.push_back(static_cast<std::uint8_t>(v >> 8));
        data.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
    for (int p : {0, 31, 63}) {
        SCOPED_TRACE(p);
        auto reply = exchange(mb_WR_MULTI, sim::kProgramStep * p, 99, data);
        ASSERT_TRUE(checkWrite(99, reply)) << mb::describe(m.lastVerdict());
        EXPECT_EQ(simulator.program(p), regs);

        reply = exchange(mb_RD_HD, sim::kProgramStep * p, 99);
        ASSERT_TRUE(checkRead(mb_RD_HD, 99, reply)) << mb::describe(m.lastVerdict());
        const auto payload = mb::readPayload(GetParam().mbType, *reply);
        EXPECT_EQ(Bytes(payload.begin(), payload.end()), data);
    }
    // A write and a read for each of the three programs; index 4 is the write of program 63, index
    // 5 its read, whose raw frame is what m framed last.
    const auto log = simulator.log();
    ASSERT_EQ(log.size(), 6U);
    EXPECT_EQ(log[4].function, 16);
    EXPECT_EQ(log[4].address, 113 * 63);
    EXPECT_EQ(log[4].count, 99);
    EXPECT_EQ(log[4].data, regs);
    EXPECT_EQ(log[5].frame, m.aduBuf);
    EXPECT_EQ(simulator.framingErrors(), 0);
}

// Every request of a connect, an upload (both forms of the selection write) and a download,
// framed and checked by us, answered by libmodbus; what the upload wrote comes back.
TEST_P(FramingAgainstLibmodbus, EveryExchangeOfConnectUploadAndDownload) {
    // Tag in the high byte, index in the low byte, so every region read back is told apart:
    // block(70, 3) is 46 00 46 01 46 02.
    auto block = [](int tag, int regs) {
        Bytes b;
        for (int i = 0; i < regs; ++i) {
            b.push_back(static_cast<std::uint8_t>(tag));
            b.push_back(static_cast<std::uint8_t>(i));
        }
        return b;
    };
    // Failures use EXPECT so the remaining exchanges still run and report.
    auto read = [&](int fc, int addr, int count) {
        const auto reply = exchange(fc, addr, count);
        EXPECT_TRUE(checkRead(fc, count, reply)) << fc << " at " << addr << ": " << mb::describe(m.lastVerdict());
        const auto payload = mb::readPayload(GetParam().mbType, *reply);
        return Bytes(payload.begin(), payload.end());
    };
    auto write = [&](int addr, const Bytes& data) {
        const int count = static_cast<int>(data.size() / 2);
        const auto reply = exchange(mb_WR_MULTI, addr, count, data);
        EXPECT_TRUE(checkWrite(count, reply)) << addr << ": " << mb::describe(m.lastVerdict());
    };

    // Connect: identity, firmware and its fallback (checked as the gate does), passcode.
    EXPECT_EQ(read(mb_RD_IN, 125, 15).size(), 30U);
    // Firmware and its fallback address, checked with CheckResponse as the firmware gate does.
    for (int addr : {688, 596}) {
        const auto reply = exchange(mb_RD_IN, addr, 5);
        EXPECT_TRUE(m.CheckResponse(GetParam().mbType, mb_RD_IN, 5, expected, 55, reply)) << addr;
    }
    EXPECT_EQ(read(mb_RD_HD, 7235, 2).size(), 4U);

    // Upload.
    for (int p = 0; p < 64; ++p) {
        write(113 * p, block(p, 99));
    }
    // Settings are written one field at a time; the read at 7232 below sees them in address order
    // 7233, 7243, 7244, 7245.
    write(7245, block(70, 3));
    write(7243, block(71, 1));
    write(7244, block(72, 1));
    write(7233, block(73, 10));
    // Eight 32-register blocks, 48 apart, from 7278 to 7614.
    for (int s = 0; s < 8; ++s) {
        write(7278 + 48 * s, block(80 + s, 32));
    }

    // Download.
    Bytes settings = {0, 0};
    // Expected 16 registers from 7232: 00 00 for 7232, then 10 of tag 73, 1 of 71, 1 of 72 and 3
    // of 70, so 1 + 10 + 1 + 1 + 3 = 16.
    for (int tag : {73, 71, 72, 70}) {
        const Bytes b = block(tag, tag == 73 ? 10 : tag == 70 ? 3 : 1);
        settings.insert(settings.end(), b.begin(), b.end());
    }
    EXPECT_EQ(read(mb_RD_HD, 7232, 16), settings);
    for (int p = 0; p < 64; ++p) {
        ASSERT_EQ(read(mb_RD_HD, 113 * p, 99), block(p, 99)) << p;
    }
    for (int s = 0; s < 8; ++s) {
        ASSERT_EQ(read(mb_RD_HD, 7278 + 48 * s, 32), block(80 + s, 32)) << s;
    }
    // Connect 4 (identity, two firmware reads, passcode), upload 64 + 4 + 8, download 1 + 64 + 8:
    // 153 requests.
    EXPECT_EQ(simulator.requestCount(), 4U + 64 + 4 + 8 + 1 + 64 + 8);
    EXPECT_EQ(simulator.framingErrors(), 0);
}

TEST_P(FramingAgainstLibmodbus, InjectedFaultsFailOurChecks) {
    using V = mb::Verdict;
    // TCP frames carry no CRC and a different header, so a fault can give one verdict on RTU and
    // separate ones for a TCP read and a TCP write.
    struct Case {
        sim::Fault fault;
        V rtu;
        V tcpRead;
        V tcpWrite;
    };
    // On TCP a damaged last byte is a data byte of a read (TCP trusts its own checksums) and
    // the count echo of a write.
    const std::vector<Case> cases = {
        {sim::Fault::BadCrc, V::BadCrc, V::Ok, V::WrongEcho},
        {sim::Fault::WrongSlave, V::WrongAddress, V::BadHeader, V::BadHeader},
        {sim::Fault::WrongFunction, V::WrongFunction, V::WrongFunction, V::WrongFunction},
        {sim::Fault::ShortReply, V::WrongLength, V::WrongLength, V::WrongLength},
        {sim::Fault::Exception, V::Exception, V::Exception, V::Exception},
        {sim::Fault::Silence, V::WrongLength, V::WrongLength, V::WrongLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(sim::faultName(c.fault)));
        V want = rtu() ? c.rtu : c.tcpRead;
        // Injected again before each exchange, so the read and the write each meet the fault.
        simulator.inject(c.fault);
        // A short wait keeps Silence and ShortReply from holding each case for the full two
        // seconds.
        auto reply = exchange(mb_RD_HD, 7235, 2, {}, 300ms);
        EXPECT_EQ(checkRead(mb_RD_HD, 2, reply), want == V::Ok);
        EXPECT_EQ(m.lastVerdict(), want);

        want = rtu() ? c.rtu : c.tcpWrite;
        simulator.inject(c.fault);
        reply = exchange(mb_WR_MULTI, 7244, 1, {0x00, 0x09}, 300ms);
        EXPECT_EQ(checkWrite(1, reply), want == V::Ok);
        EXPECT_EQ(m.lastVerdict(), want);
        // Only an Exception verdict leaves a code, 4 from the simulator; every other verdict must
        // leave none.
        EXPECT_EQ(m.lastException(), want == V::Exception ? std::optional<std::uint8_t>(4) : std::nullopt);
    }
    // A read outside the map: libmodbus's own exception reply, code 2.
    const auto reply = exchange(mb_RD_HD, 8000, 2, {}, 300ms);
    EXPECT_FALSE(checkRead(mb_RD_HD, 2, reply));
    EXPECT_EQ(m.lastVerdict(), mb::Verdict::Exception);
    EXPECT_EQ(m.lastException(), 2);
}

TEST_P(FramingAgainstLibmodbus, SplitReplyArrivesWhole) {
    // The reply comes in two parts 30 ms apart; it passes only if receive joins both within the
    // wait.
    simulator.inject({.fault = sim::Fault::SplitReply, .splitDelay = 30ms});
    const auto reply = exchange(mb_RD_IN, sim::kIdentityAddr, 15);
    EXPECT_TRUE(checkRead(mb_RD_IN, 15, reply));
}

// Every test above runs once over TCP and once over RTU, suffixed Tcp and Rtu.
INSTANTIATE_TEST_SUITE_P(Links, FramingAgainstLibmodbus,
                         ::testing::Values(Transport{mb_MB_TYPE_TCP, "Tcp"}, Transport{mb_MB_TYPE_RTU, "Rtu"}),
                         [](const ::testing::TestParamInfo<Transport>& p) { return std::string(p.param.name); });

}  // namespace
