// The tooltip: shows after a rest, follows or hides on motion, hides on leave and press, obeys
// `enabled`, and leaves nothing behind (timers, bindings) once its widget or itself is gone.
#include "gui/view/tooltip.h"
#include "tktest.h"
#include "tk/widgets.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a fresh frame under a unique name, so no test's tooltip, bindings or timers meet
// another's.
class ToolTipTest : public testing::Test {
protected:
    // Packing and updating maps the frame first, so `winfo rootx` and `rooty` give real screen
    // coordinates when the tests compute expected positions.
    void SetUp() override {
        field = tk::childPath(".", tk::uniqueName("fwVersion"));
        tk::call({"frame", field, "-width", 120, "-height", 40});
        tk::call({"pack", field});
        tktest::update();
    }
    // Tk's own view of the hint window: "withdrawn" while hidden, "normal" while shown.
    std::string state(const gui::ToolTip& tip) { return tk::callText({"wm", "state", tip.window()}); }
    // The requested position of the hint window, "+x+y".
    std::string position(const gui::ToolTip& tip) {
        // The geometry reads like "WxH+x+y", so cutting at the first '+' drops the size.
        const std::string g = tk::callText({"wm", "geometry", tip.window()});
        return g.substr(g.find('+'));
    }
    // The field's root origin plus the pointer's offset within it plus the tooltip's offsets; for
    // example, a field at root (100, 50) with the pointer at (5, 6) gives "+115+66".
    std::string expectedAt(int x, int y, int dx = 10, int dy = 10) {
        return "+" + std::to_string(tk::callInt({"winfo", "rootx", field}) + x + dx) + "+" +
               std::to_string(tk::callInt({"winfo", "rooty", field}) + y + dy);
    }
    // Both the tooltip's own status and Tk's window state must agree, within 2000 ms of event
    // processing.
    bool becomesVisible(const gui::ToolTip& tip) {
        return tktest::waitUntil([&] { return tip.status == "visible"; }, 2000) && state(tip) == "normal";
    }
    // The `after` timers Tcl holds; a test starts with none, and only the tooltip arms any.
    static std::size_t pendingTimers() { return tk::call({"after", "info"}).elements().size(); }
    // Path of the frame the tooltip under test watches; it is recreated for every test.
    std::string field;
};

// A new tooltip builds its hint window at once, hidden and borderless, with an empty message until
// the pointer enters.
TEST_F(ToolTipTest, IsAWithdrawnUndecoratedWindowOfTheMainWindow) {
    gui::ToolTip tip(field, "Firmware");
    EXPECT_EQ(tk::callText({"winfo", "parent", tip.window()}), ".");
    EXPECT_EQ(state(tip), "withdrawn");
    EXPECT_EQ(tk::callText({"wm", "overrideredirect", tip.window()}), "1");
    EXPECT_EQ(tk::callText({tip.window(), "cget", "-bg"}), "black");
    EXPECT_EQ(tk::callText({tip.messageWidget(), "cget", "-aspect"}), "1000");
    EXPECT_EQ(tip.status, "outside");
    EXPECT_EQ(tip.last_moved, 0.0);
    EXPECT_EQ(tip.msgVar().get(), "");
}

TEST_F(ToolTipTest, ShowsBesideThePointerAndFollowsIt) {
    gui::ToolTip tip(field, "Firmware not supported\nUpdate the controller");
    tktest::enter(field, 5, 6);
    // The position is written on entry, before the hint becomes visible.
    EXPECT_EQ(position(tip), expectedAt(5, 6));
    ASSERT_TRUE(becomesVisible(tip));
    EXPECT_EQ(tip.msgVar().get(), "Firmware not supported\nUpdate the controller");
    EXPECT_EQ(tk::callText({tip.messageWidget(), "cget", "-text"}), "Firmware not supported\nUpdate the controller");

    // With following on, which is the default here, motion over a shown hint keeps it shown and
    // moves it.
    tktest::motion(field, 40, 20);
    EXPECT_EQ(tip.status, "visible");
    EXPECT_EQ(state(tip), "normal");
    EXPECT_EQ(position(tip), expectedAt(40, 20));
}

// With `follow` off, every motion hides the hint and restarts the wait for the pointer to rest.
TEST_F(ToolTipTest, WithoutFollowMotionHidesUntilThePointerRests) {
    gui::ToolTip::Options options;
    options.follow = false;
    options.delay = 0.4;  // long enough that a loaded machine still checks before it passes
    options.x_offset = 3;
    options.y_offset = -4;
    gui::ToolTip tip(field, "hint", options);
    tktest::enter(field, 5, 5);
    tip._show();  // a check before the rest time leaves it hidden
    EXPECT_EQ(tip.status, "inside");
    EXPECT_EQ(state(tip), "withdrawn");
    ASSERT_TRUE(becomesVisible(tip));

    // Motion sets the status back to "inside" and withdraws the hint, yet moves it at once with
    // the offsets 3 and -4, so it reappears at the new spot.
    tktest::motion(field, 30, 12);
    EXPECT_EQ(tip.status, "inside");
    EXPECT_EQ(state(tip), "withdrawn");
    EXPECT_EQ(position(tip), expectedAt(30, 12, 3, -4));
    ASSERT_TRUE(becomesVisible(tip));
    EXPECT_EQ(position(tip), expectedAt(30, 12, 3, -4));
}

TEST_F(ToolTipTest, LeaveAndButtonPressHide) {
    gui::ToolTip tip(field, "hint");
    tktest::enter(field);
    ASSERT_TRUE(becomesVisible(tip));
    tktest::leave(field);
    EXPECT_EQ(tip.status, "outside");
    EXPECT_EQ(state(tip), "withdrawn");

    tktest::enter(field);
    ASSERT_TRUE(becomesVisible(tip));
    // A button press hides the hint just as leaving does.
    tk::call({"event", "generate", field, "<ButtonPress-1>"});
    tktest::update();
    EXPECT_EQ(tip.status, "outside");
    EXPECT_EQ(state(tip), "withdrawn");
    // It shows again only after the next motion.
    tktest::update();
    // A forced check still finds the status "outside" after the press, so the hint stays hidden.
    tip._show();
    EXPECT_EQ(state(tip), "withdrawn");
    tktest::motion(field, 8, 8);
    EXPECT_TRUE(becomesVisible(tip));
}

// While disabled, entering and moving change no status and arm no `after` timer.
TEST_F(ToolTipTest, DisabledShowsNothingUntilEnabled) {
    gui::ToolTip::Options options;
    options.enabled = false;
    gui::ToolTip tip(field, "Firmware", options);
    tktest::enter(field);
    tktest::motion(field, 10, 10);
    EXPECT_EQ(tip.status, "outside");
    EXPECT_EQ(pendingTimers(), 0u);
    EXPECT_EQ(state(tip), "withdrawn");

    tip.enabled = true;  // the shell writes the flag directly
    tktest::motion(field, 12, 12);
    ASSERT_TRUE(becomesVisible(tip));

    // Switching off does not hide a shown hint; leaving does.
    tip.enabled = false;
    // Motion while disabled neither moves nor hides the shown hint, so its position stays the one
    // from (12, 12).
    tktest::motion(field, 20, 20);
    tip._show();
    EXPECT_EQ(state(tip), "normal");
    EXPECT_EQ(position(tip), expectedAt(12, 12));
    tktest::leave(field);
    EXPECT_EQ(state(tip), "withdrawn");
}

// Only real booleans change the flag; the int 1, null and the string "false" all leave it true.
TEST_F(ToolTipTest, SetEnabledTakesOnlyBooleans) {
    gui::ToolTip tip(field, "hint");
    tip.set_enabled(1);
    tip.set_enabled(nullptr);
    tip.set_enabled("false");
    EXPECT_TRUE(tip.enabled);
    tip.set_enabled(false);
    EXPECT_FALSE(tip.enabled);
    // The flag is already false here, so this only shows that 0 does not turn it on.
    tip.set_enabled(0);
    EXPECT_FALSE(tip.enabled);
    tip.set_enabled(true);
    EXPECT_TRUE(tip.enabled);
}

// With a callable message, the hint calls it again every `refresh` seconds while shown; 0.02 s
// lets three reads come quickly.
TEST_F(ToolTipTest, ACallableMessageIsReadAgainWhileShown) {
    int reads = 0;
    gui::ToolTip::Options options;
    options.refresh = 0.02;
    gui::ToolTip tip(field, gui::ToolTip::MessageFn([&] { return "reading " + std::to_string(++reads); }), options);
    tktest::enter(field);
    ASSERT_TRUE(becomesVisible(tip));
    EXPECT_TRUE(tktest::waitUntil([&] { return reads >= 3; }, 2000));
    // The shown text is the latest read, so each refresh writes into the message variable.
    EXPECT_EQ(tip.msgVar().get(), "reading " + std::to_string(reads));
    tktest::leave(field);
    const int atLeave = reads;
    // The chain stops at its next check after the pointer left.
    tktest::waitUntil([&] { return pendingTimers() == 0; }, 1000);
    EXPECT_EQ(pendingTimers(), 0u);
    // At most one more read may follow the leave, from the timer already armed when the pointer
    // left.
    EXPECT_LE(reads, atLeave + 1);
}

// A callable that throws leaves no hint on screen and no timer; its error goes to Tcl's background
// error report.
TEST_F(ToolTipTest, AFailingCallableReportsItsErrorAndStaysHidden) {
    gui::ToolTip tip(field, gui::ToolTip::MessageFn([]() -> std::string { throw std::runtime_error("no link"); }));
    tktest::enter(field);
    // The wait's outcome is not asserted; what matters is the state once events have been
    // processed.
    tktest::waitUntil([&] { return tip.status == "visible"; }, 2000);
    tktest::update();
    EXPECT_EQ(state(tip), "withdrawn");
    EXPECT_EQ(pendingTimers(), 0u);
    EXPECT_EQ(tktest::takeBackgroundErrors(),
              std::vector<std::string>{"Error: ToolTip `msg` must be a string or string returning function instead "
                                       "`msg` of type function was input"});
}

// The tooltip adds its handlers next to the widget's own scripts instead of replacing them, so the
// counter sees both Enter and ButtonPress and reaches 2.
TEST_F(ToolTipTest, KeepsTheWidgetsOwnBindingsAndRemovesItsOwn) {
    tk::Var own;
    const std::string script = "incr " + own.name();
    own.setNumber(0);
    tk::call({"bind", field, "<Enter>", script});
    tk::call({"bind", field, "<ButtonPress>", script});
    {
        gui::ToolTip tip(field, "hint");
        tktest::enter(field);
        tk::call({"event", "generate", field, "<ButtonPress-1>"});
        tktest::update();
        EXPECT_EQ(own.get(), "2");
        EXPECT_EQ(tip.status, "outside");
    }
    // After the tooltip is destroyed, the widget's scripts are back exactly as given, and the
    // Motion binding, which only the tooltip had, is empty.
    EXPECT_EQ(tk::callText({"bind", field, "<Enter>"}), script);
    EXPECT_EQ(tk::callText({"bind", field, "<ButtonPress>"}), script);
    EXPECT_EQ(tk::callText({"bind", field, "<Motion>"}), "");
    tktest::enter(field);  // nothing of the dead tooltip runs
    tktest::motion(field, 3, 3);
    // A later Enter runs only the widget's own script, raising the counter to 3.
    EXPECT_EQ(own.get(), "3");
}

// Destroying the watched widget alone must cancel the refresh chain and hide the hint, while the
// ToolTip object still lives.
TEST_F(ToolTipTest, TimersStopWhenTheWidgetIsDestroyed) {
    gui::ToolTip::Options options;
    options.refresh = 0.01;
    int reads = 0;
    auto tip = std::make_unique<gui::ToolTip>(field, gui::ToolTip::MessageFn([&] {
                                                  ++reads;
                                                  return std::string("x");
                                              }),
                                              options);
    tktest::enter(field);
    ASSERT_TRUE(becomesVisible(*tip));
    EXPECT_GT(pendingTimers(), 0u);
    tk::call({"destroy", field});
    EXPECT_EQ(pendingTimers(), 0u);
    EXPECT_EQ(state(*tip), "withdrawn");
    const int atDestroy = reads;
    // A predicate that is never true just processes events for 50 ms, giving any leftover 0.01 s
    // refresh timer several chances to fire.
    tktest::waitUntil([] { return false; }, 50);
    EXPECT_EQ(reads, atDestroy);
    // The destructor must also cope with a widget that is already gone.
    tip.reset();
}

TEST_F(ToolTipTest, DyingWithTimersPendingLeavesNoCallbacks) {
    auto tip = std::make_unique<gui::ToolTip>(field, "hint", 0.5);
    tktest::enter(field);
    tktest::motion(field, 4, 4);
    // Entering plus one motion leave exactly two timers armed; the destructor must cancel both.
    EXPECT_EQ(pendingTimers(), 2u);
    const std::string window = tip->window();
    tip.reset();
    EXPECT_EQ(pendingTimers(), 0u);
    EXPECT_FALSE(tk::windowExists(window));
    tktest::motion(field, 5, 5);  // no binding of the dead tooltip is left to run
}

// Each failing construction must throw tk::Error and undo its partial work: no new child of ".",
// the widget's Enter script unchanged, and no Motion binding added.
TEST_F(ToolTipTest, AFailedConstructionLeavesNothingBehind) {
    auto children = [] { return tk::callText({"winfo", "children", "."}); };
    tk::call({"bind", field, "<Enter>", "set ::zephrinOwn 1"});
    const std::string before = children();
    gui::ToolTip::Options badMessageOption;
    badMessageOption.message_kwargs = {{"-no-such-option", "x"}};
    gui::ToolTip::Options badWindowOption;
    badWindowOption.parent_kwargs = {{"-bg", "no such colour"}};
    const struct {
        std::string widget;
        gui::ToolTip::Options options;
    } cases[] = {{field + ".missing", {}}, {field, badMessageOption}, {field, badWindowOption}};
    for (const auto& c : cases) {
        EXPECT_THROW(gui::ToolTip(c.widget, "hint", c.options), tk::Error) << c.widget;
        EXPECT_EQ(children(), before);
        EXPECT_EQ(tk::callText({"bind", field, "<Enter>"}), "set ::zephrinOwn 1");
        EXPECT_EQ(tk::callText({"bind", field, "<Motion>"}), "");
    }
    // Removes the global named in the binding script, so later tests never see it.
    tk::call({"unset", "-nocomplain", "::zephrinOwn"});
}

}  // namespace

#include "gui/palette.h"

namespace {

// Every palette entry must be a colour Tk can resolve; `winfo rgb` raises an error on an unknown
// name.
TEST(PaletteInTk, KnowsEveryColour) {
    for (const auto& entry : gui::kPalette)
        EXPECT_NO_THROW(tk::call({"winfo", "rgb", ".", entry.colour})) << entry.name;
}

}  // namespace
