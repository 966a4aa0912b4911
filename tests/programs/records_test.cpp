/*
 * Tests the 55 parameter records of the programs dictionary and the 64-entry program table. The
 * Records tests first compare each record, by position, with the rows of the included tables. They
 * then check totals across records, label suffixes, option defaults, the one-time set-up and the
 * panel records. One test feeds every record through gui::ElementModel, so a name or default the
 * model rejects fails there. The Table tests check new program contents, the torque store/unstore
 * conversions, current-program parsing and the display-unit fallback, reading programs through
 * prog(n) and fields through field(i).
 */
#include "fixture.h"
#include "gui/element_model.h"
#include "gui/keyboard_kinds.h"
#include "gui/palette.h"
#include "programs/progsdict.h"
#include "record_table_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// Expected identity texts for one record; the row at position i must hold the address of the very
// pointer stored at progsdict_Dictionaries[i].
struct RecordRow {
    const guiElementDictPtr* rec;  // by address: the records are built in another file
    const char* wdgName;
    const char* labelTxt;
    const char* wdgType;
    const char* wdgContent;
    const char* def;
    const char* minVal;
    const char* maxVal;
};
// Expected numeric keys as text; an empty string means the key is absent, because text() renders a
// missing optional as "".
struct NumericRow {
    const char* decVals;
    const char* step;
    const char* multiplier;
    const char* span;
    const char* bit;
    const char* lowerLimitStep;
    const char* upperLimitStep;
};
// kind "d" is parsed as double and "i" as long long; anything else stays a string, and the values
// "N" and "Program N" are filled in per program.
struct DefaultRow {
    const char* kind;
    const char* value;
};

#include "record_tables.inc"

// Renders through values::toText, so the row text also fixes whether the number is integral or
// floating; nullopt gives "".
std::string text(const std::optional<gui::Number>& n) { return n ? values::toText(gui::toValue(*n)) : ""; }
std::string text(const std::optional<long long>& n) { return n ? std::to_string(*n) : ""; }
// The "t:" or "n:" prefix keeps a text default "5" apart from the number 5. default_ is
// dereferenced unconditionally, so every record must carry one.
std::string defaultText(const guiElementDict& r) {
    const values::Value& d = *r.default_;
    return (std::holds_alternative<std::string>(d) ? "t:" : "n:") + values::toText(d);
}

using Records = ProgramsTest;

// Every key of every parameter record, kinds included (0.0 is not 0, 1.0 is not 1).
TEST_F(Records, EveryRecordCarriesItsKeysInListOrder) {
    // All three sizes are asserted before the loop indexes them by i, so a short table stops the
    // test instead of reading out of range.
    ASSERT_EQ(progsdict_Dictionaries.size(), 55u);
    ASSERT_EQ(std::size(kRecordRows), 55u);
    ASSERT_EQ(std::size(kNumericRows), 55u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < 55; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        const guiElementDict& r = *progsdict_Dictionaries[i];
        const RecordRow& e = kRecordRows[i];
        const NumericRow& n = kNumericRows[i];
        // Catches a reordered or shifted table row before the field comparisons below report
        // confusing mismatches.
        EXPECT_EQ(progsdict_Dictionaries[i], *e.rec);
        EXPECT_EQ(r.index, static_cast<long long>(i));
        EXPECT_EQ(r.wdgName, e.wdgName);
        EXPECT_EQ(r.labelTxt, e.labelTxt);
        EXPECT_EQ(r.wdgType, e.wdgType);
        EXPECT_EQ(r.wdgContent, e.wdgContent);
        EXPECT_EQ(defaultText(r), e.def);
        EXPECT_EQ(text(r.minVal), e.minVal);
        EXPECT_EQ(text(r.maxVal), e.maxVal);
        EXPECT_EQ(text(r.decVals), n.decVals);
        EXPECT_EQ(text(r.step), n.step);
        EXPECT_EQ(text(r.multiplier), n.multiplier);
        EXPECT_EQ(text(r.span), n.span);
        EXPECT_EQ(text(r.bit), n.bit);
        EXPECT_EQ(text(r.lowerLimitStep), n.lowerLimitStep);
        EXPECT_EQ(text(r.upperLimitStep), n.upperLimitStep);
        // Look, and what the set-up added.
        EXPECT_EQ(r.bgLabel, gui::tarvioBlue);
        EXPECT_EQ(r.fgLabel, gui::tarvioWhite);
        EXPECT_EQ(r.withLabel, true);
        // Record 0 alone has no vertical padding.
        EXPECT_EQ(r.padYWdg, i == 0 ? 0 : 2);
        EXPECT_EQ(r.padYLabel, i == 0 ? 0 : 2);
        EXPECT_EQ(r.borderWidthWdg.has_value(), (i >= 11 && i <= 24) || i == 48);
        EXPECT_EQ(r.labelWidth, 25);
        EXPECT_EQ(r.widthWdg, (i == 43 || i == 46) ? 29 : 25);
        // wdgContent must be present on every record, since it is dereferenced here.
        const std::string c = *r.wdgContent;
        // Keyboard follows content: "Values" disables it, "Text" gets QWERTY, and every other
        // content (Float, Int) gets the numpad.
        EXPECT_EQ(r.withKeyboard, c == "Values" ? keyboard_DISABLED : c == "Text" ? keyboard_QWERTY : keyboard_NUMPAD);
        EXPECT_TRUE(r.updateVar);
        EXPECT_FALSE(r.minUpdateVar || r.maxUpdateVar || r.afterEvalCB || r.withEnter || r.NoDefaultCB);
        // insert().second is false when the name was already seen, so any repeated wdgName fails.
        EXPECT_TRUE(names.insert(*r.wdgName).second) << "duplicate name";
    }
}

// Tallies taken over all 55 records at once, so adding, removing or retyping a record shows up in
// the totals.
TEST_F(Records, CountsBitsSpansAndDecimals) {
    std::map<std::string, int> perContent;
    std::map<int, int> perKeyboard;
    std::set<long long> bits;
    std::vector<long long> span1;
    for (const auto& r : progsdict_Dictionaries) {
        ++perContent[*r->wdgContent];
        ++perKeyboard[*r->withKeyboard];
        if (r->bit) {
            EXPECT_TRUE(bits.insert(*r->bit).second) << "bit used twice";
        }
        // span is optional; comparing an absent span with 1 is false, so only records whose span
        // is present and equal to 1 are collected.
        if (r->span == 1) span1.push_back(*r->index);
        // Decimals exactly on the "Float" records, with the matching scale 10^-decVals.
        EXPECT_EQ(r->decVals.has_value(), *r->wdgContent == "Float") << *r->wdgName;
        if (r->decVals) {
            // Exact double equality: decVals 2 requires the multiplier to equal pow(10, -2) bit
            // for bit, not just approximately.
            EXPECT_EQ(gui::toDouble(*r->multiplier), std::pow(10.0, -static_cast<double>(*r->decVals))) << *r->wdgName;
        }
        if (*r->wdgContent == "Int") {
            // An absent multiplier renders as "" and fails, so every Int record must carry
            // multiplier 1.
            EXPECT_EQ(text(r->multiplier), "1");
        }
    }
    // 20 + 13 + 20 + 2 = 55, every record counted once.
    EXPECT_EQ(perContent, (std::map<std::string, int>{{"Float", 20}, {"Int", 13}, {"Values", 20}, {"Text", 2}}));
    // 33 numpad records are the 20 Float plus 13 Int records, matching the content rule checked
    // per record.
    EXPECT_EQ(perKeyboard, (std::map<int, int>{{keyboard_NUMPAD, 33}, {keyboard_DISABLED, 20}, {keyboard_QWERTY, 2}}));
    EXPECT_EQ(bits, (std::set<long long>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
    // Eleven records, 14 through 24, carry a bit, one for each of the eleven distinct values
    // above.
    for (int i = 0; i < 55; ++i) EXPECT_EQ(progsdict_Dictionaries[i]->bit.has_value(), i >= 14 && i <= 24) << i;
    EXPECT_EQ(span1, (std::vector<long long>{10, 12, 13, 29, 34, 38, 48, 49, 50, 51, 52}));
    EXPECT_FALSE(progsdict_DescProgDict->span);
    EXPECT_EQ(progsdict_PrgBarCodeDict->span, 2);
}

TEST_F(Records, LabelsAndTorques) {
    const std::set<long long> torques{0, 1, 2, 6, 9, 33, 53, 54};
    for (const auto& r : progsdict_Dictionaries) {
        const std::string& label = *r->labelTxt;
        // npos for an all-blank label, which fails; otherwise the label must start with either no
        // blanks or exactly three.
        const auto blanks = label.find_first_not_of(' ');
        EXPECT_TRUE(blanks == 0 || blanks == 3) << label;
        // size() > 5 keeps compare from starting before the string and rejects a label that is
        // only "[cNm]".
        const bool cnm = label.size() > 5 && label.compare(label.size() - 5, 5, "[cNm]") == 0;
        EXPECT_EQ(cnm, torques.count(*r->index) == 1) << label;
        // Only torque labels may contain a bracket at all.
        EXPECT_EQ(std::count(label.begin(), label.end(), '['), cnm ? 1 : 0) << label;
    }
    // Probes -1 and 55, one past each end of 0..54, so the torque check must also answer false
    // outside the record range.
    for (long long i = -1; i <= 55; ++i) EXPECT_EQ(progsdict_IsValATorque(i), torques.count(i) == 1) << i;
}

// Option lists and where each default stands in its list.
TEST_F(Records, OptionDefaultsAndPositions) {
    struct Case {
        int index;
        std::vector<std::string> opts;
        long long defaultPos;
    };
    const std::vector<std::string> onOff{"Off", "On"}, tao{"Time", "Angle", "Off"};
    std::vector<Case> cases = {
        {11, {"Angle", "Torque", "Off"}, 2},
        {12, {"Torque Control", "Angle Control"}, 0},
        {13, {"Threshold", "Lever", "Ext Input (CN3)"}, 0},
        {23, onOff, 1},
        {24, {"Counter-Clockwise", "Clockwise"}, 1},
        {29, tao, 2},
        {34, tao, 2},
        {38, tao, 2},
        {42, {"0", "1", "2", "3", "4", "5"}, 0},
        {44, {"0", "1", "2", "3", "4", "5", "6", "7", "8"}, 0},
        {48,
         {"Off", "Time - Avg - Compensate", "Time - Peak - Compensate", "Angle - Avg - Compensate",
          "Angle - Peak - Compensate", "Time - Avg - Monitor", "Time - Peak - Monitor", "Angle - Avg - Monitor",
          "Angle - Peak - Monitor"},
         0},
    };
    // Records 14..22 are plain on/off switches defaulting to "Off", bringing the cases to 20.
    for (int i = 14; i <= 22; ++i) cases.push_back({i, onOff, 0});
    int optionRecords = 0;
    // Comparing with cases.size() makes a new option record without a case fail here.
    for (const auto& r : progsdict_Dictionaries) optionRecords += r->opts ? 1 : 0;
    EXPECT_EQ(optionRecords, static_cast<int>(cases.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE("record " + std::to_string(c.index));
        const guiElementDict& r = *progsdict_Dictionaries[static_cast<std::size_t>(c.index)];
        ASSERT_TRUE(r.opts);
        EXPECT_EQ(*r.opts, c.opts);
        // The program stores the default's position as an integer, not the option text.
        EXPECT_EQ(prog(1).valuesArray[static_cast<std::size_t>(c.index)], values::Value(c.defaultPos));
        // The field shows the option text found at that stored position.
        EXPECT_EQ(field(c.index), c.opts[static_cast<std::size_t>(c.defaultPos)]);
    }
    // Record 42's default is the number 0, which the field shows as its first option.
    EXPECT_EQ(*progsdict_SerialPrintValDict->default_, values::Value(0LL));
}

TEST_F(Records, FieldsShowTheDefaultsAfterSetUp) {
    // Writes each record's default into its shared variable, so the fields below show defaults,
    // not program 1's stored values.
    for (const auto& r : progsdict_Dictionaries) r->updateVar->setValue(*r->default_);
    EXPECT_EQ(field(0), "0.5");
    EXPECT_EQ(field(12), "Torque Control");
    EXPECT_EQ(field(42), "0");
    EXPECT_EQ(field(43), "");
    EXPECT_EQ(field(46), "Program 1");
    EXPECT_EQ(field(28), "20.0");
}

// The set-up runs once: a second call keeps the variables the elements already share.
TEST_F(Records, SetUpRunsOnce) {
    // Kept so the identity of the shared variables can be compared after a second set-up.
    const gui::ValueVarPtr before = progsdict_TorqueTargDict->updateVar;
    const gui::ValueVarPtr panelBefore = progsdict_ScrewdriverModelDict->updateVar;
    // The second call returns false, and the factory's new variables must not replace the existing
    // ones.
    EXPECT_FALSE(progsdict_InitModule([]() -> gui::ValueVarPtr { return std::make_shared<gui::PlainVar>(); }));
    EXPECT_EQ(progsdict_TorqueTargDict->updateVar, before);
    EXPECT_EQ(progsdict_ScrewdriverModelDict->updateVar, panelBefore);
    EXPECT_EQ(progsdict_Dictionaries.size(), 55u);
}

// Caption records are label-only, with no variable and no vertical padding; the program selector
// has no keyboard, variable or index and a 1..64 range.
TEST_F(Records, PanelRecords) {
    EXPECT_EQ(progsdict_chooseProgLblTxt, std::vector<std::string>{"Choose Program"});
    struct Caption {
        guiElementDictPtr rec;
        const char* label;
        long long width;
    };
    for (const Caption& c :
         {Caption{progsdict_chooseProgLbl, "Choose Program", 12}, Caption{progsdict_ScrewdriverLbl, "Screwdriver", 20},
          Caption{progsdict_ScrewdriverSerialLbl, "Screwdriver SN", 20},
          Caption{progsdict_ControllerVersionLbl, "Controller Firmware", 20}, Caption{progsdict_FatClLbl, "FatC", 20},
          Caption{progsdict_ControllerMacAddrLbl, "MAC Address", 20},
          Caption{progsdict_StationNameLbl, "Station Name", 20}}) {
        EXPECT_EQ(c.rec->labelTxt, c.label);
        EXPECT_EQ(c.rec->labelWidth, c.width);
        EXPECT_EQ(c.rec->onlyLabel, true);
        EXPECT_EQ(c.rec->padYLabel, 0);
        EXPECT_FALSE(c.rec->updateVar);
    }
    const auto& sel = *progsdict_selectProgDict;
    EXPECT_FALSE(sel.withKeyboard);
    EXPECT_FALSE(sel.updateVar);
    EXPECT_FALSE(sel.index);
    EXPECT_EQ(sel.widthWdg, 12);
    EXPECT_EQ(text(sel.minVal), "1");
    EXPECT_EQ(text(sel.maxVal), "64");
    EXPECT_EQ(*progsdict_ScrewdriverModelDict->opts, (gui::OptionList{"None Connected", "NRD LX70"}));
    for (const auto& r :
         {progsdict_ScrewdriverModelDict, progsdict_ScrewdriverSerialDict, progsdict_ControllerVersionDict,
          progsdict_SFatCDict, progsdict_ControllerMacAddrDict, progsdict_StationNameDict}) {
        EXPECT_TRUE(r->updateVar);
        // The serial-number field alone is 24 wide; the other panel fields are 20.
        EXPECT_EQ(r->widthWdg, r == progsdict_ScrewdriverSerialDict ? 24 : 20);
        EXPECT_FALSE(r->withKeyboard);
        EXPECT_FALSE(r->index);
    }
    EXPECT_EQ(progsdict_StationNameDict->wdgName, "stationName");
}

// Every record of the module goes through the element model: a misspelt type or content name,
// a default the field itself would reject, or an option default outside its list fails here.
TEST_F(Records, TheElementModelBuildsEveryRecord) {
    // The 55 parameter records plus the 14 panel records listed below make 69 checked records.
    std::vector<guiElementDictPtr> all(progsdict_Dictionaries.begin(), progsdict_Dictionaries.end());
    for (const auto& r : {progsdict_chooseProgLbl, progsdict_ScrewdriverLbl, progsdict_ScrewdriverSerialLbl,
                          progsdict_ControllerVersionLbl, progsdict_FatClLbl, progsdict_ControllerMacAddrLbl,
                          progsdict_StationNameLbl, progsdict_selectProgDict, progsdict_ScrewdriverModelDict,
                          progsdict_ScrewdriverSerialDict, progsdict_ControllerVersionDict, progsdict_SFatCDict,
                          progsdict_ControllerMacAddrDict, progsdict_StationNameDict}) {
        all.push_back(r);
    }
    EXPECT_TRUE(recordcheck::recordNamesKnown(all));
    for (const auto& shared : all) {
        guiElementDict rec = *shared;  // a copy on a scratch variable: the shared one stays untouched
        SCOPED_TRACE(rec.labelTxt.value_or("") + " " + rec.wdgName.value_or(""));
        // Label-only records stay without a variable; the others get a fresh PlainVar so
        // writeDefault has somewhere to write.
        if (!rec.onlyLabel.value_or(false)) rec.updateVar = std::make_shared<gui::PlainVar>();
        gui::ElementModel m(rec);
        if (m.onlyLabel) continue;
        ASSERT_TRUE(m.widgetType);
        EXPECT_NE(*m.widgetType, gui::WidgetType::Unknown) << *rec.wdgType;
        // Content is read only after the widget type is known; writeDefault then puts the default
        // into the variable that evaluate reads.
        m.readContent(rec);
        EXPECT_NE(*m.widgetContent, gui::ContentKind::Unknown) << *rec.wdgContent;
        m.writeDefault();
        const gui::Outcome o = m.evaluate(m.updateVar->get());
        // The message is streamed only on failure, when errorText is set, so the dereference has a
        // value.
        EXPECT_FALSE(o.errorText) << *o.errorText;
        if (*m.widgetContent == gui::ContentKind::Values) {
            // A write from evaluating an option field would mean the stored default did not match
            // an option as it stands.
            EXPECT_FALSE(o.write) << "default is not one of the options";
        }
    }
}

// ---- Program table ---------------------------------------------------------------------------

using Table = ProgramsTest;

TEST_F(Table, NewProgramsHoldTheDefaultsWithTheirOwnNumberAndDescription) {
    ASSERT_EQ(progs_Programs.size(), 64u);
    for (int n = 1; n <= 64; ++n) {
        SCOPED_TRACE("program " + std::to_string(n));
        const progs_ProgData& p = prog(n);
        EXPECT_EQ(p.progNumber, n);
        ASSERT_EQ(p.valuesArray.size(), 55u);
        for (std::size_t i = 0; i < 55; ++i) {
            const std::string kind = kDefaultRows[i].kind;
            const std::string v = kDefaultRows[i].value;
            values::Value expected;
            // Placeholder defaults: "N" becomes the program number, "Program N" its description,
            // e.g. "Program 12" for program 12.
            if (v == "N") {
                expected = static_cast<long long>(n);
            } else if (v == "Program N") {
                expected = "Program " + std::to_string(n);
            } else if (kind == "d") {
                expected = std::stod(v);
            } else if (kind == "i") {
                expected = std::stoll(v);
            } else {
                expected = v;
            }
            EXPECT_TRUE(sameValue(expected, p.valuesArray[i])) << "entry " << i;
        }
    }
}

TEST_F(Table, TorqueStorage) {
    // 0.57 × 10000 in double arithmetic gives 5699.999999999999, and the stored value keeps that
    // exact result.
    EXPECT_TRUE(sameValue(5699.999999999999, progs_CombineTorqueVal(0.57, 0)));
    EXPECT_TRUE(sameValue(5000.0, progs_CombineTorqueVal(0.5, 0)));
    EXPECT_TRUE(sameValue(5000.0, progs_CombineTorqueVal(0.5, 54)));  // the integer 1 would be 10000.0 too
    EXPECT_TRUE(sameValue(10000.0, progs_CombineTorqueVal(1LL, 33)));
    // Record 3 is not a torque record, so 7 passes through unscaled; record 25 likewise keeps 0.3.
    EXPECT_TRUE(sameValue(7LL, progs_CombineTorqueVal(7LL, 3)));
    EXPECT_TRUE(sameValue(0.3, progs_CombineTorqueVal(0.3, 25)));
    // Text is rejected even at record 46, which is not a torque record.
    EXPECT_THROW(progs_CombineTorqueVal(std::string("0.5"), 0), std::invalid_argument);
    EXPECT_THROW(progs_CombineTorqueVal(std::string("x"), 46), std::invalid_argument);

    EXPECT_TRUE(sameValue(0.57, progs_UncombineTorqueVal(5700LL, 1)));
    // Both 5700 and the inexact 5699.999999999999 unstore to 0.57, so a stored-and-unstored value
    // comes back as entered.
    EXPECT_TRUE(sameValue(0.57, progs_UncombineTorqueVal(5699.999999999999, 1)));
    EXPECT_TRUE(sameValue(2LL, progs_UncombineTorqueVal(2LL, 11)));
    // Unstoring, unlike storing, passes a text at a non-torque record through unchanged.
    EXPECT_TRUE(sameValue(std::string("Program 3"), progs_UncombineTorqueVal(std::string("Program 3"), 46)));
    EXPECT_THROW(progs_UncombineTorqueVal(std::string("5000"), 0), std::invalid_argument);
    EXPECT_TRUE(sameValue(std::string("x"), progs_GetTorqueValFromCombnined(std::string("x"))));
}

TEST_F(Table, ModuleState) {
    EXPECT_EQ(progs_ProgramsNum, 64);
    EXPECT_EQ(progs_SaveValueOk, 100);
    EXPECT_EQ(progs_UnitMeasures, (std::array<int, 4>{0, 1, 2, 3}));
    // The table may be filled only once; the second fill throws std::logic_error and leaves all 64
    // programs in place.
    EXPECT_THROW(progs_CreatePrograms(), std::logic_error);  // the table is filled once
    EXPECT_EQ(progs_Programs.size(), 64u);

    struct Case {
        const char* text;
        std::optional<int> number;
    };
    // Leading zeros, a leading blank and "+" are accepted, and "010" reads as decimal 10. Zero,
    // 65, negatives, fractions, letters and empty text give no program.
    for (const Case& c :
         {Case{"1", 1}, Case{"64", 64}, Case{"07", 7}, Case{" 7", 7}, Case{"+7", 7}, Case{"0", {}}, Case{"65", {}},
          Case{"-3", {}}, Case{"7.5", {}}, Case{"abc", {}}, Case{"", {}}, Case{"010", 10}}) {
        progs_CurrentProgramUpdVar->set(c.text);
        EXPECT_EQ(progs_CurrentProgramNumber(), c.number) << c.text;
    }
    // A display unit outside 0..3 (a bad setting from the controller) shows torques in cNm.
    std::vector<values::Value> inCnm;
    // Reference: program 1's display values in cNm.
    for (const progs_FieldText& f : progs_DisplayValues(prog(1).valuesArray, UTILITY_UNIT_CNM))
        inCnm.push_back(f.value);
    // Unit indexes below 0 and above 3 must all show exactly the cNm values.
    for (int ind : {-1, 4, 7}) {
        std::vector<values::Value> shown;
        for (const progs_FieldText& f : progs_DisplayValues(prog(1).valuesArray, ind)) shown.push_back(f.value);
        EXPECT_EQ(shown, inCnm) << ind;
    }
}

}  // namespace
