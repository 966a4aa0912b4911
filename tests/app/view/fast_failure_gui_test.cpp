// UPLOAD, DOWNLOAD and Connect failing at once, run over and over through the real shell, its
// progress window and its boxes: every run shows its failure box and the tool keeps answering.
//
// The boxes wait as Tk's own do (RecordingDialogs::waitLikeTk): a box opened inside Tk's wait
// for the progress window to map never gets its answer, as the operator's click never reaches a
// real one there. Such a box gives up after a generous bound and counts as a stall; the test main
// fails any test that opened a box there at all. They run twice: on the bare display of
// app_view_tests, and as app_wm_view_tests, on a display with a window manager, which makes the
// map wait last as it does on a desktop.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tk/command.h"
#include "transfer/texts.h"
#include "transfer_fixture.h"
#include "window_manager.h"

namespace {

using namespace apptest;
using tktest::DialogCall;

// The window manager ZEPHRIN_TEST_WINDOW_MANAGER names (app_wm_view_tests runs these tests with
// one), from before the first test to after the last.
class WithWindowManager : public ::testing::Environment {
public:
    explicit WithWindowManager(std::string program) : program_(std::move(program)) {}
    // The built-in font of the X server: the display has no other.
    void SetUp() override {
        manager_ = std::make_unique<tktest::WindowManager>(std::vector<std::string>{program_, "-fn", "fixed"});
    }
    void TearDown() override { manager_.reset(); }

private:
    std::string program_;
    std::unique_ptr<tktest::WindowManager> manager_;
};

const char* const kManager = std::getenv("ZEPHRIN_TEST_WINDOW_MANAGER");
const bool kManaged = kManager != nullptr && *kManager != '\0';
::testing::Environment* const kWindowManager =
    kManaged ? ::testing::AddGlobalTestEnvironment(new WithWindowManager(kManager)) : nullptr;

constexpr int kRuns = 200;
// Far beyond the few milliseconds a box waits for its answer on a loaded machine.
constexpr auto kPatience = std::chrono::seconds(30);
constexpr int kFinishMs = 60000;

enum class Action { Upload, Download, Connect };

struct FailingRun {
    const char* name;
    Action action;
    std::vector<DialogCall> boxes;  // the failure boxes a run may end with
};

std::string caseName(const ::testing::TestParamInfo<FailingRun>& info) { return info.param.name; }
void PrintTo(const FailingRun& c, std::ostream* out) { *out << c.name; }

class FastFailures : public TransferGui, public ::testing::WithParamInterface<FailingRun> {
protected:
    // The main loop still takes window events: one queued now behind the others is handled
    // within a generous bound.
    bool answers() {
        bool handled = false;
        tk::Command probe([&] { handled = true; }, "answerProbe");
        tk::bindAdd(".", "<<AnswerProbe>>", probe);
        tk::call({"event", "generate", ".", "<<AnswerProbe>>", "-when", "tail"});
        tktest::waitUntil([&] { return handled; }, kFinishMs);
        tk::bindRemove(".", "<<AnswerProbe>>", probe);
        return handled;
    }
    // Connected over TCP, then the controller closes the link at the next request and refuses
    // to be reached again.
    void connectThenLoseTheController() {
        sim.clearFaults();
        sim.refuseConnections(0);
        connectEthernet();
        ASSERT_TRUE(shell->connectedSystem().identified());
        sim.inject(sim::Fault::DropConnection);
        sim.refuseConnections(1000);
    }
    void run(Action action) {
        switch (action) {
            case Action::Upload:
                connectThenLoseTheController();
                tktest::dialogs().answerYesNo(true);
                tktest::click(shell->widgets().zephrin_BtnUpl);
                break;
            case Action::Download:
                connectThenLoseTheController();
                tktest::click(shell->widgets().zephrin_BtnDnwl);
                break;
            case Action::Connect:
                // Reached once more, the controller closes and refuses at once.
                sim.clearFaults();
                sim.refuseConnections(1000);
                connectEthernet();
                break;
        }
        finish();
    }
};

const std::string kNoVersion = transfer::text::noVersionText();

INSTANTIATE_TEST_SUITE_P(
    Runs, FastFailures,
    ::testing::Values(
        FailingRun{"Upload", Action::Upload, {{DialogCall::Kind::Error, "Communication Error", kNoVersion}}},
        FailingRun{"Download", Action::Download, {{DialogCall::Kind::Error, "Communication Error", kNoVersion}}},
        // Refused while connecting, or dropped at the first read: whichever the socket sees first.
        FailingRun{"Connect",
                   Action::Connect,
                   {{DialogCall::Kind::Error, "Error", "Cant't Establish Connection"},
                    {DialogCall::Kind::Error, "Communication Error",
                     "Connection interrupted, please check your connection.\nExiting now."}}}),
    caseName);

TEST_P(FastFailures, EveryRunShowsItsFailureBoxAndTheToolKeepsAnswering) {
    const FailingRun& c = GetParam();
    ASSERT_EQ(tktest::WindowManager::managing(), kManaged);
    chooseEthernet();
    tktest::dialogs().waitLikeTk(kPatience);
    const auto start = std::chrono::steady_clock::now();
    int withoutBox = 0;
    int silent = 0;
    for (int n = 0; n < kRuns; ++n) {
        tktest::dialogs().clear();
        ASSERT_NO_FATAL_FAILURE(run(c.action));
        const std::vector<DialogCall> calls = tktest::dialogs().calls();
        if (calls.empty() || std::find(c.boxes.begin(), c.boxes.end(), calls.back()) == c.boxes.end()) {
            ++withoutBox;
            ADD_FAILURE() << "run " << n << ": "
                          << (calls.empty() ? "no box" : calls.back().title + ": " + calls.back().text);
        }
        // Nothing left of the run: no progress window, no grab; the window takes its events.
        EXPECT_FALSE(progressOpen()) << "run " << n;
        EXPECT_EQ(tk::callText({"grab", "current"}), "") << "run " << n;
        if (!answers()) {
            ++silent;
            ADD_FAILURE() << "run " << n << ": the window does not answer";
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int restricted = tktest::dialogs().callsInsideRestrictedWait();
    const int stalls = tktest::dialogs().stalls();
    std::printf(
        "[  STALLS  ] %s%s: %d runs, %d boxes opened inside Tk's map wait, %d stalled, %d without their box, "
        "%.1f s\n",
        c.name, kManaged ? " (window manager)" : "", kRuns, restricted, stalls, withoutBox, seconds);
    EXPECT_EQ(stalls, 0);
    EXPECT_EQ(withoutBox, 0);
    EXPECT_EQ(silent, 0);
}

}  // namespace
