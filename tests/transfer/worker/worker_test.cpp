// The upload and download workers against the controller simulator, over Modbus TCP on
// loopback and over Modbus RTU through a pty: the exchanges, attempt counts, reconnects,
// pauses, boxes and results of each path.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "../../support/progs_test_editor.h"
#include "gui/value_var.h"
#include "line_tap.h"
#include "link_harness.h"
#include "programs/progsdict.h"
#include "settings/optsdict.h"
#include "transfer/program_codec.h"
#include "transfer/regmap.h"
#include "values/diagnostics.h"
#include "worker_harness.h"

using namespace std::chrono_literals;
using linktest::Over;
using transfer::Box;
using transfer::Result;
using transfertest::ShownBox;
namespace text = transfer::text;

namespace {

// Long enough that a slow machine (sanitizers, parallel tests) never times out a good reply;
// an RTU exception reply, shorter than the reply awaited, costs one time-out each.
constexpr auto kReplyTimeout = 1000ms;

constexpr int kFirstPasscode = 1111;

class Transfer : public ::testing::TestWithParam<Over> {
protected:
    static void SetUpTestSuite() {
        progs_InitData([]() -> gui::ValueVarPtr { return std::make_shared<gui::PlainVar>(); });
    }

    void SetUp() override {
        app::configuration::setDisplayUnit(0);
        progs_SetEditor(&testEditor);
        progs_CurrentProgramUpdVar->set("1");
        progs_Programs.clear();
        progs_CreatePrograms();
        seqs_Sequences = seqs_SeqsData().seqArray;
        opts_Options = opts_OptsData();
        opts_Options.arrayValue.at(opts_slotOf(*optsdict_GuestPwSetDict)) = static_cast<long long>(kFirstPasscode);

        // The real serial code, tapped for the tests that act at one point of an exchange.
        sim = std::make_unique<linktest::SimLink>(
            GetParam(), linktest::quickSettings(kReplyTimeout), std::make_shared<linktest::PtyAsFtdi>(),
            std::make_shared<linktest::TappedOpener>(std::make_shared<transport::LibSerialPortOpener>(), tap));
        ASSERT_TRUE(sim->ok);
        sim->sim.setPasscode(kFirstPasscode, 0);
        host = std::make_unique<transfertest::RecordingHost>(sim->link);
        host->passcode = kFirstPasscode;  // as connect and identify left the record
    }
    void TearDown() override { progs_SetEditor(nullptr); }
    progstest::TestEditor testEditor;  // boxes of the program table go nowhere

    Result upload() { return transfer::zephrin_UploadToUnit(sim->link, *host, timing, pauses.pause()); }
    Result download() { return transfer::zephrin_DownloadFromUnit(sim->link, *host, timing, pauses.pause()); }

    // Requests of one function code at one address.
    int requestsAt(int function, int address) const {
        const auto log = sim->sim.log();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const sim::LoggedRequest& r) {
            return r.function == function && r.address == address;
        }));
    }
    int writes() const { return requestsAt16(); }
    int requestsAt16() const {
        const auto log = sim->sim.log();
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [](const sim::LoggedRequest& r) { return r.function == 16; }));
    }
    static std::vector<int> upTo(int n) {
        std::vector<int> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i + 1;
        return v;
    }
    bool linkOpen() { return sim->link.checkInterfaceStatus(); }

    // Some programs, sequences and settings that differ from the defaults.
    static void editStores() {
        for (int p = 0; p < 64; p += 7) {
            auto& v = progs_Programs.at(static_cast<std::size_t>(p)).valuesArray;
            v.at(0) = 100000LL + p * 1000;                               // target torque
            v.at(46) = std::string("Program ") + std::to_string(p + 1);  // description
            v.at(7) = 300LL + p;                                         // speed
        }
        seqs_Sequences[2].prgSeqs[0] = 5;
        seqs_Sequences[2].prgSeqs[1] = 9;
        seqs_Sequences[2].enable[1] = true;
        seqs_Sequences[2].prgSeqsLinkTime[0] = 40;
        seqs_Sequences[2].seqBarCode = "AB12";
        opts_Options.arrayValue.at(opts_slotOf(*optsdict_UnnitSelDict)) = 2LL;
    }

    transfer::Timing timing;
    transfertest::RecordedPauses pauses;
    std::shared_ptr<linktest::LineTap> tap = std::make_shared<linktest::LineTap>();
    std::unique_ptr<linktest::SimLink> sim;
    std::unique_ptr<transfertest::RecordingHost> host;
};

INSTANTIATE_TEST_SUITE_P(Links, Transfer, ::testing::Values(Over::Tcp, Over::Rtu),
                         [](const auto& p) { return linktest::name(p.param); });

TEST_P(Transfer, FullUploadThenDownloadGivesBackEveryStore) {
    editStores();
    ASSERT_EQ(upload(), Result::Done);
    EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Info, "OK", std::string(text::kUploaded)}}));
    EXPECT_EQ(host->progressValues, upTo(73));
    EXPECT_EQ(host->progressClosed, 1);
    EXPECT_EQ(writes(), 64 + 3 + 8);
    EXPECT_TRUE(linkOpen());
    // Pauses: passcode read, 64 programs, 7233, 8 sequences after their exchanges; the two
    // 50 ms pauses; the closing RTU pause.
    const auto after = GetParam() == Over::Tcp ? timing.tcpSleep : timing.rtuSleep;
    EXPECT_EQ(pauses.total(), after * (1 + 64 + 1 + 8) + 2 * timing.saveSleep + timing.rtuSleep);

    const auto uploaded = transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, opts_Options.arrayValue);
    const auto programs = progs_Programs;
    const auto sequences = seqs_Sequences;
    // Everything back to the defaults, then downloaded.
    progs_Programs.clear();
    progs_CreatePrograms();
    seqs_Sequences = seqs_SeqsData().seqArray;
    opts_Options = opts_OptsData();
    host->boxes.clear();
    host->progressValues.clear();
    pauses.pauses.clear();

    ASSERT_EQ(download(), Result::Done);
    EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Info, "OK", std::string(text::kDownloaded)}}));
    EXPECT_EQ(host->progressValues, upTo(73));
    EXPECT_EQ(host->refreshedUnit, 2);
    EXPECT_EQ(progs_TorqueLimitInd, 2);
    EXPECT_EQ(pauses.total(), after * 73);
    const auto downloaded = transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, opts_Options.arrayValue);
    ASSERT_TRUE(downloaded.ok());
    EXPECT_EQ(downloaded.programs, uploaded.programs);
    EXPECT_EQ(downloaded.settings.unitModes, uploaded.settings.unitModes);
    EXPECT_EQ(downloaded.settings.selected, uploaded.settings.selected);
    EXPECT_EQ(downloaded.settings.main, uploaded.settings.main);
    EXPECT_EQ(downloaded.sequences, uploaded.sequences);
    EXPECT_EQ(std::get<long long>(progs_Programs[7].valuesArray[0]), std::get<long long>(programs[7].valuesArray[0]));
    EXPECT_EQ(seqs_Sequences[2].prgSeqs, sequences[2].prgSeqs);
    EXPECT_EQ(seqs_Sequences[2].seqBarCode, std::string("AB12") + std::string(12, '\0'));
}

// What the host stores while it prepares the upload (the save of the program on screen) is
// checked once more right before it is encoded.
class SavingHost : public transfertest::RecordingHost {
public:
    using RecordingHost::RecordingHost;
    Prepared prepareUpload() override {
        Prepared p = RecordingHost::prepareUpload();
        std::vector<values::Value>& saved = progs_Programs.at(0).valuesArray;
        saved.at(26) = 0.0;    // Run Time, with the Run Time switch off
        saved.at(27) = 3.0;    // Min Time
        saved.at(28) = 10.0;   // Max Time
        saved.at(4) = 300LL;   // Angle Max
        saved.at(31) = 500LL;  // PVT Angle
        return p;
    }
};

TEST_P(Transfer, EachProgramIsCheckedAfterTheSaveRightBeforeItIsEncoded) {
    host = std::make_unique<SavingHost>(sim->link);
    host->passcode = kFirstPasscode;
    ASSERT_EQ(upload(), Result::Done);
    const std::vector<values::Value> sent = transfer_DecodeProgramBlock(sim->sim.program(0));
    EXPECT_NEAR(std::get<double>(sent.at(26)), 3.0, 1e-9);
    EXPECT_EQ(std::get<long long>(sent.at(31)), 300);
}

TEST_P(Transfer, ProgramBlockGoodAtItsFourthAttemptIsWritten) {
    sim->sim.inject({.fault = sim::Fault::Exception, .times = 3, .function = 16, .address = transfer_ProgBlockAddr(9)});
    EXPECT_EQ(upload(), Result::Done);
    EXPECT_EQ(requestsAt(16, transfer_ProgBlockAddr(9)), 4);
    EXPECT_EQ(host->progressValues.back(), 73);
    EXPECT_EQ(host->boxes.size(), 1u);
}

TEST_P(Transfer, ProgramBlockBadFourTimesFailsTheUpload) {
    sim->sim.inject(
        {.fault = sim::Fault::Exception, .times = 99, .function = 16, .address = transfer_ProgBlockAddr(9)});
    EXPECT_EQ(upload(), Result::Failed);
    EXPECT_EQ(requestsAt(16, transfer_ProgBlockAddr(9)), 4);
    EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Error, "Comunication Error", "Failed To Write Program 10"}}));
    EXPECT_EQ(host->progressValues, upTo(9));
    EXPECT_EQ(host->resets, 1);
    EXPECT_EQ(host->progressClosed, 1);
    EXPECT_FALSE(linkOpen());
    EXPECT_EQ(requestsAt(16, transfer_ProgBlockAddr(10)), 0);
}

TEST_P(Transfer, BadUnitRequestStopsTheSettingsWithOneBox) {
    sim->sim.inject({.fault = sim::Fault::Exception, .times = 1, .function = 16, .address = transfer_OPTS_UNIT_ADDR});
    EXPECT_EQ(upload(), Result::Failed);
    EXPECT_EQ(requestsAt(16, transfer_OPTS_UNIT_ADDR), 1);
    EXPECT_EQ(requestsAt(16, transfer_OPTS_NRPRG_ADDR), 0);
    EXPECT_EQ(requestsAt(16, transfer_OPTS_MAIN_ADDR), 0);
    EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Error, "Comunication Error", "Failed To Write Options"}}));
}

TEST_P(Transfer, PasscodeChangedOnTheControllerRefusesTheUpload) {
    sim->sim.setPasscode(4321, 1);
    EXPECT_EQ(upload(), Result::Failed);
    EXPECT_EQ(
        host->boxes,
        (std::vector<ShownBox>{{Box::Error, "Passcode Lock", "Incorrect passcode, cannot proceed with the upload."}}));
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(host->resets, 1);
    EXPECT_FALSE(linkOpen());
}

TEST_P(Transfer, UploadOfANewPasscodeLetsTheNextUploadPass) {
    opts_Options.arrayValue.at(opts_slotOf(*optsdict_GuestPwSetDict)) = 2468LL;
    ASSERT_EQ(upload(), Result::Done);
    EXPECT_EQ(sim->sim.holding(7235), 2468);
    EXPECT_EQ(host->passcode, 2468);
    EXPECT_EQ(upload(), Result::Done);
}

TEST_P(Transfer, IncompatibleFirmwareStopsBothWorkersBeforeAnyBlock) {
    sim->sim.setFirmware(std::string("01.01.15\0\0", 10));
    const std::string box = text::incompatibleVersionText("01.01.15");
    EXPECT_EQ(upload(), Result::VersionRefused);
    EXPECT_EQ(download(), Result::VersionRefused);
    EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Error, "Communication Error", box},
                                                  {Box::Error, "Communication Error", box}}));
    EXPECT_EQ(host->resets, 0);
    EXPECT_EQ(host->progressClosed, 2);
    EXPECT_TRUE(linkOpen());
    EXPECT_EQ(requestsAt(3, 7235) + requestsAt(3, 7232) + writes(), 0);
}

TEST_P(Transfer, ValueTheEncodersRefuseStopsBeforeAnythingIsWritten) {
    progs_Programs.at(11).valuesArray.at(46) = std::string(31, 'x');
    EXPECT_EQ(upload(), Result::Refused);
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0].title, "Error");
    EXPECT_THAT(host->boxes[0].text, ::testing::HasSubstr("Program 12, Description"));
    EXPECT_EQ(writes(), 0);
    EXPECT_EQ(host->resets, 0);
    EXPECT_TRUE(linkOpen());
}

TEST_P(Transfer, DownloadSettingsGoodAtFourthReadThenProgramBadFiveTimes) {
    sim->sim.inject({.fault = sim::Fault::Exception, .times = 3, .function = 3, .address = transfer_OPTS_BLOCK_ADDR});
    sim->sim.inject({.fault = sim::Fault::Exception, .times = 99, .function = 3, .address = transfer_ProgBlockAddr(6)});
    // The controller holds program 1..7 with a target torque the tool does not.
    for (int p = 0; p < 7; ++p) {
        auto regs = sim->sim.program(p);
        regs[1] = static_cast<std::uint16_t>(5000 + p);  // low word of the target torque
        sim->sim.setHoldings(transfer_ProgBlockAddr(p), regs);
    }
    sim->sim.setHolding(7245, 1);
    const auto before = progs_Programs;

    EXPECT_EQ(download(), Result::Failed);
    EXPECT_EQ(requestsAt(3, transfer_OPTS_BLOCK_ADDR), 4);
    EXPECT_EQ(requestsAt(3, transfer_ProgBlockAddr(6)), 5);
    EXPECT_EQ(
        host->boxes,
        (std::vector<ShownBox>{{Box::Error, "Comunication Error", "Failed to get Program Data 7.\nExiting Now"}}));
    EXPECT_EQ(host->progressValues, upTo(7));
    EXPECT_EQ(host->resets, 1);
    EXPECT_FALSE(linkOpen());
    EXPECT_EQ(host->refreshedUnit, 1);  // what was read is shown, in the unit it selects
    EXPECT_EQ(std::get<long long>(opts_Options.arrayValue.at(opts_slotOf(*optsdict_UnnitSelDict))), 1);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(progs_Programs[static_cast<std::size_t>(p)].valuesArray,
                  transfer_DecodeProgramBlock(sim->sim.program(p)))
            << p;
    for (std::size_t p = 6; p < 64; ++p) EXPECT_EQ(progs_Programs[p].valuesArray, before[p].valuesArray) << p;
}

TEST_P(Transfer, SequenceErrorsCountOverAllEightBlocks) {
    sim->sim.inject({.fault = sim::Fault::Exception, .times = 2, .function = 3, .address = transfer_SeqBlockAddr(1)});
    sim->sim.inject({.fault = sim::Fault::Exception, .times = 2, .function = 3, .address = transfer_SeqBlockAddr(4)});
    EXPECT_EQ(download(), Result::Failed);
    EXPECT_EQ(
        host->boxes,
        (std::vector<ShownBox>{{Box::Error, "Comunication Error", "Failed to get Sequence Data E.\nExiting Now"}}));
    EXPECT_EQ(host->progressValues.back(), 1 + 64 + 4);
}

TEST_P(Transfer, DownloadWarnsOnAnInvalidOptionCombinationAndTurnsItOff) {
    sim->sim.setHolding(7239, 1);  // a Sequence Selection with Screw Mode Program
    EXPECT_EQ(download(), Result::Warned);
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0], (ShownBox{Box::Warning, "Warning", std::string(text::kInvalidOptions)}));
    EXPECT_TRUE(opts_Options.Check_RemoteSeq_RemotePrg_VNKX_BarcodeMode());
}

// The link drop: TCP connections that the simulator closes instead of replying.
class TcpTransfer : public Transfer {};
INSTANTIATE_TEST_SUITE_P(Links, TcpTransfer, ::testing::Values(Over::Tcp),
                         [](const auto& p) { return linktest::name(p.param); });

TEST_P(TcpTransfer, LinkBackAfterTwoReconnectsGoesOn) {
    sim->sim.inject(
        {.fault = sim::Fault::DropConnection, .times = 2, .function = 16, .address = transfer_ProgBlockAddr(9)});
    EXPECT_EQ(upload(), Result::Done);
    EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Warning, "Warning", std::string(text::kReconnect)},
                                                  {Box::Info, "OK", std::string(text::kUploaded)}}));
    EXPECT_EQ(requestsAt(16, transfer_ProgBlockAddr(9)), 3);
    EXPECT_EQ(std::count(pauses.pauses.begin(), pauses.pauses.end(), timing.trySleep), 2);
    EXPECT_EQ(host->progressValues.back(), 73);
}

TEST_P(TcpTransfer, LinkGoneForGoodFailsAfterThreeReconnects) {
    sim->sim.inject(
        {.fault = sim::Fault::DropConnection, .times = 99, .function = 16, .address = transfer_ProgBlockAddr(9)});
    EXPECT_EQ(upload(), Result::Failed);
    EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Warning, "Warning", std::string(text::kReconnect)},
                                                  {Box::Error, "Communication Error", std::string(text::kLinkLost)}}));
    EXPECT_EQ(requestsAt(16, transfer_ProgBlockAddr(9)), 4);
    EXPECT_EQ(std::count(pauses.pauses.begin(), pauses.pauses.end(), timing.trySleep), 3);
    EXPECT_EQ(host->progressValues, upTo(9));
    EXPECT_EQ(host->resets, 1);
    EXPECT_FALSE(linkOpen());
}

TEST_P(TcpTransfer, DownloadLinkGoneUsesItsOwnTitleAndAReconnectPerRequest) {
    sim->sim.inject(
        {.fault = sim::Fault::DropConnection, .times = 1, .function = 3, .address = transfer_ProgBlockAddr(3)});
    sim->sim.inject(
        {.fault = sim::Fault::DropConnection, .times = 99, .function = 3, .address = transfer_SeqBlockAddr(0)});
    EXPECT_EQ(download(), Result::Failed);
    EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Warning, "Warning", std::string(text::kReconnect)},
                                                  {Box::Warning, "Warning", std::string(text::kReconnect)},
                                                  {Box::Error, "Comunication Error", std::string(text::kLinkLost)}}));
    EXPECT_EQ(host->progressValues.back(), 65);
}

TEST_P(TcpTransfer, CancelEndsAWorkerQuietly) {
    sim->link.cancel();
    EXPECT_EQ(upload(), Result::Cancelled);
    EXPECT_EQ(download(), Result::Cancelled);
    EXPECT_TRUE(host->boxes.empty());
}

// A download that stops part-way keeps what it read. Should that fail, the operator reads why in
// the download's failure box and the diagnostic log has a line; when the tool is closing (its
// link cancelled first), nothing is said, as nothing else of a closing worker is.
class KeepReadFails : public transfertest::RecordingHost {
public:
    KeepReadFails(transport::Connection& link, bool closing) : RecordingHost(link), link_(link), closing_(closing) {}
    void keepRead(transfer_Snapshot) override {
        if (closing_) link_.cancel();
        throw std::runtime_error("no program editor to refresh");
    }
    // The tool closing: the main thread answers no more.
    void box(Box kind, std::string_view title, std::string_view text) override {
        if (link_.cancelled()) throw std::runtime_error("the main-thread invoker is closed");
        RecordingHost::box(kind, title, text);
    }
    void resetRecord() override {
        if (link_.cancelled()) throw std::runtime_error("the main-thread invoker is closed");
        RecordingHost::resetRecord();
    }

private:
    transport::Connection& link_;
    bool closing_;
};

class StoppedDownload : public Transfer {
protected:
    // Program 1 never read: the download stops after the settings block.
    Result downloadStoppingAtProgram1(bool closing) {
        sim->sim.inject(
            {.fault = sim::Fault::Exception, .times = 99, .function = 3, .address = transfer_ProgBlockAddr(0)});
        host = std::make_unique<KeepReadFails>(sim->link, closing);
        values::ScopedDiagnosticStream capture(log);
        return download();
    }
    std::ostringstream log;
};
INSTANTIATE_TEST_SUITE_P(Links, StoppedDownload, ::testing::Values(Over::Tcp),
                         [](const auto& p) { return linktest::name(p.param); });

TEST_P(StoppedDownload, AnErrorKeepingWhatWasReadReachesTheBoxAndTheLog) {
    EXPECT_EQ(downloadStoppingAtProgram1(false), Result::Failed);
    EXPECT_EQ(host->boxes,
              (std::vector<ShownBox>{{Box::Error, "Comunication Error",
                                      "Failed to get Program Data 1.\nExiting Now\n\nWhat was read before the stop "
                                      "could not be kept: no program editor to refresh"}}));
    EXPECT_EQ(log.str(), "Download stopped; what was read could not be kept: no program editor to refresh\n");
    EXPECT_EQ(host->resets, 1);
    EXPECT_FALSE(linkOpen());
}

TEST_P(StoppedDownload, TheToolClosingMeanwhileStaysSilent) {
    EXPECT_EQ(downloadStoppingAtProgram1(true), Result::Cancelled);
    EXPECT_TRUE(host->boxes.empty());
    EXPECT_EQ(log.str(), "");
}

// The link drop over RTU: the USB adapter pulled during the upload, before the write of
// program 10. A reconnect rescans: the lister finds no adapter while it is out; plugged back,
// the open lays a new line to the simulator.
class Replug : public transport::PortLister, public transport::SerialPortOpener {
public:
    std::vector<transport::PortInfo> listPorts() override {
        if (refusals > 0) {
            --refusals;
            return {};
        }
        return linktest::PtyAsFtdi().listPorts();
    }
    std::unique_ptr<transport::SerialPort> open(const std::string& device,
                                                const transport::SerialSettings& settings) override {
        ptyshim::forget();
        auto port = real_.open(device, settings);
        if (onOpen) onOpen();
        return port;
    }
    int refusals = 0;  // rescans that find no adapter
    std::function<void()> onOpen;

private:
    transport::LibSerialPortOpener real_;
};

class PullingHost : public transfertest::RecordingHost {
public:
    PullingHost(transport::Connection& link, std::function<void()> pull)
        : RecordingHost(link), pull_(std::move(pull)) {}
    void progress(int value) override {
        RecordingHost::progress(value);
        if (value == 9) pull_();
    }

private:
    std::function<void()> pull_;
};

class RtuTransfer : public Transfer {
protected:
    void SetUp() override {
        Transfer::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        host.reset();
        sim.reset();
        replug = std::make_shared<Replug>();
        sim = std::make_unique<linktest::SimLink>(Over::Rtu, linktest::quickSettings(kReplyTimeout), replug, replug);
        ASSERT_TRUE(sim->ok);
        sim->sim.setPasscode(kFirstPasscode, 0);
        replug->onOpen = [this] {
            sim->sim.stop();
            sim->relay.reset();
            sim->relay = std::make_unique<linktest::PtyRelay>(ptyshim::lastMaster(), 5ms);
            sim->sim.startRtuDevice(sim->relay->simulatorPath());
        };
        host = std::make_unique<PullingHost>(sim->link, [this] {
            sim->relay->hangUp();
            replug->refusals = refusalsAfterPull;
        });
        host->passcode = kFirstPasscode;
    }

    int trySleeps() const {
        return static_cast<int>(std::count(pauses.pauses.begin(), pauses.pauses.end(), timing.trySleep));
    }

    void backAfterRefusals(int refused) {
        refusalsAfterPull = refused;
        EXPECT_EQ(upload(), Result::Done);
        EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Warning, "Warning", std::string(text::kReconnect)},
                                                      {Box::Info, "OK", std::string(text::kUploaded)}}));
        // The writes sent while the adapter was out never reached the controller; every block
        // reached it once.
        EXPECT_EQ(requestsAt(16, transfer_ProgBlockAddr(9)), 1);
        EXPECT_EQ(requestsAt16(), 64 + 3 + 8);
        EXPECT_EQ(trySleeps(), refused + 1);
        EXPECT_EQ(host->progressValues.back(), 73);
        EXPECT_TRUE(linkOpen());
    }

    std::shared_ptr<Replug> replug;
    int refusalsAfterPull = 0;
};
INSTANTIATE_TEST_SUITE_P(Links, RtuTransfer, ::testing::Values(Over::Rtu),
                         [](const auto& p) { return linktest::name(p.param); });

// Rescans that find no adapter before the one that finds it again.
TEST_P(RtuTransfer, AdapterBackAtTheSecondReconnectGoesOn) { backAfterRefusals(1); }
// The one that finds it is the last reconnect allowed.
TEST_P(RtuTransfer, AdapterBackAtTheThirdReconnectGoesOn) { backAfterRefusals(2); }

TEST_P(RtuTransfer, AdapterGoneForGoodFailsAfterThreeReconnects) {
    refusalsAfterPull = 99;
    EXPECT_EQ(upload(), Result::Failed);
    EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Warning, "Warning", std::string(text::kReconnect)},
                                                  {Box::Error, "Communication Error", std::string(text::kLinkLost)}}));
    EXPECT_EQ(requestsAt(16, transfer_ProgBlockAddr(9)), 0);
    EXPECT_EQ(trySleeps(), 3);
    EXPECT_EQ(host->progressValues, upTo(9));
    EXPECT_EQ(host->resets, 1);
    EXPECT_FALSE(linkOpen());
}

// Replies that come late or twice never answer a later request: every block of a download
// lands where it belongs, and a late echo costs an upload no attempt.
class StaleReplies : public Transfer {
protected:
    // Every program differs from every other, so a block in the wrong place shows.
    static void everyProgramDistinct() {
        for (int p = 0; p < 64; ++p) {
            auto& v = progs_Programs.at(static_cast<std::size_t>(p)).valuesArray;
            v.at(0) = 100000LL + p * 1000;                               // target torque
            v.at(46) = std::string("Program ") + std::to_string(p + 1);  // description
        }
    }
    // Uploads a configuration of distinct programs, puts the tool's stores back to their
    // defaults and answers what was uploaded.
    transfer_EncodedConfiguration uploadDistinct() {
        everyProgramDistinct();
        editStores();
        EXPECT_EQ(upload(), Result::Done);
        const auto uploaded = transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, opts_Options.arrayValue);
        progs_Programs.clear();
        progs_CreatePrograms();
        seqs_Sequences = seqs_SeqsData().seqArray;
        opts_Options = opts_OptsData();
        host->boxes.clear();
        sim->sim.clearLog();
        return uploaded;
    }
    void expectDownloaded(const transfer_EncodedConfiguration& uploaded) {
        const auto downloaded = transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, opts_Options.arrayValue);
        ASSERT_TRUE(downloaded.ok());
        for (std::size_t p = 0; p < 64; ++p) EXPECT_EQ(downloaded.programs.at(p), uploaded.programs.at(p)) << p;
        EXPECT_EQ(downloaded.settings.main, uploaded.settings.main);
        EXPECT_EQ(downloaded.sequences, uploaded.sequences);
    }
};
INSTANTIATE_TEST_SUITE_P(Links, StaleReplies, ::testing::Values(Over::Tcp, Over::Rtu),
                         [](const auto& p) { return linktest::name(p.param); });

// Program 7's first read times out and its reply comes inside its window. Over RTU the link
// listens the window out instead of asking again and takes it; over TCP the time-out reconnects,
// and the late reply dies with the old connection.
TEST_P(StaleReplies, ADownloadWithAReadAnsweredLateKeepsEveryBlockInItsPlace) {
    const auto uploaded = uploadDistinct();
    const int at = transfer_ProgBlockAddr(6);
    *tap = *linktest::releaseAfterTheTimeOut(linktest::requestOf(3, at),
                                             [this] { EXPECT_TRUE(sim->sim.releaseHeldReply()); });
    const bool tcp = GetParam() == Over::Tcp;
    sim->sim.inject({.fault = sim::Fault::LateReply, .function = 3, .address = at});
    ASSERT_EQ(download(), Result::Done);
    std::vector<ShownBox> boxes{{Box::Info, "OK", std::string(text::kDownloaded)}};
    if (tcp) boxes.insert(boxes.begin(), {Box::Warning, "Warning", std::string(text::kReconnect)});
    EXPECT_EQ(host->boxes, boxes);
    EXPECT_EQ(requestsAt(3, at), tcp ? 2 : 1);
    EXPECT_EQ(requestsAt(3, transfer_ProgBlockAddr(7)), 1);
    expectDownloaded(uploaded);
}

// RTU, a controller that answers in the order it heard the requests.
class RtuStaleReplies : public StaleReplies {};
INSTANTIATE_TEST_SUITE_P(Links, RtuStaleReplies, ::testing::Values(Over::Rtu),
                         [](const auto& p) { return linktest::name(p.param); });

// Program 7's reply is held until the next request reaches the controller: the link listens its
// window out in silence and asks again; the held reply comes right after that request, and the
// retry's own reply 80 ms after it, which may be once program 8's read went out. The first
// answers program 7; the retry's own reply is not program 8's.
TEST_P(RtuStaleReplies, ADownloadWithAReadHeldUntilTheNextRequestKeepsEveryBlockInItsPlace) {
    const auto uploaded = uploadDistinct();
    const int at = transfer_ProgBlockAddr(6);
    sim->sim.inject({.fault = sim::Fault::LateReply, .function = 3, .address = at});
    sim->sim.inject({.fault = sim::Fault::SlowReply, .function = 3, .address = at, .delay = 80ms});
    ASSERT_EQ(download(), Result::Done);
    EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Info, "OK", std::string(text::kDownloaded)}}));
    EXPECT_GE(requestsAt(3, at), 2);
    expectDownloaded(uploaded);
}

// Bytes that look like an exception to program 7's read (its function, a bad CRC) come at once,
// its real reply later, and the reply to the read made again 80 ms after that: the noise answers
// nothing, and neither reply is program 8's, however late they come.
TEST_P(RtuStaleReplies, ADownloadWithNoiseBeforeAReplyKeepsEveryBlockInItsPlace) {
    const auto uploaded = uploadDistinct();
    const int at = transfer_ProgBlockAddr(6);
    sim->sim.inject(
        {.fault = sim::Fault::NoiseFirst, .function = 3, .address = at, .splitDelay = kReplyTimeout + 500ms});
    sim->sim.inject({.fault = sim::Fault::SlowReply, .function = 3, .address = at, .delay = 80ms});
    ASSERT_EQ(download(), Result::Done);
    EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Info, "OK", std::string(text::kDownloaded)}}));
    expectDownloaded(uploaded);
}

// TCP: a controller or gateway that sends every reply twice, the copy after the next request
// went out (the transaction identifier tells them apart; an RTU reply carries none).
class CopiedReplies : public StaleReplies {};
INSTANTIATE_TEST_SUITE_P(Links, CopiedReplies, ::testing::Values(Over::Tcp),
                         [](const auto& p) { return linktest::name(p.param); });

TEST_P(CopiedReplies, ADownloadWithEveryReplySentTwiceKeepsEveryBlockInItsPlace) {
    const auto uploaded = uploadDistinct();
    sim->sim.inject({.fault = sim::Fault::DoubleReply, .times = 99, .function = 3});
    ASSERT_EQ(download(), Result::Done);
    EXPECT_EQ(host->boxes, (std::vector<ShownBox>{{Box::Info, "OK", std::string(text::kDownloaded)}}));
    EXPECT_EQ(requestsAt(3, transfer_ProgBlockAddr(0)), 1);
    expectDownloaded(uploaded);
}

// The echo of program 10's write comes late, inside its window: over RTU the link takes it
// without writing the block again; over TCP the time-out reconnects and the block is written once
// more. Every block reaches the controller, the next one at its first request.
TEST_P(StaleReplies, AnUploadWithALateWriteEchoWritesEveryBlockOnce) {
    everyProgramDistinct();
    const int at = transfer_ProgBlockAddr(9);
    *tap = *linktest::releaseAfterTheTimeOut(linktest::requestOf(16, at),
                                             [this] { EXPECT_TRUE(sim->sim.releaseHeldReply()); });
    const bool tcp = GetParam() == Over::Tcp;
    sim->sim.inject({.fault = sim::Fault::LateReply, .function = 16, .address = at});
    ASSERT_EQ(upload(), Result::Done);
    std::vector<ShownBox> boxes{{Box::Info, "OK", std::string(text::kUploaded)}};
    if (tcp) boxes.insert(boxes.begin(), {Box::Warning, "Warning", std::string(text::kReconnect)});
    EXPECT_EQ(host->boxes, boxes);
    EXPECT_EQ(requestsAt(16, transfer_ProgBlockAddr(10)), 1);
    EXPECT_EQ(requestsAt(16, at), tcp ? 2 : 1);
    EXPECT_EQ(writes(), 64 + 3 + 8 + (tcp ? 1 : 0));
    const auto sent = transfer_EncodeConfiguration(progs_Programs, seqs_Sequences, opts_Options.arrayValue);
    for (int p = 0; p < 64; ++p)
        EXPECT_EQ(sim->sim.program(p), sent.programs.at(static_cast<std::size_t>(p)).registers) << p;
}

}  // namespace
