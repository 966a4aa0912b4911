// The program editor under Xvfb, driven as a person would: the window as laid out, the arrows,
// typed numbers and the number pad, and the cases that used to send one program's values into
// another.
#include "gui/palette.h"
#include "link/view/interface.h"
#include "programs/progs_limits.h"
#include "programs/view/progs_gui.h"
#include "programs/view/progs_rules_gui.h"
#include "tk/data_files.h"
#include "tk/images.h"
#include "tk/interp.h"
#include "tk/widgets.h"
#include "tktest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        progs_TorqueLimitInd = 0;
        // Programs made fresh from the record defaults, whatever the last test left.
        if (progs_CurrentProgramUpdVar) {
            for (const auto& rec : progsdict_Dictionaries) rec->updateVar->setValue(*rec->default_);
            progs_Programs.clear();
        }
        host = tk::childPath(".", tk::uniqueName("editorHost"));
        tk::call({"frame", host, "-background", gui::tarvioCommonBg});
        tk::call({"grid", host});
        editor = std::make_unique<progs_ProgGui>(host, ".", tk::dataFolder(),
                                                 [this](milliseconds d) { pauses.push_back(d); });
        tktest::update();
        // Every program tells itself apart: description "P<n>", final speed 100 + n.
        for (int n = 1; n <= progs_ProgramsNum; ++n) {
            prog(n).valuesArray[46] = "P" + std::to_string(n);
            prog(n).valuesArray[7] = static_cast<long long>(100 + n);
        }
        prog(1).LoadAllValues();
        tktest::dialogs().clear();
    }

    void TearDown() override {
        editor.reset();
        tk::call({"destroy", host});
    }

    static progs_ProgData& prog(int n) { return progs_Programs.at(static_cast<std::size_t>(n - 1)); }
    wgui_GuiElement& field(int k) { return *editor->progsParamsWdg.at(static_cast<std::size_t>(k)); }
    std::string shown(int k) { return field(k).updateVar->get(); }
    static std::string selector() { return progs_CurrentProgramUpdVar->get(); }

    // Whether program n still holds its own marks, and the fields show them when it is on screen.
    static ::testing::AssertionResult ownValues(int n) {
        if (prog(n).valuesArray[46] != values::Value("P" + std::to_string(n)) ||
            prog(n).valuesArray[7] != values::Value(static_cast<long long>(100 + n))) {
            return ::testing::AssertionFailure()
                   << "program " << n << " holds " << values::toText(prog(n).valuesArray[46]) << ", speed "
                   << values::toText(prog(n).valuesArray[7]);
        }
        return ::testing::AssertionSuccess();
    }

    // Types into the selector entry (the click into it gives it the focus) without confirming.
    void typeSelector(const std::string& text) {
        tktest::focus(editor->progSelNum->widget);
        tk::call({editor->progSelNum->widget, "delete", 0, "end"});
        if (!text.empty()) tktest::typeText(editor->progSelNum->widget, text);
    }
    void goTo(int n) {
        typeSelector(std::to_string(n));
        tktest::pressKey(editor->progSelNum->widget, "Return");
        ASSERT_EQ(progs_ProgramOnScreen(), n);
    }
    void showTab(const std::string& tab) {
        tk::call({editor->tabPanel, "select", tab});
        tktest::update();
    }
    keyboard_Key& padKey(const std::string& chr) {
        for (auto& row : editor->prgSelKeyboard->numpadKeys) {
            for (auto& key : row) {
                if (key->chr == chr) return *key;
            }
        }
        throw std::logic_error("no pad key " + chr);
    }

    std::string host;
    std::unique_ptr<progs_ProgGui> editor;
    std::vector<milliseconds> pauses;
};

// ---- The window ----------------------------------------------------------------------------------

TEST_F(Editor, BuildsTheTableThePanelAndTheFieldsInRecordOrder) {
    ASSERT_EQ(progs_Programs.size(), 64u);
    for (std::size_t k = 0; k < progs_Programs.size(); ++k)
        EXPECT_EQ(progs_Programs[k].progNumber, static_cast<int>(k) + 1);
    ASSERT_EQ(editor->progsParamsWdg.size(), 55u);
    for (std::size_t k = 0; k < 55; ++k) {
        EXPECT_EQ(editor->progsParamsWdg[k]->wdgName, *progsdict_Dictionaries[k]->wdgName) << k;
    }
    EXPECT_EQ(field(11).wdgName, "downshiftMode");
    EXPECT_EQ(field(12).wdgName, "taControl");
    EXPECT_EQ(field(13).wdgName, "angleStartMode");

    // Five tabs in their order, each field in its row from 0, TA Control first of all.
    const std::vector<std::string> tabs = {editor->tab1, editor->tab2, editor->tab5, editor->tab3, editor->tab4};
    EXPECT_EQ(tk::callText({editor->tabPanel, "tabs"}),
              editor->tab1 + " " + editor->tab2 + " " + editor->tab5 + " " + editor->tab3 + " " + editor->tab4);
    const std::vector<std::string> titles = {" TORQUE & ANGLE ", " RAMP & TIME ", " PVT & RT ", " REVERSE & PRE-REV ",
                                             " OTHER "};
    const std::vector<int> rows = {14, 8, 10, 10, 13};
    for (std::size_t t = 0; t < tabs.size(); ++t) {
        EXPECT_EQ(tk::callText({editor->tabPanel, "tab", tabs[t], "-text"}), titles[t]);
        int count = 0;
        for (wgui_GuiElement* f : editor->progsParamsWdg) {
            if (f->parentFrame == tabs[t]) ++count;
        }
        EXPECT_EQ(count, rows[t]) << titles[t];
    }
    EXPECT_EQ(tktest::gridInfo(field(12).Label)["-row"], "0");
    EXPECT_EQ(field(12).parentFrame, editor->tab1);
    EXPECT_EQ(tktest::gridInfo(field(6).Label)["-row"], "13");
    EXPECT_EQ(tktest::gridInfo(field(47).Label)["-row"], "12");
    EXPECT_EQ(tk::callText({editor->tabPanel, "select"}), editor->tab1);

    // The panel: read-only defaults, the version hint off.
    EXPECT_EQ(editor->ScrewdriverModel->updateVar->get(), "None Connected");
    EXPECT_EQ(editor->ScrewdriverSN->updateVar->get(), "0");
    EXPECT_EQ(editor->ControllerVersion->updateVar->get(), "0");
    for (auto* e : {&editor->ScrewdriverModel, &editor->ScrewdriverSN, &editor->ControllerVersion}) {
        EXPECT_EQ(tktest::cget((*e)->widget, "-state"), "disabled");
        tktest::focus((*e)->widget);
        tktest::typeText((*e)->widget, "9");
    }
    EXPECT_EQ(editor->ControllerVersion->updateVar->get(), "0");
    EXPECT_FALSE(editor->ControllerVersionTooltip->enabled);
    EXPECT_EQ(tk::callText({editor->ScrewdriverFrame, "cget", "-text"}), "CONTROLLER & SCREWDRIVER");
    EXPECT_EQ(tk::callText({editor->progFrame, "cget", "-text"}), "PROGRAMS");

    // The selector: program 1, its caption, the pad button under it.
    EXPECT_EQ(selector(), "1");
    EXPECT_EQ(editor->programSelected(), 1);
    EXPECT_EQ(tk::callText({editor->progSelLbl->Label, "cget", "-text"}), "Choose Program");
    EXPECT_EQ(tktest::gridInfo(editor->btnKeyboard)["-row"], "2");
}

// A caption is never cut, not even the longest one or a torque caption in a longer unit.
TEST_F(Editor, CaptionsAreNotCut) {
    field(6).labelTxtVar->set("   Starting At Value [kgf.cm]");
    for (const std::string& tab : {editor->tab1, editor->tab2, editor->tab5, editor->tab3, editor->tab4}) {
        showTab(tab);
        for (wgui_GuiElement* f : editor->progsParamsWdg) {
            if (f->parentFrame != tab) continue;
            const std::string text = tk::callText({f->Label, "cget", "-text"});
            const long long need = tk::callInt({"font", "measure", tk::callText({f->Label, "cget", "-font"}), text});
            EXPECT_GE(tk::callInt({"winfo", "width", f->Label}), need) << text;
        }
    }
}

// In every unit, every field shows its longest value whole: the largest torque the model takes
// (less a step of the last decimal, which is the widest text), five-digit angles, the widest
// time and compensation, every option, bar code and description of their full length, and the
// controller's model, serial number and version of theirs. Screenshots of every tab are left
// in the temp folder to look at.
TEST_F(Editor, EveryFieldShowsItsLongestValueWhole) {
    tk::call({"wm", "geometry", ".", "+0+0"});
    const std::vector<std::string> tabs{editor->tab1, editor->tab2, editor->tab5, editor->tab3, editor->tab4};
    const char* const unitNames[] = {"cNm", "kgf.cm", "lbf.in", "in.oz"};
    for (int unit = 0; unit < 4; ++unit) {
        SCOPED_TRACE(unitNames[unit]);
        progs_TorqueLimitInd = unit;
        progs_RunUnitChangeRules(editor->progsParamsWdg, unit);
        const double maxTorque = gui::toDouble(NrdNull_LimitsObj._Torques_Max[static_cast<std::size_t>(unit)]);
        for (std::size_t k = 0; k < editor->progsParamsWdg.size(); ++k) {
            wgui_GuiElement& f = field(static_cast<int>(k));
            SCOPED_TRACE(f.labelTxtVar->get());
            std::vector<std::string> longest;
            if (progsdict_IsValATorque(static_cast<long long>(k))) {
                longest = {values::formatDouble(values::roundTo(maxTorque - 0.01, 2)),
                           values::formatDouble(values::roundTo(maxTorque, 2))};
            } else if (f.widgetContent == gui::ContentKind::Int) {
                longest = {"30100"};
            } else if (f.widgetContent == gui::ContentKind::Float) {
                longest = {"20.0", "19.9", "1.499"};
            } else if (f.widgetContent == gui::ContentKind::Values) {
                longest.assign(f.opts->begin(), f.opts->end());
            } else if (f.widgetContent == gui::ContentKind::Text) {
                const std::string sample = "Program 64: M8 x 20, left arm 0123456789";
                longest = {sample.substr(0, static_cast<std::size_t>(gui::toDouble(*f.maxVal)))};
            }
            for (const std::string& text : longest) {
                f.updateVar->set(text);
                EXPECT_EQ(tktest::textClipped(f.widget), "");
            }
        }
        editor->ScrewdriverModel->updateVar->set("QXR-LX88");
        editor->ScrewdriverSN->updateVar->set("SN-0123456789012345678");
        editor->ControllerVersion->updateVar->set("01.00.15");
        for (const auto* info : {&editor->ScrewdriverModel, &editor->ScrewdriverSN, &editor->ControllerVersion}) {
            EXPECT_EQ(tktest::textClipped((*info)->widget), "");
        }
        for (std::size_t t = 0; t < tabs.size(); ++t) {
            showTab(tabs[t]);
            tktest::screenshot(
                (std::filesystem::temp_directory_path() /
                 ("zephrin-program-editor-" + std::string(unitNames[unit]) + "-tab" + std::to_string(t + 1) + ".png"))
                    .string());
        }
    }
    EXPECT_LE(tk::callInt({"winfo", "reqwidth", "."}), 1366);
    EXPECT_LE(tk::callInt({"winfo", "reqheight", "."}), 768);
}

// ---- Arrows ----------------------------------------------------------------------------------------

TEST_F(Editor, ArrowsSaveLoadAndPause) {
    struct Case {
        int from;
        bool right;
        int to;
        std::size_t pauses;
    };
    const Case cases[] = {{1, false, 1, 1}, {64, true, 64, 1}, {2, false, 1, 2}, {2, true, 3, 2}, {63, true, 64, 2}};
    for (const Case& c : cases) {
        goTo(c.from);
        field(45).updateVar->set("42");  // an edit on screen
        pauses.clear();
        tktest::click(c.right ? editor->progSelNum->btnInc : editor->progSelNum->btnDec);
        EXPECT_EQ(prog(c.from).valuesArray[45], values::Value(42LL)) << c.from;
        EXPECT_EQ(progs_ProgramOnScreen(), c.to) << c.from;
        EXPECT_EQ(editor->programSelected(), c.to);
        EXPECT_EQ(selector(), std::to_string(c.to));
        EXPECT_EQ(shown(46), "P" + std::to_string(c.to));
        EXPECT_EQ(pauses, std::vector<milliseconds>(c.pauses, milliseconds(50))) << c.from;
        prog(c.from).valuesArray[45] = static_cast<long long>(c.from);
    }
    EXPECT_TRUE(tktest::dialogs().calls().empty());
}

// The rules are bound to the parameter arrows, run once when the editor is built, and again
// on every program an arrow or a typed number brings on screen.
TEST_F(Editor, RulesFollowTheProgramOnScreen) {
    EXPECT_EQ(tktest::cget(field(25).widget, "-state"), "disabled");  // Ramp, its switch Off
    showTab(editor->tab2);
    tktest::click(field(14).btnInc);  // Ramp On/Off -> On
    EXPECT_EQ(shown(14), "On");
    EXPECT_EQ(tktest::cget(field(25).widget, "-state"), "normal");

    prog(2).valuesArray[14] = 1LL;  // program 2: ramp on; program 3: ramp off
    tktest::click(editor->progSelNum->btnInc);
    EXPECT_EQ(tktest::cget(field(25).widget, "-state"), "normal");
    tktest::click(editor->progSelNum->btnInc);
    EXPECT_EQ(tktest::cget(field(25).widget, "-state"), "disabled");
    goTo(2);
    EXPECT_EQ(tktest::cget(field(25).widget, "-state"), "normal");
    // The limits installed after the load: Final Speed stops at 850.
    field(7).updateVar->set("850");
    showTab(editor->tab1);
    tktest::click(field(7).btnInc);
    EXPECT_EQ(shown(7), "850");
    EXPECT_EQ(prog(1).valuesArray[14], values::Value(1LL));  // the switch stepped on program 1
}

// ---- Typed numbers ------------------------------------------------------------------------------

TEST_F(Editor, TypedNumbers) {
    goTo(5);
    for (const char* text : {"0", "65", "-3", "7.5", "abc", ""}) {
        tktest::dialogs().clear();
        field(45).updateVar->set("55");
        typeSelector(text);
        tktest::pressKey(editor->progSelNum->widget, "Return");
        EXPECT_EQ(selector(), "5") << text;
        EXPECT_EQ(progs_ProgramOnScreen(), 5) << text;
        EXPECT_EQ(shown(45), "55") << text;  // nothing loaded
        const auto& calls = tktest::dialogs().calls();
        ASSERT_EQ(calls.size(), 1u) << text;
        EXPECT_EQ(calls[0].title, "ERROR");
        EXPECT_EQ(calls[0].text, "Invalid Program.\nPlease insert a program in range from 1 to 64.");
    }
    EXPECT_EQ(prog(5).valuesArray[45], values::Value(55LL));  // saved when the entry got the focus
    for (const char* text : {"07", " 7", "+7"}) {
        goTo(5);
        typeSelector(text);
        tktest::pressKey(editor->progSelNum->widget, "KP_Enter");
        EXPECT_EQ(progs_ProgramOnScreen(), 7) << text;
        EXPECT_EQ(shown(46), "P7") << text;
        EXPECT_EQ(tk::callText({"focus"}), editor->progSelLbl->Label) << text;
    }
    for (int n = 1; n <= 64; ++n) EXPECT_TRUE(ownValues(n));
}

// ---- The cases that used to mix programs ----------------------------------------------------------

TEST_F(Editor, NoProgramEverGetsAnotherOnesValues) {
    goTo(5);

    // A refused text: the arrow does not step, the selector names the program on screen again,
    // and the next arrow saves into 5 and shows 6, not 6's number over 5's values.
    typeSelector("70");
    pauses.clear();
    tktest::click(editor->progSelNum->btnInc);
    EXPECT_EQ(selector(), "5");
    EXPECT_EQ(progs_ProgramOnScreen(), 5);
    EXPECT_TRUE(pauses.empty());
    ASSERT_EQ(tktest::dialogs().calls().size(), 1u);
    EXPECT_EQ(tktest::dialogs().calls()[0].title, "ERROR");
    tktest::click(editor->progSelNum->btnInc);
    EXPECT_EQ(selector(), "6");
    EXPECT_EQ(shown(46), "P6");
    tktest::click(editor->progSelNum->btnDec);
    EXPECT_EQ(shown(46), "P5");
    for (int n = 1; n <= 64; ++n) EXPECT_TRUE(ownValues(n));

    // A number typed and left unconfirmed while the operator steps a parameter: the selector
    // drops it, the edit stays with program 5, and program 9 keeps its own values.
    typeSelector("9");
    tktest::click(field(7).btnInc);  // Final Speed 105 -> 106
    EXPECT_EQ(selector(), "5");
    tktest::click(editor->progSelNum->btnInc);
    EXPECT_EQ(prog(5).valuesArray[7], values::Value(106LL));
    EXPECT_EQ(progs_ProgramOnScreen(), 6);
    EXPECT_EQ(shown(7), "106") << "program 6 shows its own speed";
    prog(5).valuesArray[7] = 105LL;
    prog(6).valuesArray[7] = 106LL;
    for (int n = 1; n <= 64; ++n) EXPECT_TRUE(ownValues(n));

    // The same number still in the entry when the upload saves: program 6 is saved, and the
    // selector names it again.
    tktest::dialogs().clear();
    typeSelector("9");
    field(45).updateVar->set("66");
    EXPECT_TRUE(editor->SaveCurrent());
    EXPECT_EQ(prog(6).valuesArray[45], values::Value(66LL));
    EXPECT_EQ(prog(9).valuesArray[45], values::Value(9LL));
    EXPECT_EQ(selector(), "6");
    // A text that is no number refuses the upload's save.
    typeSelector("0");
    field(45).updateVar->set("67");
    EXPECT_FALSE(editor->SaveCurrent());
    EXPECT_EQ(selector(), "0");
    EXPECT_EQ(prog(6).valuesArray[45], values::Value(66LL));
    ASSERT_EQ(tktest::dialogs().calls().size(), 1u);
    EXPECT_EQ(tktest::dialogs().calls()[0].title, "Error");
    EXPECT_EQ(tktest::dialogs().calls()[0].text, "Invalid Program Number. Save Current Program failed.");
    tktest::focus(editor->progSelLbl->Label);
    EXPECT_EQ(selector(), "6");
}

// An edit made through a field's own on-screen keyboard while the focus stays in the selector
// is kept when a typed number is then confirmed.
TEST_F(Editor, AnEditSinceTheFocusInSaveIsKept) {
    goTo(3);
    typeSelector("4");
    field(45).updateVar->set("33");  // what a field's pad writes
    tktest::pressKey(editor->progSelNum->widget, "Return");
    EXPECT_EQ(prog(3).valuesArray[45], values::Value(33LL));
    EXPECT_EQ(shown(46), "P4");
}

// ---- The number pad ------------------------------------------------------------------------------

TEST_F(Editor, NumberPad) {
    goTo(5);
    field(45).updateVar->set("51");
    tktest::click(editor->btnKeyboard);
    ASSERT_TRUE(editor->prgSelPopup && editor->prgSelPopup->exists());
    const std::string pad = editor->prgSelPopup->path();
    EXPECT_EQ(tk::callText({"wm", "title", pad}), "Select Program");
    EXPECT_EQ(tk::callText({"grab", "current"}), pad);
    EXPECT_EQ(prog(5).valuesArray[45], values::Value(51LL));  // saved when it opened
    EXPECT_EQ(tktest::cget(padKey(".").key, "-state"), "disabled");

    // Keys go on after the number shown: 512 is refused, the selector shows 5, the pad closes.
    tktest::click(padKey("1").key);
    tktest::click(padKey("2").key);
    EXPECT_EQ(selector(), "512");
    tktest::click(editor->prgSelKeyboard->okKey()->key);
    EXPECT_FALSE(tk::windowExists(pad));
    EXPECT_EQ(selector(), "5");
    EXPECT_EQ(progs_ProgramOnScreen(), 5);
    ASSERT_EQ(tktest::dialogs().calls().size(), 1u);
    EXPECT_EQ(tktest::dialogs().calls()[0].title, "ERROR");

    // A click into the pad's entry clears it: 1, 2, Ok shows program 12.
    tktest::click(editor->btnKeyboard);
    tktest::click(*editor->prgSelKeyboard->entry);
    tktest::click(padKey("1").key);
    tktest::click(padKey("2").key);
    tktest::click(editor->prgSelKeyboard->okKey()->key);
    EXPECT_EQ(progs_ProgramOnScreen(), 12);
    EXPECT_EQ(shown(46), "P12");
    EXPECT_EQ(tk::callText({"focus", "-lastfor", host}), editor->progSelLbl->Label);
    EXPECT_EQ(tk::callText({"grab", "current"}), "");

    // Esc and the close request put the number back and load nothing.
    for (bool viaClose : {false, true}) {
        tktest::click(editor->btnKeyboard);
        const std::string p = editor->prgSelPopup->path();
        tktest::click(padKey("3").key);
        EXPECT_EQ(selector(), "123");
        if (viaClose) {
            tk::call({"uplevel", "#0", tk::callText({"wm", "protocol", p, "WM_DELETE_WINDOW"})});
            tktest::update();
        } else {
            tktest::click(editor->prgSelKeyboard->escKey()->key);
        }
        EXPECT_FALSE(tk::windowExists(p));
        EXPECT_EQ(selector(), "12");
        EXPECT_EQ(progs_ProgramOnScreen(), 12);
    }

    // Only the first mouse button acts on Ok and Esc; the keyboard does too.
    tktest::click(editor->btnKeyboard);
    const std::string p = editor->prgSelPopup->path();
    tktest::click(*editor->prgSelKeyboard->entry);
    tktest::click(padKey("8").key);
    for (keyboard_Key* key : {editor->prgSelKeyboard->okKey(), editor->prgSelKeyboard->escKey()}) {
        for (int button : {2, 3}) {
            tk::call({"event", "generate", key->key, "<Enter>"});
            tk::call({"event", "generate", key->key, "<ButtonPress-" + std::to_string(button) + ">"});
            tk::call({"event", "generate", key->key, "<ButtonRelease-" + std::to_string(button) + ">"});
            tktest::update();
        }
    }
    EXPECT_TRUE(tk::windowExists(p));
    EXPECT_EQ(progs_ProgramOnScreen(), 12);
    tktest::pressKey(editor->prgSelKeyboard->okKey()->key, "space");
    EXPECT_TRUE(tktest::waitUntil([&] { return !tk::windowExists(p); }));  // Tk's delayed invoke
    EXPECT_EQ(progs_ProgramOnScreen(), 8);
    for (int n = 1; n <= 64; ++n) EXPECT_TRUE(ownValues(n));
}

// ---- Browsing and editing -------------------------------------------------------------------------

// A person walks through all 64 programs and back, edits a field on every tab of program 10, and
// finds each program with its own values.
TEST_F(Editor, BrowseAllProgramsAndEditEveryTab) {
    for (int n = 2; n <= 64; ++n) {
        tktest::click(editor->progSelNum->btnInc);
        ASSERT_EQ(shown(46), "P" + std::to_string(n));
        ASSERT_EQ(selector(), std::to_string(n));
    }
    for (int n = 63; n >= 1; --n) {
        tktest::click(editor->progSelNum->btnDec);
        ASSERT_EQ(shown(46), "P" + std::to_string(n));
    }
    for (int n = 1; n <= 64; ++n) EXPECT_TRUE(ownValues(n));

    goTo(10);
    showTab(editor->tab1);
    tktest::click(field(7).btnInc);  // Final Speed 110 -> 111
    showTab(editor->tab2);
    tktest::click(field(14).btnInc);  // Ramp On/Off -> On
    showTab(editor->tab5);
    tktest::click(field(29).btnDec);  // PVT -> Angle
    showTab(editor->tab3);
    tktest::click(field(32).btnInc);  // Reverse Speed 300 -> 301
    showTab(editor->tab4);
    tktest::focus(field(46).widget);
    tk::call({field(46).widget, "icursor", "end"});
    tktest::typeText(field(46).widget, "x");
    tktest::click(editor->progSelNum->btnInc);
    tktest::click(editor->progSelNum->btnDec);
    EXPECT_EQ(shown(7), "111");
    EXPECT_EQ(shown(14), "On");
    EXPECT_EQ(shown(29), "Angle");
    EXPECT_EQ(shown(32), "301");
    EXPECT_EQ(shown(46), "P10x");
    prog(10).valuesArray[7] = 110LL;
    prog(10).valuesArray[46] = std::string("P10");
    for (int n = 1; n <= 64; ++n) EXPECT_TRUE(ownValues(n));
    for (int n : {9, 11}) {
        EXPECT_EQ(prog(n).valuesArray[14], values::Value(0LL));
        EXPECT_EQ(prog(n).valuesArray[32], values::Value(300LL));
    }
}

// ---- The main window --------------------------------------------------------------------------------

// The main window as the tool shows it now: the connection panel and the logo on the left, the
// editor on the right; it fits a 1366 x 768 screen. ZEPHRIN_SCREENSHOT_DIR keeps the picture.
TEST(EditorWindow, MainWindowFitsTheScreen) {
    const std::string main = tk::childPath(".", tk::uniqueName("main"));
    tk::call({"frame", main, "-background", "grey"});
    tk::call({"grid", main, "-column", 0, "-row", 1, "-pady", tk::list({1, 0})});
    const std::string left = main + ".left";
    tk::call({"frame", left, "-background", gui::tarvioCommonBg});
    tk::call({"grid", left, "-column", 0, "-row", 0, "-sticky", "nsew"});
    tk::call({"frame", left + ".frame", "-background", gui::tarvioCommonBg});
    tk::call({"grid", left + ".frame", "-column", 0, "-row", 0, "-padx", 10, "-pady", 10, "-sticky", "nsew"});
    auto panel = std::make_unique<interface_InterfaceGui>(
        left + ".frame", ".", tk::dataFolder(),
        std::make_shared<transport::Connection>(transport::MarkerRead{4, 125, 15}));
    tk::Image logo("imgs/QRotan.png", tk::dataFolder());
    tk::call({"label", left + ".logo", "-image", logo.name(), "-background", gui::tarvioCommonBg});
    tk::call({"grid", left + ".logo", "-column", 0, "-row", 4, "-pady", tk::list({10, 30})});
    tk::call(
        {"ttk::style", "configure", "TLabelframe", "-foreground", gui::tarvioBlue, "-background", gui::tarvioCommonBg});
    tk::call({"ttk::style", "configure", "TLabelframe.Label", "-foreground", gui::tarvioBlue, "-background",
              gui::tarvioCommonBg, "-font", "Calibri 11"});
    const std::string right = main + ".right";
    tk::call({"frame", right, "-background", gui::tarvioCommonBg});
    tk::call({"grid", right, "-column", 1, "-row", 0, "-sticky", "nsew"});
    tk::call({"frame", right + ".prog", "-background", gui::tarvioCommonBg});
    tk::call({"grid", right + ".prog", "-column", 0, "-row", 0, "-padx", 10, "-pady", 10, "-sticky", "nsew"});
    if (progs_CurrentProgramUpdVar) {
        for (const auto& rec : progsdict_Dictionaries) rec->updateVar->setValue(*rec->default_);
        progs_Programs.clear();
    }
    auto editor = std::make_unique<progs_ProgGui>(right + ".prog", ".", tk::dataFolder(), [](milliseconds) {});
    tk::call({"wm", "geometry", ".", "+0+0"});
    tktest::update();

    EXPECT_LE(tk::callInt({"winfo", "reqwidth", "."}), 1366);
    EXPECT_LE(tk::callInt({"winfo", "reqheight", "."}), 768);

    const char* dir = std::getenv("ZEPHRIN_SCREENSHOT_DIR");
    const std::filesystem::path file =
        dir ? std::filesystem::path(dir) / "program_editor.png"
            : std::filesystem::temp_directory_path() / ("zephrin-editor-" + std::to_string(::getpid()) + ".png");
    tktest::screenshot(file.string());
    EXPECT_TRUE(std::filesystem::exists(file));
    if (!dir) std::filesystem::remove(file);
    if (dir) {  // the tab with the longest caption too
        tk::call({editor->tabPanel, "select", editor->tab3});
        tktest::screenshot((std::filesystem::path(dir) / "program_editor_reverse.png").string());
    }
    editor.reset();
    panel.reset();
    tk::call({"destroy", main});
}

}  // namespace
