// A full upload and a full download against the simulator over TCP loopback, with the real
// pauses, beside the floor those pauses set (the sum of the pauses the worker asked for).

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "gui/model/value_var.h"
#include "link_harness.h"
#include "worker_harness.h"

namespace {

using namespace std::chrono_literals;

void run(benchmark::State& state, bool upload) {
    progs_InitData([]() -> gui::ValueVarPtr { return std::make_shared<gui::PlainVar>(); });
    progs_SetErrorBox([](const std::string&, const std::string&) {});
    if (progs_Programs.empty()) progs_CreatePrograms();
    linktest::SimLink sim(linktest::Over::Tcp, linktest::quickSettings(1000ms));
    if (!sim.ok) {
        state.SkipWithError("no simulator");
        return;
    }
    const std::uint16_t passcode = static_cast<std::uint16_t>(
        std::get<long long>(opts_Options.arrayValue.at(3)));
    sim.sim.setPasscode(passcode, 0);
    transfer::Timing timing;
    std::chrono::nanoseconds floor{0};
    const transfer::Pause pause = [&](std::chrono::milliseconds d) {
        floor += d;
        sim.link.pause(d);
    };
    double floorMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        transfertest::RecordingHost host(sim.link);
        host.passcode = passcode;
        floor = {};
        state.ResumeTiming();
        const transfer::Result r = upload ? transfer::upload(sim.link, host, timing, pause)
                                          : transfer::download(sim.link, host, timing, pause);
        if (r != transfer::Result::Done) state.SkipWithError(transfer::name(r));
        floorMs += std::chrono::duration<double, std::milli>(floor).count();
    }
    floorMs /= static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorMs;
    state.counters["requests"] = static_cast<double>(sim.sim.requestCount()) / static_cast<double>(state.iterations());
}

void BM_FullUploadTcp(benchmark::State& state) { run(state, true); }
void BM_FullDownloadTcp(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_FullUploadTcp)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FullDownloadTcp)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
