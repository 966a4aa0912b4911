// Replies that come after their exchange ended, or twice, never answer a later request: the
// register exchange against the simulator holding a reply back (released when the next request
// arrives, or by the test at one point of the link's work) and sending a reply twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "line_tap.h"
#include "link/transport/exchange.h"
#include "link_harness.h"

namespace {

using namespace std::chrono_literals;
using linktest::Over;
using linktest::SimLink;
using transport::Failure;

// Long enough that a loaded machine never times out a good reply; each held reply costs one.
constexpr auto kTimeout = 2s;

int requestsAt(const sim::Simulator& s, int function, int address) {
    const auto log = s.log();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const sim::LoggedRequest& r) {
        return r.function == function && r.address == address;
    }));
}

std::vector<std::uint16_t> block(std::uint16_t first, int count) {
    std::vector<std::uint16_t> v;
    for (int i = 0; i < count; ++i) v.push_back(static_cast<std::uint16_t>(first + 3 * i));
    return v;
}

// Reads 5 input registers at 688 on the simulator's line and, when that gives no reply, at 596,
// as connecting reads the firmware.
transport::RegisterReply firmware(SimLink& s) {
    const auto first = transport::readInputRegisters(s.link, sim::kFirmwareAddr, sim::kFirmwareRegs);
    EXPECT_EQ(first.failure, Failure::NoReply);
    return transport::readInputRegisters(s.link, sim::kFallbackFirmwareAddr, sim::kFirmwareRegs);
}

const std::vector<std::uint16_t> kFallbackText{0x3032, 0x2E30, 0x312E, 0x3033, 0};  // "02.01.03"

// After the fallback was asked twice, one of its two sends may still be owed: a read of another
// length is not held up by it and gets its own answer.
void readsAnotherLengthAtOnce(SimLink& s) {
    s.sim.setPasscode(55, 1);
    const auto passcode = transport::readHoldingRegisters(s.link, sim::kPasscodeAddr, 2);
    ASSERT_TRUE(passcode.ok()) << passcode.detail;
    EXPECT_EQ(passcode.registers, (std::vector<std::uint16_t>{55, 1}));
}

// RTU, as connecting reads the firmware: the read at 688 times out and its reply comes just after
// the fallback read at 596 went out, before 596's own. Two frames of one shape cannot be told
// apart by their order: neither is taken, and 596 is asked again once 688's reply can no longer
// come. The fallback read gets 596's text.
TEST(RtuLateReply, TheLateReplyFirstThenTheFallbacksAndTheFallbackIsAskedAgain) {
    SimLink s(Over::Rtu, linktest::quickSettings(kTimeout));
    ASSERT_TRUE(s.ok);
    s.sim.setFirmware("01.00.15");
    s.sim.setFallbackFirmware("02.01.03");
    s.sim.inject(sim::FaultPlan{.fault = sim::Fault::LateReply, .function = 4, .address = sim::kFirmwareAddr});
    const auto fallback = firmware(s);
    ASSERT_TRUE(fallback.ok()) << fallback.detail;
    EXPECT_EQ(fallback.registers, kFallbackText);
    EXPECT_EQ(requestsAt(s.sim, 4, sim::kFallbackFirmwareAddr), 2);
    readsAnotherLengthAtOnce(s);
}

// The same, answered out of order: 596's reply comes first and 688's late one after it (released
// once the link has read 596's). The one that comes first is not taken for 596's either.
TEST(RtuLateReply, TheFallbacksReplyFirstThenTheLateOneAndTheFallbackIsAskedAgain) {
    sim::Simulator* simulator = nullptr;
    auto tap =
        linktest::releaseAfterTheAnswer(linktest::requestOf(4, sim::kFallbackFirmwareAddr), 5 + 2 * sim::kFirmwareRegs,
                                        [&] { EXPECT_TRUE(simulator->releaseHeldReply()); });
    SimLink s(Over::Rtu, linktest::quickSettings(kTimeout), std::make_shared<linktest::PtyAsFtdi>(),
              std::make_shared<linktest::TappedOpener>(std::make_shared<transport::LibSerialPortOpener>(), tap));
    ASSERT_TRUE(s.ok);
    simulator = &s.sim;
    s.sim.setFirmware("01.00.15");
    s.sim.setFallbackFirmware("02.01.03");
    s.sim.inject(sim::FaultPlan{
        .fault = sim::Fault::LateReply, .function = 4, .address = sim::kFirmwareAddr, .overtaken = true});
    const auto fallback = firmware(s);
    ASSERT_TRUE(fallback.ok()) << fallback.detail;
    EXPECT_EQ(fallback.registers, kFallbackText);
    EXPECT_EQ(requestsAt(s.sim, 4, sim::kFallbackFirmwareAddr), 2);
    EXPECT_FALSE(s.sim.holding());
}

// RTU, on a line whose controller answers: a block read's reply comes after the time-out, inside
// its window. The link listens it out instead of asking again, takes it, and the next block of
// the same length gets its own data.
TEST(RtuLateReply, ALateReplyIsTakenWithoutAskingAgainOnALineThatAnswers) {
    const int a = 7 * sim::kProgramStep;
    const int b = 8 * sim::kProgramStep;
    sim::Simulator* simulator = nullptr;
    auto tap = linktest::releaseAfterTheTimeOut(
        [&](std::span<const std::uint8_t> frame) { return frame.size() > 3 && ((frame[2] << 8) | frame[3]) == a; },
        [&] { EXPECT_TRUE(simulator->releaseHeldReply()); });
    SimLink s(Over::Rtu, linktest::quickSettings(kTimeout), std::make_shared<linktest::PtyAsFtdi>(),
              std::make_shared<linktest::TappedOpener>(std::make_shared<transport::LibSerialPortOpener>(), tap));
    ASSERT_TRUE(s.ok);
    simulator = &s.sim;
    s.sim.setHoldings(a, block(0x7000, sim::kProgramRegs));
    s.sim.setHoldings(b, block(0x8000, sim::kProgramRegs));
    ASSERT_TRUE(transport::readHoldingRegisters(s.link, sim::kPasscodeAddr, 2).ok());
    s.sim.inject(sim::FaultPlan{.fault = sim::Fault::LateReply, .function = 3, .address = a});

    EXPECT_EQ(transport::readHoldingRegisters(s.link, a, sim::kProgramRegs).failure, Failure::NoReply);
    const auto again = transport::readHoldingRegisters(s.link, a, sim::kProgramRegs);
    ASSERT_TRUE(again.ok()) << again.detail;
    EXPECT_EQ(again.registers, block(0x7000, sim::kProgramRegs));
    EXPECT_EQ(requestsAt(s.sim, 3, a), 1);
    const auto next = transport::readHoldingRegisters(s.link, b, sim::kProgramRegs);
    ASSERT_TRUE(next.ok()) << next.detail;
    EXPECT_EQ(next.registers, block(0x8000, sim::kProgramRegs));
}

// RTU, as a download reads its blocks, on a line that has not answered yet (the request is sent
// again at once): block 7's first request times out; the retry is answered by the late reply (the
// right data), and the retry's own reply comes once the link has read that answer and goes on. The
// next block, of the same length, is asked for only after it, and gets its own data.
TEST(RtuLateReply, ARetryAnsweredLateIsFollowedByItsOwnReplyWhichIsDropped) {
    const int a = 7 * sim::kProgramStep;
    const int b = 8 * sim::kProgramStep;
    sim::Simulator* simulator = nullptr;
    int writesAtA = 0;
    auto tap = linktest::releaseAfterTheAnswer(
        [&](std::span<const std::uint8_t> frame) {
            return frame.size() > 3 && ((frame[2] << 8) | frame[3]) == a && ++writesAtA == 2;
        },
        5 + 2 * sim::kProgramRegs, [&] { EXPECT_TRUE(simulator->releaseHeldReply()); });
    SimLink s(Over::Rtu, linktest::quickSettings(kTimeout), std::make_shared<linktest::PtyAsFtdi>(),
              std::make_shared<linktest::TappedOpener>(std::make_shared<transport::LibSerialPortOpener>(), tap));
    ASSERT_TRUE(s.ok);
    simulator = &s.sim;
    s.sim.setHoldings(a, block(0x7000, sim::kProgramRegs));
    s.sim.setHoldings(b, block(0x8000, sim::kProgramRegs));
    s.sim.inject(sim::FaultPlan{.fault = sim::Fault::LateReply, .times = 2, .function = 3, .address = a});

    EXPECT_EQ(transport::readHoldingRegisters(s.link, a, sim::kProgramRegs).failure, Failure::NoReply);
    const auto retried = transport::readHoldingRegisters(s.link, a, sim::kProgramRegs);
    ASSERT_TRUE(retried.ok()) << retried.detail;
    EXPECT_EQ(retried.registers, block(0x7000, sim::kProgramRegs));
    const auto next = transport::readHoldingRegisters(s.link, b, sim::kProgramRegs);
    ASSERT_TRUE(next.ok()) << next.detail;
    EXPECT_EQ(next.registers, block(0x8000, sim::kProgramRegs));
    EXPECT_EQ(requestsAt(s.sim, 3, b), 1);
    EXPECT_FALSE(s.sim.holding());
}

// RTU, as an upload writes its blocks, on a line that has not answered yet: a write's echo comes
// late, and so does the echo of its retry, after the next block's request (another address: the
// echoes cannot pass for each other). The next block is written at its first request.
TEST(RtuLateReply, ALateWriteEchoNeverCostsTheNextWriteAnAttempt) {
    SimLink s(Over::Rtu, linktest::quickSettings(kTimeout));
    ASSERT_TRUE(s.ok);
    const int a = 3 * sim::kProgramStep;
    const int b = 4 * sim::kProgramStep;
    s.sim.inject(sim::FaultPlan{.fault = sim::Fault::LateReply, .times = 2, .function = 16, .address = a});
    const auto dataA = block(0x3000, sim::kProgramRegs);
    const auto dataB = block(0x4000, sim::kProgramRegs);
    EXPECT_EQ(transport::writeRegisters(s.link, a, dataA).failure, Failure::NoReply);
    EXPECT_TRUE(transport::writeRegisters(s.link, a, dataA).ok());
    const auto next = transport::writeRegisters(s.link, b, dataB);
    EXPECT_TRUE(next.ok()) << next.detail;
    EXPECT_EQ(requestsAt(s.sim, 16, b), 1);
    EXPECT_EQ(s.sim.program(3), dataA);
    EXPECT_EQ(s.sim.program(4), dataB);
}

// RTU: the read at 688 gets no reply at all, 596 answers at once. Which of the two the one frame
// that comes belongs to cannot be told until 688's reply is no longer waited for; then 596 is
// asked once more, and its answer is taken.
TEST(RtuLateReply, AFrameThatCannotBeToldForOursIsAskedForAgain) {
    // 596's one frame must come before 688's window ends (two read time-outs after 688's request):
    // a long time-out keeps that true on a loaded machine.
    SimLink s(Over::Rtu, linktest::quickSettings(5s));
    ASSERT_TRUE(s.ok);
    s.sim.setFallbackFirmware("02.01.03");
    s.sim.inject(sim::FaultPlan{.fault = sim::Fault::Silence, .function = 4, .address = sim::kFirmwareAddr});
    EXPECT_EQ(transport::readInputRegisters(s.link, sim::kFirmwareAddr, sim::kFirmwareRegs).failure, Failure::NoReply);
    const auto fallback = transport::readInputRegisters(s.link, sim::kFallbackFirmwareAddr, sim::kFirmwareRegs);
    ASSERT_TRUE(fallback.ok()) << fallback.detail;
    EXPECT_EQ(fallback.registers.at(0), 0x3032);
    EXPECT_EQ(requestsAt(s.sim, 4, sim::kFallbackFirmwareAddr), 2);
    readsAnotherLengthAtOnce(s);
}

// TCP: a controller (or gateway) sends one reply twice; the copy comes after the next request
// went out. Every request carries its own transaction identifier, and the copy is dropped.
TEST(TcpCopiedReply, ACopyOfAnEarlierReplyIsDroppedByItsTransactionIdentifier) {
    SimLink s(Over::Tcp, linktest::quickSettings(kTimeout));
    ASSERT_TRUE(s.ok);
    const int a = 5 * sim::kProgramStep;
    const int b = 6 * sim::kProgramStep;
    s.sim.setHoldings(a, block(0x5000, sim::kProgramRegs));
    s.sim.setHoldings(b, block(0x6000, sim::kProgramRegs));
    s.sim.inject(sim::FaultPlan{.fault = sim::Fault::DoubleReply, .function = 3, .address = a});
    const auto first = transport::readHoldingRegisters(s.link, a, sim::kProgramRegs);
    ASSERT_TRUE(first.ok()) << first.detail;
    EXPECT_EQ(first.registers, block(0x5000, sim::kProgramRegs));
    const auto next = transport::readHoldingRegisters(s.link, b, sim::kProgramRegs);
    ASSERT_TRUE(next.ok()) << next.detail;
    EXPECT_EQ(next.registers, block(0x6000, sim::kProgramRegs));
    EXPECT_EQ(s.sim.connectionsAccepted(), 1);

    // Each request had an identifier of its own, one more than the one before.
    const auto log = s.sim.log();
    ASSERT_EQ(log.size(), 2U);
    const auto id = [](const sim::LoggedRequest& r) { return (r.frame.at(0) << 8) | r.frame.at(1); };
    EXPECT_EQ(id(log[1]), (id(log[0]) + 1) & 0xFFFF);
}

}  // namespace
