// The general-setting records: their table, the option-text constants and controller codes, and
// what optsdict_InitModule completes.

#include "gui/keyboard_kinds.h"
#include "gui/palette.h"
#include "settings/optsdict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Each row is the expected content of one record; rec holds the address of the global record
// pointer, so every check reads whatever that pointer holds when it runs. grey picks
// gui::tarvioGrey over gui::tarvioBlue for the label background, and noDefaultCB expects a
// non-zero NoDefaultCB.
struct RecordRow {
    const guiElementDictPtr* rec;
    const char* label;
    const char* name;  // nullptr: no wdgName key
    const char* type;
    const char* content;
    std::vector<std::string> opts;
    values::Value def;
    bool grey;
    bool noDefaultCB;
};

// The table is built once, on the first call, as a function-local static; row k describes
// optsdict_Dictionaries[k], and the first test holds the two in that order.
const std::vector<RecordRow>& rows() {
    static const std::vector<RecordRow> r = {
        {&optsdict_SelectLangDict,
         "Language",
         "selectLang",
         "SelectH",
         "Values",
         {"English", "Italian", "German", "Spanish", "French", "Portouguese"},
         std::string("English"),
         false,
         false},
        {&optsdict_TimerModeDict,
         "Time Mode",
         "timerMode",
         "SelectH",
         "Values",
         {"24 H", "12 H"},
         std::string("24 H"),
         true,
         false},
        {&optsdict_GuestPwSetDict,
         "Passcode",
         "guestPwSet",
         "Entry",
         "Int",
         {},
         OPTSDICT_GUESTPW_DEFAULT,
         false,
         false},
        {&optsdict_GuestPwEnDict,
         "Passcode Enable",
         "guestPwEn",
         "SelectH",
         "Values",
         {"Off", "On"},
         std::string("Off"),
         false,
         true},
        {&optsdict_CmdSelectDict,
         "Cmd Ok-Esc-Reset",
         "cmdSelect",
         "SelectH",
         "Values",
         {"Ext", "Int", "Ext+Int"},
         std::string("Ext"),
         false,
         false},
        {&optsdict_RemotePrgDict,
         "Program Selection",
         "remotePrg",
         "SelectH",
         "Values",
         {"Manual", "CN5 TCP Protocol", "VNKX88/DLM880", "Barcode"},
         std::string("Manual"),
         false,
         true},
        {&optsdict_RemoteSeqDict,
         "Sequence Selection",
         "remoteSeq",
         "SelectH",
         "Values",
         {"Manual", "CN5 TCP Protocol", "VNKX88/DLM880", "Barcode"},
         std::string("Manual"),
         false,
         true},
        {&optsdict_RstModeDict,
         "Reset Type",
         "rstMode",
         "SelectH",
         "Values",
         {"Off", "Prg", "Screw", "Seq"},
         std::string("Off"),
         false,
         false},
        {&optsdict_BarCodeModeDict,
         "Barcode Mode",
         "barCodeMode",
         "SelectH",
         "Values",
         {"Off", "On SN", "On PR", "On SEQ", "On SN PR", "On SN SEQ"},
         std::string("Off"),
         false,
         true},
        {&optsdict_VNKXTarvioDict,
         "VNKX88/DLM880",
         "vnkxTarvio",
         "SelectH",
         "Values",
         {"Off", "On PR", "On SEQ"},
         std::string("Off"),
         false,
         true},
        {&optsdict_LockWithoutConnectionDict,
         "Connection Error Msg",
         "lockWithoutConnection",
         "SelectH",
         "Values",
         {"Off", "On"},
         std::string("Off"),
         true,
         false},
        {&optsdict_SwiftBerth05Dict,
         "SwiftBerth 06",
         "swiftBerth05",
         "SelectH",
         "Values",
         {"Off", "On"},
         std::string("Off"),
         true,
         false},
        {&optsdict_BuzzerSoundDict,
         "Buzzer Sounds",
         "buzzerSound",
         "SelectH",
         "Values",
         {"Off", "On"},
         std::string("On"),
         true,
         false},
        {&optsdict_PrintStringFormatDict,
         "Results Format",
         "printStringFormat",
         "SelectH",
         "Values",
         {"TXT", "CSV"},
         std::string("CSV"),
         true,
         false},
        {&optsdict_StationNameDict,
         "Station Name",
         "stationName",
         "Entry",
         "Text",
         {},
         std::string("TORQUE WORKSTATION"),
         true,
         false},
        {&optsdict_NrSeqDict,
         "Nr Sequence",
         "nrSeq",
         "SelectH",
         "Values",
         {"A", "B", "C", "D", "E", "F", "G", "H"},
         std::string("A"),
         false,
         false},
        {&optsdict_NrPrgDict, "Nr Program", "nrPrg", "SelectH", "Int", {}, 1LL, false, false},
        {&optsdict_UnnitSelDict,
         "Unit",
         "unitSel",
         "SelectH",
         "Values",
         {"cNm", "kgf.cm", "lbf.in", "in.oz"},
         std::string("cNm"),
         false,
         false},
        {&optsdict_ScrewModeDict,
         "Screw Mode",
         "screwMode",
         "SelectH",
         "Values",
         {"Program", "Sequence"},
         std::string("Program"),
         false,
         true},
        {&optsdict_ReverseModeDict,
         "Reverse Mode",
         nullptr,
         "SelectH",
         "Values",
         {"Button", "Switch"},
         std::string("Button"),
         false,
         false},
    };
    return r;
}

TEST(OptsDict, RecordsInIndexOrderWithTheirLabelsOptionsAndDefaults) {
    // Both sizes are asserted before the loop so that rows()[k] and optsdict_Dictionaries[k] stay
    // in range; a failed ASSERT ends the whole test, not one row.
    ASSERT_EQ(optsdict_Dictionaries.size(), 20u);
    ASSERT_EQ(rows().size(), 20u);
    for (std::size_t k = 0; k < rows().size(); ++k) {
        const RecordRow& row = rows()[k];
        const guiElementDict& rec = **row.rec;
        SCOPED_TRACE(row.label);
        // The same pointer, not merely an equal record, must sit at position k, and its own index
        // must match k.
        EXPECT_EQ(optsdict_Dictionaries[k], *row.rec);
        EXPECT_EQ(rec.index, static_cast<long long>(k));
        EXPECT_EQ(rec.labelTxt, row.label);
        if (row.name != nullptr) {
            EXPECT_EQ(rec.wdgName, row.name);
            EXPECT_EQ(std::string(row.name).find('_'), std::string::npos);  // arrows split at '_'
        } else {
            // Only the Reverse Mode row, at index 19, has no name, so its record must leave
            // wdgName unset.
            EXPECT_FALSE(rec.wdgName.has_value());
        }
        EXPECT_EQ(rec.wdgType, row.type);
        EXPECT_EQ(rec.wdgContent, row.content);
        // Passcode, Station Name and Nr Program have no option list and expect a null opts; for
        // the others ASSERT_NE stops the test before a null list could be dereferenced.
        if (row.opts.empty()) {
            EXPECT_EQ(rec.opts, nullptr);
        } else {
            ASSERT_NE(rec.opts, nullptr);
            EXPECT_EQ(*rec.opts, row.opts);
        }
        EXPECT_EQ(rec.default_, row.def);
        // For example, Time Mode (grey true) expects the grey label background, while Language
        // (grey false) expects the blue one.
        EXPECT_EQ(rec.bgLabel, row.grey ? gui::tarvioGrey : gui::tarvioBlue);
        EXPECT_EQ(rec.fgLabel, gui::tarvioWhite);
        EXPECT_EQ(rec.withLabel, true);
        EXPECT_EQ(rec.borderWidthWdg, 2);
        EXPECT_EQ(rec.padYWdg, 2);
        EXPECT_EQ(rec.padYLabel, 2);
        // NoDefaultCB is optional; value_or(0) treats an unset value like 0, so only a set,
        // non-zero value matches a true noDefaultCB, as for Passcode Enable.
        EXPECT_EQ(rec.NoDefaultCB.value_or(0) != 0, row.noDefaultCB);
        EXPECT_FALSE(rec.minUpdateVar);
        EXPECT_FALSE(rec.maxUpdateVar);
        EXPECT_FALSE(rec.step.has_value());
        EXPECT_FALSE(rec.decVals.has_value());
        // Station Name at index 14 is the only record without a span; every other record spans 1.
        EXPECT_EQ(rec.span, k == 14 ? std::optional<long long>() : std::optional<long long>(1));
        // Language (index 0) and Passcode (index 2) expect an eepByteSpan of 2, and all others 1.
        EXPECT_EQ(rec.eepByteSpan, k == 0 || k == 2 ? 2 : 1);
        // std::get<std::string> throws if the default is not a string; every row that has options
        // holds a string default. For example, Buzzer Sounds' "On" must appear in {"Off", "On"}.
        if (row.opts.size() > 0) {
            // An option default is one of the options.
            EXPECT_NE(std::find(row.opts.begin(), row.opts.end(), std::get<std::string>(row.def)), row.opts.end());
        }
    }
}

// Passcode is limited to 0..65535 and Nr Program to 1..64; Station Name has only a maxVal of 25,
// next to a widget width of 20.
TEST(OptsDict, LimitsKeepThePasscodeInOneRegisterAndNrProgramInTheProgramRange) {
    using gui::Number;
    EXPECT_EQ(optsdict_GuestPwSetDict->minVal, Number{0LL});
    EXPECT_EQ(optsdict_GuestPwSetDict->maxVal, Number{65535LL});
    EXPECT_EQ(optsdict_NrPrgDict->minVal, Number{1LL});
    EXPECT_EQ(optsdict_NrPrgDict->maxVal, Number{64LL});
    EXPECT_EQ(optsdict_StationNameDict->maxVal, Number{25LL});
    EXPECT_EQ(optsdict_StationNameDict->widthWdg, 20);
    for (std::size_t k = 0; k < optsdict_Dictionaries.size(); ++k) {
        // Indices 2, 14 and 16 are Passcode, Station Name and Nr Program, the only records given
        // limits; every other record must have neither minVal nor maxVal.
        if (k == 2 || k == 14 || k == 16) continue;
        EXPECT_FALSE(optsdict_Dictionaries[k]->minVal.has_value()) << k;
        EXPECT_FALSE(optsdict_Dictionaries[k]->maxVal.has_value()) << k;
    }
}

TEST(OptsDict, OptionTextsAndControllerCodes) {
    // Each entry pairs a position in a record's option list with its controller code constant;
    // Results Format has codes but no option-text constants checked here.
    struct Code {
        const guiElementDictPtr* rec;
        const char* text;  // nullptr: a code without a text constant
        long long position;
        long long code;
    };
    const std::vector<Code> codes = {
        {&optsdict_RemotePrgDict, OPTSDICT_REMOTEPRG_OFF, 0, OPTSDICT_REMOTEPRG_OFF_INTVAL},
        {&optsdict_RemotePrgDict, OPTSDICT_REMOTEPRG_CN5, 1, OPTSDICT_REMOTEPRG_CN5_INTVAL},
        {&optsdict_RemotePrgDict, OPTSDICT_REMOTEPRG_VNKX, 2, OPTSDICT_REMOTEPRG_VNKX_INTVAL},
        {&optsdict_RemotePrgDict, OPTSDICT_REMOTEPRG_BC, 3, OPTSDICT_REMOTEPRG_BC_INTVAL},
        {&optsdict_RemoteSeqDict, OPTSDICT_REMOTESEQ_OFF, 0, OPTSDICT_REMOTESEQ_OFF_INTVAL},
        {&optsdict_RemoteSeqDict, OPTSDICT_REMOTESEQ_CN5, 1, OPTSDICT_REMOTESEQ_CN5_INTVAL},
        {&optsdict_RemoteSeqDict, OPTSDICT_REMOTESEQ_VNKX, 2, OPTSDICT_REMOTESEQ_VNKX_INTVAL},
        {&optsdict_RemoteSeqDict, OPTSDICT_REMOTESEQ_BC, 3, OPTSDICT_REMOTESEQ_BC_INTVAL},
        {&optsdict_BarCodeModeDict, OPTSDICT_BARCODEMODE_OFF, 0, OPTSDICT_BARCODEMODE_OFF_INTVAL},
        {&optsdict_BarCodeModeDict, OPTSDICT_BARCODEMODE_ONSN, 1, OPTSDICT_BARCODEMODE_ONSN_INTVAL},
        {&optsdict_BarCodeModeDict, OPTSDICT_BARCODEMODE_ONPR, 2, OPTSDICT_BARCODEMODE_ONPR_INTVAL},
        {&optsdict_BarCodeModeDict, OPTSDICT_BARCODEMODE_ONSEQ, 3, OPTSDICT_BARCODEMODE_ONSEQ_INTVAL},
        {&optsdict_BarCodeModeDict, OPTSDICT_BARCODEMODE_ON_SNPR, 4, OPTSDICT_BARCODEMODE_ON_SNPR_INTVAL},
        {&optsdict_BarCodeModeDict, OPTSDICT_BARCODEMODE_ON_SNSEQ, 5, OPTSDICT_BARCODEMODE_ON_SNSEQ_INTVAL},
        {&optsdict_VNKXTarvioDict, OPTSDICT_VNKXTARVIO_OFF, 0, OPTSDICT_VNKXTARVIO_OFF_INTVAL},
        {&optsdict_VNKXTarvioDict, OPTSDICT_VNKXTARVIO_ONPR, 1, OPTSDICT_VNKXTARVIO_ONPR_INTVAL},
        {&optsdict_VNKXTarvioDict, OPTSDICT_VNKXTARVIO_ONSEQ, 2, OPTSDICT_VNKXTARVIO_ONSEQ_INTVAL},
        {&optsdict_PrintStringFormatDict, nullptr, 0, OPTSDICT_PRINTSTRINGFORMAT_TXT_INTVAL},
        {&optsdict_PrintStringFormatDict, nullptr, 1, OPTSDICT_PRINTSTRINGFORMAT_CSV_INTVAL},
        {&optsdict_ScrewModeDict, OPTSDICT_SCREWMODE_PRG, 0, OPTSDICT_SCREWMODE_PRG_INTVAL},
        {&optsdict_ScrewModeDict, OPTSDICT_SCREWMODE_SEQ, 1, OPTSDICT_SCREWMODE_SEQ_INTVAL},
        {&optsdict_GuestPwEnDict, OPTSDICT_GUESTPWEN_OFF, 0, 0},
        {&optsdict_GuestPwEnDict, OPTSDICT_GUESTPWEN_ON, 1, 1},
    };
    for (const Code& c : codes) {
        const auto& opts = *(*c.rec)->opts;
        // at() throws on a position beyond the list, so a wrong position fails the test instead of
        // reading past the end.
        SCOPED_TRACE(opts.at(static_cast<std::size_t>(c.position)));
        if (c.text != nullptr) {
            EXPECT_EQ(opts.at(static_cast<std::size_t>(c.position)), c.text);
        }
        // Only Program Selection's CN5 and VNKX88/DLM880 are numbered apart from their positions.
        const bool swapped = *c.rec == optsdict_RemotePrgDict && (c.position == 1 || c.position == 2);
        // 3 - position maps 1 to 2 and 2 to 1, so Program Selection codes CN5 as 2 and
        // VNKX88/DLM880 as 1. Sequence Selection keeps CN5 at 1, and every other entry's code
        // equals its position.
        EXPECT_EQ(c.code, swapped ? 3 - c.position : c.position);
    }
}

// The first loop holds only while no earlier test in the same run has called optsdict_InitModule,
// since that call gives every record a variable.
TEST(OptsDict, InitModuleGivesFreshVariablesHoldingTheDefaultsAndTheKeyboards) {
    // At load: no variable yet; only the four rule selectors and Station Name name a keyboard.
    for (const auto& rec : optsdict_Dictionaries) {
        EXPECT_FALSE(rec->updateVar) << *rec->labelTxt;
        // Before init, exactly these five records carry a withKeyboard value, whatever its kind.
        const bool withKeyboard = rec == optsdict_RemotePrgDict || rec == optsdict_RemoteSeqDict ||
                                  rec == optsdict_BarCodeModeDict || rec == optsdict_VNKXTarvioDict ||
                                  rec == optsdict_StationNameDict;
        EXPECT_EQ(rec->withKeyboard.has_value(), withKeyboard) << *rec->labelTxt;
    }

    std::vector<gui::ValueVarPtr> earlier;  // kept alive so that no address is reused
    // Holds the addresses from the first round. It is empty in round 0, so the check against it
    // only bites in round 1, where it shows that a second call replaces every variable instead of
    // reusing one.
    std::set<gui::ValueVar*> first;
    for (int round = 0; round < 2; ++round) {
        // The factory returns a new PlainVar on each call; twenty distinct variables per round
        // (checked below) mean it is called once per record.
        optsdict_InitModule([] { return std::make_shared<gui::PlainVar>(); });
        ASSERT_EQ(optsdict_Dictionaries.size(), 20u);
        std::set<gui::ValueVar*> vars;
        for (std::size_t k = 0; k < optsdict_Dictionaries.size(); ++k) {
            const guiElementDict& rec = *optsdict_Dictionaries[k];
            SCOPED_TRACE(*rec.labelTxt);
            ASSERT_TRUE(rec.updateVar);
            vars.insert(rec.updateVar.get());
            earlier.push_back(rec.updateVar);
            EXPECT_EQ(first.count(rec.updateVar.get()), 0u);
            // Each variable starts as the text of its record's default; for example, Language
            // holds "English" and Nr Program's 1LL becomes "1".
            EXPECT_EQ(rec.updateVar->get(), values::toText(*rec.default_));
            EXPECT_EQ(rec.labelWidth, 20);
            // After init, Station Name gets keyboard_QWERTY, Passcode and Nr Program get
            // keyboard_NUMPAD, and every other record gets keyboard_DISABLED, including the four
            // selectors that named a keyboard before.
            const int kind = k == 14 ? keyboard_QWERTY : (k == 2 || k == 16) ? keyboard_NUMPAD : keyboard_DISABLED;
            EXPECT_EQ(rec.withKeyboard, kind);
            EXPECT_EQ(rec.index, static_cast<long long>(k));
        }
        // Twenty distinct addresses mean no two records share one variable.
        EXPECT_EQ(vars.size(), 20u);
        first = vars;
    }
    // After the second round, Nr Program's fresh variable again holds its integer default as text.
    EXPECT_EQ(optsdict_NrPrgDict->updateVar->get(), "1");
}

}  // namespace
