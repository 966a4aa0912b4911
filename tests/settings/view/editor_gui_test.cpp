// The settings editor under Xvfb: its layout, loading and saving through real fields, the rule
// handlers on real arrow clicks, the masked passcode, and a screenshot.

#include "gui/view/keyboard.h"
#include "settings/view/opts_gui.h"
#include "settings/opts.h"
#include "settings/opts_loadsave.h"
#include "settings/optsdict.h"
#include "tk/command.h"
#include "tk/data_files.h"
#include "tk/interp.h"
#include "tk/widgets.h"
#include "tktest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using tktest::cget;
using tktest::gridInfo;
using values::Value;

constexpr std::size_t PW = 2, PWEN = 3, PRG = 5, SEQ = 6, RST = 7, BC = 8, SW = 9, NRSEQ = 15, NRPRG = 16, UNIT = 17,
                      MODE = 18;

class OptsEditor : public testing::Test {
protected:
    void SetUp() override {
        top = tk::childPath(".", tk::uniqueName("settings"));
        tk::call({"toplevel", top, "-background", "white"});
        tk::call({"wm", "geometry", top, "+0+0"});
        frame = tk::childPath(top, "frame");
        tk::call({"frame", frame, "-background", "white"});
        tk::call({"grid", frame, "-column", 0, "-row", 0});
    }
    void TearDown() override {
        saveCmd.reset();
        editor.reset();
    }

    // Builds the editor as the pop-up does: construct, load, initial enable state; Save stores
    // into `store`.
    void open() {
        editor = std::make_unique<opts_OptsGui>(frame, top, tk::dataFolder());
        editor->LoadAll(store.arrayValue);
        editor->UpdateWidgetsEnableState();
        saveCmd = tk::Command([this] { saveStatus = editor->SaveAll(store.arrayValue); }, "testSave");
        tk::call({editor->btnSave, "configure", "-command", saveCmd.callback()});
        tktest::update();
    }

    wgui_GuiElement& field(std::size_t k) { return *editor->optsWdgs.at(k); }
    std::string shown(std::size_t k) { return field(k).updateVar->get(); }
    bool enabled(std::size_t k) { return cget(field(k).widget, "-state") == "normal"; }
    bool arrowsEnabled(std::size_t k) {
        return cget(field(k).btnDec, "-state") == "normal" && cget(field(k).btnInc, "-state") == "normal";
    }
    void left(std::size_t k) { tktest::click(field(k).btnDec); }
    void right(std::size_t k) { tktest::click(field(k).btnInc); }

    std::string top;
    std::string frame;
    opts_OptsData store;
    std::unique_ptr<opts_OptsGui> editor;
    tk::Command saveCmd;
    long long saveStatus = -1;
};

TEST_F(OptsEditor, LaysOutTwoColumnsAndTheButtonsBeforeLoading) {
    editor = std::make_unique<opts_OptsGui>(frame, top, tk::dataFolder());
    tktest::update();
    ASSERT_EQ(editor->optsWdgs.size(), 20u);
    EXPECT_EQ(cget(editor->optsFrame, "-text"), "GENERAL SETTINGS");
    for (std::size_t k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        const wgui_GuiElement& e = field(k);
        EXPECT_EQ(e.labelTxt, *optsdict_Dictionaries[k]->labelTxt);
        EXPECT_EQ(e.updateVar, optsdict_Dictionaries[k]->updateVar);  // one variable
        EXPECT_EQ(e.parentFrame, k <= 7 ? editor->leftSubFrame : editor->rightSubFrame);
        auto label = gridInfo(e.Label);
        EXPECT_EQ(label["-row"], std::to_string(k <= 7 ? k : k - 8));
        EXPECT_EQ(label["-column"], k <= 7 ? "0" : "2");
        EXPECT_EQ(shown(k), values::toText(*optsdict_Dictionaries[k]->default_));
        EXPECT_EQ(enabled(k), k != 1);  // only Time Mode starts disabled
    }
    EXPECT_EQ(editor->remPrgInd, 5);
    EXPECT_EQ(editor->remSeqInd, 6);
    EXPECT_EQ(editor->barCodeInd, 8);
    EXPECT_EQ(editor->vnkxTarvioInd, 9);
    EXPECT_EQ(editor->screwModeInd, 18);
    EXPECT_EQ(editor->guestPwEnInd, 3);
    EXPECT_EQ(editor->guestPwSetInd, 2);

    auto buttons = gridInfo(editor->btnsFrame);
    EXPECT_EQ(buttons["-column"], "1");
    EXPECT_EQ(buttons["-row"], "1");
    EXPECT_EQ(buttons["-sticky"], "es");
    for (const auto& [path, text, column] :
         {std::tuple{editor->btnSave, "Save", "0"}, std::tuple{editor->btnClose, "Close", "1"}}) {
        EXPECT_EQ(cget(path, "-text"), text);
        EXPECT_EQ(cget(path, "-command"), "");
        EXPECT_EQ(cget(path, "-background"), "steelblue");
        EXPECT_EQ(cget(path, "-font"), "Calibri 12");
        EXPECT_EQ(gridInfo(path)["-row"], "12");
        EXPECT_EQ(gridInfo(path)["-column"], column);
    }
    // Rule-governed arrows have no command of their own; Unit keeps its step.
    for (std::size_t k : {PWEN, PRG, SEQ, BC, SW, MODE}) EXPECT_EQ(cget(field(k).btnInc, "-command"), "") << k;
    EXPECT_NE(cget(field(UNIT).btnInc, "-command"), "");
    right(UNIT);
    EXPECT_EQ(shown(UNIT), "kgf.cm");
}

TEST_F(OptsEditor, OpensFromTheStoreWithWhatItRulesOutDisabledAndTheHiddenSettingsOutOfSight) {
    store.arrayValue[3] = 4321LL;
    store.arrayValue[18] = 2LL;
    open();
    EXPECT_EQ(shown(UNIT), "lbf.in");
    EXPECT_EQ(shown(PW), "4321");
    for (std::size_t k : {SEQ, NRSEQ, PW}) EXPECT_FALSE(enabled(k)) << k;
    for (std::size_t k : {PRG, NRPRG, BC, SW, std::size_t{0}, UNIT}) EXPECT_TRUE(enabled(k)) << k;
    EXPECT_EQ(cget(field(PW).btnKeyboard, "-state"), "disabled");
    for (std::size_t k : std::initializer_list<std::size_t>{1, 10, 11, 12, 13, 14}) {
        EXPECT_TRUE(gridInfo(field(k).Label).empty()) << k;
        EXPECT_TRUE(gridInfo(field(k).widget).empty()) << k;
    }
    // Loaded in Sequence mode with a sequence barcode instead.
    store.arrayValue[19] = 1LL;
    store.arrayValue[9] = 5LL;
    store.arrayValue[7] = 3LL;
    open();
    for (std::size_t k : {PRG, NRPRG, SEQ}) EXPECT_FALSE(enabled(k)) << k;
    EXPECT_TRUE(enabled(NRSEQ));
}

TEST_F(OptsEditor, ArrowClicksStepEverySettingIntoConsistentCombinations) {
    open();
    // Passcode Enable: either arrow toggles, once per click, and with it the Passcode field.
    left(PWEN);
    EXPECT_EQ(shown(PWEN), "On");
    EXPECT_TRUE(enabled(PW));
    right(PWEN);
    EXPECT_EQ(shown(PWEN), "Off");
    EXPECT_FALSE(enabled(PW));

    // A remote program through the switch box.
    right(PRG);
    right(PRG);
    EXPECT_EQ(shown(PRG), "VNKX88/DLM880");
    EXPECT_EQ(shown(SW), "On PR");
    EXPECT_FALSE(arrowsEnabled(SW));
    right(SW);  // forced by the selection, even though disabled
    EXPECT_EQ(shown(SW), "On PR");

    // Screw Mode to Sequence resets all of that.
    right(MODE);
    EXPECT_EQ(shown(MODE), "Sequence");
    EXPECT_EQ(shown(PRG), "Manual");
    EXPECT_FALSE(enabled(PRG));
    EXPECT_FALSE(enabled(NRPRG));
    EXPECT_TRUE(enabled(SEQ));
    EXPECT_TRUE(enabled(NRSEQ));
    EXPECT_EQ(shown(SW), "Off");
    EXPECT_TRUE(arrowsEnabled(SW));

    // Sequence by barcode.
    right(BC);
    right(BC);
    EXPECT_EQ(shown(BC), "On SEQ");
    EXPECT_EQ(shown(SEQ), "Barcode");
    EXPECT_FALSE(enabled(SEQ));
    right(SEQ);  // a disabled arrow still runs its rule: Barcode stays
    EXPECT_EQ(shown(SEQ), "Barcode");
    right(SW);
    right(SW);
    EXPECT_EQ(shown(SW), "On SEQ");
    right(NRSEQ);
    EXPECT_EQ(shown(NRSEQ), "B");

    tktest::click(editor->btnSave);
    EXPECT_EQ(saveStatus, opts_SaveValueOk);
    EXPECT_EQ(store.arrayValue[19], Value(1LL));
    EXPECT_EQ(store.arrayValue[9], Value(3LL));
    EXPECT_EQ(store.arrayValue[7], Value(3LL));
    EXPECT_EQ(store.arrayValue[10], Value(2LL));
    EXPECT_EQ(store.arrayValue[16], Value(1LL));
    EXPECT_TRUE(store.Check_RemoteSeq_RemotePrg_VNKX_BarcodeMode());

    // Back to Program: the sequence options go, and the store stays consistent.
    left(MODE);
    EXPECT_EQ(shown(BC), "Off");
    EXPECT_EQ(shown(SEQ), "Manual");
    EXPECT_EQ(shown(SW), "Off");
    left(SEQ);  // disabled in Program mode: stays Manual, switch box Off
    EXPECT_EQ(shown(SEQ), "Manual");
    tktest::click(editor->btnSave);
    EXPECT_EQ(saveStatus, opts_SaveValueOk);
    EXPECT_TRUE(store.Check_RemoteSeq_RemotePrg_VNKX_BarcodeMode());
    EXPECT_EQ(store.arrayValue[19], Value(0LL));
}

TEST_F(OptsEditor, ValuesOutsideTheOptionsShowAsTheyAreAndStayUntilChanged) {
    store.arrayValue[16] = -1LL;   // Nr Sequence after a download of 0
    store.arrayValue[8] = 9LL;     // Reset Type beyond its list
    store.arrayValue[17] = 100LL;  // Nr Program beyond 64
    open();
    EXPECT_EQ(shown(NRSEQ), "-1");
    EXPECT_EQ(shown(RST), "9");
    EXPECT_EQ(shown(NRPRG), "100");
    tktest::click(editor->btnSave);
    EXPECT_EQ(saveStatus, opts_SaveValueOk);
    EXPECT_EQ(store.arrayValue[16], Value(-1LL));
    EXPECT_EQ(store.arrayValue[8], Value(9LL));
    EXPECT_EQ(store.arrayValue[17], Value(100LL));
    // The operator picks an option: that is stored.
    field(RST).updateVar->set("Screw");
    tktest::click(editor->btnSave);
    EXPECT_EQ(store.arrayValue[8], Value(2LL));
}

// The six option fields whose arrows step by themselves, each holding a value from the
// controller beyond its list: a real click on an arrow steps into the list (right arrow to the
// first option, left arrow to the last), without an error, and Save stores that position.
TEST_F(OptsEditor, ArrowsStepAValueOutsideTheOptionsIntoThem) {
    constexpr std::size_t LANG = 0, CMD = 4, REV = 19;
    for (const bool rightArrow : {true, false}) {
        SCOPED_TRACE(rightArrow ? "right arrow" : "left arrow");
        store = opts_OptsData();
        const std::vector<std::pair<std::size_t, long long>> raw{{LANG, 7},   {CMD, 9},  {RST, 9},
                                                                 {NRSEQ, -1}, {UNIT, 7}, {REV, 5}};
        for (const auto& [k, v] : raw) store.arrayValue[k + 1] = v;
        store.arrayValue[MODE + 1] = 1LL;  // Sequence: Nr Sequence can be stepped
        if (editor) {
            editor.reset();
            tk::call({"destroy", frame});
            frame = tk::childPath(top, tk::uniqueName("frame"));
            tk::call({"frame", frame});
            tk::call({"grid", frame});
        }
        open();
        for (const auto& [k, v] : raw) {
            SCOPED_TRACE(field(k).labelTxt);
            EXPECT_EQ(shown(k), std::to_string(v));
            const gui::OptionList& opts = *optsdict_Dictionaries.at(k)->opts;
            if (rightArrow) {
                right(k);
                EXPECT_EQ(shown(k), opts.front());
            } else {
                left(k);
                EXPECT_EQ(shown(k), opts.back());
            }
            EXPECT_TRUE(tktest::takeBackgroundErrors().empty());
        }
        tktest::click(editor->btnSave);
        EXPECT_EQ(saveStatus, opts_SaveValueOk);
        for (const auto& [k, v] : raw) {
            const long long last = static_cast<long long>(optsdict_Dictionaries.at(k)->opts->size()) - 1;
            EXPECT_EQ(store.arrayValue[k + 1], Value(rightArrow ? 0LL : last)) << field(k).labelTxt;
        }
    }
    EXPECT_TRUE(tktest::dialogs().calls().empty());
}

TEST_F(OptsEditor, SaveEvaluatesWhatIsStillBeingTyped) {
    store.arrayValue[4] = 1LL;  // Passcode Enable On
    open();
    const std::string entry = field(PW).widget;
    tk::call({entry, "delete", 0, "end"});
    tktest::typeText(entry, "70000");
    tktest::click(editor->btnSave);  // the focus stays in the entry: no evaluation of its own
    EXPECT_EQ(saveStatus, opts_SaveValueOk);
    EXPECT_EQ(store.arrayValue[3], Value(65535LL));
    EXPECT_EQ(shown(PW), "65535");

    tk::call({entry, "delete", 0, "end"});
    tktest::typeText(entry, "815");
    tktest::click(editor->btnSave);
    EXPECT_EQ(store.arrayValue[3], Value(815LL));

    // An emptied field falls back to its default, with the field's own box.
    tk::call({entry, "delete", 0, "end"});
    tktest::click(editor->btnSave);
    EXPECT_EQ(store.arrayValue[3], Value(OPTSDICT_GUESTPW_DEFAULT));
    ASSERT_EQ(tktest::dialogs().calls().size(), 1u);
    EXPECT_EQ(tktest::dialogs().calls()[0].title, "Error");
}

TEST_F(OptsEditor, ARefusedFieldIsNamedAndNothingIsSaved) {
    open();
    field(NRPRG).maxVal = gui::Number{1000LL};  // lets a number through that the store refuses
    const std::vector<Value> before = store.arrayValue;
    field(0).updateVar->set("German");
    tk::call({field(NRPRG).widget, "delete", 0, "end"});
    tktest::typeText(field(NRPRG).widget, "500");
    tktest::click(editor->btnSave);
    EXPECT_EQ(saveStatus, NRPRG);
    EXPECT_EQ(store.arrayValue, before);
    ASSERT_EQ(tktest::dialogs().calls().size(), 1u);
    EXPECT_EQ(tktest::dialogs().calls()[0].title, "Error");
    EXPECT_EQ(tktest::dialogs().calls()[0].text, "Invalid value for \"Nr Program\"\nNo setting was saved.");
}

TEST_F(OptsEditor, ThePasscodeShowsStarsInItsFieldAndKeyboard) {
    store.arrayValue[3] = 2468LL;
    store.arrayValue[4] = 1LL;
    open();
    EXPECT_EQ(cget(field(PW).widget, "-show"), "*");
    EXPECT_EQ(shown(PW), "2468");  // the variable keeps the number
    tktest::click(field(PW).btnKeyboard);
    ASSERT_TRUE(field(PW).keyboardPopup() && field(PW).keyboardPopup()->keyboard() &&
                field(PW).keyboardPopup()->keyboard()->entry);
    EXPECT_EQ(cget(*field(PW).keyboardPopup()->keyboard()->entry, "-show"), "*");
    field(PW).closeWidgetKeyboard();
    tktest::update();
    // No other field masks.
    EXPECT_EQ(cget(field(NRPRG).widget, "-show"), "");
}

TEST_F(OptsEditor, ANewEditorShowsTheStoreNotTheUnsavedEditsOfTheLastOne) {
    open();
    right(MODE);
    right(0);
    const auto oldVar = field(0).updateVar;
    editor.reset();
    tk::call({"destroy", frame});
    frame = tk::childPath(top, "frame2");
    tk::call({"frame", frame});
    tk::call({"grid", frame});
    open();
    EXPECT_NE(field(0).updateVar, oldVar);
    EXPECT_EQ(shown(0), "English");
    EXPECT_EQ(shown(MODE), "Program");
}

// Every field on screen shows its longest value whole: each option of an option field, a
// number of the register's full width where one can stand (a raw value from the controller, the
// passcode), the largest program number. A screenshot of the longest texts is left in the temp
// folder to look at.
TEST_F(OptsEditor, EveryFieldShowsItsLongestValueWhole) {
    open();
    tk::call({"wm", "geometry", top, "+0+0"});
    tk::call({"raise", top});
    std::vector<std::string> longest(editor->optsWdgs.size());
    for (std::size_t k = 0; k < editor->optsWdgs.size(); ++k) {
        wgui_GuiElement& f = field(k);
        if (gridInfo(f.widget).empty()) continue;  // hidden settings
        SCOPED_TRACE(f.labelTxt);
        std::vector<std::string> candidates{"65535"};
        if (f.widgetContent == gui::ContentKind::Values) {
            candidates.insert(candidates.end(), f.opts->begin(), f.opts->end());
        }
        for (const std::string& text : candidates) {
            f.updateVar->set(text);
            tktest::update();
            EXPECT_EQ(tktest::textClipped(f.widget), "");
            const auto width = [&](const std::string& t) {
                return tk::callInt({"font", "measure", cget(f.widget, "-font"), t});
            };
            if (longest[k].empty() || width(text) > width(longest[k])) longest[k] = text;
        }
        f.updateVar->set(longest[k]);
    }
    tktest::update();
    tktest::screenshot((std::filesystem::temp_directory_path() / "zephrin-settings-editor-longest.png").string());
    EXPECT_LE(tk::callInt({"winfo", "reqwidth", top}), 1366);
    EXPECT_LE(tk::callInt({"winfo", "reqheight", top}), 768);
}

TEST_F(OptsEditor, FitsTheSmallestScreenAndLooksRight) {
    store.arrayValue[4] = 1LL;
    store.arrayValue[3] = 1234LL;
    open();
    tk::call({"wm", "geometry", top, "+40+40"});
    tk::call({"raise", top});  // over the main window
    tktest::update();
    ASSERT_TRUE(tktest::waitUntil([&] { return tk::callText({"winfo", "viewable", top}) == "1"; }));
    EXPECT_LE(tk::callInt({"winfo", "reqwidth", top}), 1366);
    EXPECT_LE(tk::callInt({"winfo", "reqheight", top}), 768);
    // Set ZEPHRIN_SCREENSHOT_DIR to keep a picture of the editor.
    if (const char* dir = std::getenv("ZEPHRIN_SCREENSHOT_DIR")) {
        tktest::screenshot((std::filesystem::path(dir) / "settings_editor.png").string());
    }
}

}  // namespace
