// The main of every GUI test binary: one Tk interpreter and one main-thread invoker for all
// its tests, a RecordingDialogs per test, background errors collected per test, and a clean
// slate (no windows, timers or grab) between tests.
#include "tktest.h"
#include "xdisplay.h"

#include "tk/look.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace tktest {

namespace {
// These point into main's interpreter and invoker while they exist, and are null before and after.
tk::Interp* g_interp = nullptr;
tk::MainThread* g_mainThread = nullptr;
std::unique_ptr<RecordingDialogs> g_dialogs;
std::vector<std::string> g_backgroundErrors;

// Releases grabs, destroys every child of ".", and cancels every pending "after" event. The update
// before flushes pending work; the update after processes the destroys.
void cleanSlate() {
    tk::update();
    for (const tk::Obj& w : tk::call({"grab", "current"}).elements()) tk::call({"grab", "release", w});
    for (const tk::Obj& w : tk::call({"winfo", "children", "."}).elements()) tk::call({"destroy", w});
    for (const tk::Obj& id : tk::call({"after", "info"}).elements()) tk::call({"after", "cancel", id});
    tk::update();
}

class PerTest : public testing::EmptyTestEventListener {
    // Each test starts with no errors and a fresh RecordingDialogs installed as the dialogs.
    void OnTestStart(const testing::TestInfo&) override {
        g_backgroundErrors.clear();
        g_dialogs = std::make_unique<RecordingDialogs>();
        tk::setDialogs(g_dialogs.get());
    }
    void OnTestEnd(const testing::TestInfo& info) override {
        tk::update();
        if (const int n = g_dialogs ? g_dialogs->callsInsideRestrictedWait() : 0) {
            ADD_FAILURE() << n << " box(es) opened while Tk held back window events (inside its wait for a window "
                          << "to map): the operator could not have answered them";
            // Sets failed so that main exits with 1 for these end-of-test failures, whatever
            // RUN_ALL_TESTS returns.
            failed = true;
        }
        if (!g_backgroundErrors.empty()) {
            for (const std::string& e : g_backgroundErrors)
                std::fprintf(stderr, "[%s.%s] background error: %s\n", info.test_suite_name(), info.name(), e.c_str());
            ADD_FAILURE() << g_backgroundErrors.size()
                          << " background error(s) nobody expected; first: " << g_backgroundErrors.front();
            failed = true;
        }
        // Runs after the error check. Background errors raised while cleaning up are cleared next
        // and blamed on no test.
        cleanSlate();
        g_backgroundErrors.clear();
        // The dialogs are uninstalled before they are destroyed, so the installed pointer is never
        // left dangling.
        tk::setDialogs(nullptr);
        g_dialogs.reset();
    }

public:
    bool failed = false;
};
}  // namespace

tk::Interp& interp() { return *g_interp; }
tk::MainThread& mainThread() { return *g_mainThread; }
RecordingDialogs& dialogs() {
    // Outside a test this makes a RecordingDialogs that is never installed with setDialogs.
    if (!g_dialogs) g_dialogs = std::make_unique<RecordingDialogs>();
    return *g_dialogs;
}

std::vector<std::string> takeBackgroundErrors() {
    tk::update();
    std::vector<std::string> out;
    // Swapping hands over the errors and leaves the global list empty in one step.
    out.swap(g_backgroundErrors);
    return out;
}

}  // namespace tktest

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // listing needs no display

    // Each binary starts a display of its own, so binaries run in parallel. To watch a run on
    // a display of your choice: ZEPHRIN_TEST_DISPLAY=current DISPLAY=:0 ./gui_tests
    std::unique_ptr<tktest::OwnDisplay> ownDisplay;
    const char* which = std::getenv("ZEPHRIN_TEST_DISPLAY");
    // "current" skips starting Xvfb and uses the DISPLAY already set.
    if (which && std::string_view(which) == "current") {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            std::fprintf(stderr, "ZEPHRIN_TEST_DISPLAY=current needs DISPLAY to be set\n");
            return 1;
        }
    } else {
        try {
            // OwnDisplay sets DISPLAY, so it must come before the interpreter opens Tk.
            ownDisplay = std::make_unique<tktest::OwnDisplay>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Cannot start the GUI tests' display: %s\n", e.what());
            return 1;
        }
    }
    try {
        tk::Interp interp(tk::Interp::Mode::Tk, argv[0]);
        tk::applyLook();
        tk::MainThread mainThread;
        tktest::g_interp = &interp;
        tktest::g_mainThread = &mainThread;
        interp.setBackgroundErrorHandler(
            [](const std::string& message) { tktest::g_backgroundErrors.push_back(message); });
        // Places the main window at the screen's top-left corner.
        tk::call({"wm", "geometry", ".", "+0+0"});

        auto* perTest = new tktest::PerTest;  // owned by gtest
        testing::UnitTest::GetInstance()->listeners().Append(perTest);
        int status = RUN_ALL_TESTS();
        if (perTest->failed) status = 1;

        // The invoker is closed and the handler cleared while the interpreter still exists. The
        // handler's lambda writes to the global error list.
        mainThread.close();
        interp.setBackgroundErrorHandler({});
        tktest::g_mainThread = nullptr;
        tktest::g_interp = nullptr;
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Cannot start Tk for the GUI tests: %s\n", e.what());
        return 1;
    }
}
