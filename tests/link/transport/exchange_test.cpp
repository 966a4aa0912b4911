// The register exchange on both links against the simulator: values, every failure reason,
// late replies that must not answer a later request, and a cancel that frees a blocked worker.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "link/transport/errors.h"
#include "link/transport/exchange.h"
#include "link_harness.h"

namespace {

using namespace std::chrono_literals;
using linktest::Over;
using linktest::SimLink;
using transport::Failure;
using Clock = std::chrono::steady_clock;

// Long enough that a loaded machine never times out a good reply; the faults that wait for it
// (silence, a held late part) cost one each.
constexpr auto kExchangeTimeout = 3s;

class Exchange : public ::testing::TestWithParam<Over> {};

TEST_P(Exchange, WritesReadsAndNamesEveryFailure) {
    SimLink s(GetParam(), linktest::quickSettings(kExchangeTimeout));
    ASSERT_TRUE(s.ok);
    std::vector<std::uint16_t> values;
    for (int i = 0; i < sim::kProgramRegs; ++i) values.push_back(static_cast<std::uint16_t>(0xA000 + i * 3));
    const int addr = 7 * sim::kProgramStep;
    const auto written = transport::writeRegisters(s.link, addr, values);
    EXPECT_TRUE(written.ok()) << written.detail << "; requests " << s.sim.requestCount() << ", framing errors "
                              << s.sim.framingErrors();
    EXPECT_EQ(s.sim.program(7), values);
    const auto back = transport::readHoldingRegisters(s.link, addr, sim::kProgramRegs);
    ASSERT_TRUE(back.ok()) << back.detail;
    EXPECT_EQ(back.registers, values);
    s.sim.setInput(sim::kFirmwareAddr, 0x3031);
    const auto input = transport::readInputRegisters(s.link, sim::kFirmwareAddr, 1);
    ASSERT_TRUE(input.ok()) << input.detail;
    EXPECT_EQ(input.registers, std::vector<std::uint16_t>{0x3031});

    struct Case {
        sim::Fault fault;
        Failure tcp;
        Failure rtu;
    };
    const std::vector<Case> cases = {
        {sim::Fault::Silence, Failure::NoReply, Failure::NoReply},
        // TCP has no CRC: the simulator damages the last data byte, which no check can see.
        {sim::Fault::BadCrc, Failure::None, Failure::BadFrame},
        {sim::Fault::WrongSlave, Failure::BadFrame, Failure::BadFrame},
        {sim::Fault::WrongFunction, Failure::BadFrame, Failure::BadFrame},
        {sim::Fault::ShortReply, Failure::BadFrame, Failure::BadFrame},
        {sim::Fault::Exception, Failure::Exception, Failure::Exception},
        {sim::Fault::DropConnection, Failure::LinkLost, Failure::NoReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(sim::faultName(c.fault)));
        s.sim.inject(sim::FaultPlan{.fault = c.fault, .exceptionCode = 2});
        const auto reply = transport::readHoldingRegisters(s.link, sim::kPasscodeAddr, 2);
        const Failure want = GetParam() == Over::Tcp ? c.tcp : c.rtu;
        EXPECT_EQ(reply.failure, want) << reply.detail;
        EXPECT_EQ(reply.registers.empty(), want != Failure::None);
        if (want == Failure::Exception) {
            EXPECT_EQ(reply.exception, std::optional<std::uint8_t>(2));
        }
        if (want == Failure::NoReply) {
            EXPECT_EQ(reply.detail.rfind("no reply", 0), 0u) << reply.detail;
        }
        if (want == Failure::LinkLost) {
            ASSERT_TRUE(s.link.rescanInterface());
        }
        // The link serves the next request with its own answer.
        s.sim.setPasscode(static_cast<std::uint16_t>(c.fault) + 100, 1);
        const auto next = transport::readHoldingRegisters(s.link, sim::kPasscodeAddr, 2);
        ASSERT_TRUE(next.ok()) << next.detail;
        EXPECT_EQ(next.registers,
                  (std::vector<std::uint16_t>{static_cast<std::uint16_t>(static_cast<int>(c.fault) + 100), 1}));
    }
}

// The rest of a held split reply goes out and reaches the tool's side of the link before the
// test goes on (over RTU the relay hands it on in its own time).
void releaseLatePart(SimLink& s, std::size_t bytes) {
    ASSERT_TRUE(s.sim.releaseHeldReply());
    if (s.relay) {
        ASSERT_TRUE(s.relay->waitForToolInput(bytes));
    }
}

// The reply to a read of 7235 comes too late (its second part after the time-out, held by the
// simulator until then, and there when the next request goes out); the next request, a read
// of 7000 with the same count, must get its own data, never the rest of 7235's.
TEST_P(Exchange, ALateReplyNeverAnswersTheNextRequest) {
    SimLink s(GetParam(), linktest::quickSettings(kExchangeTimeout));
    ASSERT_TRUE(s.ok);
    s.sim.setHoldings(7000, std::vector<std::uint16_t>{0x7000, 0x7001});
    s.sim.setPasscode(0x1234, 1);
    const std::size_t replySize = GetParam() == Over::Tcp ? 13 : 9;
    for (const std::size_t splitAt : {std::size_t{1}, std::size_t{4}, std::size_t{8}}) {
        SCOPED_TRACE(splitAt);
        s.sim.inject(sim::FaultPlan{.fault = sim::Fault::SplitReply, .splitAt = splitAt, .holdRest = true});
        const auto late = transport::readHoldingRegisters(s.link, sim::kPasscodeAddr, 2);
        EXPECT_FALSE(late.ok());
        releaseLatePart(s, replySize - splitAt);
        const auto next = transport::readHoldingRegisters(s.link, 7000, 2);
        ASSERT_TRUE(next.ok()) << next.detail << "; requests " << s.sim.requestCount() << ", framing errors "
                               << s.sim.framingErrors();
        EXPECT_EQ(next.registers, (std::vector<std::uint16_t>{0x7000, 0x7001}));
    }
}

// The same through the functions the workers call, with no check in between: SendAndReceive
// alone starts the next exchange on a clean line after a short reply.
TEST_P(Exchange, ALateReplyNeverAnswersTheNextRequestThroughSendAndReceive) {
    SimLink s(GetParam(), linktest::quickSettings(kExchangeTimeout));
    ASSERT_TRUE(s.ok);
    s.sim.setHoldings(7000, std::vector<std::uint16_t>{0x7000, 0x7001});
    const int framing = s.link.framing();
    mb_MbClass mb;
    const long long expected = mb_MbClass::getResponseExpectedBytes(framing, mb_RD_HD, 2);
    auto read = [&](int addr) {
        mb.preparePdu(mb_RD_HD, addr, 2);
        mb.prepareAdu(framing, mb::kRtuSlave);
        return s.link.SendAndReceive(mb.aduBuf, static_cast<std::size_t>(expected));
    };
    s.sim.inject(sim::FaultPlan{.fault = sim::Fault::SplitReply, .splitAt = 3, .holdRest = true});
    const auto late = read(sim::kPasscodeAddr);
    EXPECT_FALSE(mb.checkMbResponse(framing, mb::kRtuSlave, mb_RD_HD, 4, expected, late));
    releaseLatePart(s, static_cast<std::size_t>(expected) - 3);
    const auto next = read(7000);
    ASSERT_TRUE(mb.checkMbResponse(framing, mb::kRtuSlave, mb_RD_HD, 4, expected, next));
    const auto payload = mb::readPayload(framing, *next);
    EXPECT_EQ(std::vector<std::uint8_t>(payload.begin(), payload.end()),
              (std::vector<std::uint8_t>{0x70, 0x00, 0x70, 0x01}));
}

// A worker blocked on a silent controller with time-outs of 20 s leaves at once when the link
// is cancelled; the next exchange fails at once with its own reason, until the cancel is reset.
TEST_P(Exchange, CancelFreesAWorkerBlockedOnASilentController) {
    SimLink s(GetParam(), linktest::quickSettings(20s));
    ASSERT_TRUE(s.ok);
    // Blocks a worker on a silent controller, cancels (and closes the link when asked) from this
    // thread, and answers how long the worker took to leave and what its exchanges gave.
    auto blockThenCancel = [&](bool close, std::vector<Failure>& seen) {
        s.sim.inject(sim::Fault::Silence, 100);
        const std::size_t before = s.sim.requestCount();
        std::thread worker([&] {
            // As the transfer does: retry on a failed reply, rescan on a lost link, pause between.
            for (int attempt = 0; attempt < 4; ++attempt) {
                const auto reply = transport::readHoldingRegisters(s.link, sim::kPasscodeAddr, 2);
                seen.push_back(reply.failure);
                if (reply.failure == Failure::Cancelled) return;
                if (reply.failure == Failure::LinkLost) s.link.rescanInterface();
                try {
                    s.link.pause(20ms);
                } catch (const transport::CancelledError&) {
                    return;
                }
            }
        });
        const auto deadline = Clock::now() + 5s;
        while (s.sim.requestCount() == before && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
        EXPECT_EQ(s.sim.requestCount(), before + 1);
        std::this_thread::sleep_for(50ms);  // the worker waits for the reply now
        const auto start = Clock::now();
        s.link.cancel();
        if (close) s.link.closeInterface();  // waits for the worker's exchange only until it leaves
        worker.join();
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        s.sim.clearFaults();
        return took;
    };

    std::vector<Failure> seen;
    const auto took = blockThenCancel(false, seen);
    std::printf("cancel over %s: the worker left after %.2f ms\n", linktest::name(GetParam()).c_str(),
                static_cast<double>(took.count()) / 1000.0);
    RecordProperty("cancel_ms", std::to_string(static_cast<double>(took.count()) / 1000.0));
    EXPECT_LT(took, 10s);  // well below the 20 s time-out it would otherwise wait out, on a loaded machine too
    EXPECT_EQ(seen, std::vector<Failure>{Failure::Cancelled});

    // Every later exchange, rescan and pause fails at once, until the cancel is reset.
    const auto again = Clock::now();
    EXPECT_EQ(transport::readHoldingRegisters(s.link, sim::kPasscodeAddr, 2).failure, Failure::Cancelled);
    EXPECT_FALSE(s.link.rescanInterface());
    EXPECT_THROW(s.link.pause(20s), transport::CancelledError);
    EXPECT_LT(Clock::now() - again, 10s);  // the pause alone would take 20 s
    s.link.resetCancel();
    s.sim.setPasscode(77, 1);
    const auto next = transport::readHoldingRegisters(s.link, sim::kPasscodeAddr, 2);
    ASSERT_TRUE(next.ok()) << next.detail;
    EXPECT_EQ(next.registers, (std::vector<std::uint16_t>{77, 1}));

    // Closing the main window mid-transfer: cancel, then close, without waiting out the time-out.
    seen.clear();
    const auto closing = blockThenCancel(true, seen);
    std::printf("cancel and close over %s: %.2f ms\n", linktest::name(GetParam()).c_str(),
                static_cast<double>(closing.count()) / 1000.0);
    EXPECT_LT(closing, 10s);
    EXPECT_FALSE(s.link.checkInterfaceStatus());
}

INSTANTIATE_TEST_SUITE_P(BothLinks, Exchange, ::testing::Values(Over::Tcp, Over::Rtu),
                         [](const ::testing::TestParamInfo<Over>& param) { return linktest::name(param.param); });

// The pause before a new socket is cut short too, and no connection is tried after it: the
// controller listens, so only the cancel can fail the scan.
TEST(ExchangeCancel, CancelCutsTheSocketPauseShort) {
    sim::Simulator controller;
    transport::ConnectionSettings settings;
    settings.socketPause = 20s;
    transport::Connection link(linktest::kMarker, settings);
    link.setSelected(interface_ETHERNET);
    link.setEthAddress("127.0.0.1", controller.startTcp());
    std::thread canceller([&] {
        std::this_thread::sleep_for(50ms);
        link.cancel();
    });
    const auto start = Clock::now();
    EXPECT_FALSE(link.scanEthSocket());
    canceller.join();
    EXPECT_LT(Clock::now() - start, 10s);  // the pause is 20 s
    EXPECT_EQ(controller.connectionsAccepted(), 0);
}

}  // namespace
