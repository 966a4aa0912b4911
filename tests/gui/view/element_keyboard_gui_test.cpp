// The element's keyboard pop-up under Xvfb, used key by key as an operator would.
#include "gui/view/element.h"
#include "gui/view/keyboard.h"
#include "gui/view/tk_value_var.h"
#include "tk/data_files.h"
#include "tk/interp.h"
#include "tk/popup.h"
#include "tk/widgets.h"
#include "tktest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh owner toplevel with a gridded frame for fields and one Tk variable that
// every built element writes. Elements live in a vector of unique pointers, so references returned
// by build stay valid as more are added.
class ElementKeyboard : public testing::Test {
protected:
    void SetUp() override {
        // A unique name keeps windows left over from other tests from colliding with this one.
        owner = tk::childPath(".", tk::uniqueName("owner"));
        tk::call({"toplevel", owner});
        // The fixed geometry is what PopupOpensRelativeToTheOwnerWindow computes its expected
        // pop-up positions from.
        tk::call({"wm", "geometry", owner, "900x600+100+50"});
        frame = tk::childPath(owner, "fields");
        tk::call({"frame", frame});
        tk::call({"grid", frame});
        var = gui::makeTkVar();
        tktest::update();
    }
    // Clearing the vector destroys the elements, and an element takes its open pop-up with it, so
    // no grab outlives a test.
    void TearDown() override { elements.clear(); }

    // Describes an Entry field bound to the fixture variable. kind picks the keyboard, and def is
    // the value put back when the evaluation rejects what was typed.
    guiElementDict record(int kind, const char* content, values::Value def) {
        guiElementDict r;
        r.updateVar = var;
        r.wdgType = "Entry";
        r.wdgContent = content;
        r.withKeyboard = kind;
        r.default_ = std::move(def);
        return r;
    }

    // top is the window the pop-up is placed against, and whose grab comes back when it closes;
    // with nullopt no position is set. parent defaults to the fixture frame. The element stays
    // owned by elements until TearDown.
    wgui_GuiElement& build(const guiElementDict& r, std::optional<std::string> top, std::string parent = {}) {
        elements.push_back(std::make_unique<wgui_GuiElement>(parent.empty() ? frame : parent, 0, 0, r, std::move(top),
                                                             tk::dataFolder()));
        tktest::update();
        return *elements.back();
    }

    // Opens the pop-up with the element's keyboard button.
    std::string open(wgui_GuiElement& e) {
        tktest::click(e.btnKeyboard);
        // A non-fatal check, so a pop-up that failed to open returns an empty path and the
        // caller's later checks fail instead of crashing.
        EXPECT_TRUE(e.keyboardPopup() && e.keyboardPopup()->isOpen());
        return e.keyboardPopup() ? e.keyboardPopup()->path() : std::string();
    }

    // The key of the open keyboard whose character is chr (character keys and special keys).
    static keyboard_Key& key(const wgui_GuiElement& e, std::string_view chr) {
        // This assumes an open pop-up with a built keyboard. Pads fill numpadKeys and the text
        // keyboard fills rows, so the one that does not apply is empty and is skipped. The first
        // key whose current chr matches wins.
        const keyboard_KeyBoard& kb = *e.keyboardPopup()->keyboard();
        for (const auto* list : {&kb.numpadKeys, &kb.rows}) {
            for (const auto& row : *list) {
                for (const auto& k : row) {
                    if (k->chr == chr) return *k;
                }
            }
        }
        for (const auto& k : kb.specialNumpadKeys) {
            if (k->chr == chr) return *k;
        }
        // Throwing makes a misspelt or absent key fail the test loudly; for example, a blank on a
        // pad asks for SPACE, which no pad has.
        throw std::runtime_error("no key " + std::string(chr));
    }

    // Presses the keys for each character of text (a blank is SPACE).
    static void type(const wgui_GuiElement& e, std::string_view text) {
        // Each character is looked up as its own one-character key, so "12.5" presses 1, 2, the
        // point and 5. Because the search uses the keys' current characters, shifted ones are
        // found only while the case is toggled.
        for (char c : text) tktest::click(key(e, c == ' ' ? "SPACE" : std::string(1, c)).key);
    }

    static void closeRequest(const std::string& window) {
        // Fetches the script registered for the window's close button and runs it at global level,
        // as a window manager would. The update then processes the resulting destruction.
        tk::call({"uplevel", "#0", tk::callText({"wm", "protocol", window, "WM_DELETE_WINDOW"})});
        tktest::update();
    }

    // An empty string means no window holds a grab.
    static std::string grabNow() { return tk::callText({"grab", "current"}); }

    std::string owner;
    std::string frame;
    std::shared_ptr<gui::TkValueVar> var;
    std::vector<std::unique_ptr<wgui_GuiElement>> elements;
};

// A float pad limited to 0..100. The pop-up is a fixed-size child of the root rather than of the
// owner, takes the grab, and starts from the current value "5.0".
TEST_F(ElementKeyboard, PadTypesLiveIntoTheFieldAndOkEvaluates) {
    guiElementDict r = record(keyboard_NUMPAD, "Float", 5.0);
    r.minVal = gui::Number(0.0);
    r.maxVal = gui::Number(100.0);
    wgui_GuiElement& e = build(r, owner);

    const std::string popup = open(e);
    EXPECT_EQ(tk::callText({"wm", "title", popup}), "Set Value");
    EXPECT_EQ(tk::callText({"winfo", "parent", popup}), ".");
    EXPECT_EQ(tk::callText({"wm", "resizable", popup}), "0 0");
    EXPECT_EQ(grabNow(), popup);
    EXPECT_EQ(tk::callText({*e.keyboardPopup()->keyboard()->entry, "get"}), "5.0");

    tktest::click(*e.keyboardPopup()->keyboard()->entry);  // a click into the keyboard's entry clears it
    // The element's own field empties too, since both show the same variable.
    EXPECT_EQ(tk::callText({e.widget, "get"}), "");
    type(e, "12.5");
    EXPECT_EQ(tk::callText({e.widget, "get"}), "12.5");
    // Del drops the last character, so "12.5" becomes "12." and the 7 makes it "12.7".
    tktest::click(key(e, "Del").key);
    type(e, "7");
    EXPECT_EQ(tk::callText({e.widget, "get"}), "12.7");
    tktest::click(key(e, "Ok").key);

    EXPECT_FALSE(tk::windowExists(popup));
    EXPECT_EQ(grabNow(), "");
    EXPECT_EQ(var->get(), "12.7");
    // No dialog appears, because 12.7 lies within 0..100.
    EXPECT_TRUE(tktest::dialogs().calls().empty());

    // Beyond the maximum: the evaluation brings it back within the limits.
    open(e);
    tktest::click(*e.keyboardPopup()->keyboard()->entry);
    type(e, "500");
    tktest::click(key(e, "Ok").key);
    // 500 exceeds the maximum of 100, so the evaluation clamps it and stores it in float form as
    // "100.0".
    EXPECT_EQ(var->get(), "100.0");
}

// The multipoint pad accepts a second point, so ".." reaches the evaluation and is rejected. The
// hook notes whether the pop-up still existed when the error box was shown.
TEST_F(ElementKeyboard, InvalidValueIsReportedWhileThePopupIsStillOpen) {
    wgui_GuiElement& e = build(record(keyboard_NUMPAD_MULTIPOINT, "Float", 5.0), owner);
    const std::string popup = open(e);
    bool openDuringBox = false;
    tktest::dialogs().onCall = [&](const tktest::DialogCall&) { openDuringBox = tk::windowExists(popup); };
    type(e, "..");
    tktest::click(key(e, "Ok").key);
    // The hook captures locals of this test and must not survive it.
    tktest::dialogs().onCall = nullptr;

    ASSERT_EQ(tktest::dialogs().calls().size(), 1U);
    EXPECT_EQ(tktest::dialogs().calls()[0].title, "Error");
    EXPECT_EQ(tktest::dialogs().calls()[0].text, "Invalid value!\nResetting to default value: 5.0");
    EXPECT_TRUE(openDuringBox);
    EXPECT_FALSE(tk::windowExists(popup));
    // After the box, the variable falls back to the default of 5.0.
    EXPECT_EQ(var->get(), "5.0");
}

// Both ways of cancelling restore the value the variable held when the pop-up opened.
TEST_F(ElementKeyboard, EscAndCloseRequestPutBackTheValueFromBeforeOpening) {
    wgui_GuiElement& e = build(record(keyboard_QWERTY, "Text", std::string("abc")), owner);
    for (bool viaCloseRequest : {false, true}) {
        SCOPED_TRACE(viaCloseRequest ? "close request" : "ESC");
        var->set("abc  \t");  // trailing blanks are not kept
        const std::string popup = open(e);
        EXPECT_EQ(tk::callText({"wm", "title", popup}), "Insert Text");
        type(e, "xy");
        // Keys append at the end, and the blanks are still there while editing; they go only when
        // the snapshot is restored.
        EXPECT_EQ(tk::callText({e.widget, "get"}), "abc  \txy");
        if (viaCloseRequest) {
            closeRequest(popup);
        } else {
            tktest::click(key(e, "ESC").key);
        }
        EXPECT_FALSE(tk::windowExists(popup));
        EXPECT_EQ(var->get(), "abc");
        EXPECT_EQ(grabNow(), "");
    }
}

// Clicking the entry empties the variable, and OK on an empty value puts back "abc"; a single
// blank counts as a value and is stored.
TEST_F(ElementKeyboard, OkOnAnEmptyValueRestoresTheSnapshotButBlanksAreAValue) {
    wgui_GuiElement& e = build(record(keyboard_QWERTY, "Text", std::string("abc")), owner);
    open(e);
    tktest::click(*e.keyboardPopup()->keyboard()->entry);
    EXPECT_EQ(var->get(), "");
    tktest::click(key(e, "OK").key);
    EXPECT_EQ(var->get(), "abc");

    open(e);
    tktest::click(*e.keyboardPopup()->keyboard()->entry);
    type(e, " ");
    tktest::click(key(e, "OK").key);
    EXPECT_EQ(var->get(), " ");
}

TEST_F(ElementKeyboard, ShiftSwitchesCaseOfTypedLettersAndAReopenedKeyboardIsLowerCase) {
    guiElementDict r = record(keyboard_QWERTY, "Text", std::string());
    r.maxVal = gui::Number(64LL);
    wgui_GuiElement& e = build(r, owner);
    open(e);
    // Typed in lower case, before any toggle.
    type(e, "a[1");
    keyboard_Key& shift = *e.keyboardPopup()->keyboard()->shiftKey();
    tktest::click(shift.key);
    // After a toggle, the shift key's own caption turns to lower case, the reverse of its usual
    // "SHIFT".
    EXPECT_EQ(shift.caption(), "shift");
    EXPECT_EQ(e.keyboardPopup()->keyboard()->rows[1][0]->caption(), "Q");
    EXPECT_EQ(e.keyboardPopup()->keyboard()->rows[0][12]->caption(), "\\");
    // "Q" and "$" exist only while the case is toggled, so these keys are found only now.
    type(e, "Q$");
    tktest::click(shift.key);
    EXPECT_EQ(shift.caption(), "SHIFT");
    EXPECT_EQ(e.keyboardPopup()->keyboard()->rows[1][0]->caption(), "q");
    type(e, "q");
    tktest::click(key(e, "OK").key);
    // The letters and symbols keep the case that was active when each was pressed.
    EXPECT_EQ(var->get(), "a[1Q$q");

    // Shift is toggled and the keyboard is left with ESC, and the next opening must start in lower
    // case again.
    open(e);
    tktest::click(e.keyboardPopup()->keyboard()->shiftKey()->key);
    tktest::click(key(e, "ESC").key);
    open(e);
    EXPECT_EQ(e.keyboardPopup()->keyboard()->rows[1][0]->caption(), "q");
    EXPECT_EQ(e.keyboardPopup()->keyboard()->shiftKey()->caption(), "SHIFT");
    tktest::click(key(e, "ESC").key);
}

// The owner's corner is at 100,50. The text keyboard opens 20 pixels right and below it (120,70),
// and both pads open 360 right and 200 down (460,250).
TEST_F(ElementKeyboard, PopupOpensRelativeToTheOwnerWindow) {
    struct Case {
        int kind;
        const char* content;
        int x;
        int y;
    };
    // Owner at 100,50, 900 by 600: a third of it is 300 by 200.
    const Case cases[] = {
        {keyboard_QWERTY, "Text", 120, 70},
        {keyboard_NUMPAD, "Int", 460, 250},
        {keyboard_NUMPAD_MULTIPOINT, "Text", 460, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new element for each case; earlier ones stay alive until TearDown, and their pop-ups
        // are closed by closeRequest.
        wgui_GuiElement& e = build(record(c.kind, c.content, std::string("1")), owner);
        const std::string popup = open(e);
        // Lets the window manager apply the placement before winfo reads it.
        tktest::update();
        EXPECT_EQ(tk::callInt({"winfo", "x", popup}), c.x);
        EXPECT_EQ(tk::callInt({"winfo", "y", popup}), c.y);
        closeRequest(popup);
    }

    // Without an owner window no position is set.
    wgui_GuiElement& e = build(record(keyboard_NUMPAD, "Int", 1LL), std::nullopt);
    const std::string popup = open(e);
    tktest::update();
    EXPECT_EQ(tk::callInt({"winfo", "x", popup}), 0);
    EXPECT_EQ(tk::callInt({"winfo", "y", popup}), 0);
    closeRequest(popup);
}

// A modal outer pop-up already holds the grab. The keyboard takes it while open and must hand it
// back to the outer pop-up on every way of closing.
TEST_F(ElementKeyboard, TheGrabGoesBackToTheOuterPopupWhenTheKeyboardCloses) {
    // A settings-like modal pop-up holding a field.
    tk::Popup outer(".", "settings");
    const std::string fields = tk::childPath(outer.path(), "fields");
    tk::call({"frame", fields});
    tk::call({"grid", fields});
    wgui_GuiElement& e = build(record(keyboard_NUMPAD, "Int", 3LL), outer.path(), fields);
    ASSERT_EQ(grabNow(), outer.path());

    enum class End { Ok, Esc, CloseRequest };
    for (End end : {End::Ok, End::Esc, End::CloseRequest}) {
        const std::string popup = open(e);
        EXPECT_EQ(grabNow(), popup);
        type(e, "4");
        // Ok turns "3" into "34". The Esc and close-request rounds each type another 4 and then
        // restore "34", which is why the final value is "34".
        if (end == End::Ok) tktest::click(key(e, "Ok").key);
        if (end == End::Esc) tktest::click(key(e, "Esc").key);
        if (end == End::CloseRequest) closeRequest(popup);
        EXPECT_FALSE(tk::windowExists(popup));
        EXPECT_EQ(grabNow(), outer.path());
    }
    EXPECT_EQ(var->get(), "34");
}

// Destroying the element while its keyboard is open must destroy the pop-up and return the grab to
// the outer pop-up.
TEST_F(ElementKeyboard, AnElementThatGoesAwayTakesItsOpenPopupWithIt) {
    tk::Popup outer(".", "settings");
    const std::string fields = tk::childPath(outer.path(), "fields");
    tk::call({"frame", fields});
    tk::call({"grid", fields});
    wgui_GuiElement& e = build(record(keyboard_QWERTY, "Text", std::string("x")), outer.path(), fields);
    const std::string popup = open(e);
    elements.clear();  // the editor drops its fields while the keyboard is open
    tktest::update();
    EXPECT_FALSE(tk::windowExists(popup));
    EXPECT_EQ(grabNow(), outer.path());
}

// The linked maximum holds "abc", which cannot be read as a number. Ok raises exactly one
// background error, yet the pop-up still closes and releases the grab.
TEST_F(ElementKeyboard, AnUnreadableLinkedLimitStillClosesThePopup) {
    auto limit = gui::makeTkVar();
    limit->set("abc");
    guiElementDict r = record(keyboard_NUMPAD, "Int", 1LL);
    r.maxUpdateVar = limit;
    wgui_GuiElement& e = build(r, owner);
    const std::string popup = open(e);
    type(e, "5");
    tktest::click(key(e, "Ok").key);
    EXPECT_FALSE(tk::windowExists(popup));
    EXPECT_EQ(grabNow(), "");
    EXPECT_EQ(tktest::takeBackgroundErrors().size(), 1U);
}

TEST_F(ElementKeyboard, AKeyboardThatCannotBeBuiltLeavesNoPopupHoldingTheGrab) {
    wgui_GuiElement& e = build(record(keyboard_QWERTY, "Text", std::string("x")), owner);
    // A plain variable offers no Tk variable, so building the keyboard fails when the button is
    // clicked.
    e.updateVar = std::make_shared<gui::PlainVar>("x");  // no Tk variable for the keyboard entry
    tktest::click(e.btnKeyboard);
    EXPECT_EQ(tktest::takeBackgroundErrors().size(), 1U);
    ASSERT_TRUE(e.keyboardPopup());
    // The pop-up object exists but is not open, and it holds no grab.
    EXPECT_FALSE(e.keyboardPopup()->isOpen());
    EXPECT_EQ(grabNow(), "");
}

TEST_F(ElementKeyboard, ShiftDoesNothingOnAPadAndDisabledKindHasADisabledButton) {
    wgui_GuiElement& pad = build(record(keyboard_NUMPAD, "Int", 1LL), owner);
    open(pad);
    // Pads have no case, so the toggle leaves the digit captions unchanged.
    pad.toggleWidgetKeyboardUpperCase();
    EXPECT_EQ(key(pad, "7").caption(), "7");
    tktest::click(key(pad, "Esc").key);

    wgui_GuiElement& off = build(record(keyboard_DISABLED, "Int", 1LL), owner);
    EXPECT_EQ(tk::callText({off.btnKeyboard, "cget", "-state"}), "disabled");
    tktest::click(off.btnKeyboard);
    // The disabled kind never creates a pop-up.
    EXPECT_FALSE(off.keyboardPopup());
}

}  // namespace
