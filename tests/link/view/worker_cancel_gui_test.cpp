// A worker thread on the link beside the running Tk main loop, as a transfer runs one (the
// transfers themselves: tests/app/view): it writes blocks through the link's register exchange,
// posts its progress to a Tcl variable through tk::MainThread, and leaves promptly when the link
// is cancelled while it waits on a silent controller, reporting through the invoker as it goes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "link/transport/connection.h"
#include "link/transport/exchange.h"
#include "sim/simulator.h"
#include "tk/main_thread.h"
#include "tk/var.h"
#include "tktest.h"
#include "transport/transport_fakes.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(WorkerOnTheLink, ExchangesPostsProgressAndIsCancelledWhileTheLoopRuns) {
    sim::Simulator sim;
    const int port = sim.startTcp();
    transport::ConnectionSettings settings;
    settings.tcp.timeout = 20s;
    settings.socketPause = 0ms;
    transport::Connection link(linktest::kMarker, settings);
    link.setSelected(interface_ETHERNET);
    link.setEthAddress("127.0.0.1", port);
    ASSERT_TRUE(link.scanEthSocket());

    tk::MainThread& mt = tktest::mainThread();
    tk::Var progress;
    tk::Var status;
    progress.setNumber(0);
    std::atomic<bool> finished{false};
    std::atomic<int> written{0};
    // The loop has run before the worker posts, as the tool's has before any transfer: Tcl makes
    // its event queue's locks on first use, in a way ThreadSanitizer cannot follow.
    tktest::update();

    std::thread worker([&] {
        std::string outcome = "done";
        for (int block = 0; block < sim::kPrograms; ++block) {
            std::vector<std::uint16_t> values(sim::kProgramRegs, static_cast<std::uint16_t>(block));
            const auto reply = transport::writeRegisters(link, block * sim::kProgramStep, values);
            if (!reply.ok()) {
                outcome = reply.detail + " after " + std::to_string(written.load()) + " blocks";
                break;
            }
            ++written;
            mt.post("progress", [&progress, n = written.load()] { progress.setNumber(n); });
            try {
                link.pause(10ms);
            } catch (const transport::CancelledError& e) {
                outcome = std::string(e.what()) + " in a pause";
                break;
            }
        }
        mt.invoke([&] { status.set(outcome); });
        finished = true;
    });

    // The progress reaches Tk while the loop runs; then the controller falls silent.
    ASSERT_TRUE(tktest::waitUntil([&] { return progress.get() != "0" && std::stoi(progress.get()) >= 5; }));
    sim.inject(sim::Fault::Silence, 100);
    const std::size_t stalledAt = sim.requestCount() + 1;
    ASSERT_TRUE(tktest::waitUntil([&] { return sim.requestCount() >= stalledAt; }));
    tktest::waitUntil([] { return false; }, 50);  // the worker waits for its reply now

    const auto start = Clock::now();
    link.cancel();  // as closing the main window does
    // Waited for past the 20 s time-out: a cancel that did not wake the worker shows as the time
    // it took, below, and in its outcome.
    ASSERT_TRUE(tktest::waitUntil([&] { return finished.load(); }, 30000));
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    worker.join();
    std::printf("cancelled worker left after %.2f ms\n", static_cast<double>(took.count()) / 1000.0);
    // A cancel wakes the wait at once; 2 s, a tenth of the time-out, allows for a loaded machine.
    EXPECT_LT(took, 2s);

    tktest::update();
    const int blocks = written.load();  // at least 5: the progress showed 5
    EXPECT_EQ(progress.get(), std::to_string(blocks));
    EXPECT_EQ(status.get(), "cancelled after " + std::to_string(blocks) + " blocks");
    EXPECT_EQ(sim.program(blocks - 1),
              std::vector<std::uint16_t>(sim::kProgramRegs, static_cast<std::uint16_t>(blocks - 1)));
    link.resetCancel();
    link.closeInterface();
    sim.stop();
}

}  // namespace
