// Modbus TCP through the real socket code against the controller simulator: a normal exchange,
// split and short replies, silence, a dropped connection, refused connections.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "link/modbus.h"
#include "link/transport/connection.h"
#include "link/transport/errors.h"
#include "sim/simulator.h"
#include "transport_fakes.h"

namespace {

using namespace std::chrono_literals;
using transport::Bytes;
using transport::Connection;

// Long enough that a loaded machine never times out a good reply.
constexpr auto kTcpTimeout = 3s;

// A TCP port on 127.0.0.1 that refuses connections: bound (so nobody else takes it while the
// test runs) but not listening.
class RefusingPort {
public:
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

class TcpLink : public ::testing::Test {
protected:
    void SetUp() override {
        port = sim.startTcp();
        link.setSelected(interface_ETHERNET);
        link.setEthAddress("127.0.0.1", port);
        ASSERT_TRUE(link.scanEthSocket());
    }

    static transport::ConnectionSettings fastSettings() {
        transport::ConnectionSettings s;
        s.tcp.timeout = kTcpTimeout;
        s.socketPause = 0ms;
        return s;
    }

    // Reads `count` holding registers from `addr`; returns the reply as it came.
    std::optional<Bytes> readHolding(int addr, int count) {
        mb.preparePdu(mb_RD_HD, addr, count);
        mb.prepareAdu(mb_MB_TYPE_TCP);
        return link.SendAndReceive(mb.aduBuf, expected(count));
    }
    static std::size_t expected(int count) {
        return static_cast<std::size_t>(mb_MbClass::getResponseExpectedBytes(mb_MB_TYPE_TCP, mb_RD_HD, count));
    }
    bool validRead(const std::optional<Bytes>& reply, int count) {
        return mb.checkMbResponse(mb_MB_TYPE_TCP, mb::kRtuSlave, mb_RD_HD, 2 * count,
                                  static_cast<long long>(expected(count)), reply);
    }

    sim::Simulator sim;
    int port = 0;
    Connection link{linktest::kMarker, fastSettings()};
    mb_MbClass mb;
};

TEST_F(TcpLink, WriteAndReadBackNinetyNineRegisters) {
    EXPECT_TRUE(link.MbConnAlive());
    EXPECT_TRUE(link.checkInterfaceStatus());
    Bytes data;
    for (int i = 0; i < sim::kProgramRegs; ++i) {
        data.push_back(static_cast<std::uint8_t>(i >> 8));
        data.push_back(static_cast<std::uint8_t>(i * 3));
    }
    const int addr = 5 * sim::kProgramStep;
    mb.preparePdu(mb_WR_MULTI, addr, sim::kProgramRegs, data);
    mb.prepareAdu(mb_MB_TYPE_TCP);
    const auto written = link.SendAndReceive(
        mb.aduBuf, static_cast<std::size_t>(mb_MbClass::getResponseExpectedBytes(mb_MB_TYPE_TCP, mb_WR_MULTI, 99)));
    EXPECT_TRUE(mb.CheckResponse(mb_MB_TYPE_TCP, mb_WR_MULTI, 99, 12, mb::kRtuSlave, written));

    const auto reply = readHolding(addr, sim::kProgramRegs);
    ASSERT_TRUE(validRead(reply, sim::kProgramRegs));
    const auto payload = mb::readPayload(mb_MB_TYPE_TCP, *reply);
    EXPECT_EQ(Bytes(payload.begin(), payload.end()), data);
    EXPECT_EQ(sim.program(5)[98], static_cast<std::uint16_t>((98 >> 8) << 8 | ((98 * 3) & 0xFF)));
}

TEST_F(TcpLink, RepliesThatComeInPiecesArriveWhole) {
    sim.setPasscode(1234, 1);
    for (std::size_t splitAt : {1U, 5U, 7U, 10U}) {
        SCOPED_TRACE(splitAt);
        sim.inject(sim::FaultPlan{.fault = sim::Fault::SplitReply, .splitAt = splitAt, .splitDelay = 60ms});
        const auto reply = readHolding(sim::kPasscodeAddr, 2);
        ASSERT_TRUE(validRead(reply, 2));
        EXPECT_EQ((*reply)[9], 1234 >> 8);
        EXPECT_EQ((*reply)[10], 1234 & 0xFF);
    }
}

TEST_F(TcpLink, LateBytesOfAnEarlierReplyAreDropped) {
    sim.setPasscode(4321, 0);
    // The second half comes after our time-out (held until then): that exchange gives a short
    // reply...
    sim.inject(sim::FaultPlan{.fault = sim::Fault::SplitReply, .splitAt = 9, .holdRest = true});
    const auto partial = readHolding(sim::kPasscodeAddr, 2);
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->size(), 9U);
    EXPECT_FALSE(validRead(partial, 2));
    ASSERT_TRUE(sim.releaseHeldReply());
    // ...and its late bytes never mix into the next one.
    const auto next = readHolding(sim::kPasscodeAddr, 2);
    ASSERT_TRUE(validRead(next, 2));
    EXPECT_EQ((*next)[9], 4321 >> 8);
    EXPECT_EQ((*next)[10], 4321 & 0xFF);
}

TEST_F(TcpLink, ShortAndExceptionRepliesComeBackAsTheyAre) {
    sim.inject(sim::Fault::ShortReply);
    auto reply = readHolding(sim::kPasscodeAddr, 2);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->size(), expected(2) - 1);
    EXPECT_FALSE(validRead(reply, 2));

    // An exception reply is complete when its header says so: no wait for the time-out.
    sim.inject(sim::FaultPlan{.fault = sim::Fault::Exception, .exceptionCode = 2});
    const auto start = std::chrono::steady_clock::now();
    reply = readHolding(sim::kPasscodeAddr, 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kTcpTimeout / 2);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->size(), 9U);
    EXPECT_FALSE(validRead(reply, 2));
    EXPECT_TRUE(validRead(readHolding(sim::kPasscodeAddr, 2), 2));
}

TEST_F(TcpLink, SilenceRaisesTheTimeOut) {
    sim.inject(sim::Fault::Silence);
    const auto start = std::chrono::steady_clock::now();
    try {
        readHolding(sim::kPasscodeAddr, 2);
        FAIL() << "no error raised";
    } catch (const transport::TimeoutError& e) {
        EXPECT_STREQ(e.what(), "timed out");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, kTcpTimeout);
    // The link stays usable for the next request.
    EXPECT_TRUE(validRead(readHolding(sim::kPasscodeAddr, 2), 2));
}

TEST_F(TcpLink, DroppedConnectionIsALostLinkUntilRescanned) {
    // SIGPIPE keeps its default action: a send to the closed peer would end this test binary.
    const auto previous = std::signal(SIGPIPE, SIG_DFL);
    sim.inject(sim::Fault::DropConnection);
    EXPECT_THROW(readHolding(sim::kPasscodeAddr, 2), transport::LinkError);
    try {
        readHolding(sim::kPasscodeAddr, 2);
        FAIL() << "no error raised";
    } catch (const transport::TimeoutError&) {
        FAIL() << "a lost link is not a time-out";
    } catch (const transport::LinkError&) {}
    // Writes too, repeatedly: never a signal.
    Bytes frame(211, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_THROW(link.SendAndReceive(frame, 12), transport::LinkError);
    }
    std::signal(SIGPIPE, previous);

    EXPECT_TRUE(link.rescanInterface());
    EXPECT_TRUE(validRead(readHolding(sim::kPasscodeAddr, 2), 2));
}

TEST_F(TcpLink, RefusedConnectionsGiveFalse) {
    // Once it has answered, the simulator has accepted our first connection.
    ASSERT_TRUE(validRead(readHolding(sim::kPasscodeAddr, 2), 2));
    const RefusingPort refusing;
    link.setEthAddress("127.0.0.1", refusing.port());
    EXPECT_FALSE(link.scanEthSocket());
    EXPECT_FALSE(link.MbConnAlive());
    EXPECT_FALSE(link.checkInterfaceStatus());
    EXPECT_FALSE(link.rescanInterface());
    EXPECT_THROW(readHolding(sim::kPasscodeAddr, 2), transport::LinkError);

    // The simulator accepts and resets at once: the exchange finds the link lost.
    link.setEthAddress("127.0.0.1", port);
    sim.refuseConnections(1);
    if (link.scanEthSocket()) {
        EXPECT_THROW(readHolding(sim::kPasscodeAddr, 2), transport::LinkError);
    }
    EXPECT_TRUE(link.rescanInterface());
    EXPECT_TRUE(validRead(readHolding(sim::kPasscodeAddr, 2), 2));
}

TEST_F(TcpLink, ClosingAndSwitchingAway) {
    link.closeInterface();
    EXPECT_FALSE(link.MbConnAlive());
    EXPECT_FALSE(link.checkInterfaceStatus());
    EXPECT_THROW(readHolding(sim::kPasscodeAddr, 2), transport::LinkError);
    link.closeInterface();

    ASSERT_TRUE(link.scanEthSocket());
    link.closeSocketForSwitch();
    EXPECT_TRUE(link.MbConnAlive());  // the switch leaves the flag alone
    EXPECT_FALSE(link.checkInterfaceStatus());
    EXPECT_FALSE(link.MbConnAlive());
    EXPECT_THROW(readHolding(sim::kPasscodeAddr, 2), transport::LinkError);
}

}  // namespace
