// How long an operator waits for the failure box when the controller stops answering, and what one
// time-out costs a whole download, with the tool's own time-outs and pauses (2 s serial read,
// 3 s TCP, real sleeps) against the simulator; RTU through a relay paced as a 9600-baud line.
//   Silent*     the controller answers nothing: the time from Connect (the identity read) or
//               from the start of an upload or download to its failure box;
//   Mute*       it answered the firmware gate and the passcode, then stops: the first block
//               fails;
//   OneTimeOut  a download in which one program block's first request goes unanswered, beside
//               a clean download;
//   OneLate     a download in which one program block's reply comes 2.5 s late (inside the
//               window the link owes it for);
//   EveryLate   a controller whose every reply comes 2.5 s late, answering in request order;
//   OneBroken   one program block's reply comes with a bad CRC;
//   OneNoisy    bytes that look like an exception of one block's read (a bad CRC) come at once,
//               its real reply 2.5 s later, the reply to its read made again 80 ms after that;
//   OneHeld     one block's reply is held until the next request reaches the controller, the
//               reply to its read made again 80 ms after it;
//   TwoLost     one block's first two requests go unanswered;
//   AfterLate   one block's reply comes 5 s late (past its window) in a first download; the
//               figure is a second download with one time-out, beside OneTimeOut on a fresh link.
// A transfer that ends in success, or a download that stopped after the programs, is checked
// against the controller: wrong_blocks counts the blocks that differ (wrong data kept in the
// tool, or a success box over it). Reports only; it never fails on time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "../../support/progs_test_editor.h"
#include "app/exchange.h"
#include "gui/value_var.h"
#include "link_harness.h"
#include "transfer/configuration_codec.h"
#include "transfer/regmap.h"
#include "worker_harness.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using linktest::Over;

enum class Flow { Connect, Upload, Download };
enum class Silence {
    FromStart,
    AfterTheGate,
    OneTimeOut,
    OneLate,
    EveryLate,
    OneBroken,
    OneNoisy,
    OneHeld,
    TwoLost,
    AfterLate,
    None
};

// A link as the tool makes it (production time-outs) to the in-process simulator, RTU paced as
// a 9600-baud line.
struct Rig : linktest::SimLink {
    explicit Rig(Over how)
        : SimLink(how, transport::ConnectionSettings{}, std::make_shared<linktest::PtyAsFtdi>(),
                  std::make_shared<transport::LibSerialPortOpener>(), linktest::LinePace{9600}) {}
};

// The program blocks (and, after a whole transfer, the sequence blocks) in which the tool's
// configuration and the controller's differ.
int wrongBlocks(const sim::Simulator& controller, bool sequences) {
    const auto ours = transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, opts_Options.arrayValue);
    int wrong = 0;
    for (int p = 0; p < 64; ++p) {
        wrong += ours.programs.at(static_cast<std::size_t>(p)).registers != controller.program(p) ? 1 : 0;
    }
    for (int q = 0; sequences && q < 8; ++q) {
        wrong += ours.sequences.at(static_cast<std::size_t>(q)).registers != controller.sequence(q) ? 1 : 0;
    }
    return wrong;
}

// Gives the controller 64 programs that all differ, so a block read into the wrong place shows,
// and puts the tool's programs back to their defaults.
void distinctPrograms(sim::Simulator& controller) {
    for (int p = 0; p < 64; ++p) {
        auto& v = progs_Programs.at(static_cast<std::size_t>(p)).valuesArray;
        v.at(0) = 100000LL + p * 1000;                               // target torque
        v.at(46) = std::string("Program ") + std::to_string(p + 1);  // description
    }
    const auto encoded = transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, opts_Options.arrayValue);
    for (int p = 0; p < 64; ++p) {
        controller.setHoldings(transfer_ProgBlockAddr(p), encoded.programs.at(static_cast<std::size_t>(p)).registers);
    }
    progs_Programs.clear();
    progs_CreatePrograms();
}

void run(benchmark::State& state, Flow flow, Over over, Silence silence) {
    progs_InitData([]() -> gui::ValueVarPtr { return std::make_shared<gui::PlainVar>(); });
    static progstest::TestEditor quiet;  // boxes of the program table go nowhere
    progs_SetEditor(&quiet);
    if (progs_Programs.empty()) progs_CreatePrograms();
    const std::uint16_t passcode = static_cast<std::uint16_t>(std::get<long long>(opts_Options.arrayValue.at(3)));
    Rig rig(over);
    if (!rig.ok) {
        state.SkipWithError("no simulator");
        return;
    }
    rig.sim.setPasscode(passcode, 0);
    const transfer::Timing timing;
    const transfer::Pause pause = transfer::linkPause(rig.link);
    for (auto _ : state) {
        rig.sim.clearFaults();
        switch (silence) {
            case Silence::FromStart: rig.sim.inject(sim::Fault::Silence, 1000); break;
            case Silence::AfterTheGate:
                // The firmware read and, for an upload, the passcode read are answered.
                rig.sim.inject(
                    sim::FaultPlan{.fault = sim::Fault::Silence, .times = 1000, .skip = flow == Flow::Upload ? 2 : 1});
                break;
            case Silence::OneTimeOut:
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::Silence, .address = transfer_ProgBlockAddr(6)});
                break;
            case Silence::OneLate:
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::SlowReply, .address = transfer_ProgBlockAddr(6)});
                break;
            case Silence::EveryLate:
                // 596 holds the same version as 688, whichever of the two is read.
                rig.sim.setFallbackFirmware(sim::kDefaultFirmware);
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::SlowReply, .times = 100000});
                break;
            case Silence::OneBroken:
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::BadCrc, .address = transfer_ProgBlockAddr(6)});
                break;
            case Silence::OneNoisy:
                rig.sim.inject(sim::FaultPlan{
                    .fault = sim::Fault::NoiseFirst, .address = transfer_ProgBlockAddr(6), .splitDelay = 2500ms});
                // The reply to the read made again comes once the next block's read went out.
                rig.sim.inject(sim::FaultPlan{
                    .fault = sim::Fault::SlowReply, .address = transfer_ProgBlockAddr(6), .delay = 80ms});
                break;
            case Silence::OneHeld:
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::LateReply, .address = transfer_ProgBlockAddr(6)});
                rig.sim.inject(sim::FaultPlan{
                    .fault = sim::Fault::SlowReply, .address = transfer_ProgBlockAddr(6), .delay = 80ms});
                break;
            case Silence::TwoLost:
                rig.sim.inject(
                    sim::FaultPlan{.fault = sim::Fault::Silence, .times = 2, .address = transfer_ProgBlockAddr(6)});
                break;
            case Silence::AfterLate: {
                // The first download, not timed: block 6 answered past its window.
                rig.sim.inject(sim::FaultPlan{
                    .fault = sim::Fault::SlowReply, .address = transfer_ProgBlockAddr(6), .delay = 5000ms});
                transfertest::RecordingHost first(rig.link);
                static_cast<void>(transfer::zephrin_DownloadFromUnit(rig.link, first, timing, pause));
                if (!rig.link.checkInterfaceStatus()) rig.link.rescanInterface();
                rig.sim.clearFaults();
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::Silence, .address = transfer_ProgBlockAddr(6)});
                break;
            }
            case Silence::None: break;
        }
        if (flow == Flow::Download) distinctPrograms(rig.sim);
        transfertest::RecordingHost host(rig.link);
        host.passcode = passcode;
        const auto start = Clock::now();
        if (flow == Flow::Connect) {
            const app::RegisterRead read =
                app::readRegisters(rig.link, mb_RD_IN, transfer_IDENTITY_ADDR, transfer_IDENTITY_REGS, pause);
            if (read.status == app::RegisterRead::Status::Ok) state.SkipWithError("the identity was read");
        } else {
            const transfer::Result r = flow == Flow::Upload
                                           ? transfer::zephrin_UploadToUnit(rig.link, host, timing, pause)
                                           : transfer::zephrin_DownloadFromUnit(rig.link, host, timing, pause);
            const bool done = r == transfer::Result::Done;
            std::string why = transfer::name(r);
            for (const auto& b : host.boxes) why += ": " + b.text;
            if (silence == Silence::EveryLate) {
                state.SetLabel(why);  // how far it got is the figure
            } else if (done != (silence != Silence::FromStart && silence != Silence::AfterTheGate)) {
                state.SkipWithError(why.c_str());
            }
            // A download that stops part-way keeps the programs it read: they count too.
            const bool programsRead = done || (flow == Flow::Download && silence == Silence::EveryLate);
            if (programsRead) state.counters["wrong_blocks"] = static_cast<double>(wrongBlocks(rig.sim, done));
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // A lost link (TCP) is opened again for the next round.
        if (!rig.link.checkInterfaceStatus()) rig.link.rescanInterface();
    }
}

#define FAILURE_BENCH(name, ...)                                         \
    void BM_##name(benchmark::State& state) { run(state, __VA_ARGS__); } \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime()

FAILURE_BENCH(SilentConnectRtu, Flow::Connect, Over::Rtu, Silence::FromStart);
FAILURE_BENCH(SilentConnectTcp, Flow::Connect, Over::Tcp, Silence::FromStart);
FAILURE_BENCH(SilentUploadRtu, Flow::Upload, Over::Rtu, Silence::FromStart);
FAILURE_BENCH(SilentUploadTcp, Flow::Upload, Over::Tcp, Silence::FromStart);
FAILURE_BENCH(SilentDownloadRtu, Flow::Download, Over::Rtu, Silence::FromStart);
FAILURE_BENCH(SilentDownloadTcp, Flow::Download, Over::Tcp, Silence::FromStart);
FAILURE_BENCH(MuteUploadRtu, Flow::Upload, Over::Rtu, Silence::AfterTheGate);
FAILURE_BENCH(MuteUploadTcp, Flow::Upload, Over::Tcp, Silence::AfterTheGate);
FAILURE_BENCH(MuteDownloadRtu, Flow::Download, Over::Rtu, Silence::AfterTheGate);
FAILURE_BENCH(MuteDownloadTcp, Flow::Download, Over::Tcp, Silence::AfterTheGate);
FAILURE_BENCH(CleanDownloadRtu, Flow::Download, Over::Rtu, Silence::None);
FAILURE_BENCH(OneTimeOutDownloadRtu, Flow::Download, Over::Rtu, Silence::OneTimeOut);
FAILURE_BENCH(CleanDownloadTcp, Flow::Download, Over::Tcp, Silence::None);
FAILURE_BENCH(OneTimeOutDownloadTcp, Flow::Download, Over::Tcp, Silence::OneTimeOut);
FAILURE_BENCH(OneLateDownloadRtu, Flow::Download, Over::Rtu, Silence::OneLate);
FAILURE_BENCH(OneLateDownloadTcp, Flow::Download, Over::Tcp, Silence::OneLate);
FAILURE_BENCH(EveryLateDownloadRtu, Flow::Download, Over::Rtu, Silence::EveryLate);
FAILURE_BENCH(EveryLateUploadRtu, Flow::Upload, Over::Rtu, Silence::EveryLate);
FAILURE_BENCH(OneBrokenDownloadRtu, Flow::Download, Over::Rtu, Silence::OneBroken);
FAILURE_BENCH(OneNoisyDownloadRtu, Flow::Download, Over::Rtu, Silence::OneNoisy);
FAILURE_BENCH(OneHeldDownloadRtu, Flow::Download, Over::Rtu, Silence::OneHeld);
FAILURE_BENCH(TwoLostDownloadRtu, Flow::Download, Over::Rtu, Silence::TwoLost);
FAILURE_BENCH(AfterLateOneTimeOutDownloadRtu, Flow::Download, Over::Rtu, Silence::AfterLate);

}  // namespace

BENCHMARK_MAIN();
