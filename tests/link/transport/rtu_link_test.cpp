// Modbus RTU through the real serial code (libserialport) on a pseudo-terminal, against the
// controller simulator. pty_shim.cpp lets libserialport open /dev/ptmx; PtyRelay carries the
// bytes to the simulator's own pty with a controller's turnaround time.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "link/modbus.h"
#include "link/transport/connection.h"
#include "link/transport/errors.h"
#include "link/transport/libserialport_port.h"
#include "pty_relay.h"
#include "pty_shim.h"
#include "sim/simulator.h"
#include "transport_fakes.h"

namespace {

using namespace std::chrono_literals;
using transport::Bytes;

// The pty master shows up as the one FTDI adapter of the machine.
class PtyAsFtdi : public transport::PortLister {
public:
    std::vector<transport::PortInfo> listPorts() override {
        return {{"/dev/ttyS9", std::nullopt, std::nullopt, "not this one"},
                {"/dev/ptmx", "FTDI", "FT232R USB UART", "pty"}};
    }
};

// Long enough that a loaded machine never times out a good reply.
constexpr auto kReadTimeout = 3s;

class RtuLink : public ::testing::Test {
protected:
    void SetUp() override {
        // The shim is reset before the scan, so lastMaster below can only be the master that this
        // scan's open produced.
        ptyshim::forget();
        const transport::UsbScanResult result = link.scanUsbSerial();
        ASSERT_TRUE(result.isOpen()) << result.text();
        ASSERT_GE(ptyshim::lastMaster(), 0);
        // The relay is built on the master that the link holds. The simulator then attaches to the
        // relay's own pty, so every byte passes the relay's 10 ms turnaround.
        relay = std::make_unique<linktest::PtyRelay>(ptyshim::lastMaster(), 10ms);
        sim.startRtuDevice(relay->simulatorPath());
    }
    // The link is closed before the simulator stops, so no exchange is still running against a
    // stopped device.
    void TearDown() override {
        link.closeInterface();
        sim.stop();
    }

    // Only the read time-out differs from the defaults; the silence test checks that an empty
    // reply takes at least this long.
    static transport::ConnectionSettings settings() {
        transport::ConnectionSettings s;
        s.serial.readTimeout = kReadTimeout;
        return s;
    }
    // This is the number of RTU reply bytes for a function and register count; SendAndReceive uses
    // it as the length to wait for.
    static std::size_t expected(int fc, int count) {
        return static_cast<std::size_t>(mb_MbClass::getResponseExpectedBytes(mb_MB_TYPE_RTU, fc, count));
    }
    // The PDU is prepared before the ADU because the ADU wraps it. mb is shared, so each call
    // replaces the request left in aduBuf.
    std::optional<Bytes> readHolding(int addr, int count) {
        mb.preparePdu(mb_RD_HD, addr, count);
        mb.prepareAdu(mb_MB_TYPE_RTU, mb::kRtuSlave);
        return link.SendAndReceive(mb.aduBuf, expected(mb_RD_HD, count));
    }
    // The byte count is two per register, so a read of 2 registers expects 4 data bytes.
    bool validRead(const std::optional<Bytes>& reply, int count) {
        return mb.checkMbResponse(mb_MB_TYPE_RTU, mb::kRtuSlave, mb_RD_HD, 2 * count,
                                  static_cast<long long>(expected(mb_RD_HD, count)), reply);
    }

    transport::Connection link{std::make_shared<PtyAsFtdi>(), std::make_shared<transport::LibSerialPortOpener>(),
                               linktest::kMarker, settings()};
    sim::Simulator sim;
    std::unique_ptr<linktest::PtyRelay> relay;
    mb_MbClass mb;
};

// The scan must list /dev/ptmx as the single FTDI port, because /dev/ttyS9 reports no FTDI maker.
TEST_F(RtuLink, OpensTheFtdiPortAndWritesAndReadsBack) {
    ASSERT_EQ(link.ftdiPorts().size(), 1U);
    EXPECT_EQ(link.ftdiPorts()[0].device, "/dev/ptmx");
    EXPECT_TRUE(link.MbConnAlive());
    EXPECT_TRUE(link.checkInterfaceStatus());

    Bytes data;
    for (int i = 0; i < sim::kProgramRegs; ++i) {
        // Register i carries high byte 0xA0 + i % 16 and low byte i. For example, i = 17 gives
        // 0xA1, 0x11, so a shifted or reordered payload fails the comparison.
        data.push_back(static_cast<std::uint8_t>(0xA0 + i % 16));
        data.push_back(static_cast<std::uint8_t>(i));
    }
    mb.preparePdu(mb_WR_MULTI, 63 * sim::kProgramStep, sim::kProgramRegs, data);
    mb.prepareAdu(mb_MB_TYPE_RTU, mb::kRtuSlave);
    const auto written = link.SendAndReceive(mb.aduBuf, expected(mb_WR_MULTI, sim::kProgramRegs));
    // 8 is the write echo's length: slave, function, two address bytes, two count bytes and the
    // CRC.
    EXPECT_TRUE(mb.CheckResponse(mb_MB_TYPE_RTU, mb_WR_MULTI, sim::kProgramRegs, 8, mb::kRtuSlave, written));

    const auto reply = readHolding(63 * sim::kProgramStep, sim::kProgramRegs);
    ASSERT_TRUE(validRead(reply, sim::kProgramRegs));
    const auto payload = mb::readPayload(mb_MB_TYPE_RTU, *reply);
    EXPECT_EQ(Bytes(payload.begin(), payload.end()), data);
}

// Stray bytes come before the reply and surplus bytes after it. Reply bytes 3 and 4 are the first
// register's high and low bytes from setPasscode. The second read shows that the surplus did not
// spill into the next exchange.
TEST_F(RtuLink, WaitingAndSurplusBytesNeverReachTheCaller) {
    sim.setPasscode(0x1234, 1);
    relay->injectToTool({0x37, 0x03, 0x04, 0xDE, 0xAD});
    relay->appendAfterReply({0x99, 0x98, 0x97});
    auto reply = readHolding(sim::kPasscodeAddr, 2);
    ASSERT_TRUE(validRead(reply, 2));
    EXPECT_EQ((*reply)[3], 0x12);
    EXPECT_EQ((*reply)[4], 0x34);
    reply = readHolding(sim::kPasscodeAddr, 2);
    EXPECT_TRUE(validRead(reply, 2));
}

// Silence yields a present but empty reply after the full time-out, and the connection stays
// alive. The last line shows that the link still answers.
TEST_F(RtuLink, SilenceGivesAnEmptyReplyAfterTheReadTimeOut) {
    sim.inject(sim::Fault::Silence);
    const auto start = std::chrono::steady_clock::now();
    const auto reply = readHolding(sim::kPasscodeAddr, 2);
    EXPECT_GE(std::chrono::steady_clock::now() - start, kReadTimeout);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->empty());
    EXPECT_TRUE(link.MbConnAlive());
    EXPECT_FALSE(validRead(reply, 2));
    EXPECT_TRUE(validRead(readHolding(sim::kPasscodeAddr, 2), 2));
}

// Every fault still returns bytes, and validRead rejects them. The read after the loop shows that
// no fault left the link unusable.
TEST_F(RtuLink, BadRepliesAreReturnedForTheCheckToReject) {
    for (sim::Fault fault : {sim::Fault::BadCrc, sim::Fault::WrongSlave, sim::Fault::ShortReply}) {
        SCOPED_TRACE(sim::faultName(fault));
        sim.inject(fault);
        const auto reply = readHolding(sim::kPasscodeAddr, 2);
        ASSERT_TRUE(reply.has_value());
        EXPECT_FALSE(validRead(reply, 2));
    }
    EXPECT_TRUE(validRead(readHolding(sim::kPasscodeAddr, 2), 2));
}

TEST_F(RtuLink, PulledAdapterIsALostLink) {
    ASSERT_TRUE(validRead(readHolding(sim::kPasscodeAddr, 2), 2));
    relay->hangUp();
    // Once the relay hangs up, the next exchange throws rather than returning a result.
    EXPECT_THROW(readHolding(sim::kPasscodeAddr, 2), transport::SerialError);
}

TEST_F(RtuLink, AdapterPulledWhileWaitingForTheReplyIsALostLink) {
    sim.inject(sim::Fault::Silence);
    // The read runs on its own thread so that the hang-up can happen while it waits. Polling the
    // simulator's request count, for up to 5 s, makes sure the request has been sent first.
    auto exchange = std::async(std::launch::async, [this] { return readHolding(sim::kPasscodeAddr, 2); });
    // The request has reached the controller: the tool is waiting for the reply.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (sim.requestCount() == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(sim.requestCount(), 1U);
    relay->hangUp();
    EXPECT_THROW(exchange.get(), transport::SerialError);
    EXPECT_THROW(readHolding(sim::kPasscodeAddr, 2), transport::SerialError);
}

TEST_F(RtuLink, ClosedPortGivesNoResult) {
    link.closeSerialForSwitch();
    // With the serial port closed, the exchange returns no value, and the request never reaches
    // the simulator.
    EXPECT_FALSE(readHolding(sim::kPasscodeAddr, 2).has_value());
    EXPECT_EQ(sim.requestCount(), 0U);
    EXPECT_FALSE(link.checkInterfaceStatus());
}

}  // namespace
