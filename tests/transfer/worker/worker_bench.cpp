// A full upload and a full download against the controller simulator running as a process of
// its own (zephrin-sim), with the worker's real pauses, beside the floor that the transfer's
// constants set:
//   Modbus TCP: the pauses alone (upload 852 ms, download 730 ms);
//   Modbus RTU through a pty relay that paces the bytes as a 9600-baud 8N1 line does: the
//   pauses (1000 ms, 876 ms), every character's time on the line and a 3.5-character quiet
//   time before every reply (upload 14,527 characters and 77 turnarounds, about 16.4 s;
//   download 14,188 characters and 74 turnarounds, about 15.9 s).
// The floor is computed from the timing constants and the register map, not from what the
// worker asked for, so an extra or a longer pause shows as time over the floor. Counters: the
// floor, the time over it, the pauses' late wake-ups, the worker thread's CPU time and, for RTU,
// how far the emulated line fell behind its own schedule (a loaded machine wakes the relay and
// the simulator late too) with the time over the floor without it. Reports only; it never fails
// on time.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../support/progs_test_editor.h"
#include "gui/value_var.h"
#include "link_harness.h"
#include "transfer/regmap.h"
#include "worker_harness.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The simulator as a child process; its first line of output names where it serves.
class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string>& args) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            std::vector<char*> argv{const_cast<char*>(ZEPHRIN_SIM)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(ZEPHRIN_SIM, argv.data());
            _exit(127);
        }
        close(out[1]);
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') firstLine.push_back(c);
        out_ = out[0];
    }
    ~SimProcess() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        close(out_);
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    std::string firstLine;

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// RTU frame sizes: a read request is 8 bytes and its reply 5 + 2n; a write request 9 + 2n and
// its reply 8.
long long readChars(int regs) { return 8 + 5 + 2LL * regs; }
long long writeChars(int regs) { return 9 + 2LL * regs + 8; }

struct Floor {
    std::chrono::milliseconds pauses{0};
    long long chars = 0;
    int turnarounds = 0;
    double ms(bool paced, const linktest::LinePace& pace) const {
        double line = 0;
        if (paced) {
            const double charMs = std::chrono::duration<double, std::milli>(pace.charTime()).count();
            line = charMs * (static_cast<double>(chars) + pace.turnaroundChars * turnarounds);
        }
        return static_cast<double>(pauses.count()) + line;
    }
};

constexpr int kPrograms = 64;
constexpr int kSequences = 8;

// The firmware read (no pause), the passcode read, 64 program blocks, three settings requests
// (a pause after the third only) and 8 sequence blocks, each followed by the link's pause; the
// pause after the save and after the program blocks; the closing pause (the RTU one on either
// link).
Floor uploadFloor(bool rtu, const transfer::Timing& t) {
    const std::chrono::milliseconds after = rtu ? t.rtuSleep : t.tcpSleep;
    Floor f;
    f.pauses = after * (1 + kPrograms + 1 + kSequences) + 2 * t.saveSleep + t.rtuSleep;
    f.chars = readChars(transfer_FIRMWARE_REGS) + readChars(transfer_PASSCODE_REGS) +
              kPrograms * writeChars(transfer_PROG_BLOCK_REGS) + writeChars(transfer_OPTS_UNIT_REGS) + writeChars(1) +
              writeChars(transfer_OPTS_MAIN_REGS) + kSequences * writeChars(transfer_SEQ_BLOCK_REGS);
    f.turnarounds = 2 + kPrograms + 3 + kSequences;
    return f;
}

// The firmware read (no pause), then the settings block, 64 program blocks and 8 sequence
// blocks, each followed by the link's pause.
Floor downloadFloor(bool rtu, const transfer::Timing& t) {
    const std::chrono::milliseconds after = rtu ? t.rtuSleep : t.tcpSleep;
    Floor f;
    f.pauses = after * (1 + kPrograms + kSequences);
    f.chars = readChars(transfer_FIRMWARE_REGS) + readChars(transfer_OPTS_BLOCK_REGS) +
              kPrograms * readChars(transfer_PROG_BLOCK_REGS) + kSequences * readChars(transfer_SEQ_BLOCK_REGS);
    f.turnarounds = 2 + kPrograms + kSequences;
    return f;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void run(benchmark::State& state, bool upload, linktest::Over over) {
    progs_InitData([]() -> gui::ValueVarPtr { return std::make_shared<gui::PlainVar>(); });
    static progstest::TestEditor silent;  // boxes of the program table go nowhere
    progs_SetEditor(&silent);
    if (progs_Programs.empty()) progs_CreatePrograms();
    const std::uint16_t passcode = static_cast<std::uint16_t>(std::get<long long>(opts_Options.arrayValue.at(3)));
    const bool rtu = over == linktest::Over::Rtu;
    const linktest::LinePace pace{9600};

    // The link as the tool makes it: production time-outs, libserialport on the pty for RTU.
    transport::Connection link(std::make_shared<linktest::PtyAsFtdi>(),
                               std::make_shared<transport::LibSerialPortOpener>(), linktest::kMarker);
    std::unique_ptr<linktest::PtyRelay> relay;
    std::unique_ptr<SimProcess> sim;
    bool ok = false;
    if (rtu) {
        ptyshim::forget();
        if (link.scanUsbSerial().isOpen() && ptyshim::lastMaster() >= 0) {
            relay = std::make_unique<linktest::PtyRelay>(ptyshim::lastMaster(), 0ms, pace);
            sim = std::make_unique<SimProcess>(
                std::vector<std::string>{"--rtu", relay->simulatorPath(), "--passcode", std::to_string(passcode)});
            ok = sim->firstLine.rfind("Modbus RTU", 0) == 0;
        }
    } else {
        sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--tcp", "0", "--passcode", std::to_string(passcode)});
        int port = 0;
        if (std::sscanf(sim->firstLine.c_str(), "Modbus TCP on 127.0.0.1 port %d", &port) == 1) {
            link.setSelected(interface_ETHERNET);
            link.setEthAddress("127.0.0.1", port);
            ok = link.scanEthSocket();
        }
    }
    if (!ok) {
        state.SkipWithError("no simulator");
        return;
    }

    const transfer::Timing timing;
    const Floor floor = upload ? uploadFloor(rtu, timing) : downloadFloor(rtu, timing);
    const double floorMs = floor.ms(rtu, pace);
    // The production pause, watched: how late each one wakes up.
    const transfer::Pause linkPause = transfer::linkPause(link);
    double lateMs = 0;
    const transfer::Pause pause = [&](std::chrono::milliseconds d) {
        const auto t0 = Clock::now();
        linkPause(d);
        lateMs += std::chrono::duration<double, std::milli>(Clock::now() - t0 - d).count();
    };
    double elapsedMs = 0;
    double cpuMs = 0;
    const auto relayBehind0 = relay ? relay->behindSchedule() : std::chrono::nanoseconds{0};
    for (auto _ : state) {
        transfertest::RecordingHost host(link);
        host.passcode = passcode;
        const double cpu0 = threadCpuMs();
        const auto start = Clock::now();
        const transfer::Result r = upload ? transfer::zephrin_UploadToUnit(link, host, timing, pause)
                                          : transfer::zephrin_DownloadFromUnit(link, host, timing, pause);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        cpuMs += threadCpuMs() - cpu0;
        state.SetIterationTime(seconds);
        elapsedMs += seconds * 1000.0;
        if (r != transfer::Result::Done) state.SkipWithError(transfer::name(r));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["floor_ms"] = floorMs;
    state.counters["over_floor_pct"] = 100.0 * (elapsedMs / n - floorMs) / floorMs;
    state.counters["late_wakeups_ms"] = lateMs / n;
    if (relay) {
        // The emulated line and controller behind their schedule: time over the floor that is
        // the test rig's, not the tool's.
        const double behindMs =
            std::chrono::duration<double, std::milli>(relay->behindSchedule() - relayBehind0).count() / n;
        state.counters["line_behind_ms"] = behindMs;
        state.counters["tool_over_floor_pct"] = 100.0 * (elapsedMs / n - behindMs - floorMs) / floorMs;
    }
    state.counters["worker_cpu_ms"] = cpuMs / n;
    link.closeInterface();
}

void BM_UploadTcp(benchmark::State& state) { run(state, true, linktest::Over::Tcp); }
void BM_DownloadTcp(benchmark::State& state) { run(state, false, linktest::Over::Tcp); }
void BM_UploadRtu9600(benchmark::State& state) { run(state, true, linktest::Over::Rtu); }
void BM_DownloadRtu9600(benchmark::State& state) { run(state, false, linktest::Over::Rtu); }
BENCHMARK(BM_UploadTcp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_DownloadTcp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_UploadRtu9600)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();
BENCHMARK(BM_DownloadRtu9600)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
