// The settings pop-up with its editor, Save and the Unit arrows, and the sequences pop-up, driven
// as the operator does it.

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "app/constants.h"
#include "app/view/program_editor_side.h"
#include "programs/view/progs_gui.h"
#include "shell_fixture.h"
#include "tk/widgets.h"
#include "values/parse.h"

namespace {

using namespace apptest;
using tktest::cget;

class Popups : public ShellTest {
protected:
    wgui_GuiElement& optsField(const guiElementDictPtr& rec) {
        return *shell->settingsEditor()->optsWdgs.at(static_cast<std::size_t>(optsdict_indexOf(*rec)));
    }
    long long slot(const guiElementDictPtr& rec) { return std::get<long long>(setting(rec)); }
    void openSettings() {
        tktest::click(shell->widgets().zephrin_BtnOpts);
        ASSERT_TRUE(shell->settingsEditor());
    }
    // A new description stored for the program on screen, behind the editor's back: the
    // description field shows it once the program is loaded again.
    std::string markStoredProgram() {
        const std::string mark = "Stored " + std::to_string(++marks);
        progs_Programs.at(static_cast<std::size_t>(progs_ProgramOnScreen() - 1))
            .valuesArray.at(static_cast<std::size_t>(*progsdict_DescProgDict->index)) = mark;
        return mark;
    }
    int marks = 0;
    // Press on the arrow, leave it, release elsewhere: the arrow does not step.
    void dragOff(const std::string& arrow) {
        tk::call({"event", "generate", arrow, "<Enter>", "-x", 3, "-y", 3});
        tk::call({"event", "generate", arrow, "<ButtonPress-1>", "-x", 3, "-y", 3});
        tk::call({"event", "generate", arrow, "<Leave>"});
        tk::call({"event", "generate", arrow, "<ButtonRelease-1>", "-x", 400, "-y", 400, "-state", 256});
        tktest::update();
    }
    // Also leaves a screenshot of it in the temp folder, to look at.
    bool fitsTheScreen(const std::string& w, const std::string& name) {
        tktest::update();
        tktest::waitUntil([&] { return tk::callText({"winfo", "viewable", w}) == "1"; });
        tktest::screenshot((std::filesystem::temp_directory_path() / ("zephrin-" + name + ".png")).string());
        return tk::callInt({"winfo", "reqwidth", w}) <= 1366 - 10 && tk::callInt({"winfo", "reqheight", w}) <= 768 - 40;
    }
};

TEST_F(Popups, TheSettingsPopupShowsTheStoreAndSaveStoresIt) {
    setSetting(optsdict_UnnitSelDict, 2LL);
    setSetting(optsdict_NrPrgDict, 7LL);
    openSettings();
    const std::string w = shell->openPopup()->path();
    EXPECT_EQ(optsField(optsdict_UnnitSelDict).updateVar->get(), "lbf.in");
    EXPECT_EQ(optsField(optsdict_NrPrgDict).updateVar->get(), "7");
    EXPECT_EQ(tk::callText({"winfo", "toplevel", shell->settingsEditor()->optsFrame}), w);
    EXPECT_EQ(shell->settingsEditor()->topLevel, ".");
    EXPECT_TRUE(fitsTheScreen(w, "settings-popup"));

    pauses.clear();
    const std::string mark = markStoredProgram();
    optsField(optsdict_NrPrgDict).updateVar->set("12");
    tktest::click(shell->settingsEditor()->btnSave);
    EXPECT_EQ(slot(optsdict_NrPrgDict), 12);
    // The program on screen is shown again from its store.
    EXPECT_EQ(shown(progsdict_DescProgDict), mark);
    EXPECT_EQ(shownProgram(), storedAsShown(1, progs_TorqueLimitInd));
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(2, app::zephrin_SaveSleep));
    EXPECT_EQ(cget(shell->settingsEditor()->btnSave, "-background"), "grey");
    EXPECT_TRUE(shell->openPopup());  // Save leaves it open
    tktest::focus(shell->settingsEditor()->btnSave);
    tktest::focus(optsField(optsdict_NrPrgDict).widget);
    EXPECT_EQ(cget(shell->settingsEditor()->btnSave, "-background"), "steelblue");

    // Changed without Save, then Close: the store keeps the saved value, the next opening shows it.
    optsField(optsdict_NrPrgDict).updateVar->set("20");
    tktest::click(shell->settingsEditor()->btnClose);
    EXPECT_FALSE(tk::windowExists(w));
    EXPECT_FALSE(shell->settingsEditor());
    EXPECT_EQ(tk::callText({"grab", "current"}), "");
    EXPECT_EQ(slot(optsdict_NrPrgDict), 12);
    openSettings();
    EXPECT_EQ(optsField(optsdict_NrPrgDict).updateVar->get(), "12");
}

TEST_F(Popups, TheUnitArrowsSwitchTheProgramEditorAtOnceAndOnlyWhenTheyStep) {
    openSettings();
    wgui_GuiElement& unit = optsField(optsdict_UnnitSelDict);
    // A step shows the program on screen again from its store, in the new unit, with that unit's
    // torque labels and limits; a press that does not step changes nothing in the editor.
    const auto editorIn = [&](int unitIndex, bool loadedAgain, const std::string& mark) {
        EXPECT_EQ(progs_TorqueLimitInd, unitIndex);
        EXPECT_EQ(labelledUnit(), unitIndex);
        EXPECT_EQ(limitsUnit(), unitIndex);
        EXPECT_EQ(shown(progsdict_DescProgDict) == mark, loadedAgain);
        if (loadedAgain) {
            EXPECT_EQ(shownProgram(), storedAsShown(1, unitIndex));
        }
    };
    struct Press {
        const char* what;
        std::function<void()> press;
        bool steps;
        const char* shown;
        long long slot;
    };
    const std::vector<Press> presses = {
        {"right", [&] { tktest::click(unit.btnInc); }, true, "kgf.cm", 1},
        {"right", [&] { tktest::click(unit.btnInc); }, true, "lbf.in", 2},
        {"right", [&] { tktest::click(unit.btnInc); }, true, "in.oz", 3},
        // At the end it stays, shown again in the same unit.
        {"right at the end", [&] { tktest::click(unit.btnInc); }, true, "in.oz", 3},
        {"left", [&] { tktest::click(unit.btnDec); }, true, "lbf.in", 2},
        {"dragged off the arrow", [&] { dragOff(unit.btnDec); }, false, "lbf.in", 2},
        {"space on the arrow",
         [&] {
             tktest::pressKey(unit.btnDec, "space");
             EXPECT_TRUE(tktest::waitUntil([&] { return unit.updateVar->get() == "kgf.cm"; }, 20000));
         },
         true, "kgf.cm", 1},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.what);
        const std::string mark = markStoredProgram();
        p.press();
        EXPECT_EQ(unit.updateVar->get(), p.shown);
        EXPECT_EQ(slot(optsdict_UnnitSelDict), p.slot);
        editorIn(static_cast<int>(p.slot), p.steps, mark);
    }

    // Closing without Save keeps what the arrows did.
    shell->closePopup();
    EXPECT_EQ(slot(optsdict_UnnitSelDict), 1);
    EXPECT_EQ(progs_TorqueLimitInd, 1);
    EXPECT_EQ(labelledUnit(), 1);

    // A stored code outside the list is shown raw; an arrow steps into the list (right to the
    // first unit, left to the last), and the program editor and the setting follow the field.
    for (const auto& [right, shown, unitIndex] : {std::tuple{true, "cNm", 0LL}, std::tuple{false, "in.oz", 3LL}}) {
        SCOPED_TRACE(shown);
        shell->closePopup();
        setSetting(optsdict_UnnitSelDict, 7LL);
        openSettings();
        wgui_GuiElement& raw = optsField(optsdict_UnnitSelDict);
        EXPECT_EQ(raw.updateVar->get(), "7");
        const std::string mark = markStoredProgram();
        tktest::click(right ? raw.btnInc : raw.btnDec);
        EXPECT_EQ(raw.updateVar->get(), shown);
        EXPECT_EQ(slot(optsdict_UnnitSelDict), unitIndex);
        editorIn(static_cast<int>(unitIndex), true, mark);
    }
}

TEST_F(Popups, StepsTheProgramOnScreenThroughTheUnitsFromItsStoredTorque) {
    const double stored = 15000.0;  // 1.5 cNm
    progs_Programs[0].valuesArray[0].emplace<double>(stored);
    progs_LoadProgramOnScreen();
    openSettings();
    wgui_GuiElement& unit = optsField(optsdict_UnnitSelDict);
    // What the torque field shows, as a number.
    const auto torque = [this] { return values::parseDecimal(shown(progsdict_TorqueTargDict)).value_or(-1); };
    EXPECT_EQ(torque(), 1.5);
    for (double value : {0.15, 0.13, 2.12}) {
        tktest::click(unit.btnInc);
        EXPECT_EQ(torque(), value);
    }
    EXPECT_EQ(progs_TorqueLimitInd, 3);
    EXPECT_EQ(labelledUnit(), 3);
    for (double value : {0.13, 0.15, 1.5}) {
        tktest::click(unit.btnDec);
        EXPECT_EQ(torque(), value);
    }
    EXPECT_EQ(progs_TorqueLimitInd, 0);
    EXPECT_EQ(labelledUnit(), 0);
    const double* after = std::get_if<double>(&progs_Programs[0].valuesArray[0]);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, stored);  // stored torques never move
}

TEST_F(Popups, TheSequencesPopupHostsTheEditorAndForgetsWhatWasNotSaved) {
    tktest::click(shell->widgets().zephrin_BtnSeqs);
    ASSERT_TRUE(shell->sequencesEditor());
    const std::string w = shell->openPopup()->path();
    EXPECT_EQ(tk::callText({"winfo", "toplevel", shell->sequencesEditor()->seqsFrame}), w);
    EXPECT_EQ(shell->sequencesEditor()->topLevel, ".");
    EXPECT_TRUE(fitsTheScreen(w, "sequences-popup"));
    const seqs_SingleSequence stored = seqs_Sequences[0];

    // Changed, then closed with the title-bar button: the table keeps its sequence.
    shell->sequencesEditor()->seqsGuiElements.at(0)->prgWdg->updateVar->set("9");
    tk::call({"eval", tk::callText({"wm", "protocol", w, "WM_DELETE_WINDOW"})});
    tktest::update();
    EXPECT_FALSE(tk::windowExists(w));
    EXPECT_FALSE(shell->sequencesEditor());
    EXPECT_EQ(seqs_Sequences[0], stored);

    tktest::click(shell->widgets().zephrin_BtnSeqs);
    ASSERT_TRUE(shell->sequencesEditor());
    wgui_GuiElement& program = *shell->sequencesEditor()->seqsGuiElements.at(0)->prgWdg;
    EXPECT_EQ(program.updateVar->get(), seqs_ProgramText(stored.prgSeqs[0]));
    program.updateVar->set("9");
    tktest::click(shell->sequencesEditor()->btnSave);
    EXPECT_EQ(seqs_Sequences[0].prgSeqs[0], 9);
    tktest::click(shell->sequencesEditor()->btnClose);
    EXPECT_FALSE(shell->openPopup());
    EXPECT_EQ(tk::callText({"grab", "current"}), "");
}

TEST_F(Popups, EachOpeningBuildsAFreshEditorAndTheLastOneGoesWithItsWindow) {
    openSettings();
    shell->closePopup();
    tktest::click(shell->widgets().zephrin_BtnSeqs);
    EXPECT_FALSE(shell->settingsEditor());
    EXPECT_TRUE(shell->sequencesEditor());
    shell->closePopup();
    EXPECT_FALSE(shell->sequencesEditor());
    shell->closePopup();
    EXPECT_TRUE(tktest::takeBackgroundErrors().empty());
}

// The main window with the real program editor, the unit chosen through the settings pop-up's
// Unit arrows as the operator does it.
class UnitsInTheEditor : public ShellTest {
protected:
    void useUnit(int unit) {
        tktest::click(shell->widgets().zephrin_BtnOpts);
        ASSERT_TRUE(shell->settingsEditor());
        wgui_GuiElement& field =
            *shell->settingsEditor()->optsWdgs.at(static_cast<std::size_t>(optsdict_indexOf(*optsdict_UnnitSelDict)));
        for (int k = 0; k < 3; ++k) tktest::click(field.btnDec);
        for (int k = 0; k < unit; ++k) tktest::click(field.btnInc);
        ASSERT_EQ(progs_TorqueLimitInd, unit);
        shell->closePopup();
    }
};

// In every unit: the target as low as it goes leaves Torque Min no room above zero, and what it
// then shows is a plain zero, never "-0.0". (In lbf.in the target goes down to 0.0.)
TEST_F(UnitsInTheEditor, NoFieldShowsANegativeZero) {
    for (int unit = 0; unit < 4; ++unit) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        useUnit(unit);
        type(progsdict_TorqueMinDict, "0");
        type(progsdict_TorqueTargDict, "0");
        type(progsdict_TorqueMinDict, "5");
        EXPECT_NE(shown(progsdict_TorqueMinDict), "-0.0");
        if (unit == 2) {
            EXPECT_EQ(shown(progsdict_TorqueTargDict), "0.0");
            EXPECT_EQ(shown(progsdict_TorqueMinDict), "0.0");
        }
        for (const wgui_GuiElement* f : editor().progsParamsWdg) EXPECT_NE(f->updateVar->get(), "-0.0") << f->labelTxt;
    }
}

// The box after a text that is no number names the value the field shows afterwards, in the
// field's unit.
TEST_F(UnitsInTheEditor, TheInvalidValueBoxNamesWhatTheFieldIsResetTo) {
    for (int unit = 0; unit < 4; ++unit) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        useUnit(unit);
        for (const guiElementDictPtr& rec :
             {progsdict_TorqueTargDict, progsdict_TorqueMaxDict, progsdict_TorqueMinDict}) {
            SCOPED_TRACE(rec->labelTxt.value_or(""));
            tktest::dialogs().clear();
            type(rec, "abc");
            const auto boxes = tktest::dialogs().callsOf(tktest::DialogCall::Kind::Error);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, "Invalid value!\nResetting to default value: " + shown(rec));
        }
    }
}

}  // namespace
