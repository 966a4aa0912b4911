// A full upload and a full download against the simulator over TCP loopback, with the real
// pauses, beside the floor those pauses set (the sum of the pauses the worker asked for).

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "../support/progs_test_editor.h"
#include "gui/value_var.h"
#include "link_harness.h"
#include "worker_harness.h"

namespace {

using namespace std::chrono_literals;

// Sets up the program tables and a TCP simulator once per benchmark, then times each full transfer
// by hand and reports per-iteration averages of the pause floor, the time over that floor and the
// simulator's request count.
void run(benchmark::State& state, bool upload, bool paused = true) {
    progs_InitData([]() -> gui::ValueVarPtr { return std::make_shared<gui::PlainVar>(); });
    // Static, so the editor outlives every call and the pointer handed to progs_SetEditor stays
    // valid.
    static progs_TestEditor silent;  // boxes of the program table go nowhere
    progs_SetEditor(&silent);
    // Programs are created only on the first run; later benchmarks in the same process reuse them.
    if (progs_Programs.empty()) progs_CreatePrograms();
    linktest::SimLink sim(linktest::Over::Tcp, linktest::quickSettings(1000ms));
    if (!sim.ok) {
        state.SkipWithError("no simulator");
        return;
    }
    // The simulator gets the passcode held at index 3 of opts_Options, and every host built below
    // is given the same one.
    const std::uint16_t passcode = static_cast<std::uint16_t>(
        std::get<long long>(opts_Options.arrayValue.at(3)));
    sim.sim.setPasscode(passcode, 0);
    transfer::Timing timing;
    std::chrono::nanoseconds floor{0};
    // Each pause the worker asks for is added to floor even when paused is false, so the WorkOnly
    // runs still report the floor they skip.
    const transfer::Pause pause = [&](std::chrono::milliseconds d) {
        floor += d;
        if (paused) sim.link.pause(d);
    };
    double floorMs = 0;
    double elapsedMs = 0;
    for (auto _ : state) {
        // Building the host and clearing floor stay out of the measured time.
        state.PauseTiming();
        transfertest::RecordingHost host(sim.link);
        host.passcode = passcode;
        floor = {};
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const transfer::Result r = upload ? transfer::zephrin_UploadToUnit(sim.link, host, timing, pause)
                                          : transfer::zephrin_DownloadFromUnit(sim.link, host, timing, pause);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Manual time: only the transfer counts, as UseManualTime below requires.
        state.SetIterationTime(seconds);
        elapsedMs += seconds * 1000.0;
        if (r != transfer::Result::Done) state.SkipWithError(transfer::name(r));
        floorMs += std::chrono::duration<double, std::milli>(floor).count();
    }
    floorMs /= static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorMs;
    elapsedMs /= static_cast<double>(state.iterations());
    // Example: a 400 ms floor and 440 ms average elapsed give 10 percent; a zero floor reports 0
    // instead of dividing by zero.
    state.counters["over_floor_pct"] = floorMs > 0 ? 100.0 * (elapsedMs - floorMs) / floorMs : 0.0;
    // Divided by the iteration count to give an average per transfer.
    state.counters["requests"] = static_cast<double>(sim.sim.requestCount()) / static_cast<double>(state.iterations());
}

void BM_FullUploadTcp(benchmark::State& state) { run(state, true); }
void BM_FullDownloadTcp(benchmark::State& state) { run(state, false); }
// The same without sleeping: the time the exchanges and the coding take beside the pauses.
void BM_FullUploadTcpWorkOnly(benchmark::State& state) { run(state, true, false); }
void BM_FullDownloadTcpWorkOnly(benchmark::State& state) { run(state, false, false); }
// The WorkOnly runs take 20 iterations, the paused ones 10.
BENCHMARK(BM_FullUploadTcpWorkOnly)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(BM_FullDownloadTcpWorkOnly)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(BM_FullUploadTcp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_FullDownloadTcp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
