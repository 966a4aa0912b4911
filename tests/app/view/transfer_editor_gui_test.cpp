// UPLOAD and DOWNLOAD with the program editor the application itself builds into the main
// window, against the simulator over TCP: where the upload checks the program on screen, how a
// download refreshes the editor, an upload refused because the program on screen cannot be
// saved, and one whole working cycle of an operator.

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "programs/progsdict.h"
#include "transfer/program_codec.h"
#include "transfer/regmap.h"
#include "transfer/sequence_codec.h"
#include "transfer_fixture.h"

namespace {

using namespace apptest;
using tktest::DialogCall;
namespace text = transfer::text;

double num(const values::Value& v) {
    if (const auto* i = std::get_if<long long>(&v)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&v)) return *d;
    ADD_FAILURE() << "not a number: " << std::get<std::string>(v);
    return NAN;
}

std::size_t at(const guiElementDictPtr& rec) { return static_cast<std::size_t>(*rec->index); }

class EditorTransfer : public TransferGui {
protected:
    void SetUp() override {
        // The 64 programs as the program starts with them, whatever an earlier test left.
        progs_InitData(progs_TkVarFactory());
        for (const guiElementDictPtr& rec : progsdict_Dictionaries)
            rec->updateVar->setValue(rec->default_.value_or(values::Value(std::string())));
        progs_Programs.clear();
        progs_CreatePrograms();
        startTransfers();
        defaults = progs_Programs.at(0).valuesArray;
    }

    std::string state(const guiElementDictPtr& rec) { return tktest::cget(field(rec).widget, "-state"); }

    // A value written into a field, then evaluated as when the operator leaves it.
    void put(const guiElementDictPtr& rec, const std::string& value) {
        field(rec).updateVar->set(value);
        field(rec).entryEval();
        tktest::update();
    }
    // A click on the field's right (inc) or left arrow.
    void arrow(const guiElementDictPtr& rec, bool inc) {
        showTab(rec);
        tktest::click(inc ? field(rec).btnInc : field(rec).btnDec);
    }

    std::vector<values::Value> controllerProgram(int number) {
        return transfer_DecodeProgramBlock(sim.program(number - 1));
    }
    void setControllerProgram(int number, const std::vector<values::Value>& values) {
        const transfer_EncodedBlock block = transfer_EncodeProgramBlock(values, number);
        ASSERT_TRUE(block.ok()) << transfer_ProblemsText(block.problems);
        sim.setHoldings(transfer_ProgBlockAddr(number - 1), block.registers);
    }
    seqs_SingleSequence controllerSequence(int index) {
        seqs_SingleSequence seq;
        transfer_DecodeSequenceBlock(sim.sequence(index), seq);
        return seq;
    }

    void upload() {
        tktest::dialogs().clear();
        tktest::dialogs().answerYesNo(true);
        tktest::click(shell->widgets().zephrin_BtnUpl);
        finish();
        ASSERT_EQ(transfers->lastResult(), transfer::Result::Done);
        ASSERT_EQ(tktest::dialogs().calls().back(),
                  (DialogCall{DialogCall::Kind::Info, "OK", std::string(text::kUploaded)}));
    }
    void download() {
        tktest::dialogs().clear();
        tktest::click(shell->widgets().zephrin_BtnDnwl);
        finish();
        ASSERT_EQ(transfers->lastResult(), transfer::Result::Done);
        ASSERT_EQ(tktest::dialogs().calls(),
                  (std::vector<DialogCall>{{DialogCall::Kind::Info, "OK", std::string(text::kDownloaded)}}));
    }

    std::vector<values::Value> defaults;  // program 1 as the editor starts
};

TEST_F(EditorTransfer, UploadChecksEveryProgramRightBeforeEncodingItTheOneOnScreenToo) {
    connect();
    // Program 1, on screen: Run Time off, Min Time 3.0, Max Time 10.0; PVT Angle 500, then
    // Angle Max lowered to 300. Program 2 holds the same values in its list.
    arrow(progsdict_MinTimeOnOffDict, true);
    arrow(progsdict_MaxTimeOnOffDict, true);
    ASSERT_EQ(shown(progsdict_RunTimeOnOffDict), "Off");
    put(progsdict_MinTimeDict, "3.0");
    put(progsdict_MaxTimeDict, "10.0");
    put(progsdict_PreValAngleDict, "500");
    put(progsdict_AngleMaxDict, "300");
    ASSERT_EQ(shown(progsdict_PreValAngleDict), "500");
    std::vector<values::Value>& two = progs_Programs.at(1).valuesArray;
    two[at(progsdict_MinTimeOnOffDict)] = 1LL;
    two[at(progsdict_MaxTimeOnOffDict)] = 1LL;
    two[at(progsdict_RunTimeDict)] = 0.0;
    two[at(progsdict_MinTimeDict)] = 3.0;
    two[at(progsdict_MaxTimeDict)] = 10.0;
    two[at(progsdict_PreValAngleDict)] = 500LL;
    two[at(progsdict_AngleMaxDict)] = 300LL;

    upload();
    for (int number : {1, 2}) {
        SCOPED_TRACE("program " + std::to_string(number));
        const std::vector<values::Value> sent = controllerProgram(number);
        EXPECT_NEAR(num(sent[at(progsdict_RunTimeDict)]), 3.0, 1e-9);  // not below the min time
        EXPECT_EQ(num(sent[at(progsdict_PreValAngleDict)]), 300);      // not above the angle max
        EXPECT_NEAR(num(sent[at(progsdict_MinTimeDict)]), 3.0, 1e-9);
        EXPECT_NEAR(num(sent[at(progsdict_MaxTimeDict)]), 10.0, 1e-9);
    }
}

TEST_F(EditorTransfer, DownloadEvaluatesEveryFieldThenRunsTheRulesOfALoadedProgram) {
    connect();
    // The program on screen runs on Run Time: the limits in force are those of "On".
    arrow(progsdict_RunTimeOnOffDict, true);
    put(progsdict_RunTimeDict, "5.0");
    ASSERT_EQ(shown(progsdict_RunTimeOnOffDict), "On");
    ASSERT_EQ(state(progsdict_StartAtValDict), "normal");

    // On the controller program 1 has a final speed above the limit of 850, counts its angle from
    // the lever, and runs without Run Time, Max Time 10.0.
    std::vector<values::Value> onUnit = defaults;
    onUnit[at(progsdict_SpeedTargDict)] = 900LL;
    onUnit[at(progsdict_AngleStartModeDict)] = 1LL;  // "Lever"
    onUnit[at(progsdict_RunTimeOnOffDict)] = 0LL;
    onUnit[at(progsdict_MinTimeOnOffDict)] = 1LL;
    onUnit[at(progsdict_MaxTimeOnOffDict)] = 1LL;
    onUnit[at(progsdict_MinTimeDict)] = 3.0;
    onUnit[at(progsdict_MaxTimeDict)] = 10.0;
    onUnit[at(progsdict_RunTimeDict)] = 3.0;
    setControllerProgram(1, onUnit);

    download();
    EXPECT_EQ(shown(progsdict_SpeedTargDict), "850");
    EXPECT_EQ(shown(progsdict_AngleStartModeDict), "Lever");
    EXPECT_EQ(state(progsdict_StartAtValDict), "disabled");
    EXPECT_EQ(shown(progsdict_RunTimeOnOffDict), "Off");
    EXPECT_EQ(shown(progsdict_MaxTimeDict), "10.0");  // within the downloaded program's own limits
    EXPECT_EQ(state(progsdict_RunTimeDict), "disabled");

    // An upload that changes nothing sends what the editor shows.
    upload();
    const std::vector<values::Value> sent = controllerProgram(1);
    EXPECT_EQ(num(sent[at(progsdict_SpeedTargDict)]), 850);
    EXPECT_EQ(num(sent[at(progsdict_AngleStartModeDict)]), 1);
    EXPECT_NEAR(num(sent[at(progsdict_MaxTimeDict)]), 10.0, 1e-9);
    EXPECT_NEAR(num(sent[at(progsdict_RunTimeDict)]), 3.0, 1e-9);
}

TEST_F(EditorTransfer, UploadStopsAtTheEditorsBoxWhenTheProgramOnScreenCannotBeSaved) {
    connect();
    // A text that is no number, written while the field does not have the focus.
    tktest::focus(shell->widgets().zephrin_BtnOpts);
    field(progsdict_AngleTargDict).updateVar->set("12x");
    tktest::click(shell->widgets().zephrin_BtnUpl);
    EXPECT_EQ(tktest::dialogs().calls(),
              (std::vector<DialogCall>{{DialogCall::Kind::Error, "Error",
                                        "Invalid value in Angle Target: \"12x\" is not a number.\nSave Current "
                                        "Program failed."}}));
    EXPECT_FALSE(transfers->running());
    EXPECT_FALSE(progressOpen());
    EXPECT_EQ(sim.requestCount(), 0u);
    EXPECT_TRUE(tktest::takeBackgroundErrors().empty());

    // Mended, the upload goes out.
    put(progsdict_AngleTargDict, "90");
    upload();
    EXPECT_EQ(num(controllerProgram(1)[at(progsdict_AngleTargDict)]), 90);
}

// The operator's day: programs edited on several tabs in kgf.cm, a sequence and a setting
// changed, uploaded; the controller changed; downloaded and looked at in every editor; uploaded
// again unchanged, which leaves every register of the controller as it was.
TEST_F(EditorTransfer, AWholeCycleInKgfCmComesBackAndAnUnchangedUploadChangesNoRegister) {
    setSetting(optsdict_UnnitSelDict, 1LL);  // kgf.cm
    connect();
    ASSERT_EQ(progs_TorqueLimitInd, 1);

    // Program 1: torques and speed, then the ramp.
    type(progsdict_TorqueMaxDict, "10.00");
    type(progsdict_TorqueTargDict, "8.50");
    type(progsdict_TorqueMinDict, "5.00");
    type(progsdict_SpeedTargDict, "450");
    arrow(progsdict_RampOnOffDict, true);
    type(progsdict_RampDict, "1.2");
    // Program 5: prevailing torque by time, description and screws.
    showProgram(5);
    arrow(progsdict_PrevalingModeDict, false);  // Off -> Angle
    arrow(progsdict_PrevalingModeDict, false);  // Angle -> Time
    ASSERT_EQ(shown(progsdict_PrevalingModeDict), "Time");
    ASSERT_EQ(state(progsdict_PreValTimeDict), "normal");
    type(progsdict_PreValTimeDict, "0.5");
    type(progsdict_DescProgDict, "Line 2 station");
    type(progsdict_NrScrewsDict, "4");
    // Program 4, by the selector's left arrow: the reverse speed, and times without Run Time.
    tktest::click(editor().progSelNum->btnDec);
    ASSERT_EQ(progs_ProgramOnScreen(), 4);
    type(progsdict_RevSpeedDict, "250");
    arrow(progsdict_MinTimeOnOffDict, true);
    arrow(progsdict_MaxTimeOnOffDict, true);
    type(progsdict_MaxTimeDict, "8.0");
    type(progsdict_MinTimeDict, "2.0");

    // Sequence A runs program 5 first.
    tktest::click(shell->widgets().zephrin_BtnSeqs);
    ASSERT_TRUE(shell->sequencesEditor());
    const std::string stepOne = shell->sequencesEditor()->seqsGuiElements.at(0)->prgWdg->widget;
    tktest::focus(stepOne);
    tk::call({stepOne, "delete", 0, "end"});
    tktest::typeText(stepOne, "5");
    tktest::pressKey(stepOne, "Return");
    tktest::click(shell->sequencesEditor()->btnSave);
    tktest::click(shell->sequencesEditor()->btnClose);
    ASSERT_EQ(seqs_Sequences[0].prgSeqs[0], 5);
    // The reset type one step on.
    tktest::click(shell->widgets().zephrin_BtnOpts);
    ASSERT_TRUE(shell->settingsEditor());
    const auto optsField = [&](const guiElementDictPtr& rec) -> wgui_GuiElement& {
        return *shell->settingsEditor()->optsWdgs.at(static_cast<std::size_t>(optsdict_indexOf(*rec)));
    };
    const std::string resetTypeBefore = optsField(optsdict_RstModeDict).updateVar->get();
    tktest::click(optsField(optsdict_RstModeDict).btnInc);
    const std::string resetType = optsField(optsdict_RstModeDict).updateVar->get();
    ASSERT_NE(resetType, resetTypeBefore);
    tktest::click(shell->settingsEditor()->btnSave);
    tktest::click(shell->settingsEditor()->btnClose);
    const long long resetTypeSlot = std::get<long long>(setting(optsdict_RstModeDict));

    upload();
    {
        const std::vector<values::Value> one = controllerProgram(1);
        EXPECT_NEAR(num(one[at(progsdict_TorqueTargDict)]) / 10000.0, 8.5 / 0.10197, 0.001);
        EXPECT_NEAR(num(one[at(progsdict_TorqueMaxDict)]) / 10000.0, 10.0 / 0.10197, 0.001);
        EXPECT_NEAR(num(one[at(progsdict_TorqueMinDict)]) / 10000.0, 5.0 / 0.10197, 0.001);
        EXPECT_EQ(num(one[at(progsdict_SpeedTargDict)]), 450);
        EXPECT_EQ(num(one[at(progsdict_RampOnOffDict)]), 1);
        EXPECT_NEAR(num(one[at(progsdict_RampDict)]), 1.2, 1e-9);
        const std::vector<values::Value> five = controllerProgram(5);
        EXPECT_EQ(num(five[at(progsdict_PrevalingModeDict)]), 0);
        EXPECT_NEAR(num(five[at(progsdict_PreValTimeDict)]), 0.5, 1e-9);
        EXPECT_EQ(progs_BarcodeKey(five[at(progsdict_DescProgDict)]), "Line 2 station");
        EXPECT_EQ(num(five[at(progsdict_NrScrewsDict)]), 4);
        const std::vector<values::Value> four = controllerProgram(4);
        EXPECT_EQ(num(four[at(progsdict_RevSpeedDict)]), 250);
        EXPECT_NEAR(num(four[at(progsdict_MinTimeDict)]), 2.0, 1e-9);
        EXPECT_NEAR(num(four[at(progsdict_MaxTimeDict)]), 8.0, 1e-9);
        EXPECT_NEAR(num(four[at(progsdict_RunTimeDict)]), 2.0, 1e-9);  // the program on screen checked too
        EXPECT_EQ(controllerSequence(0).prgSeqs[0], 5);
        EXPECT_EQ(sim.holding(7240), resetTypeSlot);
        EXPECT_EQ(sim.holding(7245), 1);  // kgf.cm
    }

    // On the controller: program 5 faster, program 1 described, program 4 (on screen) reversing
    // faster and counting its angle from the lever, sequence A with a second step, program 12
    // selected.
    std::vector<values::Value> five = controllerProgram(5);
    five[at(progsdict_SpeedTargDict)] = 700LL;
    setControllerProgram(5, five);
    std::vector<values::Value> one = controllerProgram(1);
    one[at(progsdict_DescProgDict)] = std::string("Changed on unit");
    setControllerProgram(1, one);
    std::vector<values::Value> four = controllerProgram(4);
    four[at(progsdict_RevSpeedDict)] = 260LL;
    four[at(progsdict_AngleStartModeDict)] = 1LL;  // "Lever"
    setControllerProgram(4, four);
    seqs_SingleSequence a = controllerSequence(0);
    a.prgSeqs[1] = 9;
    a.enable[1] = true;
    const transfer_EncodedBlock seqBlock = transfer_EncodeSequenceBlock(a, 0);
    ASSERT_TRUE(seqBlock.ok());
    sim.setHoldings(transfer_SeqBlockAddr(0), seqBlock.registers);
    sim.setHolding(7244, 12);

    download();
    // The program editor: the program on screen refreshed in kgf.cm ...
    EXPECT_EQ(progs_ProgramOnScreen(), 4);
    EXPECT_EQ(shown(progsdict_RevSpeedDict), "260");
    EXPECT_EQ(shown(progsdict_AngleStartModeDict), "Lever");
    EXPECT_EQ(state(progsdict_StartAtValDict), "disabled");
    EXPECT_EQ(shown(progsdict_MinTimeDict), "2.0");
    EXPECT_EQ(shown(progsdict_MaxTimeDict), "8.0");
    EXPECT_EQ(field(progsdict_TorqueTargDict).labelTxtVar->get(), "Torque Target [kgf.cm]");
    // ... and the others as the operator opens them.
    showProgram(5);
    EXPECT_EQ(shown(progsdict_SpeedTargDict), "700");
    EXPECT_EQ(shown(progsdict_PrevalingModeDict), "Time");
    EXPECT_EQ(shown(progsdict_PreValTimeDict), "0.5");
    EXPECT_EQ(state(progsdict_PreValTimeDict), "normal");
    EXPECT_EQ(state(progsdict_PreValAngleDict), "disabled");
    EXPECT_EQ(shown(progsdict_DescProgDict), "Line 2 station");
    EXPECT_EQ(shown(progsdict_NrScrewsDict), "4");
    showProgram(1);
    EXPECT_EQ(shown(progsdict_TorqueTargDict), "8.5");
    EXPECT_EQ(shown(progsdict_TorqueMaxDict), "10.0");
    EXPECT_EQ(shown(progsdict_TorqueMinDict), "5.0");
    EXPECT_EQ(shown(progsdict_SpeedTargDict), "450");
    EXPECT_EQ(shown(progsdict_RampOnOffDict), "On");
    EXPECT_EQ(shown(progsdict_RampDict), "1.2");
    EXPECT_EQ(shown(progsdict_DescProgDict), "Changed on unit");
    // The sequence editor.
    tktest::click(shell->widgets().zephrin_BtnSeqs);
    ASSERT_TRUE(shell->sequencesEditor());
    EXPECT_EQ(shell->sequencesEditor()->seqsGuiElements.at(0)->prgWdg->updateVar->get(), "5");
    EXPECT_EQ(shell->sequencesEditor()->seqsGuiElements.at(1)->prgWdg->updateVar->get(), "9");
    EXPECT_EQ(tktest::cget(shell->sequencesEditor()->seqsGuiElements.at(1)->prgWdg->widget, "-state"), "normal");
    tktest::click(shell->sequencesEditor()->btnClose);
    // The settings editor.
    tktest::click(shell->widgets().zephrin_BtnOpts);
    ASSERT_TRUE(shell->settingsEditor());
    EXPECT_EQ(optsField(optsdict_NrPrgDict).updateVar->get(), "12");
    EXPECT_EQ(optsField(optsdict_RstModeDict).updateVar->get(), resetType);
    EXPECT_EQ(optsField(optsdict_UnnitSelDict).updateVar->get(), "kgf.cm");
    tktest::click(shell->settingsEditor()->btnClose);

    // Uploaded again as it is: every register the upload writes keeps its value.
    const auto written = [&] {
        std::map<int, std::uint16_t> regs;
        const auto take = [&](int address, const std::vector<std::uint16_t>& block) {
            for (std::size_t i = 0; i < block.size(); ++i) regs[address + static_cast<int>(i)] = block[i];
        };
        for (int p = 0; p < progs_ProgramsNum; ++p) take(transfer_ProgBlockAddr(p), sim.program(p));
        take(7233, sim.holdings(7233, 15));
        for (int s = 0; s < seqs_SeqsNum; ++s) take(transfer_SeqBlockAddr(s), sim.sequence(s));
        return regs;
    };
    const std::map<int, std::uint16_t> before = written();
    sim.clearLog();
    upload();
    EXPECT_EQ(writes(), 75);
    const std::map<int, std::uint16_t> after = written();
    for (const auto& [address, value] : before) EXPECT_EQ(after.at(address), value) << "register " << address;
}

}  // namespace
