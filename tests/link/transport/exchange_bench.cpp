// 1000 write-and-read-back exchanges of 99 registers over TCP loopback against the simulator:
// our framing and socket beside libmodbus's own client doing the same, with their time ratios.
// The clients take turns, round by round (in the order A B B A, so a steady drift of a busy
// machine weighs on both alike), and the ratios compare the medians of the rounds: real time,
// and the CPU time of the client's own thread (the simulator runs on threads of its own).

#include <benchmark/benchmark.h>
#include <modbus.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "link/modbus.h"
#include "link/transport/connection.h"
#include "link/transport/exchange.h"
#include "sim/simulator.h"
#include "transport_fakes.h"

namespace {

// Every client connects once to one simulator shared by all benchmarks, then runs kExchanges
// write-and-read-back rounds per iteration, checking each reply and the values read back and
// skipping with an error at the first mismatch. registerRounds registers every client once per
// round under a name with a "/round:" suffix. RatioReporter cuts that suffix off so all rounds of
// one client pool under one key, and main divides the medians of our two clients by libmodbus's. A
// run that skipped with an error adds no time.
constexpr int kExchanges = 1000;
constexpr int kRegs = 99;
// Start of the block every client writes and reads back; all clients share it, and each round
// overwrites the values the round before left there.
constexpr int kAddr = 10 * sim::kProgramStep;

// Function-local statics: the simulator is built and its TCP server started on the first call
// only, so every later benchmark reuses the same server and port.
sim::Simulator& simulator() {
    static sim::Simulator instance;
    static const int port = instance.startTcp();
    (void)port;
    return instance;
}

// Values change from round to round (round 0 gives 0..98, round 1 gives 131..229), so a read that
// returned the previous round's block fails the comparison; the cast keeps 16 bits (round 999, i
// 0: 130869 stored as 65333).
std::vector<std::uint16_t> pattern(int round) {
    std::vector<std::uint16_t> regs(kRegs);
    for (int i = 0; i < kRegs; ++i) {
        regs[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(round * 131 + i);
    }
    return regs;
}

void ourClient(benchmark::State& state) {
    sim::Simulator& s = simulator();
    transport::ConnectionSettings settings;
    // No pause before the socket is opened, so connecting costs no wait.
    settings.socketPause = std::chrono::milliseconds(0);
    transport::Connection link(linktest::kMarker, settings);
    link.setSelected(interface_ETHERNET);
    link.setEthAddress("127.0.0.1", s.tcpPort());
    if (!link.scanEthSocket()) {
        state.SkipWithError("cannot connect");
        return;
    }
    mb_MbClass mb;
    // Reply lengths depend only on framing, function and count, so both are worked out once,
    // outside the timed loop, and passed to SendAndReceive as the exact number of bytes to read.
    const auto writeLen =
        static_cast<std::size_t>(mb_MbClass::getResponseExpectedBytes(mb_MB_TYPE_TCP, mb_WR_MULTI, kRegs));
    const auto readLen =
        static_cast<std::size_t>(mb_MbClass::getResponseExpectedBytes(mb_MB_TYPE_TCP, mb_RD_HD, kRegs));
    for (auto _ : state) {
        for (int round = 0; round < kExchanges; ++round) {
            const auto regs = pattern(round);
            mb::Bytes data;
            // High byte first, as Modbus orders register bytes; these same bytes are compared with
            // the read-back payload below.
            for (std::uint16_t r : regs) {
                data.push_back(static_cast<std::uint8_t>(r >> 8));
                data.push_back(static_cast<std::uint8_t>(r & 0xFF));
            }
            mb.preparePdu(mb_WR_MULTI, kAddr, kRegs, data);
            mb.prepareAdu(mb_MB_TYPE_TCP);
            const auto written = link.SendAndReceive(mb.aduBuf, writeLen);
            mb.preparePdu(mb_RD_HD, kAddr, kRegs);
            mb.prepareAdu(mb_MB_TYPE_TCP);
            const auto reply = link.SendAndReceive(mb.aduBuf, readLen);
            // Both replies pass their checks before the payload is taken, so the dereference of
            // reply in readPayload only ever sees a reply that checkMbResponse accepted.
            if (!mb.CheckResponse(mb_MB_TYPE_TCP, mb_WR_MULTI, kRegs, static_cast<long long>(writeLen), mb::kRtuSlave,
                                  written) ||
                !mb.checkMbResponse(mb_MB_TYPE_TCP, mb::kRtuSlave, mb_RD_HD, 2 * kRegs, static_cast<long long>(readLen),
                                    reply)) {
                state.SkipWithError("bad reply");
                return;
            }
            const auto payload = mb::readPayload(mb_MB_TYPE_TCP, *reply);
            if (!std::equal(payload.begin(), payload.end(), data.begin(), data.end())) {
                state.SkipWithError("read back differs");
                return;
            }
        }
    }
    // Items are exchanges, so the reported rate is exchanges per second.
    state.SetItemsProcessed(state.iterations() * kExchanges);
}

void libmodbusClient(benchmark::State& state) {
    sim::Simulator& s = simulator();
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", s.tcpPort());
    modbus_set_slave(ctx, sim::kUnitId);
    if (modbus_connect(ctx) != 0) {
        state.SkipWithError("cannot connect");
        modbus_free(ctx);
        return;
    }
    std::vector<std::uint16_t> back(kRegs);
    for (auto _ : state) {
        for (int round = 0; round < kExchanges; ++round) {
            const auto regs = pattern(round);
            // The short-circuit order matters: back is compared with regs only after both calls
            // reported all kRegs registers.
            if (modbus_write_registers(ctx, kAddr, kRegs, regs.data()) != kRegs ||
                modbus_read_registers(ctx, kAddr, kRegs, back.data()) != kRegs || back != regs) {
                state.SkipWithError("exchange failed");
                // break rather than return, so the context is still closed and freed below.
                break;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kExchanges);
    modbus_close(ctx);
    modbus_free(ctx);
}

// The same exchanges through the register exchange the transfer workers use.
void ourRegisterExchange(benchmark::State& state) {
    sim::Simulator& s = simulator();
    transport::ConnectionSettings settings;
    settings.socketPause = std::chrono::milliseconds(0);
    transport::Connection link(linktest::kMarker, settings);
    link.setSelected(interface_ETHERNET);
    link.setEthAddress("127.0.0.1", s.tcpPort());
    if (!link.scanEthSocket()) {
        state.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : state) {
        for (int round = 0; round < kExchanges; ++round) {
            const auto regs = pattern(round);
            // These calls build, send and check the frames themselves, and report any failure
            // through ok() instead of separate check calls.
            if (!transport::writeRegisters(link, kAddr, regs).ok()) {
                state.SkipWithError("bad write reply");
                return;
            }
            const auto back = transport::readHoldingRegisters(link, kAddr, kRegs);
            if (!back.ok() || back.registers != regs) {
                state.SkipWithError("read back differs");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kExchanges);
}

// Each round is one benchmark run, so every client gives eight timings to its medians.
constexpr int kRounds = 8;

// Rounds in turn: ours, libmodbus, libmodbus, ours, ... (the register exchange beside ours).
void registerRounds() {
    const std::vector<std::pair<const char*, void (*)(benchmark::State&)>> clients = {
        {"ourClient", ourClient}, {"ourRegisterExchange", ourRegisterExchange}, {"libmodbusClient", libmodbusClient}};
    // Even rounds register the clients in the listed order, odd rounds reversed (0 1 2, then 2 1
    // 0), so no client always runs first or last.
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::size_t> order = {0, 1, 2};
        if (round % 2 == 1) {
            std::reverse(order.begin(), order.end());
        }
        for (const std::size_t i : order) {
            // The part after the first '/' is what RatioReporter cuts off to pool the rounds of
            // one client.
            const std::string name = std::string(clients[i].first) + "/round:" + std::to_string(round);
            // A fixed 4 iterations gives every round the same 4000 exchanges; timing follows
            // wall-clock time, while CPU time is still recorded for the ratios.
            benchmark::RegisterBenchmark(name.c_str(), clients[i].second)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(4)
                ->UseRealTime();
        }
    }
}

// Takes the vector by value, so sorting leaves the reporter's times in their order; empty gives 0,
// which main's check skips, and an even count averages the two middle values (8 rounds: mean of
// the 4th and 5th smallest).
double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Prints as usual and keeps every round's real and CPU time per client.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Only successful per-iteration runs are kept, so failed runs and aggregate rows never
            // enter the medians; the console output follows unchanged.
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                const std::string name = run.benchmark_name();
                // "ourClient/round:3" is pooled under "ourClient"; any later suffix in the name is
                // cut off with it.
                auto& t = times[name.substr(0, name.find('/'))];
                t.first.push_back(run.GetAdjustedRealTime());
                t.second.push_back(run.GetAdjustedCPUTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> times;  // real, CPU
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerRounds();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A client with no successful round, or a libmodbus median of zero, prints no ratio line; a
    // ratio below 1 means ours took less time.
    const auto theirs = reporter.times.find("libmodbusClient");
    for (const char* mine : {"ourClient", "ourRegisterExchange"}) {
        const auto ours = reporter.times.find(mine);
        if (ours == reporter.times.end() || theirs == reporter.times.end()) {
            continue;
        }
        const double theirReal = median(theirs->second.first);
        const double theirCpu = median(theirs->second.second);
        if (theirReal > 0 && theirCpu > 0) {
            std::printf(
                "%s / libmodbus for %d write-and-read-back exchanges, median of %d interleaved rounds: "
                "real time %.3f, CPU %.3f\n",
                mine, kExchanges, kRounds, median(ours->second.first) / theirReal,
                median(ours->second.second) / theirCpu);
        }
    }
    benchmark::Shutdown();
    return 0;
}
