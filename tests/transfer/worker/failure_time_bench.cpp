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
//               figure is a second download with one time-out, beside OneTimeOut on a fresh link;
//   FallsSilent it answers the firmware gate, the general settings (an upload: the passcode)
//               and programs 1 to 6, then stops: program 7 fails;
//   Unsettled*  it answers every request but the identity read (function 4 at 125), silent to it
//               or its reply damaged every time: a download in which program 7's first read goes
//               unanswered, or whose firmware read's reply comes damaged;
//   Connect*    Connect (the port opened again, then the identity read) after a first round, not
//               timed: an answered identity read; a download that failed on a controller that
//               fell silent (at the firmware gate, or at program 7 as FallsSilent); a download
//               left unsettled as above. The controller is still silent (or still does not answer
//               the identity read), or answers again; the label gives each try's start. Answered,
//               identity_replied_ms is when the identity read's reply had come and firmware_read_s
//               when Connect's firmware read went out, from the port's opening (the firmware read
//               waits out what a failed transfer's last reads still owe);
//   Repeated*   a device on the line sends every reply again 30 ms after it: ten downloads, or
//               uploads, at 9600 baud and twenty on a line without pace.
//   PortError*  the adapter is pulled out once program 8's read went out, and plugged back in at once; Ok is
//               pressed on "Connection interrupted" at once, or 5 s after the box came. after_ok_ms
//               is the time from Ok to the next write; asked_again_s is from the request the port
//               lost to its next write;
//   *Unpaced    on a line without pace, faster than the 9600 baud the tool is set to (a pty, or a
//               device that ignores the setting), beside the same paced: an upload whose first
//               settings write (the unit modes, written once) goes unanswered after the 64 program
//               blocks; one in which program 60's first write goes unanswered; a clean one.
// after_bar_s is the time from the last move of the progress bar (from the start when it never
// moved) to the failure box; identity_read_ms an identity read made inside a transfer, from the
// start of its write to its reply's last byte read; asked_again_s the time from program 7's first
// read to the next. A transfer that ends in success, or a download that stopped after the
// programs, is checked against the controller: wrong_blocks counts the blocks that differ (wrong
// data kept in the tool, or a success box over it); through the repeating device, the program
// blocks of a download that hold another program's data, and the blocks an upload left unwritten.
// Reports only; it never fails on time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "../../support/progs_test_editor.h"
#include "app/exchange.h"
#include "gui/value_var.h"
#include "line_tap.h"
#include "link_harness.h"
#include "transfer/configuration_codec.h"
#include "transfer/firmware.h"
#include "transfer/regmap.h"
#include "transfer/texts.h"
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
    FallsSilent,
    UnsettledSilent,
    UnsettledBroken,
    UnsettledSilentFirmware,
    UnsettledBrokenFirmware,
    AnsweredBefore,
    AfterSilentDownload,
    AfterSilentDownloadBack,
    AfterFallsSilent,
    AfterFallsSilentBack,
    AfterUnsettled,
    AfterUnsettledBack,
    SettingsSilent,
    LateBlockTimeOut,
    PortError,
    PortErrorLateOk,
    None
};

using Bytes = std::vector<std::uint8_t>;

// What the link wrote and read on the serial port, with when: a write from its start, a read at
// its end (reads that found nothing are left out).
struct LineLog {
    struct Event {
        Clock::time_point at;
        bool write;
        Bytes bytes;
    };
    std::vector<Event> events;
    std::shared_ptr<linktest::LineTap> tap = std::make_shared<linktest::LineTap>();
    Clock::time_point writeStart;
    std::function<void(std::span<const std::uint8_t>)> afterWrite;  // on the link's thread

    LineLog() {
        tap->before = [this](linktest::LineCall call, auto) {
            if (call == linktest::LineCall::Write) writeStart = Clock::now();
        };
        tap->after = [this](linktest::LineCall call, std::span<const std::uint8_t> bytes) {
            const bool write = call == linktest::LineCall::Write;
            if (write || !bytes.empty())
                events.push_back({write ? writeStart : Clock::now(), write, {bytes.begin(), bytes.end()}});
            if (write && afterWrite) afterWrite(bytes);
        };
    }

    // The writes of read requests of `function` at `address`: when each began, and when the reply's
    // bytes had all come (before the next write; none when they did not).
    struct Read {
        Clock::time_point wrote;
        std::optional<Clock::time_point> replied;
    };
    std::vector<Read> readsOf(int function, int address) const {
        const auto of = linktest::requestOf(function, address);
        std::vector<Read> reads;
        std::size_t owed = 0;
        std::size_t came = 0;
        bool watching = false;
        for (const Event& e : events) {
            if (e.write) {
                watching = of(e.bytes) && e.bytes.size() >= 6;
                if (watching) {
                    reads.push_back({e.at, std::nullopt});
                    owed = 5 + 2 * static_cast<std::size_t>((e.bytes[4] << 8) | e.bytes[5]);
                    came = 0;
                }
            } else if (watching && !reads.back().replied && (came += e.bytes.size()) >= owed) {
                reads.back().replied = e.at;
            }
        }
        return reads;
    }
};

// The tool's port, opened again (by Connect, or a reconnect) on a new pty: the relay is plugged
// into it, as an adapter plugged back in.
class Replug : public transport::SerialPortOpener {
public:
    std::unique_ptr<transport::SerialPort> open(const std::string& device,
                                                const transport::SerialSettings& settings) override {
        ptyshim::forget();
        auto port = real_.open(device, settings);
        if (relay != nullptr && ptyshim::lastMaster() >= 0) relay->plugBackIn(ptyshim::lastMaster());
        return port;
    }
    linktest::PtyRelay* relay = nullptr;

private:
    transport::LibSerialPortOpener real_;
};

// Made before the link that uses them.
struct RigParts {
    std::shared_ptr<Replug> replug = std::make_shared<Replug>();
    std::shared_ptr<LineLog> line = std::make_shared<LineLog>();
};

// A link as the tool makes it (production time-outs) to the in-process simulator, RTU paced as
// a 9600-baud line (or not paced at all), its port's writes and reads logged.
struct Rig : RigParts, linktest::SimLink {
    explicit Rig(Over how, linktest::LinePace pace = linktest::LinePace{9600})
        : SimLink(how, transport::ConnectionSettings{}, std::make_shared<linktest::PtyAsFtdi>(),
                  std::make_shared<linktest::TappedOpener>(replug, line->tap), pace) {
        replug->relay = relay.get();
    }
};

// A host that also notes when the bar last moved and when the last box came; it may press Ok on
// the reconnect box a while after it came.
class TimedHost : public transfertest::RecordingHost {
public:
    using RecordingHost::RecordingHost;
    void progress(int value) override {
        RecordingHost::progress(value);
        barMoved = Clock::now();
    }
    void box(transfer::Box kind, std::string_view title, std::string_view text) override {
        RecordingHost::box(kind, title, text);
        boxAt = Clock::now();
        if (text == transfer::text::kReconnect) {
            std::this_thread::sleep_for(okAfter);
            okAt = Clock::now();
        }
    }
    std::optional<Clock::time_point> barMoved;
    std::optional<Clock::time_point> boxAt;
    std::optional<Clock::time_point> okAt;
    Clock::duration okAfter{};
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A box's text on one line.
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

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

// The program blocks of the tool's configuration that hold another program's block of the
// controller.
int foreignBlocks(const sim::Simulator& controller) {
    const auto ours = transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, opts_Options.arrayValue);
    std::vector<std::vector<std::uint16_t>> theirs;
    for (int p = 0; p < 64; ++p) theirs.push_back(controller.program(p));
    int foreign = 0;
    for (int p = 0; p < 64; ++p) {
        const auto& block = ours.programs.at(static_cast<std::size_t>(p)).registers;
        for (int q = 0; q < 64; ++q) {
            if (q != p && block == theirs.at(static_cast<std::size_t>(q))) {
                ++foreign;
                break;
            }
        }
    }
    return foreign;
}

// The controller keeps silent to the identity read (function 4 at 125, of any length), or
// damages its reply, every time.
void spoilIdentityRead(sim::Simulator& controller, sim::Fault how) {
    controller.inject(
        sim::FaultPlan{.fault = how, .times = 1000000, .function = mb_RD_IN, .address = transfer_IDENTITY_ADDR});
}

// Connect's read: the identity, as connecting reads it.
app::RegisterRead connectRead(Rig& rig, const transfer::Pause& pause) {
    return app::readRegisters(rig.link, mb_RD_IN, transfer_IDENTITY_ADDR, transfer_IDENTITY_REGS, pause);
}

// A first download, not timed: the controller's programs in place, then the download.
void firstDownload(Rig& rig, std::uint16_t passcode, const transfer::Timing& timing, const transfer::Pause& pause) {
    distinctPrograms(rig.sim);
    transfertest::RecordingHost first(rig.link);
    first.passcode = passcode;
    static_cast<void>(transfer::zephrin_DownloadFromUnit(rig.link, first, timing, pause));
}

// Whether the case ends in a failure box: the time to it is the figure.
bool endsInFailure(Silence silence) {
    switch (silence) {
        case Silence::FromStart:
        case Silence::AfterTheGate:
        case Silence::FallsSilent:
        case Silence::UnsettledSilent:
        case Silence::UnsettledBroken:
        case Silence::UnsettledSilentFirmware:
        case Silence::UnsettledBrokenFirmware:
        case Silence::SettingsSilent: return true;
        default: return false;
    }
}

// Whether a Connect after the first round finds the identity read answered.
bool answersConnect(Silence silence) {
    return silence == Silence::AfterSilentDownloadBack || silence == Silence::AfterFallsSilentBack ||
           silence == Silence::AfterUnsettledBack;
}

// The tool's programs, with a program table whose boxes go nowhere; returns the tool's passcode.
std::uint16_t toolPrograms() {
    progs_InitData([]() -> gui::ValueVarPtr { return std::make_shared<gui::PlainVar>(); });
    static progstest::TestEditor quiet;
    progs_SetEditor(&quiet);
    if (progs_Programs.empty()) progs_CreatePrograms();
    return static_cast<std::uint16_t>(std::get<long long>(opts_Options.arrayValue.at(3)));
}

void run(benchmark::State& state, Flow flow, Over over, Silence silence, bool paced = true) {
    const std::uint16_t passcode = toolPrograms();
    Rig rig(over, paced ? linktest::LinePace{9600} : linktest::LinePace{});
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
            case Silence::FallsSilent:
                // The firmware read, the general settings or the passcode, and programs 1 to 6 are
                // answered.
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::Silence, .times = 1000, .skip = 8});
                break;
            case Silence::UnsettledSilent:
            case Silence::UnsettledBroken:
                spoilIdentityRead(rig.sim,
                                  silence == Silence::UnsettledSilent ? sim::Fault::Silence : sim::Fault::BadCrc);
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::Silence, .address = transfer_ProgBlockAddr(6)});
                break;
            case Silence::UnsettledSilentFirmware:
            case Silence::UnsettledBrokenFirmware:
                spoilIdentityRead(
                    rig.sim, silence == Silence::UnsettledSilentFirmware ? sim::Fault::Silence : sim::Fault::BadCrc);
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::BadCrc, .address = transfer_FIRMWARE_ADDR});
                break;
            case Silence::AnsweredBefore:
                if (connectRead(rig, pause).status != app::RegisterRead::Status::Ok) {
                    state.SkipWithError("the first Connect failed");
                }
                rig.sim.inject(sim::Fault::Silence, 1000);
                break;
            case Silence::AfterSilentDownload:
            case Silence::AfterSilentDownloadBack:
                // Connected, then the controller falls silent and a download fails on it.
                if (connectRead(rig, pause).status != app::RegisterRead::Status::Ok) {
                    state.SkipWithError("the first Connect failed");
                }
                rig.sim.inject(sim::Fault::Silence, 1000);
                firstDownload(rig, passcode, timing, pause);
                if (silence == Silence::AfterSilentDownloadBack) rig.sim.clearFaults();
                break;
            case Silence::AfterFallsSilent:
            case Silence::AfterFallsSilentBack:
                // A download that failed at program 7 (its tries' identity reads unanswered too),
                // then the controller stays silent, or answers again.
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::Silence, .times = 1000, .skip = 8});
                firstDownload(rig, passcode, timing, pause);
                if (silence == Silence::AfterFallsSilentBack) rig.sim.clearFaults();
                break;
            case Silence::AfterUnsettled:
            case Silence::AfterUnsettledBack:
                // A download left unsettled: program 7 came when asked again, program 8 failed.
                spoilIdentityRead(rig.sim, sim::Fault::Silence);
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::Silence, .address = transfer_ProgBlockAddr(6)});
                firstDownload(rig, passcode, timing, pause);
                if (silence == Silence::AfterUnsettledBack) rig.sim.clearFaults();
                break;
            case Silence::SettingsSilent:
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::Silence, .address = transfer_OPTS_UNIT_ADDR});
                break;
            case Silence::LateBlockTimeOut:
                rig.sim.inject(sim::FaultPlan{.fault = sim::Fault::Silence, .address = transfer_ProgBlockAddr(59)});
                break;
            case Silence::PortError:
            case Silence::PortErrorLateOk:  // the host pulls the adapter
            case Silence::None: break;
        }
        if (flow == Flow::Download) distinctPrograms(rig.sim);
        TimedHost host(rig.link);
        host.passcode = passcode;
        rig.line->afterWrite = nullptr;
        if (silence == Silence::PortError || silence == Silence::PortErrorLateOk) {
            // Pulled once program 8's read has gone out: its reply is owed when the port fails.
            bool pulled = false;
            rig.line->afterWrite = [&rig, pulled](std::span<const std::uint8_t> bytes) mutable {
                if (pulled || !linktest::requestOf(mb_RD_HD, transfer_ProgBlockAddr(7))(bytes)) return;
                pulled = true;
                rig.relay->hangUp();
            };
            host.okAfter = silence == Silence::PortErrorLateOk ? std::chrono::seconds(5) : Clock::duration{};
        }
        // Connect opens the port again (a transfer that failed closed it): the read is timed.
        if (flow == Flow::Connect && over == Over::Rtu && silence != Silence::FromStart) rig.link.scanUsbSerial();
        rig.line->events.clear();
        const auto start = Clock::now();
        if (flow == Flow::Connect) {
            const app::RegisterRead read = connectRead(rig, pause);
            const bool answered = read.status == app::RegisterRead::Status::Ok;
            if (answered != answersConnect(silence)) {
                state.SkipWithError(answered ? "the identity was read" : "the identity was not read");
            }
            // Each try's start, from the start of the read.
            std::string tries = answered ? "read; tries at" : "failed; tries at";
            for (const LineLog::Read& r : rig.line->readsOf(mb_RD_IN, transfer_IDENTITY_ADDR)) {
                char at[16];
                std::snprintf(at, sizeof at, " %.3f", seconds(r.wrote - start));
                tries += at;
            }
            if (over == Over::Rtu && silence != Silence::FromStart) state.SetLabel(tries + " s");
        } else {
            const transfer::Result r = flow == Flow::Upload
                                           ? transfer::zephrin_UploadToUnit(rig.link, host, timing, pause)
                                           : transfer::zephrin_DownloadFromUnit(rig.link, host, timing, pause);
            const bool done = r == transfer::Result::Done;
            std::string why = transfer::name(r);
            for (const auto& b : host.boxes) why += ": " + oneLine(b.text);
            if (silence == Silence::EveryLate) {
                state.SetLabel(why);  // how far it got is the figure
            } else if (done == endsInFailure(silence)) {
                state.SkipWithError(why.c_str());
            } else if (!done) {
                state.SetLabel(why);
            }
            if (!done && host.boxAt)
                state.counters["after_bar_s"] = seconds(*host.boxAt - host.barMoved.value_or(start));
            // A download that stops part-way keeps the programs it read: they count too.
            const bool programsRead = done || (flow == Flow::Download && silence == Silence::EveryLate);
            if (programsRead) state.counters["wrong_blocks"] = static_cast<double>(wrongBlocks(rig.sim, done));
            // The identity reads that showed where the line stood, and the read made again.
            const auto identity = rig.line->readsOf(mb_RD_IN, transfer_IDENTITY_ADDR);
            if (over == Over::Rtu && !identity.empty()) {
                state.counters["identity_reads"] = static_cast<double>(identity.size());
                double ms = 0;
                int answered = 0;
                for (const LineLog::Read& read : identity) {
                    if (!read.replied) continue;
                    ms += 1000.0 * seconds(*read.replied - read.wrote);
                    ++answered;
                }
                if (answered > 0) state.counters["identity_read_ms"] = ms / answered;
            }
            const auto program7 = rig.line->readsOf(mb_RD_HD, transfer_ProgBlockAddr(6));
            if (program7.size() >= 2)
                state.counters["asked_again_s"] = seconds(program7.at(1).wrote - program7.at(0).wrote);
            if (host.okAt) {
                const auto program8 = rig.line->readsOf(mb_RD_HD, transfer_ProgBlockAddr(7));
                if (program8.size() >= 2)
                    state.counters["asked_again_s"] = seconds(program8.at(1).wrote - program8.at(0).wrote);
                for (const LineLog::Event& e : rig.line->events) {
                    if (!e.write || e.at < *host.okAt) continue;
                    state.counters["after_ok_ms"] = 1000.0 * seconds(e.at - *host.okAt);
                    break;
                }
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Connect answered goes on as connecting does, to the firmware read (not in the time above):
        // when the identity read's reply had come and when the firmware read went out, from the port's
        // opening.
        if (flow == Flow::Connect && over == Over::Rtu && answersConnect(silence)) {
            const auto identity = rig.line->readsOf(mb_RD_IN, transfer_IDENTITY_ADDR);
            if (!identity.empty() && identity.back().replied)
                state.counters["identity_replied_ms"] = 1000.0 * seconds(*identity.back().replied - start);
            static_cast<void>(transfer::readFirmwareVersion(rig.link));
            const auto firmware = rig.line->readsOf(mb_RD_IN, transfer_FIRMWARE_ADDR);
            if (!firmware.empty()) state.counters["firmware_read_s"] = seconds(firmware.back().wrote - start);
        }
        // A lost link (TCP) is opened again for the next round.
        if (!rig.link.checkInterfaceStatus()) rig.link.rescanInterface();
    }
}

// Transfers through a device that repeats every reply 30 ms behind it, each checked against the
// controller. Counters: the transfers that ended in success, those with blocks that differ, the
// fewest and most such blocks (of a download: program blocks that hold another program's data);
// the label lists them in turn.
void repeated(benchmark::State& state, Flow flow, bool paced) {
    const std::uint16_t passcode = toolPrograms();
    Rig rig(Over::Rtu, paced ? linktest::LinePace{9600} : linktest::LinePace{});
    if (!rig.ok) {
        state.SkipWithError("no simulator");
        return;
    }
    rig.sim.setPasscode(passcode, 0);
    rig.relay->repeatReplies(30ms);
    const transfer::Timing timing;
    const transfer::Pause pause = transfer::linkPause(rig.link);
    int succeeded = 0;
    int withWrong = 0;
    int fewest = 1000;
    int most = 0;
    std::string each = "wrong:";
    for (auto _ : state) {
        // The controller's programs all differ; the tool's are the defaults, which an upload writes
        // over them.
        distinctPrograms(rig.sim);
        TimedHost host(rig.link);
        host.passcode = passcode;
        const auto start = Clock::now();
        const transfer::Result r = flow == Flow::Upload
                                       ? transfer::zephrin_UploadToUnit(rig.link, host, timing, pause)
                                       : transfer::zephrin_DownloadFromUnit(rig.link, host, timing, pause);
        state.SetIterationTime(seconds(Clock::now() - start));
        const bool done = r == transfer::Result::Done;
        const int wrong = flow == Flow::Upload ? wrongBlocks(rig.sim, true) : foreignBlocks(rig.sim);
        succeeded += done ? 1 : 0;
        withWrong += wrong > 0 ? 1 : 0;
        fewest = std::min(fewest, wrong);
        most = std::max(most, wrong);
        each += " " + std::to_string(wrong) + (done ? "" : "(" + std::string(transfer::name(r)) + ")");
        if (!rig.link.checkInterfaceStatus()) rig.link.rescanInterface();
        // The last reply's copy comes before the next transfer starts.
        std::this_thread::sleep_for(500ms);
    }
    state.counters["succeeded"] = succeeded;
    state.counters["with_wrong"] = withWrong;
    state.counters["wrong_min"] = fewest;
    state.counters["wrong_max"] = most;
    state.SetLabel(each);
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
FAILURE_BENCH(FallsSilentUploadRtu, Flow::Upload, Over::Rtu, Silence::FallsSilent);
FAILURE_BENCH(FallsSilentDownloadRtu, Flow::Download, Over::Rtu, Silence::FallsSilent);
FAILURE_BENCH(UnsettledSilentDownloadRtu, Flow::Download, Over::Rtu, Silence::UnsettledSilent);
FAILURE_BENCH(UnsettledBrokenDownloadRtu, Flow::Download, Over::Rtu, Silence::UnsettledBroken);
FAILURE_BENCH(UnsettledSilentFirmwareDownloadRtu, Flow::Download, Over::Rtu, Silence::UnsettledSilentFirmware);
FAILURE_BENCH(UnsettledBrokenFirmwareDownloadRtu, Flow::Download, Over::Rtu, Silence::UnsettledBrokenFirmware);
FAILURE_BENCH(ConnectAnsweredBeforeRtu, Flow::Connect, Over::Rtu, Silence::AnsweredBefore);
FAILURE_BENCH(ConnectAfterSilentDownloadRtu, Flow::Connect, Over::Rtu, Silence::AfterSilentDownload);
FAILURE_BENCH(ConnectAfterSilentDownloadBackRtu, Flow::Connect, Over::Rtu, Silence::AfterSilentDownloadBack);
FAILURE_BENCH(ConnectAfterFallsSilentRtu, Flow::Connect, Over::Rtu, Silence::AfterFallsSilent);
FAILURE_BENCH(ConnectAfterFallsSilentBackRtu, Flow::Connect, Over::Rtu, Silence::AfterFallsSilentBack);
FAILURE_BENCH(ConnectAfterUnsettledRtu, Flow::Connect, Over::Rtu, Silence::AfterUnsettled);
FAILURE_BENCH(ConnectAfterUnsettledBackRtu, Flow::Connect, Over::Rtu, Silence::AfterUnsettledBack);
FAILURE_BENCH(PortErrorDownloadRtu, Flow::Download, Over::Rtu, Silence::PortError);
FAILURE_BENCH(PortErrorLateOkDownloadRtu, Flow::Download, Over::Rtu, Silence::PortErrorLateOk);
FAILURE_BENCH(SettingsSilentUploadRtu, Flow::Upload, Over::Rtu, Silence::SettingsSilent);
FAILURE_BENCH(SettingsSilentUploadRtuUnpaced, Flow::Upload, Over::Rtu, Silence::SettingsSilent, false);
FAILURE_BENCH(LateBlockTimeOutUploadRtu, Flow::Upload, Over::Rtu, Silence::LateBlockTimeOut);
FAILURE_BENCH(LateBlockTimeOutUploadRtuUnpaced, Flow::Upload, Over::Rtu, Silence::LateBlockTimeOut, false);
FAILURE_BENCH(CleanUploadRtu, Flow::Upload, Over::Rtu, Silence::None);
FAILURE_BENCH(CleanUploadRtuUnpaced, Flow::Upload, Over::Rtu, Silence::None, false);

#define REPEATED_BENCH(name, runs, ...)                                       \
    void BM_##name(benchmark::State& state) { repeated(state, __VA_ARGS__); } \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->Iterations(runs)->UseManualTime()

REPEATED_BENCH(RepeatedDownloadRtu9600, 10, Flow::Download, true);
REPEATED_BENCH(RepeatedDownloadRtuUnpaced, 20, Flow::Download, false);
REPEATED_BENCH(RepeatedUploadRtu9600, 10, Flow::Upload, true);
REPEATED_BENCH(RepeatedUploadRtuUnpaced, 20, Flow::Upload, false);

}  // namespace

BENCHMARK_MAIN();
