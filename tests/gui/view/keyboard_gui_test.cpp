// The on-screen keyboards under Xvfb: every key is pressed as a person would press it, and each
// kind's pop-up fits the small screen.
#include "gui/view/keyboard.h"
#include "gui/view/tk_value_var.h"
#include "tk/command.h"
#include "tk/interp.h"
#include "tk/popup.h"
#include "tk/widgets.h"
#include "tktest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each test builds keyboards straight into a fresh toplevel. An entry in grid row 2 shows the same
// variable, so tests can check that keys change what other widgets display.
class KeyboardView : public testing::Test {
protected:
    void SetUp() override {
        container = tk::childPath(".", tk::uniqueName("kbdTest"));
        tk::call({"toplevel", container});
        var = gui::makeTkVar();
        // The edited field behind the keyboard shows the same variable.
        field = tk::childPath(container, "field");
        tk::call({"entry", field, "-textvariable", var->tkName()});
        tk::call({"grid", field, "-row", 2, "-column", 0});
    }

    // valueType matters to the point key: "Int" disables it on pads. The update maps the widgets
    // before they are clicked or measured.
    std::unique_ptr<keyboard_KeyBoard> build(int kind, const char* valueType = "Text") {
        auto kb = std::make_unique<keyboard_KeyBoard>(container, kind, valueType, var);
        tktest::update();
        return kb;
    }

    // Clicks the key as a person would and returns the variable's text afterwards.
    std::string press(const keyboard_Key& k) {
        tktest::click(k.key);
        return var->get();
    }

    std::string gridOpt(const std::string& path, const char* option) {
        // grid info returns the options as a dict, and one option's value is read out as text, for
        // example "-row" giving "0".
        return tk::callText({"dict", "get", tk::call({"grid", "info", path}), option});
    }

    std::string container;
    std::string field;
    std::shared_ptr<gui::TkValueVar> var;
};

TEST_F(KeyboardView, EveryTextKeyShowsItsCaptionAndTypesItsCharacterInBothCases) {
    auto kb = build(keyboard_QWERTY);
    // Four rows of 17 character keys plus a fifth row of special keys.
    ASSERT_EQ(kb->rows.size(), 5U);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "lower case" : "upper case");
        for (std::size_t r = 0; r < 4; ++r) {
            ASSERT_EQ(kb->rows[r].size(), 17U);
            for (std::size_t c = 0; c < 17; ++c) {
                const keyboard_Key& k = *kb->rows[r][c];
                std::string expected(keyboard::qwertyLayout[r][c]);
                if (pass == 1) expected = keyboard_toggledCase(expected);
                SCOPED_TRACE(expected);
                EXPECT_EQ(k.chr, expected);
                EXPECT_EQ(k.caption(), expected);
                // The variable is emptied before each press, so the result is exactly what this
                // key types.
                var->set("");
                const std::string typed = press(k);
                // The shift key sits among the character rows. Without an owner command it types
                // nothing, and in the upper-case pass its result is not checked.
                if (r == keyboard_QWERTY_SHIFT_CHAR_ROW_IND && c == keyboard_QWERTY_SHIFT_CHAR_COL_IND) {
                    // SHIFT without an owner's action types nothing ("shift" in upper case is
                    // still the same key; the owner replaces its command anyway).
                    if (pass == 0) {
                        EXPECT_EQ(typed, "");
                    }
                    continue;
                }
                EXPECT_EQ(typed, expected);
                EXPECT_EQ(tk::callText({field, "get"}), expected);
                EXPECT_EQ(tk::callText({*kb->entry, "get"}), expected);
            }
        }
        // Toggling at the end of each pass makes the second pass check the other case.
        kb->toggleCharKeysCase();
    }
    // Two toggles bring the first captions back.
    EXPECT_EQ(kb->rows[1][0]->caption(), "q");
    EXPECT_EQ(kb->shiftKey()->caption(), "SHIFT");
}

TEST_F(KeyboardView, TextKeysAppendOneAfterAnotherAndSpecialKeysEditOrDoNothing) {
    auto kb = build(keyboard_QWERTY);
    const auto& special = kb->rows[keyboard_QWERTY_SPECIAL_CHARS_ROW_IND];
    // The special row has four keys, addressed by the DEL, SPACE, OK and ESC index constants.
    ASSERT_EQ(special.size(), 4U);
    EXPECT_EQ(special[keyboard_DEL_QWERTY_IND]->caption(), "DEL");
    EXPECT_EQ(special[keyboard_SPACE_QWERTY_IND]->caption(), "SPACE");
    EXPECT_EQ(special[keyboard_OK_QWERTY_IND]->caption(), "OK");
    EXPECT_EQ(special[keyboard_ESC_QWERTY_IND]->caption(), "ESC");

    var->set("");
    // [ $ { \ " ; in a row, then a point, a refused second point, a blank and DEL.
    press(*kb->rows[1][15]);
    press(*kb->rows[0][14]);
    press(*kb->rows[3][15]);
    press(*kb->rows[0][12]);
    press(*kb->rows[0][13]);
    EXPECT_EQ(press(*kb->rows[2][11]), "[${\\\";");
    EXPECT_EQ(press(*kb->rows[2][14]), "[${\\\";.");
    // Even the text keyboard refuses a second point once the value has one.
    EXPECT_EQ(press(*kb->rows[2][14]), "[${\\\";.");
    EXPECT_EQ(press(*special[keyboard_SPACE_QWERTY_IND]), "[${\\\";. ");
    // OK, ESC and SHIFT have no owner command here, so they leave the value as it is.
    EXPECT_EQ(press(*special[keyboard_OK_QWERTY_IND]), "[${\\\";. ");
    EXPECT_EQ(press(*special[keyboard_ESC_QWERTY_IND]), "[${\\\";. ");
    EXPECT_EQ(press(*kb->shiftKey()), "[${\\\";. ");
    // DEL removes the trailing blank typed by SPACE.
    EXPECT_EQ(press(*special[keyboard_DEL_QWERTY_IND]), "[${\\\";.");
    EXPECT_EQ(tk::callText({field, "get"}), "[${\\\";.");
}

TEST_F(KeyboardView, TextKeyboardGridAndLook) {
    auto kb = build(keyboard_QWERTY);
    EXPECT_EQ(tk::callInt({*kb->entry, "cget", "-width"}), 92);
    EXPECT_EQ(tk::callText({*kb->entry, "cget", "-justify"}), "center");
    EXPECT_EQ(tk::callText({*kb->entry, "cget", "-textvariable"}), var->tkName());
    EXPECT_EQ(gridOpt(*kb->updVarFrame, "-row"), "0");
    EXPECT_EQ(gridOpt(*kb->keyboardFrame, "-row"), "1");
    EXPECT_EQ(gridOpt(*kb->keyboardFrame, "-sticky"), "nesw");
    EXPECT_FALSE(kb->numpadFrame);
    EXPECT_TRUE(kb->numpadKeys.empty());
    EXPECT_TRUE(kb->specialNumpadKeys.empty());

    const keyboard_Key& shift = *kb->shiftKey();
    EXPECT_EQ(tk::callText({shift.key, "cget", "-fg"}), "darkorange");
    EXPECT_EQ(tk::callText({shift.key, "cget", "-activeforeground"}), "black");
    EXPECT_EQ(tk::callText({shift.key, "cget", "-font"}), "Calibri 12 ");

    struct Cell {
        int pos;
        const char* column;
        const char* span;
        const char* fg;
    };
    // The special keys cover the same 17 columns as the character rows: DEL 0–1, SPACE 2–12, OK
    // 13–14, ESC 15–16.
    const Cell cells[] = {{keyboard_DEL_QWERTY_IND, "0", "2", "darkorange"},
                          {keyboard_SPACE_QWERTY_IND, "2", "11", "black"},
                          {keyboard_OK_QWERTY_IND, "13", "2", "green"},
                          {keyboard_ESC_QWERTY_IND, "15", "2", "red"}};
    for (const Cell& c : cells) {
        const keyboard_Key& k = *kb->rows[keyboard_QWERTY_SPECIAL_CHARS_ROW_IND][static_cast<std::size_t>(c.pos)];
        EXPECT_EQ(gridOpt(k.key, "-row"), "4");
        EXPECT_EQ(gridOpt(k.key, "-column"), c.column);
        EXPECT_EQ(gridOpt(k.key, "-columnspan"), c.span);
        EXPECT_EQ(gridOpt(k.key, "-sticky"), "nesw");
        EXPECT_EQ(tk::callText({k.key, "cget", "-fg"}), c.fg);
        // Special keys carry no keyboard entry, while character keys point at the keyboard's
        // entry, as the key in column 16 shows below.
        EXPECT_FALSE(k.keyboardEntry);
    }
    EXPECT_EQ(gridOpt(kb->rows[3][16]->key, "-column"), "16");
    EXPECT_EQ(kb->rows[3][16]->keyboardEntry, kb->entry);
}

// For each kind, the entry's left edge lines up with the first key of row 0 and its right edge
// with the key in the last column (4 on pads, 16 on the text keyboard), within 2 pixels.
TEST_F(KeyboardView, TheEntryLinesUpWithTheKeysOfEveryKind) {
    // Keys of the first and the last column of each kind; the entry spans from one to the other.
    struct Case {
        int kind;
        int lastCol;
    };
    for (const Case& c : {Case{keyboard_NUMPAD, 4}, Case{keyboard_NUMPAD_MULTIPOINT, 4}, Case{keyboard_QWERTY, 16}}) {
        SCOPED_TRACE(c.kind);
        auto kb = build(c.kind, "Float");
        const std::string& keys = c.kind == keyboard_QWERTY ? *kb->keyboardFrame : *kb->numpadFrame;
        tktest::update();
        auto left = [](const std::string& w) { return tk::callInt({"winfo", "rootx", w}); };
        auto right = [&](const std::string& w) { return left(w) + tk::callInt({"winfo", "width", w}); };
        // grid slaves with a row and a column gives the widget in that cell.
        const std::string first = tk::callText({"grid", "slaves", keys, "-row", 0, "-column", 0});
        const std::string last = tk::callText({"grid", "slaves", keys, "-row", 0, "-column", c.lastCol});
        // Both sit 2 pixels inside their frames (the entry's padding, the key's 1 plus the border).
        EXPECT_NEAR(left(*kb->entry), left(first), 2);
        EXPECT_NEAR(right(*kb->entry), right(last), 2);
        // This kind's frames are removed before the next kind is built in the same container.
        tk::call({"destroy", *kb->updVarFrame, keys});
    }
}

// Pads lay their 4×3 keys out after numpadLayout. Esc takes rows 0–1 and Ok rows 2–3 of column 4.
// A pad has neither text rows nor a shift key.
TEST_F(KeyboardView, PadsTypeDigitsPointAndDelAndPlaceEscOkInColumnFour) {
    for (int kind : {keyboard_NUMPAD, keyboard_NUMPAD_MULTIPOINT}) {
        SCOPED_TRACE(kind);
        auto kb = build(kind, "Float");
        ASSERT_EQ(kb->numpadKeys.size(), 4U);
        ASSERT_EQ(kb->specialNumpadKeys.size(), 2U);
        EXPECT_TRUE(kb->rows.empty());
        EXPECT_FALSE(kb->keyboardFrame);
        EXPECT_EQ(tk::callInt({*kb->entry, "cget", "-width"}), 21);
        EXPECT_EQ(tk::callText({*kb->entry, "cget", "-font"}), "Calibri 16");

        for (std::size_t r = 0; r < 4; ++r) {
            for (std::size_t c = 0; c < 3; ++c) {
                const keyboard_Key& k = *kb->numpadKeys[r][c];
                const std::string caption(keyboard::numpadLayout[r][c]);
                EXPECT_EQ(k.caption(), caption);
                EXPECT_EQ(gridOpt(k.key, "-row"), std::to_string(r));
                EXPECT_EQ(gridOpt(k.key, "-column"), std::to_string(c));
                var->set("");
                // Del on an empty value types nothing; it is checked separately below.
                if (caption != "Del") {
                    EXPECT_EQ(press(k), caption);
                }
            }
        }
        const keyboard_Key& del = *kb->numpadKeys[3][2];
        const keyboard_Key& point = *kb->numpadKeys[3][1];
        EXPECT_EQ(tk::callText({del.key, "cget", "-fg"}), "darkorange");
        var->set("12.5");
        // The single-point pad refuses a second point in "12.5", while the multipoint pad appends
        // one on each press.
        EXPECT_EQ(press(point), kind == keyboard_NUMPAD ? "12.5" : "12.5.");
        EXPECT_EQ(press(point), kind == keyboard_NUMPAD ? "12.5" : "12.5..");
        var->set("");
        EXPECT_EQ(press(point), ".");
        EXPECT_EQ(press(del), "");
        // Del on an empty value leaves it empty.
        EXPECT_EQ(press(del), "");

        const keyboard_Key& esc = *kb->specialNumpadKeys[keyboard_ESC_NUMPAD_IND];
        const keyboard_Key& ok = *kb->specialNumpadKeys[keyboard_OK_NUMPAD_IND];
        EXPECT_EQ(kb->escKey(), &esc);
        EXPECT_EQ(kb->okKey(), &ok);
        EXPECT_EQ(kb->shiftKey(), nullptr);
        EXPECT_EQ(esc.caption(), "Esc");
        EXPECT_EQ(ok.caption(), "Ok");
        EXPECT_EQ(tk::callText({esc.key, "cget", "-fg"}), "red");
        EXPECT_EQ(tk::callText({ok.key, "cget", "-fg"}), "darkgreen");
        for (const keyboard_Key* k : {&esc, &ok}) {
            EXPECT_EQ(gridOpt(k->key, "-column"), "4");
            EXPECT_EQ(gridOpt(k->key, "-rowspan"), "2");
            EXPECT_FALSE(k->keyboardEntry);
        }
        EXPECT_EQ(gridOpt(esc.key, "-row"), "0");
        EXPECT_EQ(gridOpt(ok.key, "-row"), "2");
        var->set("42");
        // With no owner wiring, Esc and Ok leave the value untouched.
        EXPECT_EQ(press(esc), "42");
        EXPECT_EQ(press(ok), "42");
        tk::call({"destroy", *kb->updVarFrame, *kb->numpadFrame});
    }
}

// For "Int", both pads disable the point key, and clicking it changes nothing; the text keyboard's
// point key stays enabled.
TEST_F(KeyboardView, PointKeyIsDisabledOnPadsForWholeNumbers) {
    for (int kind : {keyboard_NUMPAD, keyboard_NUMPAD_MULTIPOINT}) {
        auto kb = build(kind, "Int");
        const keyboard_Key& point = *kb->numpadKeys[3][1];
        EXPECT_EQ(tk::callText({point.key, "cget", "-state"}), "disabled");
        var->set("5");
        EXPECT_EQ(press(point), "5");
        tk::call({"destroy", *kb->updVarFrame, *kb->numpadFrame});
    }
    auto text = build(keyboard_QWERTY, "Int");
    EXPECT_EQ(tk::callText({text->rows[2][14]->key, "cget", "-state"}), "normal");
}

// Keys always edit the end, wherever the cursor is. With "1234" and the cursor at 1, this key
// gives "12347" and moves the cursor to 5. Del with the cursor at 0 removes the final 7 and leaves
// the cursor at 4.
TEST_F(KeyboardView, KeysEditTheEndAndPutTheCursorThere) {
    auto kb = build(keyboard_NUMPAD, "Float");
    var->set("1234");
    tk::call({*kb->entry, "icursor", 1});
    EXPECT_EQ(press(*kb->numpadKeys[0][0]), "12347");
    EXPECT_EQ(tk::callInt({*kb->entry, "index", "insert"}), 5);
    tk::call({*kb->entry, "icursor", 0});
    EXPECT_EQ(press(*kb->numpadKeys[3][2]), "1234");
    EXPECT_EQ(tk::callInt({*kb->entry, "index", "insert"}), 4);
}

TEST_F(KeyboardView, ClickingTheEntryEmptiesTheValueAndTheField) {
    auto kb = build(keyboard_NUMPAD, "Float");
    var->set("12.5");
    tktest::click(*kb->entry);
    EXPECT_EQ(var->get(), "");
    EXPECT_EQ(tk::callText({field, "get"}), "");
    // The entry is an ordinary one: typing on a physical keyboard edits the same value.
    tktest::typeText(*kb->entry, "7.5");
    EXPECT_EQ(var->get(), "7.5");
}

TEST_F(KeyboardView, AnOwnerRewritingACharacterChangesWhatTheKeyTypes) {
    auto kb = build(keyboard_QWERTY);
    keyboard_Key& q = *kb->rows[1][0];
    // A key reads its public chr when pressed, so changing it alters what the key types but not
    // its caption; setChar changes both.
    q.chr = "Q";
    var->set("a");
    EXPECT_EQ(press(q), "aQ");
    q.setChar("}");
    EXPECT_EQ(q.caption(), "}");
    EXPECT_EQ(press(q), "aQ}");
}

TEST_F(KeyboardView, OwnersWireOkAndEscByABindingOrByTheirOwnCommand) {
    // A pad whose Ok and Esc keys are wired by a binding on their buttons; the key's own action
    // still runs for a press that does not close the pop-up, and does nothing for these keys.
    for (const char* closer : {"Ok", "Esc"}) {
        SCOPED_TRACE(closer);
        // The pop-up is destroyed at the end of each loop round, and the keyboard, declared after
        // it, goes first.
        tk::Popup popup(".", "pad");
        keyboard_KeyBoard kb(popup.path(), keyboard_NUMPAD, "Int", var);
        var->set("5");
        std::string seen;
        tk::Command close(
            [&] {
                seen = var->get();
                popup.close();
                throw tk::Break{};  // the button went with the pop-up: no class binding after this
            },
            "padClose");
        // Added bindings run the owner's closer on release of Esc or Ok, after the 1 and 2 presses
        // have made "512".
        for (const auto& k : kb.specialNumpadKeys) tk::bindAdd(k->key, "<ButtonRelease>", close);
        tktest::click(kb.numpadKeys[2][0]->key);
        tktest::click(kb.numpadKeys[2][1]->key);
        tktest::click(std::string(closer) == "Ok" ? kb.okKey()->key : kb.escKey()->key);
        EXPECT_EQ(seen, "512");
        EXPECT_FALSE(popup.exists());
        EXPECT_TRUE(tktest::takeBackgroundErrors().empty());
    }

    // A text keyboard whose OK, ESC and SHIFT get commands of their owner.
    tk::Popup popup(".", "barcode");
    keyboard_KeyBoard kb(popup.path(), keyboard_QWERTY, "Text", var);
    var->set("");
    int shifts = 0;
    tk::Command toggle(
        [&] {
            ++shifts;
            kb.toggleCharKeysCase();
        },
        "barcodeShift");
    tk::Command close([&] { popup.close(); }, "barcodeClose");
    // setCommand replaces each key's own action, so OK and ESC just close and SHIFT counts and
    // toggles.
    kb.okKey()->setCommand(close.callback());
    kb.escKey()->setCommand(close.callback());
    kb.shiftKey()->setCommand(toggle.callback());
    tktest::click(kb.rows[1][0]->key);
    tktest::click(kb.shiftKey()->key);
    tktest::click(kb.rows[1][0]->key);
    tktest::click(kb.rows[1][15]->key);
    EXPECT_EQ(shifts, 1);
    EXPECT_EQ(kb.shiftKey()->caption(), "shift");
    // "q" is typed before the toggle and "Q" after it; this "[" key types the same character in
    // both cases.
    EXPECT_EQ(var->get(), "qQ[");
    tktest::click(kb.escKey()->key);
    EXPECT_FALSE(popup.exists());
    EXPECT_EQ(var->get(), "qQ[");  // this owner keeps what was typed
}

TEST_F(KeyboardView, OtherKindsBuildNoWidgets) {
    // The disabled kind and out-of-range values create no widgets or keys but still keep the
    // variable.
    for (int kind : {keyboard_DISABLED, -1, 4}) {
        auto kb = build(kind);
        EXPECT_FALSE(kb->entry);
        EXPECT_FALSE(kb->updVarFrame);
        EXPECT_TRUE(kb->numpadKeys.empty());
        EXPECT_TRUE(kb->specialNumpadKeys.empty());
        EXPECT_TRUE(kb->rows.empty());
        EXPECT_EQ(kb->okKey(), nullptr);
        EXPECT_EQ(kb->updVar, var);
    }
    // Only the field entry of the fixture lives in the container.
    EXPECT_EQ(tk::call({"winfo", "children", container}).elements().size(), 1U);
}

// A 1366 x 768 screen less a generous window frame: borders and a title bar.
constexpr long long kScreenWidth = 1366;
constexpr long long kScreenHeight = 768;
// An 8-pixel border on each side, leaving 1350 pixels for the pop-up's width.
constexpr long long kFrameSides = 2 * 8;
// A 40-pixel title bar plus an 8-pixel bottom border, leaving 720 pixels for the height.
constexpr long long kFrameTopBottom = 40 + 8;

// With the tool's look, every keyboard pop-up fits a 1366 x 768 screen with a window frame.
TEST(KeyboardPopup, FitsTheSmallScreen) {
    // One variable serves all three keyboards; each is built in its own pop-up, which is destroyed
    // at the end of the round.
    auto var = gui::makeTkVar();
    for (int kind : {keyboard_QWERTY, keyboard_NUMPAD, keyboard_NUMPAD_MULTIPOINT}) {
        SCOPED_TRACE(kind);
        tk::Popup popup(".", "lookKeyboard");
        popup.setTitle(kind == keyboard_QWERTY ? "Insert Text" : "Set Value");
        keyboard_KeyBoard keyboard(popup.path(), kind, "Float", var);
        // Idle tasks compute the geometry requests; reqwidth and reqheight are the size the pop-up
        // asks for, not its mapped size.
        tk::call({"update", "idletasks"});
        const long long width = tk::callInt({"winfo", "reqwidth", popup.path()});
        const long long height = tk::callInt({"winfo", "reqheight", popup.path()});
        EXPECT_LE(width + kFrameSides, kScreenWidth);
        EXPECT_LE(height + kFrameTopBottom, kScreenHeight);
        // The text keyboard opens 20 pixels right of its owner: it fits from the screen's left.
        if (kind == keyboard_QWERTY) {
            // The text keyboard opens 20 pixels right of its owner, so those pixels count as well
            // when the owner sits at the screen's left edge.
            EXPECT_LE(20 + width + kFrameSides, kScreenWidth);
        }
    }
}

}  // namespace
