// UPLOAD and DOWNLOAD driven as the operator does, against the simulator over TCP: the checks
// before the upload, the progress window and its guards, the record after the upload, the
// editor refresh after a download, and the tool closing while a transfer runs.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "transfer/program_codec.h"
#include "transfer_fixture.h"
#include "values/diagnostics.h"

namespace {

using namespace apptest;
using tktest::DialogCall;
namespace text = transfer::text;

TEST_F(TransferGui, UploadAsksConfirmsShowsProgressAndEndsWithItsBox) {
    connect();
    tktest::dialogs().answerYesNo(true);
    slow = true;
    tktest::click(shell->widgets().zephrin_BtnUpl);
    ASSERT_TRUE(transfers->running());
    ASSERT_TRUE(progressOpen());
    const std::string window = shell->openPopup()->path();
    EXPECT_EQ(tk::callText({"wm", "title", window}), "Uploading");
    EXPECT_EQ(tk::callText({"wm", "resizable", window}), "0 0");
    EXPECT_EQ(tk::callText({"grab", "current"}), window);
    EXPECT_EQ(tktest::cget(shell->progressBar(), "-maximum"), "73");
    EXPECT_EQ(tktest::cget(shell->progressBar(), "-length"), "250");

    // The bar moves; a person sees it.
    ASSERT_TRUE(tktest::waitUntil(
        [this] {
            return tk::callInt({"expr", "int([" + shell->progressBar() + " cget -value])"}) >= 20;
        },
        20000));
    const auto file = std::filesystem::temp_directory_path() / "zephrin-upload-progress.png";
    tktest::screenshot(file.string());
    EXPECT_TRUE(std::filesystem::exists(file));

    // Meanwhile nothing else starts and the window does not close.
    tk::call({"eval", tk::callText({"wm", "protocol", window, "WM_DELETE_WINDOW"})});
    EXPECT_TRUE(progressOpen());
    transfers->zephrin_UploadToUnitPopup();
    transfers->zephrin_DownloadFromUnitPopup();
    shell->zephrin_ScanForScrewDriver(panel().btnEthScan);
    EXPECT_TRUE(shell->connectedSystem().identified());
    EXPECT_EQ(tktest::dialogs().calls().size(), 1u);                          // the confirmation only
    for (const sim::LoggedRequest& r : sim.log()) EXPECT_NE(r.address, 125);  // no identity read
    slow = false;

    finish();
    EXPECT_EQ(transfers->lastResult(), transfer::Result::Done);
    EXPECT_FALSE(progressOpen());
    EXPECT_EQ(tktest::dialogs().calls(),
              (std::vector<DialogCall>{
                  {DialogCall::Kind::YesNo, std::string(text::kConfirmTitle), std::string(text::kConfirm)},
                  {DialogCall::Kind::Info, "OK", std::string(text::kUploaded)}}));
    EXPECT_EQ(writes(), 75);
    EXPECT_TRUE(shell->connectedSystem().identified());
    EXPECT_EQ(tktest::cget(shell->widgets().zephrin_BtnDnwl, "-state"), "normal");
}

TEST_F(TransferGui, RefusalsBeforeTheUploadSendNothing) {
    // No controller.
    transfers->zephrin_UploadToUnitPopup();
    transfers->zephrin_DownloadFromUnitPopup();
    EXPECT_EQ(
        tktest::dialogs().calls(),
        (std::vector<DialogCall>{{DialogCall::Kind::Error, "Comunication Error", std::string(text::kNoController)},
                                 {DialogCall::Kind::Error, "Comunication Error", std::string(text::kNoController)}}));

    connect(1234, 1);
    // Wrong passcode, then a cancelled prompt; the prompt masks what is typed.
    tktest::dialogs().answerInteger(4321);
    tktest::dialogs().answerInteger(std::nullopt);
    tktest::click(shell->widgets().zephrin_BtnUpl);
    tktest::click(shell->widgets().zephrin_BtnUpl);
    const DialogCall prompt{DialogCall::Kind::AskInteger, "Passcode Lock", std::string(text::kPasscodePrompt), true};
    const DialogCall wrong{DialogCall::Kind::Error, "Passcode Lock", std::string(text::kIncorrectPasscode)};
    EXPECT_EQ(tktest::dialogs().calls(), (std::vector<DialogCall>{prompt, wrong, prompt, wrong}));
    tktest::dialogs().clear();

    // Programs 3 and 7 share a barcode.
    progs_Programs[2].valuesArray[43] = std::string("BC-1");
    progs_Programs[6].valuesArray[43] = std::string("BC-1");
    tktest::dialogs().answerInteger(1234);
    tktest::click(shell->widgets().zephrin_BtnUpl);
    EXPECT_EQ(tktest::dialogs().calls().back(),
              (DialogCall{DialogCall::Kind::Error, "Error",
                          "Error: Programs 3, 7 have the same barcode set.\nUpload procedure aborted."}));
    progs_Programs[6].valuesArray[43] = std::string("BC-2");

    // No in the confirmation.
    tktest::dialogs().answerInteger(1234);
    tktest::dialogs().answerYesNo(false);
    tktest::click(shell->widgets().zephrin_BtnUpl);
    EXPECT_FALSE(progressOpen());
    EXPECT_FALSE(transfers->running());
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(TransferGui, TheRecordTakesThePasscodeTheUploadWrote) {
    connect(1234, 1);
    setSetting(optsdict_GuestPwSetDict, 2468LL);
    tktest::dialogs().answerInteger(1234);
    tktest::dialogs().answerYesNo(true);
    tktest::click(shell->widgets().zephrin_BtnUpl);
    finish();
    ASSERT_EQ(transfers->lastResult(), transfer::Result::Done);
    EXPECT_EQ(shell->connectedSystem().guestPwValue, 2468);
    EXPECT_EQ(sim.holding(7235), 2468);

    // The next upload asks for the new passcode and passes the worker's check.
    tktest::dialogs().clear();
    tktest::dialogs().answerInteger(2468);
    tktest::dialogs().answerYesNo(true);
    tktest::click(shell->widgets().zephrin_BtnUpl);
    finish();
    EXPECT_EQ(transfers->lastResult(), transfer::Result::Done);
    EXPECT_EQ(tktest::dialogs().calls().back(),
              (DialogCall{DialogCall::Kind::Info, "OK", std::string(text::kUploaded)}));
}

TEST_F(TransferGui, DownloadFillsTheStoresAndShowsTheEditorInTheDownloadedUnit) {
    connect();
    sim.setHolding(7245, 2);  // Unit lbf.in
    // Program 1: the defaults with room above a target whose low word is 0x5678 (2.2136 cNm).
    std::vector<values::Value> one = progs_DefaultValues(1);
    one.at(static_cast<std::size_t>(*progsdict_TorqueMaxDict->index)) = 50000.0;
    const transfer_EncodedBlock block = transfer_EncodeProgramBlock(one, 1);
    ASSERT_TRUE(block.ok());
    std::vector<std::uint16_t> regs = block.registers;
    regs[1] = 0x5678;
    sim.setHoldings(0, regs);
    slow = true;
    tktest::click(shell->widgets().zephrin_BtnDnwl);
    ASSERT_TRUE(progressOpen());
    EXPECT_EQ(tk::callText({"wm", "title", shell->openPopup()->path()}), "Downloading");
    slow = false;
    finish();
    EXPECT_EQ(transfers->lastResult(), transfer::Result::Done);
    EXPECT_FALSE(progressOpen());
    EXPECT_EQ(tktest::dialogs().calls(),
              (std::vector<DialogCall>{{DialogCall::Kind::Info, "OK", std::string(text::kDownloaded)}}));
    EXPECT_EQ(progs_TorqueLimitInd, 2);
    EXPECT_EQ(std::get<long long>(setting(optsdict_UnnitSelDict)), 2);
    EXPECT_EQ(std::get<long long>(progs_Programs[0].valuesArray[0]) & 0xFFFF, 0x5678);
    // The editor in lbf.in: program 1 on screen as downloaded, with the unit's labels and limits.
    EXPECT_EQ(labelledUnit(), 2);
    EXPECT_EQ(limitsUnit(), 2);
    EXPECT_EQ(shownProgram(), storedAsShown(1, 2));
}

// A download that stops after the settings block keeps what it read, and the editor follows: it
// shows the program on screen in the unit the downloaded settings select. A save then stores
// what the operator sees (before, the editor went on showing cNm texts that the next save read
// as lbf.in: program 1's Torque Target went from 0.5 cNm to 5.65 cNm without a box).
TEST_F(TransferGui, ADownloadThatStopsPartWayLeavesTheEditorShowingWhatIsStored) {
    connect();
    sim.setHolding(7245, 2);  // Unit lbf.in
    sim.inject(sim::FaultPlan{
        .fault = sim::Fault::Exception, .times = 99, .function = 3, .address = transfer_ProgBlockAddr(0)});
    const auto before = progs_Programs[0].valuesArray;
    tktest::click(shell->widgets().zephrin_BtnDnwl);
    finish();
    EXPECT_EQ(transfers->lastResult(), transfer::Result::Failed);
    EXPECT_EQ(std::get<long long>(setting(optsdict_UnnitSelDict)), 2);
    EXPECT_EQ(progs_TorqueLimitInd, 2);
    EXPECT_EQ(labelledUnit(), 2);
    EXPECT_EQ(limitsUnit(), 2);
    EXPECT_EQ(shownProgram(), storedAsShown(1, 2));

    // Opening the settings saves the program on screen: nothing it holds changes.
    tktest::dialogs().clear();
    tktest::click(shell->widgets().zephrin_BtnOpts);
    EXPECT_TRUE(tktest::dialogs().calls().empty());
    EXPECT_EQ(progs_Programs[0].valuesArray, before);
}

// The same stopped download with an editor that cannot be refreshed (a field's entry is gone):
// the operator reads why in the download's failure box, and the diagnostic log has the line.
TEST_F(TransferGui, AStoppedDownloadThatCannotShowWhatItReadSaysWhy) {
    connect();
    sim.inject(sim::FaultPlan{
        .fault = sim::Fault::Exception, .times = 99, .function = 3, .address = transfer_ProgBlockAddr(0)});
    const std::string entry = field(progsdict_RampDict).widget;
    tk::call({"destroy", entry});
    std::ostringstream log;
    {
        values::ScopedDiagnosticStream capture(log);
        tktest::click(shell->widgets().zephrin_BtnDnwl);
        finish();
    }
    EXPECT_EQ(transfers->lastResult(), transfer::Result::Failed);
    const std::string why = "invalid command name \"" + entry + "\"";
    EXPECT_EQ(tktest::dialogs().calls(),
              (std::vector<DialogCall>{{DialogCall::Kind::Error, std::string(text::kComError),
                                        text::programReadFailed(1) + text::keepReadFailed(why)}}));
    EXPECT_EQ(log.str(), "Download stopped; what was read could not be kept: " + why + "\n");
    EXPECT_FALSE(progressOpen());
}

TEST_F(TransferGui, ClosingTheToolMidTransferCancelsItWithoutWaitingForTheController) {
    connect();
    slow = true;
    // Every program read is answered slowly: the worker sits in a blocked read.
    sim.inject(
        {.fault = sim::Fault::SplitReply, .times = 99, .function = 3, .splitDelay = std::chrono::milliseconds(400)});
    tktest::click(shell->widgets().zephrin_BtnDnwl);
    ASSERT_TRUE(transfers->running());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = std::chrono::steady_clock::now();
    transfers->shutdown();
    // The rest of the download would take half a minute; a loaded machine may take a while.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(transfers->running());
    EXPECT_EQ(transfers->lastResult(), transfer::Result::Cancelled);
    EXPECT_TRUE(tktest::dialogs().calls().empty());
    shell->closePopup();
}

// Over the serial link: a controller that stops answering the identity read after a damaged
// reply. The link cannot learn whether program 7's read made again still owes a reply that
// program 8's could be taken for, so program 8 is never read: each of its tries waits for the
// identity read's reply, the diagnostic log says the line is not settled, and the download fails
// with program 8's box. Connect reads the identity registers again, which settles the line: the
// next download reads every block.
class TransferGuiRtu : public TransferGui {
protected:
    void SetUp() override { startTransfers(true); }
};

TEST_F(TransferGuiRtu, ADownloadThatCannotSettleTheLineFailsWithItsBoxAndConnectSettlesIt) {
    connectUsb();
    ASSERT_TRUE(shell->connectedSystem().identified());
    tktest::dialogs().clear();
    sim.clearLog();
    sim.inject(sim::FaultPlan{.fault = sim::Fault::BadCrc, .function = 3, .address = transfer_ProgBlockAddr(6)});
    sim.inject(
        sim::FaultPlan{.fault = sim::Fault::Silence, .times = 5, .function = 4, .address = transfer_IDENTITY_ADDR});
    std::ostringstream log;
    {
        values::ScopedDiagnosticStream capture(log);
        tktest::click(shell->widgets().zephrin_BtnDnwl);
        finish();
    }
    EXPECT_EQ(transfers->lastResult(), transfer::Result::Failed);
    EXPECT_EQ(
        tktest::dialogs().calls(),
        (std::vector<DialogCall>{{DialogCall::Kind::Error, std::string(text::kComError), text::programReadFailed(8)}}));
    EXPECT_EQ(requestsAt(transfer_ProgBlockAddr(7)), 0);
    EXPECT_EQ(requestsAt(transfer_IDENTITY_ADDR), 5);  // one per try
    std::istringstream lines(log.str());
    int unsettled = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("Modbus RTU: the line is not settled: ", 0), 0u) << line;
        ++unsettled;
    }
    EXPECT_EQ(unsettled, 5);

    tktest::dialogs().clear();
    connectUsb();
    ASSERT_TRUE(shell->connectedSystem().identified());
    tktest::dialogs().clear();
    tktest::click(shell->widgets().zephrin_BtnDnwl);
    finish();
    EXPECT_EQ(transfers->lastResult(), transfer::Result::Done);
    EXPECT_EQ(tktest::dialogs().calls(),
              (std::vector<DialogCall>{{DialogCall::Kind::Info, "OK", std::string(text::kDownloaded)}}));
}

}  // namespace
