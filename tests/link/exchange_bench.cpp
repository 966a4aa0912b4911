// 1000 write-and-read-back exchanges of 99 registers over TCP loopback against the simulator:
// our framing and socket beside libmodbus's own client doing the same, with their time ratio.

#include <benchmark/benchmark.h>
#include <modbus.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "link/modbus.h"
#include "link/transport/connection.h"
#include "sim/simulator.h"

namespace {

constexpr int kExchanges = 1000;
constexpr int kRegs = 99;
constexpr int kAddr = 10 * sim::kProgramStep;

// Function-local statics build the simulator and start its TCP server once, on first use, and
// share it between both benchmarks; the port is read back later through tcpPort().
sim::Simulator& simulator() {
  static sim::Simulator instance;
  static const int port = instance.startTcp();
  (void)port;
  return instance;
}

// Each round writes different values, so a read-back that matches cannot be left over from the
// round before; the cast wraps, for example round 999 gives 130869 + i, stored as 65333 + i.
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
  settings.socketPause = std::chrono::milliseconds(0);
  transport::Connection link(settings);
  link.setSelected(interface_ETHERNET);
  link.setEthAddress("127.0.0.1", s.tcpPort());
  // Without a connection the benchmark is reported as skipped instead of timing failures.
  if (!link.scanEthSocket()) {
    state.SkipWithError("cannot connect");
    return;
  }
  mb_MbClass mb;
  // Both reply lengths depend only on the transport, function and register count, so they are
  // computed once, outside the timed loop.
  const auto writeLen = static_cast<std::size_t>(
      mb_MbClass::getResponseExpectedBytes(mb_MB_TYPE_TCP, mb_WR_MULTI, kRegs));
  const auto readLen = static_cast<std::size_t>(
      mb_MbClass::getResponseExpectedBytes(mb_MB_TYPE_TCP, mb_RD_HD, kRegs));
  for (auto _ : state) {
    for (int round = 0; round < kExchanges; ++round) {
      const auto regs = pattern(round);
      mb::Bytes data;
      // Each register goes high byte first, as Modbus orders them, giving 198 bytes for 99
      // registers.
      for (std::uint16_t r : regs) {
        data.push_back(static_cast<std::uint8_t>(r >> 8));
        data.push_back(static_cast<std::uint8_t>(r & 0xFF));
      }
      mb.preparePdu(mb_WR_MULTI, kAddr, kRegs, data);
      mb.prepareAdu(mb_MB_TYPE_TCP);
      const auto written = link.SendAndReceive(mb.aduBuf, writeLen);
      // The read is framed only after the write's reply has arrived, so it returns this round's
      // values.
      mb.preparePdu(mb_RD_HD, kAddr, kRegs);
      mb.prepareAdu(mb_MB_TYPE_TCP);
      const auto reply = link.SendAndReceive(mb.aduBuf, readLen);
      // Both replies are checked; the read must carry 2 * kRegs data bytes.
      if (!mb.CheckResponse(mb_MB_TYPE_TCP, mb_WR_MULTI, kRegs, static_cast<long long>(writeLen),
                            mb::kRtuSlave, written) ||
          !mb.checkMbResponse(mb_MB_TYPE_TCP, mb::kRtuSlave, mb_RD_HD, 2 * kRegs,
                              static_cast<long long>(readLen), reply)) {
        state.SkipWithError("bad reply");
        return;
      }
      const auto payload = mb::readPayload(mb_MB_TYPE_TCP, *reply);
      // The payload read back must equal, byte for byte, the data just written.
      if (!std::equal(payload.begin(), payload.end(), data.begin(), data.end())) {
        state.SkipWithError("read back differs");
        return;
      }
    }
  }
  // Items are exchanges, so the reported rate counts write-and-read-back pairs.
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
      // Short-circuiting skips the read when the write did not store all 99 registers, and the
      // vectors must then match element by element.
      if (modbus_write_registers(ctx, kAddr, kRegs, regs.data()) != kRegs ||
          modbus_read_registers(ctx, kAddr, kRegs, back.data()) != kRegs || back != regs) {
        state.SkipWithError("exchange failed");
        // `break` instead of `return`, so the context below is still closed and freed.
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kExchanges);
  modbus_close(ctx);
  modbus_free(ctx);
}

// Repetitions compared by their medians, so one noisy run on a shared machine does not decide.
BENCHMARK(ourClient)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->UseRealTime();
BENCHMARK(libmodbusClient)->Unit(benchmark::kMillisecond)->Iterations(4)->Repetitions(5)->UseRealTime();

// Prints as usual and keeps each benchmark's median real time for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Only median aggregates of runs that did not fail are kept, keyed by the part of the name
      // before its first '/', so the two lookups in main find them by function name.
      if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        const std::string name = run.benchmark_name();
        times[name.substr(0, name.find('/'))] = {run.GetAdjustedRealTime(),
                                                 run.GetAdjustedCPUTime()};
      }
    }
    // Forwarding keeps the usual console output unchanged.
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::pair<double, double>> times;  // real, CPU
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.times.find("ourClient");
  const auto theirs = reporter.times.find("libmodbusClient");
  // The ratio is printed only when both medians exist and libmodbus's times are positive, so there
  // is no division by zero; for example, 30 ms against 20 ms prints 1.500.
  if (ours != reporter.times.end() && theirs != reporter.times.end() &&
      theirs->second.first > 0 && theirs->second.second > 0) {
    std::printf("ours / libmodbus for %d write-and-read-back exchanges: real time %.3f, CPU %.3f\n",
                kExchanges, ours->second.first / theirs->second.first,
                ours->second.second / theirs->second.second);
  }
  benchmark::Shutdown();
  return 0;
}
