// The parameter rules on element models: torque unit labels, on/off switches, TA Control, the
// mode selectors, the angle-count start and the target clamping.
#include "rules_fixture.h"

#include <algorithm>
#include <string>

namespace {

using ProgLabels = RulesTest;
using ProgOnOff = RulesTest;
using ProgTaControl = RulesTest;
using ProgModes = RulesTest;
using ProgClamp = RulesTest;
using ProgRuleOrder = RulesTest;

std::string arrow(int rec, const char* btn) {
    return ".editor.tab.f." + progsdict_Dictionaries.at(static_cast<std::size_t>(rec))->wdgName.value_or("") + "_" +
           btn;
}
const char* const L = "btnDec";
const char* const R = "btnInc";

TEST_F(ProgLabels, SuffixFollowsTheDisplayUnit) {
    const char* suffix[] = {"[cNm]", "[kgf.cm]", "[lbf.in]", "[ozf.in]"};
    for (int u = 0; u < 4; ++u) EXPECT_EQ(progs_TorqueUnitSuffix(u), suffix[u]);
    EXPECT_EQ(progs_TorqueUnitSuffix(7), "[cNm]");
    EXPECT_EQ(progs_TorqueUnitSuffix(-1), "[cNm]");
    EXPECT_EQ(progs_LabelWithUnit("   Starting At Value [cNm]", 1), "   Starting At Value [kgf.cm]");
    EXPECT_EQ(progs_LabelWithUnit("Ramp", 1), "Ramp");
    EXPECT_EQ(progs_TorqueLabelIndexes(), (std::vector<int>{0, 1, 2, 6, 33, 9, 53, 54}));

    progs_updateTorqueLabelsWithUnit(*fields, 2);
    progs_updateTorqueLabelsWithUnit(*fields, 2);
    for (int i : progs_TorqueLabelIndexes()) {
        const std::string record = *progsdict_Dictionaries[static_cast<std::size_t>(i)]->labelTxt;
        EXPECT_EQ(fields->label(i), record.substr(0, record.find('[')) + "[lbf.in]");
    }
    EXPECT_EQ(fields->label(6), "   Starting At Value [lbf.in]");
    EXPECT_EQ(fields->label(25), "Ramp");
    progs_updateTorqueLabelsWithUnit(*fields, 0);
    for (int i : progs_TorqueLabelIndexes()) {
        EXPECT_EQ(fields->label(i), *progsdict_Dictionaries[static_cast<std::size_t>(i)]->labelTxt);
    }
}

TEST_F(ProgOnOff, TableAndBothForms) {
    const auto& table = progs_OnOffTable();
    ASSERT_EQ(table.size(), 6u);
    const int sw[] = {14, 15, 16, 17, 18, 19};
    const int gov[] = {25, 26, 27, 28, 44, 42};
    const std::optional<std::string> off[] = {"0.3", "0.0", "0.0", "20.0", std::nullopt, std::nullopt};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].switchRec, sw[i]);
        EXPECT_EQ(table[i].valueRec, gov[i]);
        EXPECT_EQ(table[i].offText, off[i]);

        // Event form, whatever the switch shows: right enables and keeps the value, left
        // disables and writes the "Off" text (the selectors keep theirs).
        for (const char* shown : {"Off", "On"}) {
            SetUp();
            type(gov[i], i == 4 ? "5" : i == 5 ? "3" : "7.0");
            type(sw[i], shown);
            progs_manageWdgWithOnOff(*fields, arrow(sw[i], L), 0);
            EXPECT_FALSE(enabled(gov[i]));
            EXPECT_EQ(field(gov[i]), off[i].value_or(i == 4 ? "5" : "3"));
            type(gov[i], i == 4 ? "5" : i == 5 ? "3" : "7.0");
            progs_manageWdgWithOnOff(*fields, arrow(sw[i], R), 0);
            EXPECT_TRUE(enabled(gov[i]));
            EXPECT_EQ(field(gov[i]), i == 4 ? "5" : i == 5 ? "3" : "7.0");
            // Only the Run Time switch installs the limits.
            EXPECT_EQ(E(27).maxUpdateVar != nullptr, sw[i] == 15);
        }
    }
    // None form.
    for (int s : sw) type(s, "On");
    progs_manageWdgWithOnOff(*fields, std::nullopt, 0);
    for (int g : gov) EXPECT_TRUE(enabled(g));
    for (int s : sw) type(s, "Off");
    for (int g : {25, 26, 27, 28}) type(g, "5.5");
    progs_manageWdgWithOnOff(*fields, std::nullopt, 0);
    for (int g : gov) EXPECT_FALSE(enabled(g));
    EXPECT_EQ(field(25), "0.3");
    EXPECT_EQ(field(26), "0.0");
    EXPECT_EQ(field(27), "0.0");
    EXPECT_EQ(field(28), "20.0");
    EXPECT_EQ(E(27).maxUpdateVar, nullptr);  // no limits in the None form
    // Widgets the rule does not know.
    SetUp();
    for (const char* w : {".f.torqueTarg", ".f.taControl_btnInc", ".f.rampOnOffX_btnDec"}) {
        progs_manageWdgWithOnOff(*fields, w, 0);
    }
    for (int g : gov) EXPECT_TRUE(enabled(g));
    EXPECT_EQ(field(25), "0.3");
}

TEST_F(ProgTaControl, ArrowsSetTheModeAndCheckTheProgramOnScreen) {
    // The selector names program 5, the fields hold program 64.
    progs_CurrentProgramUpdVar->set("5");
    prog(5).valuesArray[25] = 9.0;
    prog(64).valuesArray[25] = 9.0;
    type(48, "Time - Peak - Monitor");
    progs_manageWdgWithTAControl(*fields, arrow(12, R), 0, 64);
    EXPECT_EQ(field(12), "Angle Control");
    EXPECT_FALSE(enabled(0));
    EXPECT_TRUE(enabled(3));
    EXPECT_EQ(field(48), "Off");
    EXPECT_FALSE(enabled(48));
    EXPECT_EQ(fields->evaluated, (std::vector<int>{1, 2, 0, 9, 6, 10}));
    EXPECT_EQ(E(1).minUpdateVar, E(2).updateVar);  // limits for angle control
    EXPECT_TRUE(sameValue(3.0, prog(64).valuesArray[25]));
    EXPECT_TRUE(sameValue(9.0, prog(5).valuesArray[25]));
    for (int i : {49, 50, 51, 52, 53, 54}) EXPECT_FALSE(enabled(i)) << i;  // the mode rule ran

    // Again on "Angle Control": the same; then left: torque control, running torque stays "Off".
    progs_manageWdgWithTAControl(*fields, arrow(12, R), 0, 64);
    EXPECT_EQ(field(48), "Off");
    progs_manageWdgWithTAControl(*fields, arrow(12, L), 0, 64);
    EXPECT_EQ(field(12), "Torque Control");
    EXPECT_TRUE(enabled(0));
    EXPECT_FALSE(enabled(3));
    EXPECT_TRUE(enabled(48));
    EXPECT_EQ(field(48), "Off");
    EXPECT_EQ(E(1).minUpdateVar, E(0).updateVar);

    // Without a program on screen nothing stored is touched.
    prog(5).valuesArray[25] = 9.0;
    for (std::optional<int> none : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{65}}) {
        progs_manageWdgWithTAControl(*fields, arrow(12, R), 0, none);
    }
    EXPECT_TRUE(sameValue(9.0, prog(5).valuesArray[25]));
}

TEST_F(ProgTaControl, NoneFormAndOtherWidgets) {
    type(48, "Time - Avg - Compensate");
    type(12, "Angle Control");
    progs_manageWdgWithTAControl(*fields, std::nullopt, 0, 1);
    EXPECT_EQ(field(48), "Off");
    EXPECT_FALSE(enabled(0));
    EXPECT_FALSE(enabled(48));
    EXPECT_TRUE(enabled(3));
    EXPECT_EQ(E(1).minUpdateVar, nullptr);  // no limits, no evaluation
    EXPECT_TRUE(fields->evaluated.empty());
    type(12, "Torque Control");
    progs_manageWdgWithTAControl(*fields, std::nullopt, 0, 1);
    EXPECT_TRUE(enabled(0));
    EXPECT_TRUE(enabled(48));
    EXPECT_FALSE(enabled(3));

    SetUp();
    type(12, "Angle");
    progs_manageWdgWithTAControl(*fields, std::nullopt, 0, 1);
    progs_manageWdgWithTAControl(*fields, arrow(13, R), 0, 1);
    progs_manageWdgWithTAControl(*fields, ".f.torqueTarg", 0, 1);
    for (int i : {0, 3, 48}) EXPECT_TRUE(enabled(i));
    EXPECT_TRUE(fields->evaluated.empty());
}

// The option an arrow step produces from `shown` (no wrap-around).
std::string afterStep(const std::vector<std::string>& opts, const std::string& shown, const char* btn) {
    const auto at = std::find(opts.begin(), opts.end(), shown) - opts.begin();
    const auto n = static_cast<long>(opts.size());
    const long next = std::string(btn) == "btnDec" ? std::max(0L, at - 1) : std::min(n - 1, at + 1);
    return opts[static_cast<std::size_t>(next)];
}

// Every row of every selector table: from the state of the option shown, an arrow leaves the
// fields in the state of the option the step produces.
TEST_F(ProgModes, EveryArrowRowReachesTheStateOfTheNextOption) {
    const auto& selectors = progs_ModeSelectors();
    ASSERT_EQ(selectors.size(), 5u);
    const int sel[] = {29, 34, 38, 48, 11};
    int rows = 0;
    for (std::size_t i = 0; i < selectors.size(); ++i) {
        EXPECT_EQ(selectors[i].selectorRec, sel[i]);
        const auto& opts = *progsdict_Dictionaries[static_cast<std::size_t>(sel[i])]->opts;
        std::vector<int> all = selectors[i].timeRecs;
        all.insert(all.end(), selectors[i].angleRecs.begin(), selectors[i].angleRecs.end());
        all.insert(all.end(), selectors[i].rangeRecs.begin(), selectors[i].rangeRecs.end());
        for (const std::string& shown : opts) {
            for (const char* btn : {L, R}) {
                SCOPED_TRACE(shown + " " + btn);
                type(sel[i], afterStep(opts, shown, btn));
                progs_manageWdgWithMode(*fields, std::nullopt);
                std::vector<bool> want;
                for (int f : all) want.push_back(enabled(f));

                SetUp();
                type(sel[i], shown);
                progs_manageWdgWithMode(*fields, std::nullopt);
                progs_manageWdgWithMode(*fields, arrow(sel[i], btn));
                for (std::size_t k = 0; k < all.size(); ++k) EXPECT_EQ(enabled(all[k]), want[k]) << all[k];
                ++rows;
            }
        }
    }
    EXPECT_EQ(rows, 2 * (3 + 3 + 3 + 9 + 3));
}

TEST_F(ProgModes, NoneFormAndSpecialCases) {
    // A fresh editor: every selector on its default.
    progs_RunFirstRules(*fields);
    EXPECT_TRUE(enabled(6));
    for (int i : {30, 31, 35, 36, 39, 40, 49, 50, 51, 52, 53, 54, 9, 10, 8}) EXPECT_FALSE(enabled(i)) << i;

    // Running torque under angle control: all six locked; under torque control by its option.
    type(48, "Time - Peak - Monitor");
    type(12, "Angle Control");
    progs_manageWdgWithMode(*fields, std::nullopt);
    for (int i : {49, 50, 51, 52, 53, 54}) EXPECT_FALSE(enabled(i)) << i;
    type(12, "Torque Control");
    progs_manageWdgWithMode(*fields, std::nullopt);
    for (int i : {49, 50, 53, 54}) EXPECT_TRUE(enabled(i)) << i;
    for (int i : {51, 52}) EXPECT_FALSE(enabled(i)) << i;

    // A text outside the list leaves the fields; so do other widgets in the event form.
    type(48, "9");
    progs_manageWdgWithMode(*fields, std::nullopt);
    for (int i : {49, 50, 53, 54}) EXPECT_TRUE(enabled(i)) << i;
    progs_manageWdgWithMode(*fields, arrow(12, R));
    progs_manageWdgWithMode(*fields, ".f.torqueTarg");
    progs_manageWdgWithMode(*fields, arrow(48, R));  // "9" is no option
    for (int i : {49, 50, 53, 54}) EXPECT_TRUE(enabled(i)) << i;

    // Two rows named by the text: right on "Angle - Peak - Compensate" goes to the times.
    type(48, "Angle - Peak - Compensate");
    progs_manageWdgWithMode(*fields, std::nullopt);
    progs_manageWdgWithMode(*fields, arrow(48, R));
    for (int i : {49, 50, 53, 54}) EXPECT_TRUE(enabled(i)) << i;
    for (int i : {51, 52}) EXPECT_FALSE(enabled(i)) << i;
}

TEST_F(ProgModes, AngleStart) {
    const std::vector<std::string> opts = {"Threshold", "Lever", "Ext Input (CN3)"};
    for (const std::string& shown : opts) {
        type(13, shown);
        progs_manageWdgWithAngleStartMode(*fields, std::nullopt);
        EXPECT_EQ(enabled(6), shown == "Threshold") << shown;
        for (const char* btn : {L, R}) {
            SetUp();
            type(13, shown);
            progs_manageWdgWithAngleStartMode(*fields, std::nullopt);
            progs_manageWdgWithAngleStartMode(*fields, arrow(13, btn));
            EXPECT_EQ(enabled(6), afterStep(opts, shown, btn) == "Threshold") << shown << " " << btn;
        }
    }
    type(13, "Something");
    progs_manageWdgWithAngleStartMode(*fields, std::nullopt);
    EXPECT_TRUE(enabled(6));
    type(13, "Threshold");
    progs_manageWdgWithAngleStartMode(*fields, arrow(12, R));
    progs_manageWdgWithAngleStartMode(*fields, ".f.angleStartMode");
    EXPECT_TRUE(enabled(6));
}

TEST_F(ProgClamp, Table) {
    struct Case {
        const char* widget;
        const char* targ;
        const char* max;
        const char* min;
        int unit;
        // expected texts of target, max, min; stored target (torque: cNm x 10000)
        const char* wantTarg;
        const char* wantMax;
        const char* wantMin;
        std::optional<values::Value> stored;
    };
    const Case cases[] = {
        {".f.torqueMax_btnDec", "1.5", "1.50", "0.0", 0, "1.4", "1.50", "0.0", 14000.0},
        {".f.torqueMax_btnDec", "1.5", "1.6", "0.0", 0, "1.5", "1.6", "0.0", std::nullopt},
        {".f.torqueMax_btnInc", "1.5", "1.5", "0.0", 0, "1.5", "1.5", "0.0", std::nullopt},
        {".f.torqueMax", "1.5", "1.2", "0.5", 0, "1.2", "1.2", "0.5", 12000.0},
        {".f.torqueMax", "1.5", "0.4", "0.5", 0, "1.5", "170", "0.5", std::nullopt},
        {".f.torqueMax", "1.5", "0.4", "0.5", 1, "1.5", "17.3349", "0.5", std::nullopt},
        {".f.torqueMin_btnInc", "1.0", "2.0", "1.0", 0, "1.1", "2.0", "1.0", 11000.0},
        {".f.torqueMin_btnDec", "1.0", "2.0", "1.0", 0, "1.0", "2.0", "1.0", std::nullopt},
        {".f.torqueMin", "1.0", "2.0", "1.5", 0, "1.5", "2.0", "1.5", 15000.0},
        {".f.torqueMin", "1.0", "2.0", "2.5", 2, "1.0", "2.0", "0.0", std::nullopt},
        {".f.angleMax_btnDec", "360", "360", "0", 0, "359", "360", "0", 359LL},
        {".f.angleMax", "360", "100", "50", 0, "100", "100", "50", 100LL},
        {".f.angleMax", "360", "100", "200", 0, "360", "30000", "200", std::nullopt},
        {".f.angleMin_btnInc", "360", "400", "360", 0, "361", "400", "360", 361LL},
        {".f.angleMin_btnDec", "10", "400", "20", 0, "20", "400", "20", 20LL},
        {".f.angleMin", "10", "400", "500", 0, "10", "400", "0", std::nullopt},
        {".f.minTime_btnInc", "360", "100", "50", 0, "360", "100", "50", std::nullopt},
        {".f.angleMax", "360", "1e2", "50", 0, "360", "1e2", "50", std::nullopt},  // no whole number
        {".f.torqueMax", "", "1.2", "0.5", 0, "", "1.2", "0.5", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.widget) + " " + c.targ + "/" + c.max + "/" + c.min);
        SetUp();
        const bool angle = std::string(c.widget).find("angle") != std::string::npos ||
                           std::string(c.widget).find("minTime") != std::string::npos;
        const int t = angle ? 3 : 0, mx = angle ? 4 : 1, mn = angle ? 5 : 2;
        type(t, c.targ);
        type(mx, c.max);
        type(mn, c.min);
        const values::Value before = prog(9).valuesArray[static_cast<std::size_t>(t)];
        progs_clampTargetsOnLmitsChange(*fields, c.widget, 9, c.unit);
        EXPECT_EQ(field(t), c.wantTarg);
        EXPECT_EQ(field(mx), c.wantMax);
        EXPECT_EQ(field(mn), c.wantMin);
        EXPECT_TRUE(sameValue(c.stored.value_or(before), prog(9).valuesArray[static_cast<std::size_t>(t)]));
    }
}

// Only the program on screen is written: the selector's text plays no part, and without a
// program on screen (or with a number outside 1..64) nothing changes at all.
TEST_F(ProgClamp, OnlyTheProgramOnScreen) {
    progs_CurrentProgramUpdVar->set("0");
    type(3, "360");
    type(4, "100");
    type(5, "50");
    for (std::optional<int> p : {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{65}}) {
        progs_clampTargetsOnLmitsChange(*fields, ".f.angleMax", p, 0);
        EXPECT_EQ(field(3), "360");
    }
    for (int n = 1; n <= 64; ++n) EXPECT_TRUE(sameValue(0LL, prog(n).valuesArray[3])) << n;
    progs_clampTargetsOnLmitsChange(*fields, ".f.angleMax", 64, 0);
    EXPECT_EQ(field(3), "100");
    EXPECT_TRUE(sameValue(100LL, prog(64).valuesArray[3]));
    EXPECT_TRUE(sameValue(0LL, prog(1).valuesArray[3]));
    // A torque target is stored as a save stores it: from the display unit to cNm x 10000.
    type(0, "1.50");
    type(1, "1.00");
    type(2, "0.50");
    progs_clampTargetsOnLmitsChange(*fields, ".f.torqueMax", 2, 1);
    EXPECT_EQ(field(0), "1.0");
    EXPECT_NEAR(std::get<double>(prog(2).valuesArray[0]), 1.0 / 0.10197 * 10000.0, 1e-6);
}

TEST_F(ProgRuleOrder, LoadAndUnitChange) {
    // After a load: the rules, the limits, then the check of the loaded program only.
    prog(7).valuesArray[25] = 9.0;
    prog(8).valuesArray[25] = 9.0;
    type(17, "Off");
    type(28, "7.0");
    progs_RunLoadRules(*fields, 0, 7);
    EXPECT_EQ(field(28), "20.0");
    EXPECT_FALSE(enabled(28));
    EXPECT_EQ(E(27).maxUpdateVar, E(28).updateVar);
    EXPECT_TRUE(sameValue(3.0, prog(7).valuesArray[25]));
    EXPECT_TRUE(sameValue(9.0, prog(8).valuesArray[25]));

    // A unit change: limits in the new unit, every program checked, the labels renamed.
    progs_RunUnitChangeRules(*fields, 1);
    EXPECT_TRUE(sameValue(3.0, prog(8).valuesArray[25]));
    EXPECT_NEAR(gui::toDouble(*E(1).maxVal), 17.3349, 1e-9);
    EXPECT_EQ(fields->label(0), "Torque Target [kgf.cm]");
}

}  // namespace
