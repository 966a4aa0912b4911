// Modal pop-ups and the real dialogs: the grab always comes back to the window that held it.
#include "image_copy.h"
#include "tktest.h"
#include "tk/command.h"
#include "tk/data_files.h"
#include "tk/dialogs.h"
#include "tk/images.h"
#include "tk/popup.h"
#include "tk/var.h"
#include "tk/widgets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

std::string grabHolder() {
    auto holders = tk::call({"grab", "current"}).elements();
    return holders.empty() ? std::string() : holders.front().text();
}

// Runs the close request the window manager would send.
void requestClose(const std::string& window) {
    const std::string script = tk::callText({"wm", "protocol", window, "WM_DELETE_WINDOW"});
    tk::call({"uplevel", "#0", script});
    tktest::update();
}

TEST(Popup, IsAModalFixedSizeToplevel) {
    tk::Popup popup;
    EXPECT_EQ(tk::callText({"winfo", "class", popup.path()}), "Toplevel");
    EXPECT_EQ(tk::callText({"winfo", "parent", popup.path()}), ".");
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(tk::lastComponent(popup.path())[0])));
    EXPECT_EQ(tk::callText({"wm", "resizable", popup.path()}), "0 0");
    EXPECT_EQ(grabHolder(), popup.path());
    EXPECT_EQ(tk::callText({"grab", "status", popup.path()}), "local");
    popup.setTitle("Settings [x]");
    EXPECT_EQ(tk::callText({"wm", "title", popup.path()}), "Settings [x]");
}

TEST(Popup, IconFailuresAreIgnored) {
    const std::string tool = tk::dataFolder();
    tk::Popup popup;
    EXPECT_NO_THROW(tk::trySetIcon(popup.path(), "imgs/no-such-icon.ico", tool));
    EXPECT_NO_THROW(tk::trySetIcon(popup.path(), "scripts/test.sh", tool));
    EXPECT_NO_THROW(tk::trySetIcon(".no.such.window", tk::kIconFile, tool));
    EXPECT_NO_THROW(tk::trySetIcon(popup.path(), tk::kIconFile, tool));  // the real icon, through its PNG
    // Start-up uses the form that reports a missing icon.
    EXPECT_THROW(tk::setIcon(popup.path(), "imgs/no-such-icon.ico", tool), tk::Error);
    EXPECT_NO_THROW(tk::setIcon(popup.path(), tk::kIconFile, tool));
}

// A pop-up reads no icon of its own: it shows the one the main window was given. That one comes
// from another folder than the tool's, with a favicon of another size: a pop-up that read the
// icon file itself would show the tool's 64 x 64 one.
TEST(Popup, ShowsTheIconOfTheMainWindow) {
    const tktest::ImageCopy images;
    const std::string drawn = tk::callText({"image", "create", "photo", "-width", 40, "-height", 24});
    tk::call({drawn, "put", "red", "-to", 0, 0, 40, 24});
    tk::call({drawn, "write", images.file("favicon.png"), "-format", "png"});
    tk::call({"image", "delete", drawn});

    tk::setIcon(".", tk::kIconFile, images.folder());
    tk::Popup popup;
    EXPECT_EQ(tktest::iconSize(popup.path()), (std::pair<long, long>{40, 24}));
}

TEST(Popup, AFailureWhileOpeningLeavesNoWindow) {
    const std::string before = tk::callText({"winfo", "children", "."});
    tk::call({"rename", "grab", "zephrinRealGrab"});
    tk::call(
        {"proc", "grab", "args", "if {[lindex $args 0] eq {set}} {error {grab failed}}; zephrinRealGrab {*}$args"});
    EXPECT_THROW(tk::Popup(), tk::Error);
    tk::call({"rename", "grab", ""});
    tk::call({"rename", "zephrinRealGrab", "grab"});
    EXPECT_EQ(tk::callText({"winfo", "children", "."}), before);
}

TEST(Popup, IsPlacedRelativeToItsOwner) {
    const std::string owner = tk::childPath(".", tk::uniqueName("owner"));
    tk::call({"toplevel", owner, "-width", 900, "-height", 600});
    tk::call({"wm", "geometry", owner, "+100+50"});
    tktest::update();
    tk::Popup popup;
    popup.placeRelativeTo(owner, 20, 20);
    tktest::update();
    EXPECT_EQ(tk::callInt({"winfo", "x", popup.path()}), 120);
    EXPECT_EQ(tk::callInt({"winfo", "y", popup.path()}), 70);
}

TEST(Popup, GrabComesBackWhenAnInnerPopupCloses) {
    tk::Popup outer;
    auto inner = std::make_unique<tk::Popup>(".", "keyboard");
    EXPECT_EQ(grabHolder(), inner->path());
    inner.reset();
    EXPECT_EQ(grabHolder(), outer.path());

    // Destroyed from Tcl (or by a child's button) works the same.
    tk::Popup second(outer.path(), "barcode");
    EXPECT_EQ(grabHolder(), second.path());
    tk::call({"destroy", second.path()});
    EXPECT_EQ(grabHolder(), outer.path());

    // And through the window manager's close request.
    tk::Popup third;
    requestClose(third.path());
    EXPECT_FALSE(third.exists());
    EXPECT_EQ(grabHolder(), outer.path());
}

TEST(Popup, GrabFollowsTheChainWhenWindowsCloseOutOfOrder) {
    auto a = std::make_unique<tk::Popup>();
    auto b = std::make_unique<tk::Popup>();
    auto c = std::make_unique<tk::Popup>();
    const std::string aPath = a->path();
    b.reset();  // the middle one goes while c holds the grab: c keeps it
    EXPECT_EQ(grabHolder(), c->path());
    c.reset();  // c's holder is gone: the grab goes to the one before it
    EXPECT_EQ(grabHolder(), aPath);

    auto d = std::make_unique<tk::Popup>();
    a.reset();  // the outer one goes first: the inner keeps the grab
    EXPECT_EQ(grabHolder(), d->path());
    d.reset();  // nobody is left to take it back
    EXPECT_EQ(grabHolder(), "");
}

TEST(Popup, ClosingTheOuterPopupTakesItsChildren) {
    tk::Popup outer;
    auto inner = std::make_unique<tk::Popup>(outer.path(), "child");
    const std::string innerPath = inner->path();
    outer.close();
    EXPECT_FALSE(tk::windowExists(innerPath));
    EXPECT_FALSE(inner->exists());
    inner.reset();  // its owner object dies after the window did
    EXPECT_EQ(grabHolder(), "");
}

TEST(Popup, CloseHandlerMayDestroyThePopup) {
    auto popup = std::make_unique<tk::Popup>();
    const std::string path = popup->path();
    int calls = 0;
    popup->onClose([&] {
        ++calls;
        popup.reset();
    });
    requestClose(path);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(tk::windowExists(path));
}

// Acts on windows that appear while a modal dialog waits, as a person at the screen would.
// Each step waits until ready() holds, then act()s. The next tick is armed before a step acts,
// because an action may itself open a modal box (and wait in it) that a later step answers.
// A step that never gets ready fails the test and closes the modal windows, so the dialog under
// test returns instead of waiting until the test's time-out.
struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
};

class Robot {
public:
    explicit Robot(std::vector<Step> steps) : steps_(std::move(steps)) {
        tick_ = tk::Command([this] { tick(); }, "robot");
        arm();
    }
    ~Robot() {
        if (!afterId_.empty()) tk::call({"after", "cancel", afterId_});
    }
    bool finished() const { return next_ == steps_.size(); }

private:
    void arm() { afterId_ = tk::callText({"after", 10, tk::Word(tick_.callback())}); }
    void tick() {
        afterId_.clear();
        if (next_ >= steps_.size()) return;
        if (++ticks_ > 1000) {
            ADD_FAILURE() << "step " << next_ << " never got ready";
            for (const tk::Obj& w : tk::call({"grab", "current"}).elements()) tk::call({"destroy", w});
            return;
        }
        arm();
        if (!steps_[next_].ready()) return;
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
        if (tk::lastComponent(path).substr(0, 10) == "askInteger") return path;
    }
    return {};
}

std::string messageBox(const std::string& parent = ".") {
    return parent == "." ? ".__tk__messagebox" : parent + ".__tk__messagebox";
}

// Open and on screen: a person can type into it.
bool dialogShown(const std::string& parent = ".") {
    const std::string w = integerDialog(parent);
    return !w.empty() && tk::callText({"winfo", "viewable", tk::childPath(w, "entry")}) == "1";
}
bool dialogOpen() { return dialogShown(); }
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
             tktest::typeText(entry, " 0042 ");
             tktest::pressKey(entry, "Return");
         }},
    });
    EXPECT_EQ(real.askInteger("Passcode", "Insert passcode:", true), 42);
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(shownWarning, tk::TkDialogs::kNotIntegerTitle);
    EXPECT_EQ(integerDialog(), "");
}

TEST(TkDialogs, IntegerDialogGivesNoAnswerOnCancelEscapeOrClose) {
    tk::TkDialogs real;
    const std::function<void(const std::string&)> ways[] = {
        [](const std::string& w) { tktest::click(tk::childPath(w, "buttons.cancel")); },
        [](const std::string& w) { tktest::pressKey(entryOf(w), "Escape"); },
        [](const std::string& w) { requestClose(w); },
    };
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
    EXPECT_EQ(real.askInteger("Value", "Number:"), 10);
    EXPECT_TRUE(robot.finished());
}

TEST(TkDialogs, MessageBoxesShowTextVerbatimAndGiveTheGrabBack) {
    tk::TkDialogs real;
    tk::Popup settings;
    const std::string title = "Error [exec rm -rf /] {";
    const std::string text = "$tcl_version \"; set ::x 1; #\nGrüße";
    const std::string box = messageBox(settings.path());
    std::string seenTitle, seenText;
    Robot robot({{[&] { return viewable(box); },
                  [&] {
                      seenTitle = tk::callText({"wm", "title", box});
                      seenText = tk::callText({box + ".msg", "cget", "-text"});
                      tktest::click(box + ".no");
                  }}});
    EXPECT_FALSE(real.yesNo(title, text));
    EXPECT_EQ(seenTitle, title);
    EXPECT_EQ(seenText, text);
    EXPECT_EQ(grabHolder(), settings.path());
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
    const std::string box = messageBox();
    for (const auto& c : cases) {
        Robot robot({{[&] { return viewable(box); },
                      [&] {
                          EXPECT_EQ(tk::callText({box + ".bitmap", "cget", "-image"}), c.icon) << c.name;
                          for (const std::string& b : c.buttons) EXPECT_TRUE(tk::windowExists(box + "." + b)) << b;
                          EXPECT_EQ(grabHolder(), box);
                          tktest::click(box + "." + c.buttons.front());
                      }}});
        c.show();
        EXPECT_TRUE(robot.finished()) << c.name;
    }
}

TEST(TkDialogs, IntegerDialogOverAPopupGivesTheGrabBack) {
    tk::TkDialogs real;
    tk::Popup settings;
    settings.setPosition(200, 100);
    tktest::update();
    const std::string prompt = "The connected controller is passcode protected.\nPlease enter the passcode to proceed:";
    Robot robot({{[&] { return dialogShown(settings.path()); },
                  [&] {
                      const std::string w = integerDialog(settings.path());
                      EXPECT_EQ(grabHolder(), w);
                      EXPECT_EQ(tk::callText({tk::childPath(w, "prompt"), "cget", "-text"}), prompt);
                      EXPECT_EQ(tk::callText({entryOf(w), "cget", "-show"}), "");
                      EXPECT_EQ(tk::callText({"wm", "transient", w}), settings.path());
                      EXPECT_EQ(tk::callText({"wm", "resizable", w}), "0 0");
                      EXPECT_EQ(
                          tk::callText({"wm", "geometry", w}).substr(tk::callText({"wm", "geometry", w}).find('+')),
                          "+250+150");
                      tktest::pressKey(entryOf(w), "Escape");
                  }}});
    EXPECT_EQ(real.askInteger("Passcode Lock", prompt), std::nullopt);
    EXPECT_EQ(grabHolder(), settings.path());
}

// Closing the application (destroying ".") while a box or the integer dialog waits ends it
// without an answer, and later calls return at once. Each case runs in a fresh process of this
// binary, because the application cannot be built again.
TEST(TkDialogsDeathTest, ClosingTheApplicationEndsADialogWithoutAnAnswer) {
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
            tk::call({"after", 200, tk::Word(closeApp.callback())});
            const bool first = c.noAnswer(real);
            const bool later = c.noAnswer(real) && !real.askInteger("Passcode", "Again:") && !real.yesNo("Q", "Q?");
            std::_Exit(first && later && !tk::windowExists(".") ? 0 : 3);
        };
        EXPECT_EXIT(closeWhileWaiting(), testing::ExitedWithCode(0), "") << c.name;
    }
}

TEST(RecordingDialogs, RecordsAndAnswersFromItsScript) {
    tktest::RecordingDialogs rec;
    tk::Dialogs* previous = tk::setDialogs(&rec);
    rec.answerYesNo(false);
    rec.answerInteger(1234);
    rec.answerInteger(std::nullopt);
    tk::dialogs().info("OK", "Done");
    tk::dialogs().error("Comunication Error", "No reply");
    EXPECT_FALSE(tk::dialogs().yesNo("Warning", "Sure?"));
    EXPECT_EQ(tk::dialogs().askInteger("Passcode", "Insert:", true), 1234);
    EXPECT_EQ(tk::dialogs().askInteger("Passcode", "Insert:"), std::nullopt);
    EXPECT_THROW(tk::dialogs().yesNo("Warning", "Unscripted"), std::logic_error);
    tk::setDialogs(previous);

    using K = tktest::DialogCall::Kind;
    EXPECT_EQ(rec.calls().size(), 6u);
    EXPECT_EQ(rec.calls()[1], (tktest::DialogCall{K::Error, "Comunication Error", "No reply"}));
    EXPECT_EQ(rec.calls()[3], (tktest::DialogCall{K::AskInteger, "Passcode", "Insert:", true}));
    EXPECT_EQ(rec.callsOf(K::YesNo).size(), 2u);
    EXPECT_EQ(rec.pendingAnswers(), 0u);
}

TEST(Images, LoadEveryImageOfTheTool) {
    struct Case {
        const char* file;
        int width, height;
    } cases[] = {
        {"imgs/arrow_left_white_25x25.gif", 25, 25},
        {"imgs/arrow_right_white_25x25.gif", 25, 25},
        {"imgs/enter_white_25x25.gif", 25, 25},
        {"imgs/keyboardicon39x25.gif", 39, 25},
        {"imgs/toggle_switch_off.png", 60, 30},
        {"imgs/toggle_switch_on.png", 60, 30},
        {"imgs/QRotan.png", 320, 100},
        {"imgs/favicon.png", 64, 64},
    };
    for (const Case& c : cases) {
        tk::Image image(c.file, tk::dataFolder());
        EXPECT_EQ(image.width(), c.width) << c.file;
        EXPECT_EQ(image.height(), c.height) << c.file;
    }
    // The arrows are white on transparent.
    tk::Image arrow("imgs/arrow_left_white_25x25.gif", tk::dataFolder());
    EXPECT_EQ(tk::callText({arrow.name(), "transparency", "get", 0, 0}), "1");
    EXPECT_EQ(tk::callText({arrow.name(), "get", 12, 12}), "255 255 255");
}

TEST(Images, MissingFilesThrowTheToolkitsError) {
    try {
        tk::Image image("imgs/missing.gif", tk::dataFolder());
        FAIL() << "no error";
    } catch (const tk::Error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.gif"), std::string::npos) << e.what();
    }
    auto a = tk::Image::shared("imgs/enter_white_25x25.gif", tk::dataFolder());
    auto b = tk::Image::shared("imgs/enter_white_25x25.gif", tk::dataFolder());
    EXPECT_EQ(a.get(), b.get());
    const std::string name = a->name();
    a.reset();
    b.reset();
    EXPECT_EQ(tk::callText({"lsearch", "-exact", tk::Word(tk::call({"image", "names"})), name}), "-1");
}

// A relative name is read inside the folder given; an absolute one as it is. Shared images are
// one per file read, whatever the name it was asked by.
TEST(Images, AreReadInsideTheFolderGiven) {
    const std::string imgs = tk::dataFolder() + "/imgs";
    tk::Image inside("enter_white_25x25.gif", imgs);
    EXPECT_EQ(tk::callText({inside.name(), "cget", "-file"}), imgs + "/enter_white_25x25.gif");
    tk::Image absolute(imgs + "/enter_white_25x25.gif", "/no/such/folder");
    EXPECT_EQ(absolute.width(), 25);
    EXPECT_THROW(tk::Image("imgs/enter_white_25x25.gif", "/no/such/folder"), tk::Error);

    auto shared = tk::Image::shared("imgs/enter_white_25x25.gif", tk::dataFolder());
    EXPECT_EQ(tk::Image::shared("enter_white_25x25.gif", imgs).get(), shared.get());
    EXPECT_THROW(tk::Image::shared("imgs/enter_white_25x25.gif", "/no/such/folder"), tk::Error);
}

}  // namespace
