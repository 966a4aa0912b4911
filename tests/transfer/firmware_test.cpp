// The firmware check's read over the link's register exchange: against a scripted serial port
// for the RTU rules, and against the simulator over TCP for the outcomes and a lost link.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "link/transport/connection.h"
#include "scripted_link.h"
#include "sim/simulator.h"
#include "transfer/firmware.h"

namespace {

using namespace std::chrono_literals;
using mb::Bytes;
using scripted::Scripted;

TEST(FirmwareCheck, ALinkWithNothingOpenReadsNothing) {
    // Whatever is selected, including values that are not interfaces, a link that was never opened
    // reads nothing and makes no exchange.
    for (int choice : {0, 3, -1, interface_USB_SERIAL, interface_ETHERNET}) {
        transport::Connection link{linktest::kMarker};
        link.setSelected(choice);
        const auto r = transfer::readFirmwareVersion(link);
        EXPECT_EQ(r.outcome, transfer::FirmwareRead::Outcome::Absent);
        EXPECT_FALSE(r.version);
        EXPECT_EQ(r.exchanges, 0);
    }
}

TEST(FirmwareCheck, OverRtuTheFallbackIsReadOnceAndALostLinkEndsAtOnce) {
    {
        // With no reply to either read, one request goes to 688 and one to the fallback 596.
        // Nothing is retried and there is no pause.
        Scripted s;  // silent controller: two reads, no third
        const auto r = transfer::readFirmwareVersion(s.link);
        EXPECT_EQ(r.outcome, transfer::FirmwareRead::Outcome::Absent);
        const std::vector<Bytes>& sent = s.port().sent;
        ASSERT_EQ(sent.size(), 2U);
        // Bytes 2 and 3 of an RTU request hold the start register, high byte first.
        EXPECT_EQ(sent[0][2] << 8 | sent[0][3], 688);
        EXPECT_EQ(sent[1][2] << 8 | sent[1][3], 596);
        EXPECT_TRUE(s.pauses.empty());
    }
    {
        Scripted s;
        // The port fails on its first send. The lost link ends the check, and the fallback is
        // never sent.
        s.port().throwAt = 0;
        const auto r = transfer::readFirmwareVersion(s.link);
        EXPECT_EQ(r.outcome, transfer::FirmwareRead::Outcome::Absent);
        EXPECT_EQ(s.port().sent.size(), 1U);
    }
}

// Over TCP against the simulator.
class FirmwareOverTcp : public ::testing::Test {
protected:
    void SetUp() override {
        link.setSelected(interface_ETHERNET);
        // The link connects over loopback to the port the simulator opened.
        link.setEthAddress("127.0.0.1", sim.startTcp());
        ASSERT_TRUE(link.scanEthSocket());
    }
    void TearDown() override {
        link.closeInterface();
        sim.stop();
    }
    transfer::FirmwareRead check() { return transfer::readFirmwareVersion(link); }
    static transport::ConnectionSettings settings() {
        transport::ConnectionSettings s;
        s.tcp.timeout = 3s;  // a loaded machine never times out a good reply
        // No pause between socket exchanges, so each case runs at once.
        s.socketPause = 0ms;
        return s;
    }
    sim::Simulator sim;
    transport::Connection link{linktest::kMarker, settings()};
};

TEST_F(FirmwareOverTcp, TheThreeOutcomes) {
    struct Case {
        std::string at688, at596;
        int faultsAt688;
        transfer::FirmwareRead::Outcome outcome;
        std::optional<std::string> version;
        int exchanges;
    };
    using O = transfer::FirmwareRead::Outcome;
    // Ten bytes: the version text padded with two NULs, which must come back unchanged.
    const std::string good("01.00.15\0\0", 10);
    // A compatible or incompatible reply at 688 takes one exchange. Raw bytes are returned as
    // read. A single fault at 688 makes the fallback decide, in two exchanges. When both reads
    // fail, there is no version.
    const std::vector<Case> cases = {
        {good, "", 0, O::Compatible, good, 1},
        {"02.01.03  ", "", 0, O::Incompatible, "02.01.03  ", 1},
        {std::string("\xE9\x00\xFF[exit]\x01", 10), "", 0, O::Incompatible, std::string("\xE9\x00\xFF[exit]\x01", 10),
         1},
        {"02.01.03  ", "03.00.14xy", 1, O::Compatible, "03.00.14xy", 2},
        {good, good, 2, O::Absent, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exchanges);
        // Faults, fallback and request log are reset so no case sees the one before it.
        sim.clearFaults();
        sim.setFirmware(c.at688);
        if (!c.at596.empty()) sim.setFallbackFirmware(c.at596);
        if (c.faultsAt688)
            sim.inject(sim::FaultPlan{.fault = sim::Fault::WrongFunction, .times = c.faultsAt688, .function = 4});
        sim.clearLog();
        const auto r = check();
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.version, c.version);
        EXPECT_EQ(r.exchanges, c.exchanges);
        // The simulator must have seen exactly as many requests as the check reports.
        EXPECT_EQ(static_cast<int>(sim.requestCount()), c.exchanges);
    }
}

TEST_F(FirmwareOverTcp, ADroppedConnectionGivesNoVersionWithoutTheFallbackRead) {
    // The connection drops on the first read: one exchange, no version, and no fallback attempt on
    // a dead link.
    sim.inject(sim::FaultPlan{.fault = sim::Fault::DropConnection, .function = 4});
    const auto r = check();
    EXPECT_EQ(r.outcome, transfer::FirmwareRead::Outcome::Absent);
    EXPECT_EQ(r.exchanges, 1);
}

}  // namespace
