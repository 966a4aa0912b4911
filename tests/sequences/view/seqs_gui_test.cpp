// The sequence editor under Xvfb, driven as a person would: chooser, steps, Save, double
// clicks and the bar-code pop-up.
#include "gui/palette.h"
#include "sequences/seqs.h"
#include "sequences/seqsdict.h"
#include "sequences/view/seqs_gui.h"
#include "tk/data_files.h"
#include "tk/interp.h"
#include "tk/popup.h"
#include "tk/widgets.h"
#include "tktest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace {

using tktest::cget;
}  // namespace

// Readable failures for whole-table comparisons.
void PrintTo(const seqs_SingleSequence& s, std::ostream* os) {
    *os << "{\"" << s.seqBarCode << "\"";
    for (int k = 0; k < seqs_StepsNum; ++k) {
        *os << " [" << (s.enable[k] ? "on " : "off ") << s.prgSeqs[k] << ' ' << s.prgSeqsLinks[k] << ' '
            << s.prgSeqsLinkTime[k] << ']';
    }
    *os << '}';
}

namespace {

using tktest::gridInfo;

// Mouse button `button` pressed and released at the middle of path, as a person would.
void buttonClick(const std::string& path, int button) {
    tk::call({"update", "idletasks"});
    const long long x = tk::callInt({"winfo", "width", path}) / 2;
    const long long y = tk::callInt({"winfo", "height", path}) / 2;
    tk::call({"event", "generate", path, "<Enter>", "-x", x, "-y", y});
    tk::call({"event", "generate", path, "<ButtonPress>", "-button", button, "-x", x, "-y", y});
    tk::call({"event", "generate", path, "<ButtonRelease>", "-button", button, "-x", x, "-y", y, "-state",
              256 << (button - 1)});
    tktest::update();
}

// First button pressed on path, the pointer dragged off it, released outside.
void pressAndDragOff(const std::string& path) {
    tk::call({"update", "idletasks"});
    tk::call({"event", "generate", path, "<Enter>", "-x", 3, "-y", 3});
    tk::call({"event", "generate", path, "<ButtonPress-1>", "-x", 3, "-y", 3});
    tk::call({"event", "generate", path, "<Leave>", "-x", -40, "-y", -40});
    tk::call({"event", "generate", path, "<ButtonRelease-1>", "-x", -40, "-y", -40, "-state", 256});
    tktest::update();
}

void doubleClick(const std::string& path) {
    for (int i = 0; i < 2; ++i) {
        tk::call({"event", "generate", path, "<ButtonPress-1>", "-x", 4, "-y", 4});
        tk::call({"event", "generate", path, "<ButtonRelease-1>", "-x", 4, "-y", 4, "-state", 256});
    }
    tktest::update();
}

// A table as a download may leave it: values outside the editor's limits and a gap in the
// steps in use.
seqs_SeqArray sampleTable() {
    seqs_SeqArray t = seqs_SeqsData().seqArray;
    seqs_SingleSequence& a = t[0];
    a.seqBarCode = "A-1";
    for (int k = 0; k < 3; ++k) a.enable[k] = true;
    a.prgSeqs[0] = 5;
    a.prgSeqs[1] = 6;
    a.prgSeqs[2] = 7;
    a.prgSeqsLinks[1] = 1;
    a.prgSeqsLinks[2] = 2;
    a.prgSeqsLinkTime[0] = 23;
    a.prgSeqsLinkTime[1] = 100;
    seqs_SingleSequence& b = t[1];
    b.seqBarCode = "BBBBBBBBBBBBBBBB";
    b.enable[0] = true;
    b.enable[1] = false;
    b.enable[2] = true;
    b.prgSeqs = {9, 12, 99, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    b.prgSeqsLinks[2] = 5;
    b.prgSeqsLinkTime[2] = 200;
    b.prgSeqsLinkTime[3] = 0;
    for (std::size_t s = 2; s < t.size(); ++s) t[s].seqBarCode = std::string(1, static_cast<char>('A' + s));
    t[3].seqBarCode = std::string("D\0\0E", 4);  // bytes from the controller, NULs included
    return t;
}

class SeqsEditor : public ::testing::Test {
protected:
    void SetUp() override {
        seqs_Sequences = seqs_SeqsData().seqArray;
        top = tk::childPath(".", tk::uniqueName("seqsPopup"));
        tk::call({"toplevel", top, "-background", gui::tarvioCommonBg});
        tk::call({"wm", "geometry", top, "+30+40"});
        frame = tk::childPath(top, "frame");
        tk::call({"frame", frame, "-background", gui::tarvioCommonBg});
        tk::call({"grid", frame, "-column", 0, "-row", 0});
        tktest::update();
    }
    void TearDown() override {
        editor.reset();
        seqs_Sequences = seqs_SeqsData().seqArray;
    }

    seqs_SeqsGui& build() {
        editor = std::make_unique<seqs_SeqsGui>(frame, top, tk::dataFolder());
        tktest::update();
        return *editor;
    }

    std::string letter() const { return seqs_CurrSeqsUpdVar->get(); }
    seqs_SeqsElementGui& step(std::size_t k) { return *editor->seqsGuiElements.at(k); }
    std::string prg(std::size_t k) { return step(k).prgWdg->updateVar->get(); }
    std::string mode(std::size_t k) { return step(k).trWdg->updateVar->get(); }
    std::string time(std::size_t k) { return step(k).timeWdg->updateVar->get(); }
    void next() { tktest::click(editor->chooseSeqSel->btnInc); }
    void prev() { tktest::click(editor->chooseSeqSel->btnDec); }

    bool stepOpen(std::size_t k) {
        const auto& el = step(k);
        return el.enable && cget(el.prgWdg->widget, "-state") == "normal" &&
               cget(el.trWdg->btnDec, "-state") == "normal" && cget(el.trWdg->btnInc, "-state") == "normal" &&
               cget(el.prgWdg->btnKeyboard, "-state") == "normal";
    }
    bool stepLocked(std::size_t k) {
        const auto& el = step(k);
        return !el.enable && cget(el.prgWdg->widget, "-state") == "disabled" &&
               cget(el.trWdg->btnDec, "-state") == "disabled" && cget(el.trWdg->btnInc, "-state") == "disabled" &&
               cget(el.timeWdg->widget, "-state") == "disabled" &&
               cget(el.prgWdg->btnKeyboard, "-state") == "disabled" &&
               cget(el.timeWdg->btnKeyboard, "-state") == "disabled";
    }
    bool timeEditable(std::size_t k) {
        const auto& el = step(k);
        const bool entry = cget(el.timeWdg->widget, "-state") == "normal";
        EXPECT_EQ(entry, cget(el.timeWdg->btnKeyboard, "-state") == "normal");
        return entry;
    }

    std::string top;
    std::string frame;
    std::unique_ptr<seqs_SeqsGui> editor;
};

// ---- Construction -------------------------------------------------------------------------

TEST_F(SeqsEditor, OpensOnSequenceAWithOnlyStepOneInUse) {
    build();
    EXPECT_EQ(tk::callText({editor->seqsFrame, "cget", "-text"}), "SEQUENCE SETTINGS");
    EXPECT_EQ(letter(), "A");
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "");
    ASSERT_EQ(editor->seqsGuiElements.size(), 16u);
    EXPECT_EQ(prg(0), "1");
    EXPECT_EQ(mode(0), "Time");
    EXPECT_EQ(time(0), "0.3");
    EXPECT_TRUE(stepOpen(0));
    EXPECT_TRUE(timeEditable(0));
    for (std::size_t k = 1; k < 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(prg(k), "0");
        EXPECT_EQ(mode(k), "Time");
        EXPECT_EQ(time(k), "0.3");
        EXPECT_TRUE(stepLocked(k));
        EXPECT_EQ(cget(step(k).prgWdg->widget, "-relief"), "solid");
        EXPECT_EQ(cget(step(k).prgWdg->Label, "-relief"), "solid");
        EXPECT_EQ(tk::callText({step(k).prgWdg->Label, "cget", "-text"}), "Prog " + std::to_string(k + 1));
        EXPECT_EQ(tk::callText({step(k).trWdg->Label, "cget", "-text"}), "Link  " + std::to_string(k + 1));
    }
    // Steps 1 to 8 in the left column, 9 to 16 in the right one, top to bottom.
    for (std::size_t k = 0; k < 16; ++k) {
        const std::string container = tk::callText({"winfo", "parent", step(k).frame});
        EXPECT_EQ(tk::callText({"winfo", "parent", container}), k < 8 ? editor->rightFrameL : editor->rightFrameR);
        EXPECT_EQ(gridInfo(container)["-row"], std::to_string((k % 8) * 2));
    }
    EXPECT_EQ(cget(editor->btnSave, "-text"), "Save");
    EXPECT_EQ(cget(editor->btnClose, "-text"), "Close");
    EXPECT_EQ(cget(editor->btnClose, "-command"), "");
    EXPECT_EQ(seqs_Sequences, seqs_SeqsData().seqArray);
}

TEST_F(SeqsEditor, ShowsWhatTheTableHoldsAndReopensUnchanged) {
    seqs_Sequences = sampleTable();
    seqs_Sequences[0].prgSeqsLinks[3] = 7;  // a mode the option list has no text for
    const seqs_SeqArray before = seqs_Sequences;
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        build();
        EXPECT_EQ(letter(), "A");
        EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "A-1");
        EXPECT_EQ(prg(0), "5");
        EXPECT_EQ(time(0), "2.3");
        EXPECT_EQ(mode(1), "Ok");
        EXPECT_EQ(time(1), "10.0");
        EXPECT_EQ(mode(2), "Auto");
        EXPECT_EQ(mode(3), "7");
        EXPECT_TRUE(stepOpen(0) && stepOpen(1) && stepOpen(2));
        EXPECT_TRUE(timeEditable(0));
        EXPECT_FALSE(timeEditable(1));
        EXPECT_FALSE(timeEditable(2));
        EXPECT_TRUE(stepLocked(3));
        editor.reset();
        tk::call({"destroy", frame});  // the shell destroys its pop-up, and the editor's widgets with it
        frame = tk::childPath(top, tk::uniqueName("frame"));
        tk::call({"frame", frame});
        tk::call({"grid", frame});
        EXPECT_EQ(seqs_Sequences, before);
    }
}

TEST_F(SeqsEditor, FitsTheScreen) {
    seqs_Sequences = sampleTable();
    build();
    tk::call({"update", "idletasks"});
    EXPECT_LE(tk::callInt({"winfo", "reqwidth", top}), 1366);
    EXPECT_LE(tk::callInt({"winfo", "reqheight", top}), 768);
    if (const char* dir = std::getenv("ZEPHRIN_SCREENSHOT_DIR")) {
        tk::call({"wm", "geometry", top, "+0+0"});
        tk::call({"raise", top});
        tktest::update();
        tktest::screenshot((std::filesystem::path(dir) / "sequence_editor.png").string());
    }
}

// The longest value of every field shows whole: program 64, time 10.0, every transition text,
// a bar code of 16 characters. A screenshot is left in the temp folder to look at.
TEST_F(SeqsEditor, EveryFieldShowsItsLongestValueWhole) {
    seqs_SingleSequence& a = seqs_Sequences[0];
    a.seqBarCode = "0123456789ABCDEF";
    for (int k = 0; k < seqs_StepsNum; ++k) {
        a.enable[k] = true;
        a.prgSeqs[k] = 64;
        a.prgSeqsLinkTime[k] = 100;
        a.prgSeqsLinks[k] = k % 3;
    }
    build();
    tk::call({"wm", "geometry", top, "+0+0"});
    tk::call({"raise", top});
    tktest::update();
    EXPECT_EQ(tktest::textClipped(editor->barcodeEntry->widget), "");
    EXPECT_EQ(tktest::textClipped(editor->chooseSeqSel->widget), "");
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(time(k), "10.0");
        EXPECT_EQ(tktest::textClipped(step(k).prgWdg->widget), "");
        EXPECT_EQ(tktest::textClipped(step(k).timeWdg->widget), "");
        EXPECT_EQ(tktest::textClipped(step(k).trWdg->widget), "");
    }
    tktest::screenshot((std::filesystem::temp_directory_path() / "zephrin-sequence-editor-longest.png").string());
    EXPECT_LE(tk::callInt({"winfo", "reqwidth", top}), 1366);
    EXPECT_LE(tk::callInt({"winfo", "reqheight", top}), 768);
}

// ---- Switching --------------------------------------------------------------------------

TEST_F(SeqsEditor, MovingThroughAllSequencesWithoutEditsLeavesTheTable) {
    seqs_Sequences = sampleTable();
    const seqs_SeqArray before = seqs_Sequences;
    build();
    next();
    EXPECT_EQ(letter(), "B");
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "BBBBBBBBBBBBBBBB");
    EXPECT_EQ(prg(2), "99");
    EXPECT_EQ(mode(2), "5");
    EXPECT_EQ(time(2), "20.0");
    EXPECT_EQ(time(3), "0.0");
    EXPECT_TRUE(stepOpen(0));
    EXPECT_TRUE(stepLocked(1));
    EXPECT_TRUE(stepOpen(2));
    EXPECT_TRUE(timeEditable(2));  // an unknown mode leaves the time editable
    prev();
    EXPECT_EQ(letter(), "A");
    EXPECT_EQ(seqs_Sequences, before);

    for (int i = 0; i < 9; ++i) next();  // the last presses at "H" do nothing
    EXPECT_EQ(letter(), "H");
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "H");
    for (int i = 0; i < 9; ++i) prev();
    EXPECT_EQ(letter(), "A");
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "A-1");
    EXPECT_EQ(seqs_Sequences, before);
}

TEST_F(SeqsEditor, TheArrowStoresTheSequenceOnScreenAndShowsItsNeighbour) {
    build();
    prev();  // at "A": nothing
    EXPECT_EQ(letter(), "A");
    step(0).prgWdg->updateVar->set("12");
    tktest::click(step(0).trWdg->btnInc);
    editor->barcodeEntry->updateVar->set("XYZ");
    doubleClick(step(1).prgWdg->widget);
    step(1).prgWdg->updateVar->set("3");  // kept even though the step is switched off next
    doubleClick(step(2).prgWdg->widget);
    doubleClick(step(1).prgWdg->widget);
    step(1).prgWdg->updateVar->set("4");
    next();
    EXPECT_EQ(letter(), "B");
    const seqs_SingleSequence& a = seqs_Sequences[0];
    EXPECT_EQ(a.seqBarCode, "XYZ");
    EXPECT_EQ(a.prgSeqs[0], 12);
    EXPECT_EQ(a.prgSeqsLinks[0], 1);
    EXPECT_FALSE(a.enable[1]);  // switched off again: stored off, with what its field shows
    EXPECT_EQ(a.prgSeqs[1], 4);
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "");
    EXPECT_EQ(prg(0), "1");
    EXPECT_EQ(mode(0), "Time");
    EXPECT_TRUE(timeEditable(0));
    for (std::size_t s = 1; s < 8; ++s) EXPECT_EQ(seqs_Sequences[s], seqs_SingleSequence());
}

// Only the first button over the arrow (or the keyboard) moves the chooser, and storing and
// showing go with it: the letter always names the sequence in the fields.
TEST_F(SeqsEditor, OnlyARealArrowPressSwitches) {
    seqs_Sequences = sampleTable();
    const seqs_SeqArray before = seqs_Sequences;
    build();
    step(0).prgWdg->updateVar->set("33");
    const std::string arrow = editor->chooseSeqSel->btnInc;
    buttonClick(arrow, 3);  // right click
    buttonClick(arrow, 2);
    buttonClick(arrow, 4);  // wheel
    buttonClick(arrow, 5);
    pressAndDragOff(arrow);
    EXPECT_EQ(letter(), "A");
    EXPECT_EQ(prg(0), "33");
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "A-1");
    EXPECT_EQ(seqs_Sequences, before);

    tktest::click(editor->btnSave);  // saves A, the sequence on screen, and nothing else
    seqs_SeqArray expected = before;
    expected[0].prgSeqs[0] = 33;
    EXPECT_EQ(seqs_Sequences, expected);

    // The arrow's own command from the keyboard switches, storing first.
    step(0).prgWdg->updateVar->set("34");
    tktest::pressKey(arrow, "space");
    EXPECT_TRUE(tktest::waitUntil([&] { return letter() == "B"; }));  // Tk invokes 100 ms later
    EXPECT_EQ(prg(0), "9");
    expected[0].prgSeqs[0] = 34;
    EXPECT_EQ(seqs_Sequences, expected);
}

// ---- Saving -----------------------------------------------------------------------------

TEST_F(SeqsEditor, SaveChangesOnlyTheSequenceOnTheChooser) {
    seqs_Sequences = sampleTable();
    build();
    next();
    next();
    ASSERT_EQ(letter(), "C");
    step(0).prgWdg->updateVar->set("");
    step(0).timeWdg->updateVar->set("2.3");
    tktest::click(step(0).trWdg->btnInc);
    seqs_SeqArray expected = seqs_Sequences;
    tktest::click(editor->btnSave);
    expected[2].prgSeqs[0] = 0;
    expected[2].prgSeqsLinkTime[0] = 23;
    expected[2].prgSeqsLinks[0] = 1;
    EXPECT_EQ(seqs_Sequences, expected);
    EXPECT_EQ(prg(0), "0");
    EXPECT_EQ(time(0), "2.3");
    EXPECT_EQ(cget(editor->btnSave, "-background"), gui::tarvioGrey);
    EXPECT_EQ(tk::callText({"focus"}), editor->btnSave);
    tktest::focus(step(0).prgWdg->widget);
    EXPECT_EQ(cget(editor->btnSave, "-background"), gui::tarvioBlue);
}

// Text still being typed in the focused field is evaluated before Save or a move stores it.
TEST_F(SeqsEditor, TypedTextIsCheckedBeforeItIsStored) {
    build();
    doubleClick(step(1).prgWdg->widget);
    step(0).prgWdg->updateVar->set("");
    tktest::typeText(step(0).prgWdg->widget, "99");
    ASSERT_EQ(prg(0), "99");  // not evaluated yet
    tktest::click(editor->btnSave);
    EXPECT_EQ(seqs_Sequences[0].prgSeqs[0], 64);
    EXPECT_EQ(prg(0), "64");

    step(1).timeWdg->updateVar->set("");
    tktest::typeText(step(1).timeWdg->widget, "50");
    tktest::click(editor->btnSave);
    EXPECT_EQ(seqs_Sequences[0].prgSeqsLinkTime[1], 100);
    EXPECT_EQ(time(1), "10.0");

    step(1).timeWdg->updateVar->set("");
    tktest::typeText(step(1).timeWdg->widget, "1.25");
    next();
    EXPECT_EQ(seqs_Sequences[0].prgSeqsLinkTime[1], 12);

    // Text that is no number at all: the field's own check resets it, with its box.
    prev();
    step(0).prgWdg->updateVar->set("");
    tktest::typeText(step(0).prgWdg->widget, "x");
    tktest::click(editor->btnSave);
    EXPECT_EQ(seqs_Sequences[0].prgSeqs[0], 1);
    EXPECT_EQ(tktest::dialogs().callsOf(tktest::DialogCall::Kind::Error).size(), 1u);
}

TEST_F(SeqsEditor, APersonCanEditAllEightSequences) {
    build();
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        ASSERT_EQ(letter(), std::string(1, static_cast<char>('A' + s)));
        step(0).prgWdg->updateVar->set("");
        tktest::typeText(step(0).prgWdg->widget, std::to_string(10 + s));
        tktest::pressKey(step(0).prgWdg->widget, "Return");
        tktest::click(editor->btnKeyboard);
        ASSERT_TRUE(editor->barcodeEntryPopup && editor->barcodeEntryPopup->exists());
        tktest::click(editor->barcodeKeyboard->rows[0][static_cast<std::size_t>(s)]->key);  // digit s+1
        tktest::click(editor->barcodeKeyboard->okKey()->key);
        if (s < 7) {
            next();
        } else {
            tktest::click(editor->btnSave);
        }
    }
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(seqs_Sequences[static_cast<std::size_t>(s)].prgSeqs[0], 10 + s);
        EXPECT_EQ(seqs_Sequences[static_cast<std::size_t>(s)].seqBarCode, std::to_string(s + 1));
    }
}

// ---- Steps on and off -------------------------------------------------------------------

TEST_F(SeqsEditor, DoubleClickSwitchesStepsAsAPrefix) {
    seqs_SingleSequence& a = seqs_Sequences[0];
    for (int k = 0; k < 3; ++k) a.enable[k] = true;
    a.prgSeqsLinks[3] = 1;  // step 4 waits for Ok
    a.prgSeqs[3] = 0;
    a.prgSeqsLinkTime[3] = 50;
    build();
    doubleClick(step(0).prgWdg->widget);  // step 1 never changes
    EXPECT_TRUE(stepOpen(0));
    doubleClick(step(4).prgWdg->widget);  // step 5: step 4 is off
    EXPECT_TRUE(stepLocked(4));
    doubleClick(step(3).prgWdg->widget);
    EXPECT_TRUE(stepOpen(3));
    EXPECT_EQ(prg(3), "1");
    EXPECT_EQ(time(3), "0.3");
    EXPECT_EQ(mode(3), "Ok");
    EXPECT_FALSE(timeEditable(3));
    EXPECT_EQ(cget(step(3).prgWdg->widget, "-relief"), "raised");
    EXPECT_EQ(cget(step(3).trWdg->Label, "-relief"), "raised");

    for (std::size_t k = 4; k < 6; ++k) doubleClick(step(k).prgWdg->widget);
    for (std::size_t k = 0; k < 6; ++k) step(k).prgWdg->updateVar->set(std::to_string(20 + k));
    doubleClick(step(2).prgWdg->widget);
    EXPECT_EQ(prg(0), "20");
    EXPECT_EQ(prg(1), "21");
    EXPECT_TRUE(stepOpen(0) && stepOpen(1));
    for (std::size_t k = 2; k < 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(stepLocked(k));
        EXPECT_EQ(prg(k), "0");
        EXPECT_EQ(time(k), "0.3");
        EXPECT_EQ(cget(step(k).timeWdg->widget, "-relief"), "solid");
    }
    EXPECT_EQ(mode(3), "Ok");                    // modes are kept
    EXPECT_EQ(seqs_Sequences[0].prgSeqs[3], 0);  // the table takes changes only when stored
}

TEST_F(SeqsEditor, DoubleClickOnAGapLeftByADownload) {
    seqs_Sequences[0].enable[2] = true;  // steps 1 and 3 in use, 2 not
    build();
    EXPECT_TRUE(stepLocked(1));
    EXPECT_TRUE(stepOpen(2));
    doubleClick(step(1).prgWdg->widget);
    EXPECT_TRUE(stepOpen(1));
    doubleClick(step(2).prgWdg->widget);
    for (std::size_t k = 2; k < 16; ++k) EXPECT_TRUE(stepLocked(k));
    EXPECT_TRUE(stepOpen(1));
}

// ---- Step element -----------------------------------------------------------------------

TEST_F(SeqsEditor, TransitionArrowsAndTheTimeField) {
    build();
    struct Case {
        bool right;
        const char* after;
        bool timeEditable;
    };
    const Case cases[] = {
        {false, "Time", true}, {true, "Ok", false},   {true, "Auto", false}, {true, "Auto", false},
        {false, "Ok", false},  {false, "Time", true}, {false, "Time", true},
    };
    step(0).timeWdg->updateVar->set("4.5");
    for (const auto& c : cases) {
        tktest::click(c.right ? step(0).trWdg->btnInc : step(0).trWdg->btnDec);
        EXPECT_EQ(mode(0), c.after);
        EXPECT_EQ(timeEditable(0), c.timeEditable) << c.after;
        EXPECT_EQ(time(0), "4.5");  // a locked time keeps its value
    }
    // Other buttons and drags move nothing, and the time field stays with the mode.
    buttonClick(step(0).trWdg->btnInc, 3);
    pressAndDragOff(step(0).trWdg->btnInc);
    EXPECT_EQ(mode(0), "Time");
    EXPECT_TRUE(timeEditable(0));
    // A step not in use: its arrows do nothing.
    tktest::click(step(1).trWdg->btnInc);
    EXPECT_EQ(mode(1), "Time");
    EXPECT_TRUE(stepLocked(1));
}

TEST_F(SeqsEditor, KeyboardButtonReliefFollowsCheckModeOnly) {
    build();
    tktest::click(step(0).trWdg->btnInc);  // Time -> Ok: locked by the arrow, relief untouched
    EXPECT_EQ(cget(step(0).timeWdg->btnKeyboard, "-relief"), "raised");
    step(0).check_Mode();
    EXPECT_EQ(cget(step(0).timeWdg->btnKeyboard, "-relief"), "solid");
    tktest::click(step(0).trWdg->btnDec);  // Ok -> Time: works again, still solid
    EXPECT_EQ(cget(step(0).timeWdg->btnKeyboard, "-state"), "normal");
    EXPECT_EQ(cget(step(0).timeWdg->btnKeyboard, "-relief"), "solid");
    step(0).trWdg->updateVar->set("");
    step(0).check_Mode();
    EXPECT_TRUE(timeEditable(0));
}

// A mode from the controller that the option list has no text for is shown as its number and
// kept, unless the operator steps it into the list.
TEST_F(SeqsEditor, ModeOutsideTheListIsShownAndKept) {
    seqs_Sequences = sampleTable();
    seqs_Sequences[1].enable[2] = true;
    build();
    next();
    ASSERT_EQ(mode(2), "5");
    tktest::click(step(2).trWdg->btnInc);  // past the end already: nothing
    EXPECT_EQ(mode(2), "5");
    tktest::click(editor->btnSave);
    EXPECT_EQ(seqs_Sequences[1].prgSeqsLinks[2], 5);
    tktest::click(step(2).trWdg->btnDec);
    EXPECT_EQ(mode(2), "Auto");
    EXPECT_FALSE(timeEditable(2));
    tktest::click(editor->btnSave);
    EXPECT_EQ(seqs_Sequences[1].prgSeqsLinks[2], 2);
}

// ---- Bar-code pop-up --------------------------------------------------------------------

TEST_F(SeqsEditor, BarcodePopupTypesIntoTheFieldAndHandsTheGrabBack) {
    tk::grabModal(top);
    build();
    const std::string& var = editor->barcodeEntry->updateVar->tkName();
    ASSERT_FALSE(var.empty());
    auto open = [&] {
        tktest::click(editor->btnKeyboard);
        EXPECT_TRUE(editor->barcodeEntryPopup && editor->barcodeEntryPopup->exists());
        EXPECT_EQ(tk::callText({"grab", "current"}), editor->barcodeEntryPopup->path());
        EXPECT_EQ(tk::callText({"wm", "title", editor->barcodeEntryPopup->path()}), "Enter Barcode");
        return editor->barcodeEntryPopup->path();
    };
    auto closedWithGrabBack = [&](const std::string& popup) {
        EXPECT_FALSE(tk::windowExists(popup));
        EXPECT_EQ(tk::callText({"grab", "current"}), top);
    };
    auto keyAt = [&](std::size_t row, std::size_t col) -> keyboard_Key& {
        return *editor->barcodeKeyboard->rows.at(row).at(col);
    };

    // ESC keeps what was typed, character by character in the field behind.
    std::string popup = open();
    tk::call({"update", "idletasks"});
    EXPECT_EQ(tk::callInt({"winfo", "x", popup}), tk::callInt({"winfo", "x", top}) + 20);
    tktest::click(keyAt(1, 0).key);  // q
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "q");
    tktest::click(editor->barcodeKeyboard->shiftKey()->key);
    EXPECT_EQ(keyAt(1, 1).caption(), "W");
    EXPECT_EQ(editor->barcodeKeyboard->shiftKey()->caption(), "shift");
    tktest::click(keyAt(1, 1).key);
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "qW");
    tktest::click(editor->barcodeKeyboard->shiftKey()->key);
    EXPECT_EQ(keyAt(1, 1).caption(), "w");
    EXPECT_EQ(editor->barcodeKeyboard->shiftKey()->caption(), "SHIFT");
    tktest::click(editor->barcodeKeyboard->shiftKey()->key);
    tktest::click(editor->barcodeKeyboard->escKey()->key);
    closedWithGrabBack(popup);
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "qW");

    // Reopened: lower case again. OK keeps the text too.
    popup = open();
    EXPECT_EQ(keyAt(1, 1).caption(), "w");
    tktest::click(keyAt(0, 0).key);
    tktest::click(editor->barcodeKeyboard->okKey()->key);
    closedWithGrabBack(popup);
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "qW1");

    // The window's close box: more than 16 characters are cut as it closes, with the field's box.
    popup = open();
    for (int i = 0; i < 15; ++i) tktest::click(keyAt(0, 1).key);
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "qW1" + std::string(15, '2'));  // no limit while typing
    tk::call({"uplevel", "#0", tk::callText({"wm", "protocol", popup, "WM_DELETE_WINDOW"})});
    tktest::update();
    closedWithGrabBack(popup);
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "qW1" + std::string(13, '2'));
    const auto boxes = tktest::dialogs().callsOf(tktest::DialogCall::Kind::Error);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].text, "Too Many Characters Inserted!");

    tktest::click(editor->btnSave);
    EXPECT_EQ(seqs_Sequences[0].seqBarCode, "qW1" + std::string(13, '2'));
}

TEST_F(SeqsEditor, BarcodeFieldTakesSixteenCharacters) {
    build();
    tktest::typeText(editor->barcodeEntry->widget, "0123456789ABCDEFG");
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "0123456789ABCDEF");
    EXPECT_EQ(tktest::dialogs().callsOf(tktest::DialogCall::Kind::Error).size(), 1u);
}

// A bar code from the controller comes padded with NULs to 16 characters: the field shows the
// characters alone, takes 16 of its own, and a bar code left as shown goes back unchanged.
TEST_F(SeqsEditor, ABarcodePaddedWithNulsShowsItsCharactersAndKeepsItsPadding) {
    const std::string padded = std::string("XY") + std::string(14, '\0');
    seqs_Sequences[0].seqBarCode = padded;
    seqs_Sequences[1].seqBarCode = std::string("B7  ") + std::string(12, '\0');
    const seqs_SeqArray before = seqs_Sequences;
    build();
    const std::string entry = editor->barcodeEntry->widget;
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "XY");
    EXPECT_EQ(tk::callText({entry, "get"}), "XY");
    next();
    EXPECT_EQ(tk::callText({entry, "get"}), "B7");
    prev();
    tktest::click(editor->btnSave);
    EXPECT_EQ(seqs_Sequences, before);  // padding and blanks kept, byte for byte

    // Typed on to the full 16 characters: no box; the 17th is one too many.
    tk::call({entry, "icursor", "end"});
    tktest::typeText(entry, "0123456789ABCD");
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "XY0123456789ABCD");
    EXPECT_TRUE(tktest::dialogs().calls().empty());
    tktest::click(editor->btnSave);
    EXPECT_EQ(seqs_Sequences[0].seqBarCode, "XY0123456789ABCD");
    tktest::typeText(entry, "E");
    EXPECT_EQ(editor->barcodeEntry->updateVar->get(), "XY0123456789ABCD");
    EXPECT_EQ(tktest::dialogs().callsOf(tktest::DialogCall::Kind::Error).size(), 1u);
}

// ---- Lifetime ---------------------------------------------------------------------------

TEST_F(SeqsEditor, WidgetsOutlivingTheEditorAreDisarmed) {
    build();
    const std::string arrow = editor->chooseSeqSel->btnInc;
    const std::string save = editor->btnSave;
    const std::string stepArrow = step(0).trWdg->btnInc;
    const std::string entry = step(1).prgWdg->widget;
    const std::string keyboardButton = editor->btnKeyboard;
    tk::grabModal(top);
    tktest::click(keyboardButton);
    const std::string popup = editor->barcodeEntryPopup->path();
    editor.reset();  // an open bar-code pop-up goes with it, and the grab comes back
    EXPECT_FALSE(tk::windowExists(popup));
    EXPECT_EQ(tk::callText({"grab", "current"}), top);
    tktest::click(arrow);
    tktest::click(save);
    tktest::click(stepArrow);
    tktest::click(keyboardButton);
    doubleClick(entry);
    tktest::focus(save);
    tktest::focus(entry);
    EXPECT_TRUE(tktest::takeBackgroundErrors().empty());
    EXPECT_EQ(seqs_Sequences, seqs_SeqsData().seqArray);
}

}  // namespace
