// Model limits, the limits the fields get, and the checks of stored programs.
#include "rules_fixture.h"

#include <cmath>
#include <string>

namespace {

using gui::Number;
using ProgLimits = RulesTest;
using ProgStoredChecks = RulesTest;

// Marks a Link side with no linked field; the check then expects a null min or max variable
// instead of an offset.
constexpr int None = -1;

// Lets integer and double Numbers be compared on one scale with EXPECT_NEAR.
double d(const Number& n) { return gui::toDouble(n); }

TEST(ProgModelLimits, NullModelInEveryUnit) {
    const ModelLimits& m = NrdNull_LimitsObj;
    EXPECT_EQ(m._Model, MODEL_NRDNULL);
    EXPECT_EQ(m._SpeedMin_Rpm, 20);
    EXPECT_EQ(m._SpeedMax_Rpm, 850);
    // cN·m keeps the whole numbers; the other units are converted without rounding.
    EXPECT_EQ(m._Torques_Min[0], Number{0LL});
    EXPECT_EQ(m._Torques_Max[0], Number{170LL});
    // Each is 170 cN·m times the unit factor used below: 170 × 0.10197 = 17.3349, 170 × 0.0885074
    // = 15.046258, 170 / 0.70615 ≈ 240.742052; index 0 is checked exactly above.
    const double max[] = {170, 17.3349, 15.046258, 240.742052};
    for (std::size_t k = 1; k < 4; ++k) {
        EXPECT_EQ(m._Torques_Min[k], Number{0.0}) << k;
        EXPECT_NEAR(d(m._Torques_Max[k]), max[k], 1e-6) << k;
    }
    // A target of 140 cN·m in unit 1 is 140 × 0.10197 = 14.2758.
    EXPECT_NEAR(d(m._Torques_Targ[1]), 140 * 0.10197, 1e-9);
    EXPECT_THROW(ModelLimits({{"Model", 1}}), std::out_of_range);
}

TEST(ProgWidgetName, Split) {
    struct Case {
        const char* path;
        const char* element;
        std::optional<std::string> btn;
    };
    // The last dot-separated segment is split at its first underscore that is not its first
    // character. The part before it is the element, and the part up to the next underscore is the
    // button type: x_y_z gives x and y. A trailing underscore gives an empty button, and no such
    // underscore gives nullopt.
    const Case cases[] = {
        {".e.f.runTimeOnOff_btnInc", "runTimeOnOff", "btnInc"},
        {"rampOnOff_btnDec", "rampOnOff", "btnDec"},
        {".a.torqueTarg", "torqueTarg", std::nullopt},
        {".a._btnInc", "_btnInc", std::nullopt},  // "_" only as the first character
        {".a.x_y_z", "x", "y"},
        {".a.x_", "x", ""},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        const progs_WidgetName w = progs_SplitWidgetName(c.path);
        EXPECT_EQ(w.element, c.element) << c.path;
        EXPECT_EQ(w.btnType, c.btn) << c.path;
    }
}

// Every control mode x Run Time switch x torque unit: fixed bounds, links and offsets.
TEST_F(ProgLimits, EveryControlModeRunTimeSwitchAndUnit) {
    // One expected link of field rec: lowerTo and upperTo name the fields whose variables bound it
    // from below and above, with the step added to them.
    struct Link {
        int rec;
        int lowerTo;
        double lowerOff;
        int upperTo;
        double upperOff;
        bool torque;  // offsets in cN·m, converted into the display unit
    };
    const std::vector<Link> torqueControl = {
        {0, 2, 0.01, 1, -0.01, true},  {1, 0, 0.01, None, 0, true},  {2, None, 0, 0, -0.01, true},
        {6, None, 0, 0, -0.01, true},  {9, None, 0, 0, -0.01, true}, {53, None, 0, 54, -0.02, true},
        {54, 53, 0.02, None, 0, true}, {3, 5, 0, 4, 0, false},       {4, 5, 1, None, 0, false},
        {5, None, 0, 4, -1, false},    {10, None, 0, 4, -1, false},  {51, None, 0, 52, -1, false},
        {52, 51, 1, 4, 0, false},      {31, None, 0, 4, 0, false},   {26, 27, 0.1, 28, -0.1, false},
    };
    // Angle Control differs from Torque Control in fields 1, 2, 6 and 9, and in fields 4, 5, 10,
    // 31 and 52, whose links move between fields 3, 4 and 5.
    const std::vector<Link> angleControl = {
        {0, 2, 0.01, 1, -0.01, true},  {1, 2, 0.02, None, 0, true},  {2, None, 0, 1, -0.02, true},
        {6, None, 0, 1, -0.01, true},  {9, None, 0, 1, -0.01, true}, {53, None, 0, 54, -0.02, true},
        {54, 53, 0.02, None, 0, true}, {3, 5, 0, 4, 0, false},       {4, 3, 1, None, 0, false},
        {5, None, 0, 3, -1, false},    {10, None, 0, 3, -1, false},  {51, None, 0, 52, -1, false},
        {52, 51, 1, 3, 0, false},      {31, None, 0, 3, 0, false},   {26, 27, 0.1, 28, -0.1, false},
    };
    // Unit factors from cN·m, indexed like the unit argument: a torque offset of 0.01 becomes
    // 0.0010197 in unit 1.
    const double factor[] = {1.0, 0.10197, 0.0885074, 1 / 0.70615};
    const double tMax[] = {170, 17.3349, 15.046258, 240.742052};

    for (const char* ta : {"Torque Control", "Angle Control"}) {
        for (const char* run : {"Off", "On"}) {
            for (int unit = 0; unit < 4; ++unit) {
                SCOPED_TRACE(std::string(ta) + ", Run Time " + run + ", unit " + std::to_string(unit));
                // Calls the fixture's SetUp again, so each of the 2 × 2 × 4 = 16 combinations
                // starts from default fields rather than the previous pass's links.
                SetUp();
                type(12, ta);
                type(15, run);
                // Run Time 4.0 and Max Time 9.0 differ from what either switch state forces, so
                // the time-group checks below show which branch ran.
                type(26, "4.0");
                type(28, "9.0");
                progs_setPrgLimits(elems(), unit);

                for (const Link& l : std::string(ta) == "Torque Control" ? torqueControl : angleControl) {
                    SCOPED_TRACE("field " + std::to_string(l.rec));
                    // Only torque offsets are converted; angle and time offsets are compared as
                    // written.
                    const double f = l.torque ? factor[unit] : 1.0;
                    if (l.lowerTo == None) {
                        EXPECT_EQ(E(l.rec).minUpdateVar, nullptr);
                    } else {
                        EXPECT_EQ(E(l.rec).minUpdateVar, E(l.lowerTo).updateVar);
                        EXPECT_NEAR(d(E(l.rec).lowerLimitStep), l.lowerOff * f, 1e-12);
                    }
                    if (l.upperTo == None) {
                        EXPECT_EQ(E(l.rec).maxUpdateVar, nullptr);
                    } else {
                        EXPECT_EQ(E(l.rec).maxUpdateVar, E(l.upperTo).updateVar);
                        EXPECT_NEAR(d(E(l.rec).upperLimitStep), l.upperOff * f, 1e-12);
                    }
                    // Whole offsets on whole-number fields: a linked angle stays whole.
                    if (!l.torque && E(l.rec).widgetContent == gui::ContentKind::Int) {
                        EXPECT_TRUE(gui::isWhole(E(l.rec).lowerLimitStep));
                    }
                }

                // Fixed torque bounds in the display unit; speeds, times and angles never converted.
                for (int i : {9, 33, 53, 54}) {
                    ASSERT_TRUE(E(i).minVal && E(i).maxVal) << i;
                    EXPECT_EQ(d(*E(i).minVal), 0.0) << i;
                    EXPECT_NEAR(d(*E(i).maxVal), tMax[unit], 1e-6) << i;
                }
                EXPECT_NEAR(d(*E(1).maxVal), tMax[unit], 1e-6);
                EXPECT_EQ(d(*E(2).minVal), 0.0);
                // Field 0 has no fixed maximum; both tables bound it from above only through field
                // 1.
                EXPECT_FALSE(E(0).maxVal.has_value());
                // Whole-number bounds 20 and 850, the same in every unit.
                for (int i : {7, 8, 32}) {
                    EXPECT_EQ(*E(i).minVal, Number{20LL});
                    EXPECT_EQ(*E(i).maxVal, Number{850LL});
                }
                EXPECT_EQ(*E(25).minVal, Number{0.3});
                EXPECT_EQ(d(*E(25).maxVal), 3.0);
                EXPECT_EQ(*E(10).minVal, Number{0LL});  // Downshift Angle: never negative
                EXPECT_EQ(*E(31).minVal, Number{1LL});
                EXPECT_EQ(*E(4).maxVal, Number{30100LL});  // the record's own

                // The time group.
                EXPECT_EQ(d(*E(28).maxVal), 20.0);
                EXPECT_EQ(d(*E(27).minVal), 0.0);
                EXPECT_EQ(d(*E(30).minVal), 0.1);
                // With Run Time On, Max Time is pinned at 20, replacing the typed 9.0, and fields
                // 27 and 30 are bounded by Run Time. With it Off, Run Time shows 0.0, and fields
                // 27 and 30 are bounded by Max Time, which itself stays at least 0.2 above field
                // 27.
                if (std::string(run) == "On") {
                    EXPECT_EQ(*E(28).minVal, Number{20LL});
                    EXPECT_EQ(E(28).minUpdateVar, nullptr);
                    EXPECT_EQ(field(28), "20");
                    EXPECT_EQ(field(26), "4.0");
                    EXPECT_EQ(E(27).maxUpdateVar, E(26).updateVar);
                    EXPECT_EQ(d(E(27).upperLimitStep), -0.1);
                    EXPECT_EQ(E(30).maxUpdateVar, E(26).updateVar);
                    EXPECT_EQ(d(E(30).upperLimitStep), 0.0);
                } else {
                    EXPECT_FALSE(E(28).minVal.has_value());
                    EXPECT_EQ(E(28).minUpdateVar, E(27).updateVar);
                    EXPECT_EQ(d(E(28).lowerLimitStep), 0.2);
                    EXPECT_EQ(field(28), "9.0");
                    EXPECT_EQ(field(26), "0.0");
                    EXPECT_EQ(E(27).maxUpdateVar, E(28).updateVar);
                    EXPECT_EQ(d(E(27).upperLimitStep), -0.2);
                    EXPECT_EQ(E(30).maxUpdateVar, E(28).updateVar);
                    EXPECT_EQ(d(E(30).upperLimitStep), -0.1);
                }
            }
        }
    }
}

// What the fields then accept, through their own evaluation.
TEST_F(ProgLimits, TheFieldsKeepTheirValuesWithinTheLimits) {
    progs_setPrgLimits(elems(), 0);
    // Types text into field i, lets the field evaluate it with a callback that discards any
    // message, and returns what the field then shows.
    const auto eval = [this](int i, const std::string& text) {
        type(i, text);
        E(i).evaluateVar([](const std::string&, const std::string&) {});
        return field(i);
    };
    EXPECT_EQ(eval(10, "-5"), "0");  // Downshift Angle had no lower bound
    // 500 is above the 170 maximum, so the field takes the bound.
    EXPECT_EQ(eval(1, "500"), "170.0");
    type(0, "1.00");
    // Field 1's lower link is Torque Target 1.00 plus 0.01, giving 1.01; field 2's upper link is
    // 1.00 less 0.01, giving 0.99.
    EXPECT_EQ(eval(1, "0.5"), "1.01");  // Torque Max above Torque Target
    EXPECT_EQ(eval(2, "3"), "0.99");
    // In ozf.in the converted offset rounds to 0.01 above the linked value.
    progs_setPrgLimits(elems(), 3);
    // In unit 3 the offset is 0.01 / 0.70615 ≈ 0.0142, so the bound 1.0142 is shown as 1.01.
    EXPECT_EQ(eval(1, "0.5"), "1.01");
    // Run Time On: Max Time cannot move from 20, Min Time stays 0.1 below Run Time.
    type(15, "On");
    type(26, "3.0");
    // Limits are applied again after the switch and Run Time change, because the links installed
    // earlier were the Off ones.
    progs_setPrgLimits(elems(), 0);
    EXPECT_EQ(eval(28, "5.0"), "20.0");
    // Min Time's upper link is Run Time 3.0 less 0.1, giving 2.9.
    EXPECT_EQ(eval(27, "3.0"), "2.9");
    // Run Time's upper link is Max Time 20 less 0.1, giving 19.9.
    EXPECT_EQ(eval(26, "19.95"), "19.9");
}

TEST_F(ProgLimits, TheRunTimeArrowNamesTheComingState) {
    struct Case {
        const char* shown;
        std::optional<std::string_view> event;
        bool onInstalled;
    };
    // An increase arrow on the Run Time switch installs the On links and a decrease arrow the Off
    // links, whatever the field shows. The shown text is the state before the arrow acts. With no
    // button in the name, or no event at all, the shown state decides.
    const Case cases[] = {
        {"Off", ".t.runTimeOnOff_btnInc", true},
        {"On", ".t.runTimeOnOff_btnDec", false},
        {"On", ".t.runTimeOnOff_btnInc", true},
        {"Off", ".t.runTimeOnOff_btnDec", false},
        {"On", ".t.runTimeOnOff", true},
        {"Off", ".t._btnInc", false},  // no button: the switch decides
        {"On", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " " + std::string(c.event.value_or("None")));
        SetUp();
        type(15, c.shown);
        progs_setPrgLimits(elems(), 0, c.event);
        EXPECT_EQ(E(27).maxUpdateVar, c.onInstalled ? E(26).updateVar : E(28).updateVar);
    }
    // Another button kind leaves the time group as it was.
    SetUp();
    type(15, "On");
    progs_setPrgLimits(elems(), 0, ".t.runTimeOnOff_btnX");
    EXPECT_EQ(E(27).maxUpdateVar, nullptr);
    EXPECT_EQ(E(26).minUpdateVar, E(27).updateVar);
    // An empty element list is rejected with std::invalid_argument.
    EXPECT_THROW(progs_setPrgLimits({}, 0), std::invalid_argument);
}

// ---- Stored values --------------------------------------------------------------------------

TEST_F(ProgStoredChecks, SimpleValue) {
    auto& v = prog(3).valuesArray;
    const struct {
        values::Value before;
        values::Value after;
    } cases[] = {{0.2, 0.3}, {3LL, 3LL}, {4.5, 3LL}, {0.3, 0.3}};
    for (const auto& c : cases) {
        v[25] = c.before;
        // The program index is zero-based: 2 is the program prog(3) reads.
        progs_checkSimpleValueWithLimits(2, 25, Number{0.3}, Number{3LL});
        EXPECT_TRUE(sameValue(c.after, v[25]));
    }
    // Program indices 64 and -1 and entry 55 all throw std::out_of_range before any value is read.
    EXPECT_THROW(progs_checkSimpleValueWithLimits(64, 25, Number{0LL}, Number{1LL}), std::out_of_range);
    EXPECT_THROW(progs_checkSimpleValueWithLimits(-1, 25, Number{0LL}, Number{1LL}), std::out_of_range);
    EXPECT_THROW(progs_checkSimpleValueWithLimits(0, 55, Number{0LL}, Number{1LL}), std::out_of_range);
    // A text entry cannot be compared with the limits and throws std::invalid_argument.
    v[25] = std::string("x");
    EXPECT_THROW(progs_checkSimpleValueWithLimits(2, 25, Number{0LL}, Number{1LL}), std::invalid_argument);
}

// One program's time and angle entries in the stored form the checks read; put writes each to its
// entry index.
struct Stored {
    long long runSwitch;  // 0 "Off", 1 "On"
    double ramp, minT, maxT, runT, pvtT;
    long long ta;  // 0 "Torque Control", 1 "Angle Control"
    long long angleTarg, angleMax, pvtAngle;
};

void put(std::vector<values::Value>& v, const Stored& s) {
    v[15] = s.runSwitch;
    v[25] = s.ramp;
    v[27] = s.minT;
    v[28] = s.maxT;
    v[26] = s.runT;
    v[30] = s.pvtT;
    v[12] = s.ta;
    v[3] = s.angleTarg;
    v[4] = s.angleMax;
    v[31] = s.pvtAngle;
}

::testing::AssertionResult holds(const std::vector<values::Value>& v, const Stored& s) {
    // Integers and doubles are read alike, so a check that changes a value's kind still passes.
    // Only the six entries the checks may change are compared, each within 1e-12.
    const auto num = [](const values::Value& x) {
        return std::holds_alternative<long long>(x) ? static_cast<double>(std::get<long long>(x)) : std::get<double>(x);
    };
    const std::pair<int, double> want[] = {{25, s.ramp}, {27, s.minT}, {28, s.maxT},
                                           {26, s.runT}, {30, s.pvtT}, {31, static_cast<double>(s.pvtAngle)}};
    for (const auto& [i, x] : want) {
        if (std::fabs(num(v[static_cast<std::size_t>(i)]) - x) > 1e-12) {
            return ::testing::AssertionFailure()
                   << "entry " << i << " is " << values::toText(v[static_cast<std::size_t>(i)]) << ", expected " << x;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(ProgStoredChecks, RampTimesAndPrevailingValues) {
    // Traced from the table: Min Time 1.0 and Max Time 1.1 are less than 0.2 apart, so both reset
    // to 0 and 20. At 0.2 apart they stay, and Run Time 0.0 is raised to the minimum 1.0. With
    // crossed times, pivot time 10.0 is capped at 3.9, the Max Time 4.0 as read less 0.1, before
    // the times reset.
    struct Case {
        const char* what;
        Stored before;
        Stored after;
    };
    // switch, ramp, min, max, run, pvt, ta, angle target, angle max, pvt angle
    const Case cases[] = {
        {"ramp below", {0, 0.1, 0, 20, 0, 0.1, 0, 0, 30000, 1}, {0, 0.3, 0, 20, 0, 0.1, 0, 0, 30000, 1}},
        {"ramp above", {0, 5.0, 0, 20, 0, 0.1, 0, 0, 30000, 1}, {0, 3.0, 0, 20, 0, 0.1, 0, 0, 30000, 1}},
        {"ramp at max", {0, 3.0, 0, 20, 0, 0.1, 0, 0, 30000, 1}, {0, 3.0, 0, 20, 0, 0.1, 0, 0, 30000, 1}},
        {"times too close", {0, 1, 1.0, 1.1, 1.0, 0.1, 0, 0, 30000, 1}, {0, 1, 0, 20, 1.0, 0.1, 0, 0, 30000, 1}},
        {"times 0.2 apart; run time follows",
         {0, 1, 1.0, 1.2, 0.0, 0.1, 0, 0, 30000, 1},
         {0, 1, 1.0, 1.2, 1.0, 0.1, 0, 0, 30000, 1}},
        {"run time above max", {0, 1, 2.0, 5.0, 7.0, 0.1, 0, 0, 30000, 1}, {0, 1, 2.0, 5.0, 5.0, 0.1, 0, 0, 30000, 1}},
        {"crossed times; pvt bound from max as read",
         {0, 1, 5.0, 4.0, 4.5, 10.0, 0, 0, 30000, 1},
         {0, 1, 0, 20, 4.5, 3.9, 0, 0, 30000, 1}},
        {"pvt below", {0, 1, 0, 20, 0, 0.05, 0, 0, 30000, 1}, {0, 1, 0, 20, 0, 0.1, 0, 0, 30000, 1}},
        {"pvt above max - 0.1", {0, 1, 0, 3.0, 0, 2.95, 0, 0, 30000, 1}, {0, 1, 0, 3.0, 0, 2.9, 0, 0, 30000, 1}},
        {"on: max must be 20", {1, 1, 1.0, 15.0, 3.0, 0.1, 0, 0, 30000, 1}, {1, 1, 0, 20, 3.0, 0.1, 0, 0, 30000, 1}},
        {"on: min 0.1 below run", {1, 1, 2.9, 20, 3.0, 0.1, 0, 0, 30000, 1}, {1, 1, 2.9, 20, 3.0, 0.1, 0, 0, 30000, 1}},
        {"on: min too close to run",
         {1, 1, 2.95, 20, 3.0, 0.1, 0, 0, 30000, 1},
         {1, 1, 0, 20, 3.0, 0.1, 0, 0, 30000, 1}},
        {"on: pvt at most run", {1, 1, 0, 20, 3.0, 3.5, 0, 0, 30000, 1}, {1, 1, 0, 20, 3.0, 3.0, 0, 0, 30000, 1}},
        {"angle control: pvt angle at most the target",
         {0, 1, 0, 20, 0, 0.1, 1, 360, 30000, 500},
         {0, 1, 0, 20, 0, 0.1, 1, 360, 30000, 360}},
        {"torque control: pvt angle at most angle max",
         {0, 1, 0, 20, 0, 0.1, 0, 360, 30000, 500},
         {0, 1, 0, 20, 0, 0.1, 0, 360, 30000, 500}},
        {"pvt angle below 1", {0, 1, 0, 20, 0, 0.1, 0, 360, 30000, 0}, {0, 1, 0, 20, 0, 0.1, 0, 360, 30000, 1}},
        {"min time 0.1, max time 0.3",
         {0, 1, 0.1, 0.3, 0.2, 0.1, 0, 0, 30000, 1},
         {0, 1, 0.1, 0.3, 0.2, 0.1, 0, 0, 30000, 1}},
        {"a downloaded 3 x 0.1",
         {0, 1, 0.30000000000000004, 0.5, 0.4, 0.1, 0, 0, 30000, 1},
         {0, 1, 0.30000000000000004, 0.5, 0.4, 0.1, 0, 0, 30000, 1}},
    };
    // Each case overwrites the same program without a fresh SetUp; put rewrites every entry that
    // holds compares.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& v = prog(7).valuesArray;
        put(v, c.before);
        progs_checkSinglePrgValuesWithLimits(6);
        EXPECT_TRUE(holds(v, c.after));
    }
}

// 0.1 + 0.2 exceeds 0.3 in binary: every one-decimal pair the fields accept must survive.
TEST_F(ProgStoredChecks, EveryOneDecimalPairTheFieldsAcceptIsKept) {
    auto& v = prog(1).valuesArray;
    int checked = 0;
    // lo and hi are tenths from 0.0 to 20.0, at least 0.2 apart, so lo gives 199 − lo pairs and
    // the total is 199 + 198 + … + 1 = 19900.
    for (int lo = 0; lo <= 198; ++lo) {
        for (int hi = lo + 2; hi <= 200; ++hi) {
            const double minT = values::roundTo(lo / 10.0, 1);
            const double maxT = values::roundTo(hi / 10.0, 1);
            // Run Time equals Min Time, so the Off rule that raises Run Time to the minimum leaves
            // it alone and only the pair itself is tested.
            put(v, {0, 1, minT, maxT, minT, 0.1, 0, 0, 30000, 1});
            progs_checkSinglePrgValuesWithLimits(0);
            ASSERT_TRUE(holds(v, {0, 1, minT, maxT, minT, 0.1, 0, 0, 30000, 1})) << minT << " .. " << maxT;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 19900);
}

// Each program is checked by its own Run Time switch, whatever the program on screen shows.
TEST_F(ProgStoredChecks, EachProgramByItsOwnRunTimeSwitch) {
    for (const char* onScreen : {"Off", "On"}) {
        SCOPED_TRACE(std::string("on screen: ") + onScreen);
        type(15, onScreen);
        progs_setPrgLimits(elems(), 0);
        auto& off = prog(4).valuesArray;
        put(off, {0, 1, 1.0, 1.1, 1.0, 0.1, 0, 0, 30000, 1});
        put(prog(5).valuesArray, {0, 1, 1.0, 1.2, 1.0, 0.1, 0, 0, 30000, 1});
        put(prog(6).valuesArray, {1, 1, 2.9, 20, 3.0, 0.1, 0, 0, 30000, 1});
        // Program 4's times are 0.1 apart and reset with either switch shown on screen. Program 6
        // keeps its values under the rules of its own entry 15, which is On.
        progs_checkAllProgramsValuesWithLimits();
        EXPECT_TRUE(holds(off, {0, 1, 0, 20, 1.0, 0.1, 0, 0, 30000, 1}));
        EXPECT_TRUE(holds(prog(5).valuesArray, {0, 1, 1.0, 1.2, 1.0, 0.1, 0, 0, 30000, 1}));
        EXPECT_TRUE(holds(prog(6).valuesArray, {1, 1, 2.9, 20, 3.0, 0.1, 0, 0, 30000, 1}));
    }
}

TEST_F(ProgStoredChecks, AllProgramsInOrderAndBadEntries) {
    // A ramp of 9.0 in every program is clamped to the 3.0 maximum in each.
    for (int n = 1; n <= 64; ++n) prog(n).valuesArray[25] = 9.0;
    progs_checkAllProgramsValuesWithLimits();
    for (int n = 1; n <= 64; ++n) EXPECT_TRUE(sameValue(3.0, prog(n).valuesArray[25])) << n;

    // A text where a time belongs: that program is left whole and the check stops there.
    for (int n = 1; n <= 64; ++n) prog(n).valuesArray[25] = 9.0;
    // The text in program 10 throws once the check reaches it: program 9 is already clamped, while
    // programs 10 and 11 keep 9.0.
    prog(10).valuesArray[27] = std::string("1.0");
    EXPECT_THROW(progs_checkAllProgramsValuesWithLimits(), std::invalid_argument);
    EXPECT_TRUE(sameValue(3.0, prog(9).valuesArray[25]));
    EXPECT_TRUE(sameValue(9.0, prog(10).valuesArray[25]));
    EXPECT_TRUE(sameValue(9.0, prog(11).valuesArray[25]));
    // Index 64 is past the 64 programs.
    EXPECT_THROW(progs_checkSinglePrgValuesWithLimits(64), std::out_of_range);
    // With only 30 entries, the pivot time at 30 and the pivot angle at 31 are past the end, so
    // the check throws std::out_of_range.
    prog(2).valuesArray.resize(30);
    EXPECT_THROW(progs_checkSinglePrgValuesWithLimits(1), std::out_of_range);
}

}  // namespace
