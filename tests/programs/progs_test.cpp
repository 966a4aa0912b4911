#include "fixture.h"
#include "gui/element_model.h"
#include "programs/progs_limits.h"
#include "values/diagnostics.h"

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Load = ProgramsTest;
using Save = ProgramsTest;
using Checks = ProgramsTest;

// Torques load in the display unit, rounded to 2 decimals whatever the stored kind.
TEST_F(Load, TorquesInAllFourUnits) {
    struct Case {
        values::Value stored;
        const char* shown[4];
    };
    const Case cases[] = {
        {5000.0, {"0.5", "0.05", "0.04", "0.71"}},
        {5000LL, {"0.5", "0.05", "0.04", "0.71"}},  // as a download stores it
        {1700000.0, {"170.0", "17.33", "15.05", "240.74"}},
        {5699.999999999999, {"0.57", "0.06", "0.05", "0.81"}},
        {0LL, {"0.0", "0.0", "0.0", "0.0"}},
        {4294967295LL, {"429496.73", "43795.78", "38013.64", "608223.08"}},  // the largest 32-bit torque
    };
    for (const Case& c : cases) {
        for (int unit = 0; unit < 4; ++unit) {
            SCOPED_TRACE(values::toText(c.stored) + " in unit " + std::to_string(unit));
            progs_TorqueLimitInd = unit;
            for (int i : {0, 1, 2, 6, 9, 33, 53, 54}) prog(5).valuesArray[static_cast<std::size_t>(i)] = c.stored;
            EXPECT_TRUE(prog(5).LoadAllValues().empty());
            for (int i : {0, 1, 2, 6, 9, 33, 53, 54}) EXPECT_EQ(field(i), c.shown[unit]) << "field " << i;
        }
    }
}

TEST_F(Load, OtherKinds) {
    auto& v = prog(2).valuesArray;
    v[25] = 0.30000000000000004;  // a ramp register of 3 times 0.1
    v[26] = 3LL;
    v[47] = 1.0004;
    v[49] = 0.15000000000000002;
    v[43] = std::string("A1") + std::string(14, '\0');
    v[46] = std::string(" lead\tand trail \t\r\n") + std::string(3, '\0');
    v[11] = 2LL;
    v[24] = 0LL;
    v[45] = 99LL;
    v[44] = 8.0;  // a whole double is still a position
    EXPECT_TRUE(prog(2).LoadAllValues().empty());
    EXPECT_EQ(field(25), "0.3");
    EXPECT_EQ(field(26), "3.0");
    EXPECT_EQ(field(47), "1.0");
    EXPECT_EQ(field(49), "0.2");
    EXPECT_EQ(field(43), "A1");
    EXPECT_EQ(field(46), " lead\tand trail");
    EXPECT_EQ(field(11), "Off");
    EXPECT_EQ(field(24), "Counter-Clockwise");
    EXPECT_EQ(field(45), "99");
    EXPECT_EQ(field(44), "8");
    v[47] = 1.0;
    prog(2).LoadAllValues();
    EXPECT_EQ(field(47), "1.0");
    EXPECT_TRUE(boxes.empty());
}

// A bad entry never stops the load halfway: the previous program's texts are all replaced, the
// bad fields show their defaults, and the operator is told which program and parameters.
TEST_F(Load, BadEntriesShowDefaultsAndAreReported) {
    auto& p3 = prog(3);
    p3.valuesArray[3] = 123LL;  // angle target before the bad entries
    p3.valuesArray[11] = 7LL;   // Downshift Mode has 3 options
    p3.valuesArray[44] = -1LL;
    p3.valuesArray[45] = std::string("x");
    p3.valuesArray[46] = std::string("Third");
    p3.valuesArray[48] = 9LL;
    p3.valuesArray[54] = 25000.0;  // after the bad entries
    const auto before = p3.valuesArray;
    prog(1).valuesArray[0] = 1234.0;
    prog(1).LoadAllValues();  // the fields show program 1 first

    std::ostringstream diag;
    std::vector<int> bad;
    {
        values::ScopedDiagnosticStream capture(diag);
        bad = p3.LoadAllValues();
    }
    EXPECT_EQ(bad, (std::vector<int>{11, 44, 45, 48}));
    EXPECT_EQ(p3.valuesArray, before) << "a load never changes the stored values";
    EXPECT_EQ(field(3), "123");
    EXPECT_EQ(field(11), "Off");
    EXPECT_EQ(field(44), "0");
    EXPECT_EQ(field(45), "1");
    EXPECT_EQ(field(46), "Third");
    EXPECT_EQ(field(48), "Off");
    EXPECT_EQ(field(54), "2.5");
    EXPECT_EQ(field(0), "0.5");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error");
    EXPECT_EQ(boxes[0].text,
              "Program 3 holds values that cannot be shown:\n"
              "Downshift Mode: option 7 is not in its list\n"
              "VNKX88/DLM880: option -1 is not in its list\n"
              "Number of Screws: \"x\" is not a whole number\n"
              "Running Torque (RT): option 9 is not in its list\n"
              "These fields show their default values.");
    const std::string lines = diag.str();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    EXPECT_NE(lines.find("program 3"), std::string::npos) << lines;

    // The fields now hold program 3 (with defaults where it had none): a save stores them.
    EXPECT_EQ(p3.SaveAllValues(), progs_SaveValueOk);
    EXPECT_TRUE(sameValue(2LL, p3.valuesArray[11]));
    EXPECT_TRUE(sameValue(1LL, p3.valuesArray[45]));
    EXPECT_TRUE(sameValue(25000.0, p3.valuesArray[54]));
}

TEST_F(Load, ShortListAndTorqueDefaultsInTheDisplayUnit) {
    progs_TorqueLimitInd = 1;
    prog(4).valuesArray.resize(10);
    const auto bad = prog(4).LoadAllValues();
    EXPECT_EQ(bad.size(), 45u);
    EXPECT_EQ(field(33), "0.15");  // the default 1.5 cNm in kgf.cm
    EXPECT_EQ(field(46), "Program 1");
    EXPECT_EQ(prog(4).valuesArray.size(), 10u);
    ASSERT_EQ(boxes.size(), 1u);
    // Saving fills the list again from what the fields show.
    EXPECT_EQ(prog(4).SaveAllValues(), progs_SaveValueOk);
    EXPECT_EQ(prog(4).valuesArray.size(), 55u);
}

// Controller bytes above 127 are shown as characters and kept as they came when not edited.
TEST_F(Load, TextBytesAbove127) {
    const std::string raw = std::string("B\xE9\xFF") + std::string(13, '\0');
    prog(6).valuesArray[43] = raw;
    prog(6).valuesArray[46] = std::string("caf\xC3\xA9");  // valid UTF-8 stays as it is
    EXPECT_TRUE(prog(6).LoadAllValues().empty());
    EXPECT_EQ(field(43), "B\xC3\xA9\xC3\xBF");
    EXPECT_EQ(field(46), "caf\xC3\xA9");
    EXPECT_EQ(prog(6).SaveAllValues(), progs_SaveValueOk);
    EXPECT_TRUE(sameValue(raw, prog(6).valuesArray[43]));
    type(43, "Typed");
    prog(6).SaveAllValues();
    EXPECT_TRUE(sameValue(std::string("Typed"), prog(6).valuesArray[43]));
}

// ---- Save ------------------------------------------------------------------------------------

// A torque typed in the display unit is stored as cNm x 10000, not rounded.
TEST_F(Save, TypedTorquesInAllFourUnits) {
    struct Case {
        int unit;
        const char* typed;
        double stored;
    };
    for (const Case& c :
         {Case{0, "0.57", 5699.999999999999}, Case{1, "0.05", 4903.402961655389}, Case{1, "12.34", 1210159.85093655},
          Case{2, "1.25", 141231.12869658356}, Case{3, "3.5", 24715.250000000004}}) {
        SCOPED_TRACE(std::string(c.typed) + " in unit " + std::to_string(c.unit));
        progs_TorqueLimitInd = c.unit;
        prog(1).LoadAllValues();
        type(1, c.typed);
        EXPECT_EQ(prog(1).SaveAllValues(), progs_SaveValueOk);
        EXPECT_TRUE(sameValue(c.stored, prog(1).valuesArray[1]));
    }
    // 4903.402961655389 shows as 0.49 in cNm.
    progs_TorqueLimitInd = 0;
    prog(1).LoadAllValues();
    EXPECT_EQ(field(1), "2.47");  // the last case: 3.5 ozf.in is 2.47 cNm
    prog(1).valuesArray[1] = 4903.402961655389;
    prog(1).LoadAllValues();
    EXPECT_EQ(field(1), "0.49");
}

// The fields show the model's limits (0 and 170 cNm) to two decimals: a torque saved at such a
// bound, or beyond it, is the limit itself in every unit; one a step inside is converted as it is.
// The operator types into the torque fields' models as the editor's fields hold them, the model's
// limits as their bounds, and leaves each field: a text beyond a bound then shows the bound. A
// torque loaded beyond a limit shows as that bound: typed over, it is the limit as well; left
// alone, it keeps its value.
TEST_F(Save, TorquesAtTheShownModelBoundsAreTheLimitsThemselves) {
    constexpr double kAbove = 1700500.0;  // 170.05 cNm
    constexpr double kBelow = -500.0;     // -0.05 cNm
    struct Case {
        int unit;
        std::optional<double> loaded;  // in every torque; none: what program 1 holds
        const char* typed;             // null: nobody touches the fields
        double stored;
    };
    const Case cases[] = {
        {0, {}, "170.0", 1700000.0},
        {0, {}, "999", 1700000.0},
        {0, {}, "169.99", 1699900.0},
        {0, {}, "0.0", 0.0},
        {0, {}, "-1", 0.0},
        {1, {}, "17.33", 1700000.0},
        {1, {}, "17.32", 17.32 / 0.10197 * 10000.0},
        {1, {}, "0.0", 0.0},
        {2, {}, "15.05", 1700000.0},
        {2, {}, "15.04", 15.04 / 0.0885074 * 10000.0},
        {2, {}, "0.0", 0.0},
        {3, {}, "240.74", 1700000.0},
        {3, {}, "240.73", 240.73 * 0.70615 * 10000.0},
        {3, {}, "0.01", 0.01 * 0.70615 * 10000.0},
        {3, {}, "0.0", 0.0},
        {2, kAbove, "999", 1700000.0},  // shows 15.05, and 999 is shown as 15.05 again
        {2, kAbove, nullptr, kAbove},
        {0, kAbove, "999", 1700000.0},
        {2, kBelow, "-1", 0.0},  // shows 0.0, and -1 is shown as 0.0 again
        {2, kBelow, nullptr, kBelow},
    };
    const int torques[] = {0, 1, 2, 6, 9, 33, 53, 54};
    std::vector<std::unique_ptr<gui::ElementModel>> models;
    progs_ParamElements fields(progsdict_Dictionaries.size(), nullptr);
    for (int k : torques) {
        const guiElementDict& rec = *progsdict_Dictionaries.at(static_cast<std::size_t>(k));
        models.push_back(std::make_unique<gui::ElementModel>(rec));
        models.back()->readContent(rec);
        fields.at(static_cast<std::size_t>(k)) = models.back().get();
    }
    const gui::ErrorSink noBox = [](const std::string&, const std::string&) {};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed ? c.typed : "nothing") + " typed in unit " + std::to_string(c.unit) +
                     (c.loaded ? " over " + values::toText(*c.loaded) : std::string()));
        progs_TorqueLimitInd = c.unit;
        for (const auto& m : models) {
            m->minVal = NrdNull_LimitsObj._Torques_Min[static_cast<std::size_t>(c.unit)];
            m->maxVal = NrdNull_LimitsObj._Torques_Max[static_cast<std::size_t>(c.unit)];
        }
        if (c.loaded)
            for (int k : torques) prog(1).valuesArray[static_cast<std::size_t>(k)] = *c.loaded;
        prog(1).LoadAllValues(fields);
        if (c.typed) {
            for (int k : torques) {
                gui::ElementModel& field = *fields[static_cast<std::size_t>(k)];
                field.takeSnapshot();  // the pointer enters
                type(k, c.typed);
                field.evaluateVar(noBox);  // the focus leaves
            }
        }
        for (int round = 0; round < 2; ++round) {  // the upload saves the program on screen twice
            EXPECT_EQ(prog(1).SaveAllValues(fields), progs_SaveValueOk);
            for (int k : torques)
                EXPECT_TRUE(sameValue(c.stored, prog(1).valuesArray[static_cast<std::size_t>(k)])) << k;
        }
    }
}

// Browsing a program in another unit never moves its torques.
TEST_F(Save, UntouchedTorquesKeepTheirStoredValueInEveryUnit) {
    const std::vector<values::Value> torques{5000LL, 4903.402961655389, 5699.999999999999, 1LL,
                                             0LL,    1700000.0,         15000.0,           12345LL};
    const int idx[] = {0, 1, 2, 6, 9, 33, 53, 54};
    for (std::size_t k = 0; k < 8; ++k) prog(7).valuesArray[static_cast<std::size_t>(idx[k])] = torques[k];
    for (int unit : {1, 2, 3, 0, 2}) {
        SCOPED_TRACE("unit " + std::to_string(unit));
        progs_TorqueLimitInd = unit;
        prog(7).LoadAllValues();
        for (int round = 0; round < 2; ++round) {  // the upload saves the program on screen twice
            EXPECT_EQ(prog(7).SaveAllValues(), progs_SaveValueOk);
            for (std::size_t k = 0; k < 8; ++k) {
                EXPECT_TRUE(sameValue(torques[k], prog(7).valuesArray[static_cast<std::size_t>(idx[k])])) << idx[k];
            }
        }
    }
    // Changing the text converts; changing it back to what the load showed restores the value.
    progs_TorqueLimitInd = 1;
    prog(7).LoadAllValues();
    EXPECT_EQ(field(0), "0.05");
    type(0, "0.06");
    prog(7).SaveAllValues();
    EXPECT_TRUE(sameValue(0.06 / 0.10197 * 10000.0, prog(7).valuesArray[0]));
    type(0, "0.05");
    prog(7).SaveAllValues();
    EXPECT_TRUE(sameValue(5000LL, prog(7).valuesArray[0]));
    // The same text seen in another unit is another value: it is converted.
    progs_TorqueLimitInd = 0;
    prog(7).SaveAllValues();
    EXPECT_TRUE(sameValue(500.0, prog(7).valuesArray[0]));
}

TEST_F(Save, OtherKinds) {
    type(25, "0.25");  // one decimal, ties to even on the binary value
    type(47, "1.0004");
    type(45, " +07 ");
    type(14, "On");
    type(24, "Clockwise");
    type(43, "");
    type(46, "  spaced  ");
    type(42, "5");
    EXPECT_EQ(prog(1).SaveAllValues(), progs_SaveValueOk);
    const auto& v = prog(1).valuesArray;
    EXPECT_TRUE(sameValue(0.2, v[25]));
    EXPECT_TRUE(sameValue(1.0, v[47]));
    EXPECT_TRUE(sameValue(7LL, v[45]));
    EXPECT_TRUE(sameValue(1LL, v[14]));
    EXPECT_TRUE(sameValue(1LL, v[24]));
    EXPECT_TRUE(sameValue(std::string(), v[43]));
    EXPECT_TRUE(sameValue(std::string("  spaced  "), v[46]));
    EXPECT_TRUE(sameValue(5LL, v[42]));
}

TEST_F(Save, StatusNamesTheFirstRefusedFieldAndStoresTheRest) {
    struct Case {
        std::vector<std::pair<int, const char*>> typed;
        int status;
        std::vector<int> untouched;
    };
    const Case cases[] = {
        {{}, progs_SaveValueOk, {}},
        {{{0, ""}}, 0, {0}},
        {{{54, ""}, {3, ""}}, 3, {3, 54}},
        {{{3, "  "}}, 3, {3}},
        // An option text that is none of the options is refused, not stored as a position.
        {{{14, "Maybe"}}, 14, {14}},
        {{{48, "off"}, {50, ""}}, 48, {48, 50}},
    };
    for (const Case& c : cases) {
        SetUp();
        auto& p = prog(1);
        for (auto& e : p.valuesArray) {
            if (std::holds_alternative<long long>(e)) e = std::get<long long>(e) + 1000;  // marks what is stored
        }
        const auto before = p.valuesArray;
        type(7, "250");
        for (const auto& [i, text] : c.typed) type(i, text);
        EXPECT_EQ(p.SaveAllValues(), c.status);
        for (int i : c.untouched)
            EXPECT_EQ(p.valuesArray[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]) << i;
        EXPECT_TRUE(sameValue(250LL, p.valuesArray[7])) << "the other fields are stored";
        EXPECT_TRUE(sameValue(2LL, p.valuesArray[11]));
        EXPECT_EQ(p.SaveValue(*progsdict_Dictionaries[7], nullptr), progs_SaveValueOk);
    }
}

TEST_F(Save, TextThatIsNoNumberStopsTheSave) {
    type(7, "250");
    type(32, "12a");
    type(45, "30");
    try {
        prog(1).SaveAllValues();
        FAIL() << "no error";
    } catch (const progs_SaveError& e) {
        EXPECT_EQ(e.index(), 32);
    }
    EXPECT_TRUE(sameValue(250LL, prog(1).valuesArray[7]));
    EXPECT_TRUE(sameValue(1LL, prog(1).valuesArray[45]));
    type(3, "1.5");  // not a whole number
    EXPECT_THROW(prog(1).SaveValue(*progsdict_AngleTargDict, nullptr), progs_SaveError);
}

// The focused field is evaluated before anything is stored, and the torque element's change
// flag is reset once its torque is stored.
TEST_F(Save, EvaluatesTheFocusedFieldFirstAndResetsTorqueChangeFlags) {
    std::vector<std::string> seen;
    testEditor.focus = [&] {
        seen.push_back(field(7));
        type(7, "850");  // what the speed field's evaluation makes of "5000"
    };
    type(7, "5000");
    gui::ElementModel torque(*progsdict_TorqueTargDict);
    torque.readContent(*progsdict_TorqueTargDict);
    torque.setValChanged();
    progs_ParamElements elems(55, nullptr);
    elems[0] = &torque;
    EXPECT_EQ(prog(1).SaveAllValues(elems), progs_SaveValueOk);
    EXPECT_EQ(seen, std::vector<std::string>{"5000"});
    EXPECT_TRUE(sameValue(850LL, prog(1).valuesArray[7]));
    EXPECT_FALSE(torque.valChanged);
    EXPECT_EQ(torque.currVal, "0.5");
}

// The shell and the upload save into the program whose values the fields show; the selector's
// text (a number being typed, or no number at all) never sends the fields to another program.
TEST_F(Save, TheProgramOnScreenIsTheLastOneLoaded) {
    prog(12).LoadAllValues();
    EXPECT_EQ(progs_ProgramOnScreen(), 12);
    for (const char* text : {"12", "9", "0", "65", "x", ""}) {
        progs_CurrentProgramUpdVar->set(text);
        type(45, "77");
        EXPECT_EQ(progs_SaveProgramOnScreen(), progs_SaveValueOk) << text;
        EXPECT_TRUE(sameValue(77LL, prog(12).valuesArray[45])) << text;
        type(45, "");
        EXPECT_EQ(progs_SaveProgramOnScreen(), 45) << text;
    }
    for (int n = 1; n <= progs_ProgramsNum; ++n) {
        if (n != 12) {
            EXPECT_TRUE(sameValue(static_cast<long long>(n), prog(n).valuesArray[45])) << n;
        }
    }
    prog(12).valuesArray[46] = std::string("Twelve");
    progs_CurrentProgramUpdVar->set("abc");
    EXPECT_TRUE(progs_LoadProgramOnScreen());
    EXPECT_EQ(field(46), "Twelve");
    EXPECT_EQ(progs_CurrentProgramUpdVar->get(), "12");  // the selector names it again

    progs_SetProgramOnScreen(64);
    EXPECT_EQ(progs_ProgramOnScreen(), 64);
    for (int bad : {0, 65, -1}) EXPECT_THROW(progs_SetProgramOnScreen(bad), std::out_of_range) << bad;
    EXPECT_EQ(progs_ProgramOnScreen(), 64);
}

// The editor on screen holds the program on screen: a new editor takes it over, a load marks it
// there, and with no editor the table keeps the last one, so saves never move to program 1.
TEST_F(Save, TheEditorOnScreenHoldsTheProgramOnScreen) {
    prog(12).LoadAllValues();
    EXPECT_EQ(testEditor.programOnScreen(), 12);
    progstest::TestEditor next;
    EXPECT_EQ(progs_SetEditor(&next), &testEditor);
    EXPECT_EQ(next.programOnScreen(), 12);
    prog(30).LoadAllValues();
    EXPECT_EQ(next.programOnScreen(), 30);
    EXPECT_EQ(testEditor.programOnScreen(), 12);  // the replaced editor no longer follows
    EXPECT_EQ(progs_SetEditor(nullptr), &next);
    EXPECT_EQ(progs_ProgramOnScreen(), 30);
    EXPECT_EQ(progs_SetEditor(nullptr), nullptr);
    type(45, "77");
    EXPECT_EQ(progs_SaveProgramOnScreen(), progs_SaveValueOk);
    EXPECT_TRUE(sameValue(77LL, prog(30).valuesArray[45]));
    progs_SetEditor(&testEditor);
    EXPECT_EQ(testEditor.programOnScreen(), 30);
}

// ---- Checks ----------------------------------------------------------------------------------

TEST_F(Checks, BarCodes) {
    const std::string nul16(16, '\0');
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> codes;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"all empty", {}, {}},
        {"two share", {{3, "A1"}, {7, "A1"}}, {3, 7}},
        {"three share", {{3, "A1"}, {7, "A1"}, {9, "A1"}}, {3, 7, 9}},
        {"two pairs", {{1, "X"}, {2, "X"}, {5, "Y"}, {6, "Y"}}, {1, 2, 5, 6}},
        {"case counts", {{1, "abc"}, {2, "ABC"}}, {}},
        {"blanks count", {{1, "A1"}, {2, "A1 "}}, {}},
        {"leading blank counts", {{1, "A1"}, {2, " A1"}}, {}},
        {"16 NULs are no bar code", {{1, nul16}, {2, nul16}}, {}},
        {"16 NULs and empty", {{1, nul16}, {2, ""}}, {}},
        {"fewer NULs are no bar code either", {{1, std::string(3, '\0')}, {2, std::string(5, '\0')}}, {}},
        {"downloaded padding matches the typed code", {{3, "A1" + std::string(14, '\0')}, {7, "A1"}}, {3, 7}},
        {"padding of any length", {{3, "A1" + std::string(14, '\0')}, {7, "A1" + std::string(1, '\0')}}, {3, 7}},
        {"a NUL inside counts",
         {{3, std::string("A\0"
                          "1",
                          3)},
          {7, "A1"}},
         {}},
        {"first and last program", {{1, "Z"}, {64, "Z"}}, {1, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (const auto& [n, code] : c.codes) prog(n).valuesArray[43] = code;
        EXPECT_EQ(progs_PrgBarcode_Check(), c.expected);
    }
    // A bad entry (no text, or a short list) is no bar code and no crash.
    SetUp();
    prog(2).valuesArray[43] = 5LL;
    prog(3).valuesArray.resize(20);
    EXPECT_TRUE(progs_PrgBarcode_Check().empty());
}

TEST_F(Checks, SocketCheckAndResetToDefaultData) {
    for (int n = 1; n <= 64; ++n) prog(n).valuesArray[44] = 3LL;
    EXPECT_TRUE(progs_PrgSocket_Check().empty());
    prog(5).valuesArray[0] = 1234.0;
    type(0, "not a number");  // the reset never reads what is being typed
    const auto before = progs_Programs;
    progs_ResetToDefaultData();
    ASSERT_EQ(progs_Programs.size(), before.size());
    for (std::size_t p = 0; p < before.size(); ++p) EXPECT_EQ(progs_Programs[p].valuesArray, before[p].valuesArray);
}

}  // namespace
