// The real dialogs (message boxes and the integer dialog) driven as a person would, and the
// recorder tests answer from a script.
#include "tktest.h"
#include "tk/command.h"
#include "tk/dialogs.h"
#include "tk/popup.h"
#include "tk/widgets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Acts on windows that appear while a modal dialog waits, as a person at the screen would.
// Each step waits until ready() holds, then act()s. The next tick is armed before a step acts,
// because an action may itself open a modal box (and wait in it) that a later step answers.
// A step that never gets ready fails the test and closes the modal windows, so the dialog under
// test returns instead of waiting until the test's time-out.
struct Step {
    // Polled on every tick until it returns true.
    std::function<bool()> ready;
    // Runs once, on the first tick where ready() holds.
    std::function<void()> act;
};

// Ticks are Tcl after timers, so the robot only moves while something services events, as the
// modal dialog under test does while it waits. Steps run strictly in order.
class Robot {
public:
    explicit Robot(std::vector<Step> steps) : steps_(std::move(steps)) {
        // tick_ must be set before arm(), because arm builds the after script from tick_'s
        // callback. The first tick lands 10 ms later, once the test has opened its dialog.
        tick_ = tk::Command([this] { tick(); }, "robot");
        arm();
    }
    ~Robot() {
        // A pending after script would call the command that tick_'s destruction deletes, so it is
        // cancelled first.
        if (!afterId_.empty()) tk::call({"after", "cancel", afterId_});
    }
    // Tests check this after the dialog returns, to show that every step acted and the dialog did
    // not end early.
    bool finished() const { return next_ == steps_.size(); }

private:
    // The id is kept so the destructor can cancel a tick that has not fired yet.
    void arm() { afterId_ = tk::callText({"after", 10, tk::Word(tick_.callback())}); }
    void tick() {
        // This timer has fired, so its id must not be cancelled later.
        afterId_.clear();
        if (next_ >= steps_.size()) return;
        // ticks_ is never reset, so the 1000 ticks are one budget shared by all steps, at least
        // about 10 s at 10 ms apart. Destroying every window in "grab current" ends the modal
        // waits.
        if (++ticks_ > 1000) {
            ADD_FAILURE() << "step " << next_ << " never got ready";
            for (const tk::Obj& w : tk::call({"grab", "current"}).elements()) tk::call({"destroy", w});
            return;
        }
        // Re-armed before ready() is checked, so a step that is not ready yet is polled again.
        arm();
        if (!steps_[next_].ready()) return;
        // next_ moves on before act(). If act() opens a nested modal wait, the ticks fired inside
        // it go to the following step instead of repeating this one.
        const size_t index = next_++;
        steps_[index].act();
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    int ticks_ = 0;
    std::string afterId_;
    tk::Command tick_;
};

// The integer dialog's window, if one is open below parent.
std::string integerDialog(const std::string& parent = ".") {
    for (const tk::Obj& w : tk::call({"winfo", "children", parent}).elements()) {
        std::string path = w.text();
        // substr(0, 10) takes the length of "askInteger", so any child whose name starts with it
        // matches. The first match is returned.
        if (tk::lastComponent(path).substr(0, 10) == "askInteger") return path;
    }
    // The empty path is what the checks below read as "no dialog".
    return {};
}

std::string messageBox(const std::string& parent = ".") {
    // The root is special because paths under "." carry no second dot, for example
    // ".__tk__messagebox" against ".popup.__tk__messagebox".
    return parent == "." ? ".__tk__messagebox" : parent + ".__tk__messagebox";
}

// Open and on screen: a person can type into it.
bool dialogShown(const std::string& parent = ".") {
    const std::string w = integerDialog(parent);
    // Viewability is checked on the entry, so a dialog that exists but is not yet on screen does
    // not count.
    return !w.empty() && tk::callText({"winfo", "viewable", tk::childPath(w, "entry")}) == "1";
}
bool dialogOpen() { return dialogShown(); }
// dialogOpen() is checked first, so integerDialog() is never empty here. True once the refusal box
// under the dialog is gone again.
bool dialogWaiting() { return dialogOpen() && !tk::windowExists(messageBox(integerDialog())); }
bool viewable(const std::string& w) { return tk::windowExists(w) && tk::callText({"winfo", "viewable", w}) == "1"; }
bool refusalShown() { return dialogOpen() && viewable(messageBox(integerDialog())); }
std::string entryOf(const std::string& dialog) { return tk::childPath(dialog, "entry"); }

TEST(TkDialogs, IntegerDialogRefusesTextUntilAWholeNumberComes) {
    tk::TkDialogs real;
    std::string shownWarning;
    Robot robot({
        {dialogOpen,
         [&] {
             const std::string w = integerDialog();
             EXPECT_EQ(tk::callText({"wm", "title", w}), "Passcode");
             EXPECT_EQ(tk::callText({entryOf(w), "cget", "-show"}), "*");
             tktest::typeText(entryOf(w), "12x");
             // The refusal box waits modally inside this click. It can only be answered because
             // the next tick was armed before this step acted.
             tktest::click(tk::childPath(w, "buttons.ok"));  // waits in the refusal box
         }},
        {refusalShown,
         [&] {
             const std::string box = messageBox(integerDialog());
             shownWarning = tk::callText({"wm", "title", box});
             tktest::click(box + ".ok");
         }},
        {dialogWaiting,
         [&] {
             const std::string entry = entryOf(integerDialog());
             tk::call({entry, "delete", 0, "end"});
             // Entering " 0042 " gives 42, so surrounding spaces and leading zeros are accepted.
             tktest::typeText(entry, " 0042 ");
             tktest::pressKey(entry, "Return");
         }},
    });
    // The third argument true makes the entry show "*", as the first step checks.
    EXPECT_EQ(real.askInteger("Passcode", "Insert passcode:", true), 42);
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(shownWarning, tk::TkDialogs::kNotIntegerTitle);
    // Once askInteger has returned, its window no longer exists.
    EXPECT_EQ(integerDialog(), "");
}

TEST(TkDialogs, IntegerDialogGivesNoAnswerOnCancelEscapeOrClose) {
    tk::TkDialogs real;
    const std::function<void(const std::string&)> ways[] = {
        [](const std::string& w) { tktest::click(tk::childPath(w, "buttons.cancel")); },
        [](const std::string& w) { tktest::pressKey(entryOf(w), "Escape"); },
        [](const std::string& w) { tktest::requestClose(w); },
    };
    // Each way gets a fresh Robot. The typed "17" must not become an answer.
    for (const auto& way : ways) {
        Robot robot({{dialogOpen, [&] {
                          const std::string w = integerDialog();
                          tktest::typeText(entryOf(w), "17");
                          way(w);
                      }}});
        EXPECT_EQ(real.askInteger("Passcode", "Insert passcode:"), std::nullopt);
        EXPECT_TRUE(robot.finished());
    }
}

TEST(TkDialogs, IntegerDialogReadsOnlyPlainDecimals) {
    tk::TkDialogs real;
    // "0x10" is refused; "010" is ten (never octal).
    Robot robot({
        {dialogOpen,
         [&] {
             tktest::typeText(entryOf(integerDialog()), "0x10");
             tktest::pressKey(entryOf(integerDialog()), "Return");
         }},
        {refusalShown, [&] { tktest::click(messageBox(integerDialog()) + ".ok"); }},
        {dialogWaiting,
         [&] {
             const std::string entry = entryOf(integerDialog());
             tk::call({entry, "delete", 0, "end"});
             tktest::typeText(entry, "010");
             tktest::pressKey(entry, "Return");
         }},
    });
    // The first step puts "0x10" in and is refused. The third step clears the entry and types
    // "010".
    EXPECT_EQ(real.askInteger("Value", "Number:"), 10);
    EXPECT_TRUE(robot.finished());
}

TEST(TkDialogs, MessageBoxesShowTextVerbatimAndGiveTheGrabBack) {
    tk::TkDialogs real;
    tk::Popup settings;
    const std::string title = "Error [exec rm -rf /] {";
    const std::string text = "$tcl_version \"; set ::x 1; #\nGrüße";
    // The box opens as a child of the popup, so its path is under settings.path().
    const std::string box = messageBox(settings.path());
    std::string seenTitle, seenText;
    Robot robot({{[&] { return viewable(box); },
                  [&] {
                      seenTitle = tk::callText({"wm", "title", box});
                      seenText = tk::callText({box + ".msg", "cget", "-text"});
                      tktest::click(box + ".no");
                  }}});
    // Clicking "no" makes yesNo return false.
    EXPECT_FALSE(real.yesNo(title, text));
    EXPECT_EQ(seenTitle, title);
    EXPECT_EQ(seenText, text);
    // After the box closes, the grab is back on the popup.
    EXPECT_EQ(tktest::grabHolder(), settings.path());
    // ::x is still unset, so no part of the title or text was evaluated.
    EXPECT_EQ(tk::callText({"info", "exists", "::x"}), "0");
}

TEST(TkDialogs, EachBoxCarriesItsIconAndButtons) {
    tk::TkDialogs real;
    const struct {
        const char* name;
        std::function<void()> show;
        const char* icon;
        std::vector<std::string> buttons;
    } cases[] = {
        {"info", [&] { real.info("OK", "FTDI Serial Port Open"); }, "::tk::icons::information", {"ok"}},
        {"warning", [&] { real.warning("Warning", "Check the settings"); }, "::tk::icons::warning", {"ok"}},
        {"error", [&] { real.error("Comunication Error", "No reply"); }, "::tk::icons::error", {"ok"}},
        {"yes/no",
         [&] { EXPECT_TRUE(real.yesNo("Upload to QXR?", "Continue?")); },
         "::tk::icons::question",
         {"yes", "no"}},
    };
    // These boxes have no parent, so they sit under ".".
    const std::string box = messageBox();
    for (const auto& c : cases) {
        Robot robot({{[&] { return viewable(box); },
                      [&] {
                          EXPECT_EQ(tk::callText({box + ".bitmap", "cget", "-image"}), c.icon) << c.name;
                          for (const std::string& b : c.buttons) EXPECT_TRUE(tk::windowExists(box + "." + b)) << b;
                          EXPECT_EQ(tktest::grabHolder(), box);
                          // The first button ends each box. For yes/no that is "yes", which makes
                          // show()'s EXPECT_TRUE hold.
                          tktest::click(box + "." + c.buttons.front());
                      }}});
        c.show();
        EXPECT_TRUE(robot.finished()) << c.name;
    }
}

TEST(TkDialogs, IntegerDialogOverAPopupGivesTheGrabBack) {
    tk::TkDialogs real;
    tk::Popup settings;
    // The dialog is expected at +250+150, 50 pixels right of and below the popup's 200,100.
    settings.setPosition(200, 100);
    tktest::update();
    const std::string prompt = "The connected controller is passcode protected.\nPlease enter the passcode to proceed:";
    Robot robot({{[&] { return dialogShown(settings.path()); },
                  [&] {
                      const std::string w = integerDialog(settings.path());
                      EXPECT_EQ(tktest::grabHolder(), w);
                      EXPECT_EQ(tk::callText({tk::childPath(w, "prompt"), "cget", "-text"}), prompt);
                      // Without the third argument, the entry shows the typed text.
                      EXPECT_EQ(tk::callText({entryOf(w), "cget", "-show"}), "");
                      EXPECT_EQ(tk::callText({"wm", "transient", w}), settings.path());
                      EXPECT_EQ(tk::callText({"wm", "resizable", w}), "0 0");
                      EXPECT_EQ(
                          tk::callText({"wm", "geometry", w}).substr(tk::callText({"wm", "geometry", w}).find('+')),
                          "+250+150");
                      tktest::pressKey(entryOf(w), "Escape");
                  }}});
    EXPECT_EQ(real.askInteger("Passcode Lock", prompt), std::nullopt);
    // Pressing Escape gives no answer, and the grab returns to the popup.
    EXPECT_EQ(tktest::grabHolder(), settings.path());
}

// Closing the application (destroying ".") while a box or the integer dialog waits ends it
// without an answer, and later calls return at once. Each case runs in a fresh process of this
// binary, because the application cannot be built again.
TEST(TkDialogsDeathTest, ClosingTheApplicationEndsADialogWithoutAnAnswer) {
    // In the "threadsafe" style, googletest re-runs the binary from the start for each death test,
    // instead of forking a process whose Tk application is already built.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        std::function<bool(tk::Dialogs&)> noAnswer;
    } cases[] = {
        {"integer", [](tk::Dialogs& d) { return !d.askInteger("Passcode Lock", "Enter the controller passcode:"); }},
        {"yes/no", [](tk::Dialogs& d) { return !d.yesNo("Upload to QXR?", "Continue?"); }},
        {"error",
         [](tk::Dialogs& d) {
             d.error("Passcode Lock", "Incorrect passcode.");
             return true;
         }},
    };
    for (const Case& c : cases) {
        auto closeWhileWaiting = [&c] {
            tk::TkDialogs real;
            tk::Command closeApp([] { tk::call({"destroy", "."}); }, "closeApp");
            // closeApp fires 200 ms after the first dialog opens and destroys "." while it waits.
            tk::call({"after", 200, tk::Word(closeApp.callback())});
            const bool first = c.noAnswer(real);
            // The same dialog again, then askInteger and yesNo, must all come back without an
            // answer once the application is gone.
            const bool later = c.noAnswer(real) && !real.askInteger("Passcode", "Again:") && !real.yesNo("Q", "Q?");
            // std::_Exit skips destructors and atexit handlers in a child whose application no
            // longer exists. It exits 0 only if every check passed and "." is gone, and 3
            // otherwise.
            std::_Exit(first && later && !tk::windowExists(".") ? 0 : 3);
        };
        // Only the child's exit code is checked. The empty pattern accepts any stderr output.
        EXPECT_EXIT(closeWhileWaiting(), testing::ExitedWithCode(0), "") << c.name;
    }
}

TEST(RecordingDialogs, RecordsAndAnswersFromItsScript) {
    tktest::RecordingDialogs rec;
    tk::Dialogs* previous = tk::setDialogs(&rec);
    // Scripted answers are used in order by calls of the matching kind: false for a yesNo, then
    // 1234 and nullopt for askInteger. info and error need none.
    rec.answerYesNo(false);
    rec.answerInteger(1234);
    rec.answerInteger(std::nullopt);
    tk::dialogs().info("OK", "Done");
    tk::dialogs().error("Comunication Error", "No reply");
    EXPECT_FALSE(tk::dialogs().yesNo("Warning", "Sure?"));
    EXPECT_EQ(tk::dialogs().askInteger("Passcode", "Insert:", true), 1234);
    EXPECT_EQ(tk::dialogs().askInteger("Passcode", "Insert:"), std::nullopt);
    // An unscripted yesNo throws, yet is still recorded.
    EXPECT_THROW(tk::dialogs().yesNo("Warning", "Unscripted"), std::logic_error);
    tk::setDialogs(previous);

    using K = tktest::DialogCall::Kind;
    // Six calls were recorded: info, error, yesNo, askInteger twice, and the unscripted yesNo. The
    // last makes callsOf(YesNo) two.
    EXPECT_EQ(rec.calls().size(), 6u);
    EXPECT_EQ(rec.calls()[1], (tktest::DialogCall{K::Error, "Comunication Error", "No reply"}));
    EXPECT_EQ(rec.calls()[3], (tktest::DialogCall{K::AskInteger, "Passcode", "Insert:", true}));
    EXPECT_EQ(rec.callsOf(K::YesNo).size(), 2u);
    // All three scripted answers were used.
    EXPECT_EQ(rec.pendingAnswers(), 0u);
}

}  // namespace
