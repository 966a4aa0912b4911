// The shell's read loop and firmware check over the link's register exchange: against a
// scripted serial port for the counting rules, and against the simulator over TCP for the
// firmware outcomes and lost links.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../link/transport/transport_fakes.h"
#include "app/exchange.h"
#include "link/transport/connection.h"
#include "link/transport/errors.h"
#include "sim/simulator.h"

namespace {

using namespace std::chrono_literals;
using mb::Bytes;

// The FTDI adapter as a scripted port: each request brings the next reply (an empty one is
// silence), a lost link at one exchange, and the times the link cleaned the line before a request.
class ScriptedPort : public transport::SerialPort {
public:
    const std::string& device() const override { return device_; }
    bool isOpen() const override { return true; }
    void close() override {}
    void resetOutput() override {}
    void resetInput() override { line.clear(); }
    void write(std::span<const std::uint8_t> bytes) override {
        sent.emplace_back(bytes.begin(), bytes.end());
        if (static_cast<int>(sent.size()) - 1 == throwAt) throw transport::SerialError("Broken pipe");
        if (!replies.empty()) {
            line = replies.front();
            replies.pop_front();
        }
    }
    void flush() override {}
    Bytes read(std::size_t) override { return std::exchange(line, {}); }
    Bytes readAvailable(std::size_t, std::chrono::steady_clock::time_point) override { return std::exchange(line, {}); }
    std::size_t drainUntilQuiet(std::chrono::milliseconds, std::chrono::milliseconds) override {
        ++drains;
        return std::exchange(line, {}).size();
    }

    std::deque<Bytes> replies;
    Bytes line;        // what waits on the line
    int throwAt = -1;  // exchange number (0-based) that raises
    std::vector<Bytes> sent;
    int drains = 0;

private:
    std::string device_ = "/dev/ttyUSB0";
};

class ScriptedOpener : public transport::SerialPortOpener {
public:
    std::unique_ptr<transport::SerialPort> open(const std::string&, const transport::SerialSettings&) override {
        auto p = std::make_unique<ScriptedPort>();
        port = p.get();
        return p;
    }
    ScriptedPort* port = nullptr;  // owned by the link
};

// A link over the scripted port, opened as connect opens it.
struct Scripted {
    Scripted() {
        lister->ports = {linktest::port("/dev/ttyUSB0", "FTDI")};
        link.setSelected(interface_USB_SERIAL);
        EXPECT_TRUE(link.scanUsbSerial().isOpen());
    }
    ScriptedPort& port() { return *opener->port; }
    app::Pause pause() {
        return [this](std::chrono::milliseconds d) { pauses.push_back(d); };
    }
    std::shared_ptr<linktest::FakeLister> lister = std::make_shared<linktest::FakeLister>();
    std::shared_ptr<ScriptedOpener> opener = std::make_shared<ScriptedOpener>();
    transport::Connection link{lister, opener};
    std::vector<std::chrono::milliseconds> pauses;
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
    s.port().replies = {Bytes{}, rtuReply(3, data, 56), rtuReply(3, data), rtuReply(3, data)};
    const auto r = app::readRegisters(s.link, mb_RD_HD, 7235, 2, s.pause());
    EXPECT_EQ(r.status, app::RegisterRead::Status::Ok);
    EXPECT_EQ(r.payload, data);
    EXPECT_EQ(r.exchanges, 3);
    EXPECT_EQ(s.pauses, std::vector<std::chrono::milliseconds>(3, 12ms));
    // Slave 55, function 3, address 7235, 2 registers, CRC.
    const Bytes& first = s.port().sent.at(0);
    EXPECT_EQ(first, (Bytes{55, 3, 0x1C, 0x43, 0x00, 0x02, first[6], first[7]}));
}

TEST(ReadLoop, FourInvalidRepliesFailTheReadAfterExactlyFourRequests) {
    Scripted s;
    Bytes bad = rtuReply(4, Bytes(30, 'A'));
    bad.back() ^= 0xFF;
    s.port().replies = {bad, Bytes{}, Bytes{55, 0x84, 2}, bad, rtuReply(4, Bytes(30, 'A'))};
    const auto r = app::readRegisters(s.link, mb_RD_IN, 125, 15, s.pause());
    EXPECT_EQ(r.status, app::RegisterRead::Status::Failed);
    // Every request after a rejected reply or a part of one starts on a clean line; after
    // silence the reply is owed instead, and counted where it comes.
    EXPECT_EQ(s.port().drains, 2);
    EXPECT_EQ(r.exchanges, 4);
    EXPECT_EQ(s.port().sent.size(), 4U);
    EXPECT_EQ(s.pauses.size(), 4U);
    EXPECT_TRUE(r.payload.empty());
}

TEST(ReadLoop, ARaisedExchangeIsALostLinkAtOnceWithoutPauseOrRetry) {
    Scripted s;
    s.port().throwAt = 1;
    const auto r = app::readRegisters(s.link, mb_RD_IN, 125, 15, s.pause());
    EXPECT_EQ(r.status, app::RegisterRead::Status::LinkLost);
    EXPECT_NE(r.linkError.find("Broken pipe"), std::string::npos) << r.linkError;
    EXPECT_EQ(r.exchanges, 2);
    EXPECT_EQ(s.pauses, std::vector<std::chrono::milliseconds>{12ms});
}

// The framing is bound once per connection, when its transport opens: RTU for the serial port,
// TCP for the socket, nothing before and after.
TEST(ReadLoop, TheFramingIsBoundWhenTheTransportOpens) {
    Scripted s;
    ASSERT_TRUE(s.link.boundFraming());
    EXPECT_TRUE(s.link.boundFraming()->rtu());
    s.link.closeInterface();
    EXPECT_FALSE(s.link.boundFraming());
    EXPECT_EQ(s.link.framing(), -1);

    sim::Simulator simulator;
    transport::Connection tcp;
    tcp.setSelected(interface_ETHERNET);
    EXPECT_EQ(tcp.framing(), -1);
    tcp.setEthAddress("127.0.0.1", simulator.startTcp());
    ASSERT_TRUE(tcp.scanEthSocket());
    EXPECT_EQ(tcp.framing(), mb_MB_TYPE_TCP);
    tcp.closeInterface();
    EXPECT_EQ(tcp.framing(), -1);
    simulator.stop();
}

TEST(FirmwareCheck, ALinkWithNothingOpenReadsNothing) {
    for (int choice : {0, 3, -1, interface_USB_SERIAL, interface_ETHERNET}) {
        transport::Connection link;
        link.setSelected(choice);
        const auto r = app::readFirmwareVersion(link);
        EXPECT_EQ(r.outcome, app::FirmwareRead::Outcome::Absent);
        EXPECT_FALSE(r.version);
        EXPECT_EQ(r.exchanges, 0);
    }
}

TEST(FirmwareCheck, OverRtuTheFallbackIsReadOnceAndALostLinkEndsAtOnce) {
    {
        Scripted s;  // silent controller: two reads, no third
        const auto r = app::readFirmwareVersion(s.link);
        EXPECT_EQ(r.outcome, app::FirmwareRead::Outcome::Absent);
        const std::vector<Bytes>& sent = s.port().sent;
        ASSERT_EQ(sent.size(), 2U);
        EXPECT_EQ(sent[0][2] << 8 | sent[0][3], 688);
        EXPECT_EQ(sent[1][2] << 8 | sent[1][3], 596);
        EXPECT_TRUE(s.pauses.empty());
    }
    {
        Scripted s;
        s.port().throwAt = 0;
        const auto r = app::readFirmwareVersion(s.link);
        EXPECT_EQ(r.outcome, app::FirmwareRead::Outcome::Absent);
        EXPECT_EQ(s.port().sent.size(), 1U);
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
    app::FirmwareRead check() { return app::readFirmwareVersion(link); }
    static transport::ConnectionSettings settings() {
        transport::ConnectionSettings s;
        s.tcp.timeout = 3s;  // a loaded machine never times out a good reply
        s.socketPause = 0ms;
        return s;
    }
    sim::Simulator sim;
    transport::Connection link{settings()};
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
        {std::string("\xE9\x00\xFF[exit]\x01", 10), "", 0, O::Incompatible, std::string("\xE9\x00\xFF[exit]\x01", 10),
         1},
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
