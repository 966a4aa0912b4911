// The shell's read loop over the link's register exchange, against a scripted serial port for
// the counting rules; the framing bound when a transport opens (against the simulator over TCP).

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../transfer/scripted_link.h"
#include "app/exchange.h"
#include "link/transport/connection.h"
#include "link/transport/errors.h"
#include "sim/simulator.h"

namespace {

using namespace std::chrono_literals;
using mb::Bytes;
using scripted::rtuReply;
using scripted::Scripted;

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
    transport::Connection tcp{app::kIdentityRead};
    tcp.setSelected(interface_ETHERNET);
    EXPECT_EQ(tcp.framing(), -1);
    tcp.setEthAddress("127.0.0.1", simulator.startTcp());
    ASSERT_TRUE(tcp.scanEthSocket());
    EXPECT_EQ(tcp.framing(), mb_MB_TYPE_TCP);
    tcp.closeInterface();
    EXPECT_EQ(tcp.framing(), -1);
    simulator.stop();
}

}  // namespace
