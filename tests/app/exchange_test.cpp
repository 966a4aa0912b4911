// The shell's read loop and firmware check: against a scripted exchange for the counting rules,
// and against the simulator over TCP for the firmware outcomes.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/exchange.h"
#include "link/transport/connection.h"
#include "link/transport/errors.h"
#include "sim/simulator.h"

namespace {

using namespace std::chrono_literals;
using mb::Bytes;

// Replies in order; an empty optional is silence, a "throw" entry a lost link.
struct Scripted {
    std::deque<std::optional<Bytes>> replies;
    int throwAt = -1;  // exchange number (0-based) that raises
    std::vector<Bytes> sent;
    std::vector<std::chrono::milliseconds> pauses;

    app::Exchange exchange() {
        return [this](std::span<const std::uint8_t> frame, std::size_t) -> std::optional<Bytes> {
            sent.emplace_back(frame.begin(), frame.end());
            if (static_cast<int>(sent.size()) - 1 == throwAt) throw transport::LinkError("Broken pipe");
            if (replies.empty()) return std::nullopt;
            auto r = replies.front();
            replies.pop_front();
            return r;
        };
    }
    app::Pause pause() {
        return [this](std::chrono::milliseconds d) { pauses.push_back(d); };
    }
};

// A valid RTU reply of slave 55 to a read of function fc carrying data.
Bytes rtuReply(int fc, const Bytes& data, int slave = 55) {
    Bytes r;
    r.reserve(data.size() + 5);
    r.push_back(static_cast<std::uint8_t>(slave));
    r.push_back(static_cast<std::uint8_t>(fc));
    r.push_back(static_cast<std::uint8_t>(data.size()));
    for (std::uint8_t b : data) r.push_back(b);
    const std::uint16_t crc = mb_MbClass::Crc16(r, r.size());
    r.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    r.push_back(static_cast<std::uint8_t>(crc >> 8));
    return r;
}

TEST(ReadLoop, AValidReplyAtTheThirdAttemptEndsTheReadWithAPauseAfterEachExchange) {
    Scripted s;
    const Bytes data{0x04, 0xD2, 0x00, 0x01};
    s.replies = {std::nullopt, rtuReply(3, data, 56), rtuReply(3, data), rtuReply(3, data)};
    mb_MbClass mb;
    const auto r = app::readRegisters(mb, mb_MB_TYPE_RTU, mb_RD_HD, 7235, 2, s.exchange(), s.pause());
    EXPECT_EQ(r.status, app::RegisterRead::Status::Ok);
    EXPECT_EQ(r.payload, data);
    EXPECT_EQ(r.exchanges, 3);
    EXPECT_EQ(s.pauses, std::vector<std::chrono::milliseconds>(3, 12ms));
    // Slave 55, function 3, address 7235, 2 registers, CRC.
    EXPECT_EQ(s.sent.at(0), (Bytes{55, 3, 0x1C, 0x43, 0x00, 0x02, s.sent[0][6], s.sent[0][7]}));
}

TEST(ReadLoop, FourInvalidRepliesFailTheReadAfterExactlyFourRequests) {
    Scripted s;
    Bytes bad = rtuReply(4, Bytes(30, 'A'));
    bad.back() ^= 0xFF;
    s.replies = {bad, std::nullopt, Bytes{55, 0x84, 2}, bad, rtuReply(4, Bytes(30, 'A'))};
    mb_MbClass mb;
    int rejected = 0;
    const auto r =
        app::readRegisters(mb, mb_MB_TYPE_RTU, mb_RD_IN, 125, 15, s.exchange(), s.pause(), [&] { ++rejected; });
    EXPECT_EQ(r.status, app::RegisterRead::Status::Failed);
    EXPECT_EQ(rejected, 4);  // the link hears of every rejected reply
    EXPECT_EQ(r.exchanges, 4);
    EXPECT_EQ(s.sent.size(), 4U);
    EXPECT_EQ(s.pauses.size(), 4U);
    EXPECT_TRUE(r.payload.empty());
}

TEST(ReadLoop, ARaisedExchangeIsALostLinkAtOnceWithoutPauseOrRetry) {
    Scripted s;
    s.throwAt = 1;
    mb_MbClass mb;
    const auto r = app::readRegisters(mb, mb_MB_TYPE_TCP, mb_RD_IN, 125, 15, s.exchange(), s.pause());
    EXPECT_EQ(r.status, app::RegisterRead::Status::LinkLost);
    EXPECT_EQ(r.linkError, "Broken pipe");
    EXPECT_EQ(r.exchanges, 2);
    EXPECT_EQ(s.pauses, std::vector<std::chrono::milliseconds>{10ms});
}

TEST(ReadLoop, FramingFollowsTheLinkChoice) {
    EXPECT_EQ(app::framingFor(interface_USB_SERIAL), mb_MB_TYPE_RTU);
    EXPECT_EQ(app::framingFor(interface_ETHERNET), mb_MB_TYPE_TCP);
    EXPECT_EQ(app::framingFor(0), mb_MB_TYPE_TCP);
}

TEST(FirmwareCheck, ANoLinkChoiceReadsNothing) {
    Scripted s;
    mb_MbClass mb;
    for (int choice : {0, 3, -1}) {
        const auto r = app::readFirmwareVersion(mb, choice, s.exchange());
        EXPECT_EQ(r.outcome, app::FirmwareRead::Outcome::Absent);
        EXPECT_FALSE(r.version);
    }
    EXPECT_TRUE(s.sent.empty());
}

TEST(FirmwareCheck, OverRtuTheFallbackIsReadOnceAndALostLinkEndsAtOnce) {
    mb_MbClass mb;
    {
        Scripted s;  // silent controller: two reads, no third
        const auto r = app::readFirmwareVersion(mb, interface_USB_SERIAL, s.exchange());
        EXPECT_EQ(r.outcome, app::FirmwareRead::Outcome::Absent);
        ASSERT_EQ(s.sent.size(), 2U);
        EXPECT_EQ(s.sent[0][2] << 8 | s.sent[0][3], 688);
        EXPECT_EQ(s.sent[1][2] << 8 | s.sent[1][3], 596);
        EXPECT_TRUE(s.pauses.empty());
    }
    {
        Scripted s;
        s.throwAt = 0;
        const auto r = app::readFirmwareVersion(mb, interface_USB_SERIAL, s.exchange());
        EXPECT_EQ(r.outcome, app::FirmwareRead::Outcome::Absent);
        EXPECT_EQ(s.sent.size(), 1U);
    }
}

// Over TCP against the simulator.
class FirmwareOverTcp : public ::testing::Test {
protected:
    void SetUp() override {
        link.setSelected(interface_ETHERNET);
        link.setEthAddress("127.0.0.1", sim.startTcp());
        ASSERT_TRUE(link.scanEthSocket()) << link.lastSocketError();
    }
    void TearDown() override {
        link.closeInterface();
        sim.stop();
    }
    app::FirmwareRead check() {
        return app::readFirmwareVersion(mb, interface_ETHERNET, [this](std::span<const std::uint8_t> f, std::size_t n) {
            return link.SendAndReceive(f, n);
        });
    }
    static transport::ConnectionSettings settings() {
        transport::ConnectionSettings s;
        s.tcp.timeout = 3s;  // a loaded machine never times out a good reply
        s.socketPause = 0ms;
        return s;
    }
    sim::Simulator sim;
    transport::Connection link{settings()};
    mb_MbClass mb;
};

TEST_F(FirmwareOverTcp, TheThreeOutcomes) {
    struct Case {
        std::string at688, at596;
        int faultsAt688;
        app::FirmwareRead::Outcome outcome;
        std::optional<std::string> version;
        int exchanges;
    };
    using O = app::FirmwareRead::Outcome;
    const std::string good("01.00.15\0\0", 10);
    const std::vector<Case> cases = {
        {good, "", 0, O::Compatible, good, 1},
        {"02.01.03  ", "", 0, O::Incompatible, "02.01.03  ", 1},
        {std::string("\xE9\x00\xFF[exit]\x01", 10), "", 0, O::Incompatible, std::string("\xE9\x00\xFF[exit]\x01", 10), 1},
        {"02.01.03  ", "03.00.14xy", 1, O::Compatible, "03.00.14xy", 2},
        {good, good, 2, O::Absent, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exchanges);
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
        EXPECT_EQ(static_cast<int>(sim.requestCount()), c.exchanges);
    }
}

TEST_F(FirmwareOverTcp, ADroppedConnectionGivesNoVersionWithoutTheFallbackRead) {
    sim.inject(sim::FaultPlan{.fault = sim::Fault::DropConnection, .function = 4});
    const auto r = check();
    EXPECT_EQ(r.outcome, app::FirmwareRead::Outcome::Absent);
    EXPECT_EQ(r.exchanges, 1);
}

}  // namespace
