/*
 * Derives the bounds the program editor's fields accept, and corrects stored program values
 * against the same time rules. At static initialisation, the model row NrdNull_Dict becomes
 * NrdNull_LimitsObj, whose cN·m torque limits are converted once into each display unit. The
 * torque helpers and the limits table read that object. progs_setPrgLimits walks progs_LimitRows
 * and writes each row's fixed bounds and linked bounds into the elements: a linked bound is
 * another field's value variable plus an offset, chosen by the TA Control text. It then wires the
 * time group by the Run Time switch. The check functions clamp the value lists of progs_Programs,
 * each program by its own switch.
 */
#include "programs/progs_limits.h"

#include "values/stored_value.h"
#include "values/utility.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <variant>

using gui::Number;

// ---- Screwdriver model limits ---------------------------------------------------------------

ModelLimits::ModelLimits(const std::map<std::string, long long>& row)
    : _Model(row.at("Model")),
      _TorqueMin_Nm(row.at("TorqueMinLimit")),
      _TorqueMax_Nm(row.at("TorqueMaxLimit")),
      _TorqueTarg_Nm(row.at("TorqueTargLimit")),
      _SpeedMin_Rpm(row.at("SpeedMinLimit")),
      _SpeedMax_Rpm(row.at("SpeedMaxLimit")) {
    // Converts a whole cN·m value into display unit `unit`. cN·m returns the integer itself, so
    // that unit stays exact; the other units become doubles with no rounding.
    const auto inUnit = [](long long cNm, int unit) -> Number {
        if (unit == UTILITY_UNIT_CNM) return cNm;
        return utility_conversion_FromTo(static_cast<double>(cNm), UTILITY_UNIT_CNM, unit);
    };
    // _UnitMeasures has four entries, so each torque array gets one value per display-unit index.
    // Position k is what progs_TorqueToStore and setFixed read for unit index k.
    for (std::size_t k = 0; k < _UnitMeasures.size(); ++k) {
        _Torques_Max[k] = inUnit(_TorqueMax_Nm, _UnitMeasures[k]);
        _Torques_Min[k] = inUnit(_TorqueMin_Nm, _UnitMeasures[k]);
        _Torques_Targ[k] = inUnit(_TorqueTarg_Nm, _UnitMeasures[k]);
    }
}

// The only model row here. Its keys must match the ones the constructor reads with at(), or static
// initialisation throws std::out_of_range.
const std::map<std::string, long long> NrdNull_Dict = {
    {"Model", MODEL_NRDNULL}, {"TorqueMinLimit", 0}, {"TorqueMaxLimit", 170},
    {"TorqueTargLimit", 140}, {"SpeedMinLimit", 20}, {"SpeedMaxLimit", 850},
};

// Defined after NrdNull_Dict in this file, so the map is already constructed when this object is
// built from it.
const ModelLimits NrdNull_LimitsObj(NrdNull_Dict);

// ---- The calling arrow ----------------------------------------------------------------------

progs_WidgetName progs_SplitWidgetName(std::string_view widgetPath) {
    // Only the last dot-separated component is inspected: ".a.b.runTimeOnOff_btnInc" gives
    // "runTimeOnOff_btnInc", and a name without a dot is used whole.
    const auto dot = widgetPath.rfind('.');
    const std::string_view name = dot == std::string_view::npos ? widgetPath : widgetPath.substr(dot + 1);
    const auto us = name.find('_');
    // No underscore, or one in first position, means no button: "_x" returns element "_x" and an
    // empty btnType.
    if (us == std::string_view::npos || us == 0) return {std::string(name), std::nullopt};
    const std::string_view rest = name.substr(us + 1);
    // The button part stops at the next underscore: "a_btnInc_2" gives element "a" and button
    // "btnInc".
    return {std::string(name.substr(0, us)), std::string(rest.substr(0, rest.find('_')))};
}

// ---- The limits table -----------------------------------------------------------------------

namespace {

using K = progs_FixedBound::Kind;
// Table shorthands. keep leaves a fixed bound as it is, fixed writes a value, and tMin/tMax write
// the model torque limit in the display unit at install time.
const progs_FixedBound keep{};
progs_FixedBound fixed(Number v) { return {K::Value, v}; }
const progs_FixedBound tMin{K::ModelTorqueMin, 0LL};
const progs_FixedBound tMax{K::ModelTorqueMax, 0LL};
// torqueLink offsets are in cN·m and are converted into the display unit by setLink; link offsets
// are used as given.
progs_LinkBound torqueLink(int to, double cNm) { return {to, cNm, true}; }
progs_LinkBound link(int to, Number offset) { return {to, offset, false}; }
// to = -1 makes setLink return at once, so that side keeps whatever link and offset it already
// had.
const progs_LinkBound none{};
constexpr auto TC = progs_TaTest::TorqueControl;
constexpr auto AC = progs_TaTest::AngleControl;
constexpr auto NO = progs_TaTest::None;

// Record indexes (position in progsdict_Dictionaries).
enum : int {
    // Each value must equal the element's position, because elems and progsdict_Dictionaries are
    // both indexed by it; the gaps are records this file never addresses.
    TorqueTarg = 0,
    TorqueMax = 1,
    TorqueMin = 2,
    AngleTarg = 3,
    AngleMax = 4,
    AngleMin = 5,
    StartAtVal = 6,
    SpeedTarg = 7,
    DownshiftSpeed = 8,
    DownshiftTorque = 9,
    DownshiftAngle = 10,
    TAControl = 12,
    RunTimeOnOff = 15,
    Ramp = 25,
    RunTime = 26,
    MinTime = 27,
    MaxTime = 28,
    PreValTime = 30,
    PreValAngle = 31,
    RevSpeed = 32,
    RevTorque = 33,
    PreTightTime = 35,
    PreTightAngle = 36,
    PreTightDelay = 37,
    AutoRevTime = 39,
    AutoRevAngle = 40,
    AutoRevDelay = 41,
    RtAngleMin = 51,
    RtAngleMax = 52,
    RtTorqueMin = 53,
    RtTorqueMax = 54,
};

// Integer Numbers, so angle offsets and the cleared Torque Target maximum stay integral rather
// than becoming doubles.
const Number I0{0LL}, I1{1LL}, Im1{-1LL};

}  // namespace

const std::vector<progs_LimitRow>& progs_LimitRows() {
    // Built on first call. Example: TorqueMax showing "Torque Control" gets lower link TorqueTarg
    // + 0.01 cN·m; under any other TA text it gets TorqueMin + 0.02 instead. A row with {}
    // otherwise links keeps its previous links when its test fails, but those rows all use NO,
    // which never fails.
    static const std::vector<progs_LimitRow> rows = {
        // rec, fixed min, fixed max, TA test, lower, upper, lower otherwise, upper otherwise
        {TorqueTarg, keep, {K::Clear, I0}, NO, torqueLink(TorqueMin, 0.01), torqueLink(TorqueMax, -0.01), {}, {}},
        {TorqueMax, keep, tMax, TC, torqueLink(TorqueTarg, 0.01), none, torqueLink(TorqueMin, 0.02), none},
        {TorqueMin, tMin, keep, TC, none, torqueLink(TorqueTarg, -0.01), none, torqueLink(TorqueMax, -0.02)},
        {StartAtVal, keep, keep, TC, none, torqueLink(TorqueTarg, -0.01), none, torqueLink(TorqueMax, -0.01)},
        {DownshiftTorque, tMin, tMax, TC, none, torqueLink(TorqueTarg, -0.01), none, torqueLink(TorqueMax, -0.01)},
        {RtTorqueMin, tMin, tMax, NO, none, torqueLink(RtTorqueMax, -0.02), {}, {}},
        {RtTorqueMax, tMin, tMax, NO, torqueLink(RtTorqueMin, 0.02), none, {}, {}},
        {RevTorque, tMin, tMax, NO, none, none, {}, {}},
        {SpeedTarg, fixed(20LL), fixed(850LL), NO, none, none, {}, {}},
        {DownshiftSpeed, fixed(20LL), fixed(850LL), NO, none, none, {}, {}},
        {RevSpeed, fixed(20LL), fixed(850LL), NO, none, none, {}, {}},
        {AngleTarg, keep, keep, NO, link(AngleMin, I0), link(AngleMax, I0), {}, {}},
        {AngleMax, keep, keep, AC, link(AngleTarg, I1), none, link(AngleMin, I1), none},
        {AngleMin, keep, keep, AC, none, link(AngleTarg, Im1), none, link(AngleMax, Im1)},
        // No negative angle: the register holds 0..65535.
        {DownshiftAngle, fixed(I0), keep, AC, none, link(AngleTarg, Im1), none, link(AngleMax, Im1)},
        {RtAngleMin, keep, keep, NO, none, link(RtAngleMax, Im1), {}, {}},
        {RtAngleMax, keep, keep, AC, link(RtAngleMin, I1), link(AngleTarg, I0), link(RtAngleMin, I1),
         link(AngleMax, I0)},
        {PreValAngle, fixed(PROGS_PVTANGLE_MIN), keep, AC, none, link(AngleTarg, I0), none, link(AngleMax, I0)},
        {Ramp, fixed(PROGS_RAMP_MIN), fixed(PROGS_RAMP_MAX), NO, none, none, {}, {}},
        {MinTime, fixed(PROGS_MINTIME_MIN), keep, NO, none, none, {}, {}},
        {MaxTime, keep, fixed(PROGS_MAXTIME_MAX), NO, none, none, {}, {}},
        {PreValTime, fixed(PROGS_PVTTIME_MIN), keep, NO, none, none, {}, {}},
        {PreTightTime, fixed(0.1), fixed(10LL), NO, none, none, {}, {}},
        {PreTightAngle, fixed(1LL), fixed(30000LL), NO, none, none, {}, {}},
        {PreTightDelay, fixed(0.3), fixed(10LL), NO, none, none, {}, {}},
        {AutoRevTime, fixed(0.1), fixed(10LL), NO, none, none, {}, {}},
        {AutoRevAngle, fixed(1LL), fixed(30000LL), NO, none, none, {}, {}},
        {AutoRevDelay, fixed(0.3), fixed(10LL), NO, none, none, {}, {}},
    };
    return rows;
}

// An index outside the table falls back to cN·m rather than throwing, so -1 or 4 both return
// UTILITY_UNIT_CNM.
int progs_UnitCode(int unitInd) {
    return unitInd >= 0 && unitInd < static_cast<int>(progs_UnitMeasures.size())
               ? progs_UnitMeasures[static_cast<std::size_t>(unitInd)]
               : UTILITY_UNIT_CNM;
}

double progs_TorqueInUnit(double cNm, int unitInd) {
    return utility_conversion_FromTo(cNm, UTILITY_UNIT_CNM, progs_UnitCode(unitInd));
}

namespace {

// Array position for the per-unit torque tables, with the same fallback as progs_UnitCode: an
// invalid index reads position 0.
std::size_t unitPos(int unitInd) {
    return unitInd >= 0 && unitInd < static_cast<int>(progs_UnitMeasures.size()) ? static_cast<std::size_t>(unitInd)
                                                                                 : 0;
}

// Torque fields show two decimals, their bounds too.
constexpr int kTorqueDecimals = 2;

}  // namespace

// The shown value and the model limits are both rounded to the two decimals the field displays. A
// field showing the rounded limit therefore stores the exact integer cN·m limit, and any other
// value is converted and clamped into the same range.
double progs_TorqueToStore(double shown, int unitInd) {
    const std::size_t u = unitPos(unitInd);
    const auto lowest = static_cast<double>(NrdNull_LimitsObj._TorqueMin_Nm);
    const auto highest = static_cast<double>(NrdNull_LimitsObj._TorqueMax_Nm);
    const double asShown = values::roundTo(shown, kTorqueDecimals);
    // The maximum is tested before the minimum, so if both rounded limits matched, the maximum
    // would be returned.
    if (asShown >= values::roundTo(gui::toDouble(NrdNull_LimitsObj._Torques_Max[u]), kTorqueDecimals)) return highest;
    if (asShown <= values::roundTo(gui::toDouble(NrdNull_LimitsObj._Torques_Min[u]), kTorqueDecimals)) return lowest;
    return std::clamp(utility_conversion_FromTo(shown, progs_UnitCode(unitInd), UTILITY_UNIT_CNM), lowest, highest);
}

// Inclusive at both ends: for the row above, 0 and 170 cN·m both pass and 170.04 does not.
bool progs_TorqueWithinLimits(double cNm) {
    return cNm >= static_cast<double>(NrdNull_LimitsObj._TorqueMin_Nm) &&
           cNm <= static_cast<double>(NrdNull_LimitsObj._TorqueMax_Nm);
}

namespace {

// Keep is a no-op so a row can change one side only; Clear empties the optional, which removes
// that fixed bound entirely.
void setFixed(std::optional<Number>& bound, const progs_FixedBound& b, int unitInd) {
    switch (b.kind) {
        case K::Keep: return;
        case K::Clear: bound.reset(); return;
        case K::Value: bound = b.value; return;
        // Model limits are read in the current display unit, so they must be installed again after
        // every unit change.
        case K::ModelTorqueMin: bound = NrdNull_LimitsObj._Torques_Min[unitPos(unitInd)]; return;
        case K::ModelTorqueMax: bound = NrdNull_LimitsObj._Torques_Max[unitPos(unitInd)]; return;
    }
}

// A target that is null, like to < 0, leaves the previous link variable and offset in place rather
// than clearing them.
void setLink(const progs_ParamElements& elems, gui::ValueVarPtr& linkVar, Number& offset, const progs_LinkBound& l,
             int unitInd) {
    if (l.to < 0) return;
    gui::ElementModel* target = elems[static_cast<std::size_t>(l.to)];
    if (target == nullptr) return;
    linkVar = target->updateVar;
    // A torque offset is converted from cN·m into the unit of unitInd; any other offset is stored
    // unchanged.
    offset = l.torqueOffset ? Number{progs_TorqueInUnit(gui::toDouble(l.offset), unitInd)} : l.offset;
}

gui::ElementModel* at(const progs_ParamElements& elems, int i) { return elems[static_cast<std::size_t>(i)]; }

// Empty text for a null element or one without a value variable, so TA and switch comparisons
// simply fail.
std::string textOf(gui::ElementModel* e) { return e != nullptr && e->updateVar ? e->updateVar->get() : std::string(); }

// Links e's upper side with a plain, non-torque offset; the unit index 0 passed on is unused
// because torqueOffset is false.
void setUpper(const progs_ParamElements& elems, int rec, int to, double offset) {
    gui::ElementModel* e = at(elems, rec);
    if (e == nullptr) return;
    setLink(elems, e->maxUpdateVar, e->upperLimitStep, {to, offset, false}, 0);
}

}  // namespace

// Throws before touching any element, so a wrong count leaves every bound as it was.
void progs_setPrgLimits(const progs_ParamElements& elems, int unitInd, std::optional<std::string_view> eventWidget) {
    if (elems.size() != static_cast<std::size_t>(progsdict_ParamsNum)) {
        throw std::invalid_argument("the limits need the 55 parameter fields, not " + std::to_string(elems.size()));
    }
    // A torque field that falls back to its default does so in the unit it shows.
    for (std::size_t i = 0; i < elems.size(); ++i) {
        // Torque defaults are refreshed before the table so they match unitInd.
        if (elems[i] != nullptr && progsdict_IsValATorque(static_cast<long long>(i))) {
            elems[i]->default_ = progs_DefaultShown(*progsdict_Dictionaries.at(i), static_cast<long long>(i), unitInd);
        }
    }
    // TA text is read once; setFixed and setLink do not change field texts, so it holds for every
    // row.
    const std::string ta = textOf(at(elems, TAControl));
    for (const progs_LimitRow& row : progs_LimitRows()) {
        gui::ElementModel* e = at(elems, row.rec);
        if (e == nullptr) continue;
        setFixed(e->minVal, row.min, unitInd);
        setFixed(e->maxVal, row.max, unitInd);
        // A row takes its `when` links if it has no test or TA shows the tested text, otherwise
        // its `Otherwise` links. Example: AngleMin showing "Torque Control" links its upper side
        // to AngleMax - 1 instead of AngleTarg - 1.
        const bool when = row.test == progs_TaTest::None ||
                          (row.test == progs_TaTest::TorqueControl && ta == "Torque Control") ||
                          (row.test == progs_TaTest::AngleControl && ta == "Angle Control");
        setLink(elems, e->minUpdateVar, e->lowerLimitStep, when ? row.lower : row.lowerOtherwise, unitInd);
        setLink(elems, e->maxUpdateVar, e->upperLimitStep, when ? row.upper : row.upperOtherwise, unitInd);
    }

    // The time group: the button names the state the Run Time switch is about to take.
    std::optional<bool> on;
    // A button other than the two arrows leaves `on` empty, so neither time branch runs, but Run
    // Time still gets its Min/Max links below.
    std::optional<std::string> btnType;
    if (eventWidget) btnType = progs_SplitWidgetName(*eventWidget).btnType;
    if (btnType) {
        if (*btnType == PROGS_BTN_DEC) on = false;
        if (*btnType == PROGS_BTN_INC) on = true;
    } else {
        // Without an event widget, the shown Run Time switch text decides, and only "On" counts as
        // on.
        on = textOf(at(elems, RunTimeOnOff)) == "On";
    }
    gui::ElementModel* maxTime = at(elems, MaxTime);
    // On: Max Time is pinned to 20 by making its fixed minimum equal to the maximum, writing 20
    // into the field and dropping its lower link.
    if (on && *on) {
        if (maxTime != nullptr) {
            maxTime->minVal = Number{PROGS_MAXTIME_MAX};
            maxTime->updateVar->setNumber(PROGS_MAXTIME_MAX);
            maxTime->minUpdateVar.reset();
            maxTime->lowerLimitStep = I0;
        }
        // Min Time is capped at Run Time - 0.1 and PVT Time at Run Time + 0.
        setUpper(elems, MinTime, RunTime, PROGS_ON_MINTIME_UNDER_RUN);
        setUpper(elems, PreValTime, RunTime, PROGS_ON_PVT_UNDER_RUN);
    } else if (on) {
        if (maxTime != nullptr) {
            maxTime->minVal.reset();
            setLink(elems, maxTime->minUpdateVar, maxTime->lowerLimitStep, {MinTime, PROGS_OFF_MAXTIME_OVER_MIN, false},
                    0);
        }
        setUpper(elems, MinTime, MaxTime, PROGS_OFF_MINTIME_UNDER_MAX);
        setUpper(elems, PreValTime, MaxTime, PROGS_OFF_PVT_UNDER_MAX);
        // Run Time is written as 0.0 when the switch is off.
        if (gui::ElementModel* run = at(elems, RunTime)) run->updateVar->setNumber(0.0);
    }

    // Run Time always lies between Min Time and Max Time, with its record's offsets.
    if (gui::ElementModel* run = at(elems, RunTime)) {
        if (gui::ElementModel* e = at(elems, MinTime)) run->minUpdateVar = e->updateVar;
        if (gui::ElementModel* e = at(elems, MaxTime)) run->maxUpdateVar = e->updateVar;
    }
}

// ---- Stored-value checks --------------------------------------------------------------------

namespace {

// Integers and finite doubles count; NaN, infinities and any non-numeric alternative are rejected.
bool isNumber(const values::Value& v) {
    if (std::holds_alternative<long long>(v)) return true;
    if (const auto* d = std::get_if<double>(&v)) return std::isfinite(*d);
    return false;
}

// Precondition: isNumber(v); a non-numeric alternative would make std::get throw
// std::bad_variant_access.
Number numberOf(const values::Value& v) {
    if (const auto* i = std::get_if<long long>(&v)) return *i;
    return std::get<double>(v);
}

double dbl(const values::Value& v) { return gui::toDouble(numberOf(v)); }

// True for 1 and 1.0 alike, since the comparison goes through Number.
bool isOne(const values::Value& v) { return isNumber(v) && gui::compare(numberOf(v), I1) == 0; }

// A derived time bound as the fields round theirs: one decimal.
double r1(double v) { return values::roundTo(v, 1); }

// Stored times may carry the last-bit error of a register scaled by 0.1 (3 x 0.1 is
// 0.30000000000000004): a time that far from its bound meets it.
constexpr double kTimeSlack = 1e-9;
// Example: 0.30000000000000004 is neither below nor above a bound of 0.3, because it differs by
// less than 1e-9.
bool below(double v, double bound) { return v < bound - kTimeSlack; }
bool above(double v, double bound) { return v > bound + kTimeSlack; }

// Below minVal is tested first, then above maxVal; the value replacing the entry is converted from
// the bound's Number.
void clampInto(values::Value& v, const Number& minVal, const Number& maxVal) {
    const Number n = numberOf(v);
    if (gui::compare(n, minVal) < 0) {
        v = gui::toValue(minVal);
    } else if (gui::compare(n, maxVal) > 0) {
        v = gui::toValue(maxVal);
    }
}

// Throws instead of indexing past progs_Programs.
progs_ProgData& programAt(int prgInd) {
    if (prgInd < 0 || static_cast<std::size_t>(prgInd) >= progs_Programs.size()) {
        throw std::out_of_range("program position " + std::to_string(prgInd) + " is outside the program table");
    }
    return progs_Programs[static_cast<std::size_t>(prgInd)];
}

}  // namespace

// Position, index and type are all checked before the clamp, so a throw leaves the entry
// unchanged.
void progs_checkSimpleValueWithLimits(int prgInd, int paramInd, const Number& minVal, const Number& maxVal) {
    auto& values = programAt(prgInd).valuesArray;
    if (paramInd < 0 || static_cast<std::size_t>(paramInd) >= values.size()) {
        throw std::out_of_range("parameter index " + std::to_string(paramInd) + " is outside the value list");
    }
    values::Value& v = values[static_cast<std::size_t>(paramInd)];
    if (!isNumber(v)) {
        throw std::invalid_argument("program position " + std::to_string(prgInd) + ", parameter " +
                                    std::to_string(paramInd) + ": \"" + values::toText(v) + "\" is not a number");
    }
    clampInto(v, minVal, maxVal);
}

void progs_checkValuesWithLimits(std::vector<values::Value>& V) {
    if (V.size() < static_cast<std::size_t>(progsdict_ParamsNum)) {
        throw std::out_of_range("a value list of " + std::to_string(V.size()) + " entries is too short");
    }
    // RunTimeOnOff and TAControl are not validated; isOne simply reads false for a non-number, so
    // such a program is treated as switch off and TA not 1.
    for (int i : {AngleTarg, AngleMax, Ramp, RunTime, MinTime, MaxTime, PreValTime, PreValAngle}) {
        const values::Value& v = V[static_cast<std::size_t>(i)];
        if (!isNumber(v)) {
            throw std::invalid_argument("parameter " + std::to_string(i) + ": \"" + values::toText(v) +
                                        "\" is not a number");
        }
    }
    const auto ref = [&V](int i) -> values::Value& { return V[static_cast<std::size_t>(i)]; };

    // Ramp, in the stored form of a one-decimal field.
    clampInto(ref(Ramp), PROGS_RAMP_MIN, static_cast<double>(PROGS_RAMP_MAX));

    const double minTime_Min = static_cast<double>(PROGS_MINTIME_MIN);
    const double maxTime_Max = static_cast<double>(PROGS_MAXTIME_MAX);
    const double prevalTime_Min = PROGS_PVTTIME_MIN;
    double minTime_Val = dbl(ref(MinTime));
    double maxTime_Val = dbl(ref(MaxTime));
    double preValTime_Val = dbl(ref(PreValTime));
    double runTime_Val = dbl(ref(RunTime));

    // Each program by its own Run Time switch.
    double maxTime_Min = 0;
    double minTime_Max = 0;
    double preValTime_Max = 0;
    // Switch off, MinTime 1.0, MaxTime 5.0: Max Time floor 1.2, Min Time cap 4.8, PVT cap 4.9.
    // Switch on, Run Time 3.0: Max Time must be exactly 20, Min Time at most 2.9, PVT at most 3.0.
    if (isOne(ref(RunTimeOnOff))) {
        maxTime_Min = maxTime_Max;
        minTime_Max = r1(runTime_Val + PROGS_ON_MINTIME_UNDER_RUN);
        preValTime_Max = r1(runTime_Val + PROGS_ON_PVT_UNDER_RUN);
    } else {
        maxTime_Min = r1(minTime_Val + PROGS_OFF_MAXTIME_OVER_MIN);
        minTime_Max = r1(maxTime_Val + PROGS_OFF_MINTIME_UNDER_MAX);
        preValTime_Max = r1(maxTime_Val + PROGS_OFF_PVT_UNDER_MAX);
    }

    // Any Min or Max Time out of range resets both to the widest pair, 0 and 20, instead of
    // clamping each one separately.
    const bool checkTimeFlag = below(minTime_Val, minTime_Min) || above(minTime_Val, minTime_Max) ||
                               below(maxTime_Val, maxTime_Min) || above(maxTime_Val, maxTime_Max);
    if (checkTimeFlag) {
        minTime_Val = minTime_Min;
        maxTime_Val = maxTime_Max;
    }
    // Run Time is clamped directly into the Min Time..Max Time range that stands after any reset.
    if (runTime_Val < minTime_Val) {
        runTime_Val = minTime_Val;
    } else if (runTime_Val > maxTime_Val) {
        runTime_Val = maxTime_Val;
    }
    // The PVT cap was derived before any reset, so it still follows the original Max Time or Run
    // Time.
    if (preValTime_Val < prevalTime_Min) {
        preValTime_Val = prevalTime_Min;
    } else if (preValTime_Val > preValTime_Max) {
        preValTime_Val = preValTime_Max;
    }
    // All four times are written back as doubles, even ones stored as integers before.
    ref(MinTime) = minTime_Val;
    ref(MaxTime) = maxTime_Val;
    ref(PreValTime) = preValTime_Val;
    ref(RunTime) = runTime_Val;

    // With TA Control equal to 1, the PVT angle may not exceed Angle Target, otherwise Angle Max;
    // its floor is 1.
    const values::Value angleMax = isOne(ref(TAControl)) ? ref(AngleTarg) : ref(AngleMax);
    clampInto(ref(PreValAngle), Number{PROGS_PVTANGLE_MIN}, numberOf(angleMax));
}

void progs_checkSinglePrgValuesWithLimits(int prgInd) { progs_checkValuesWithLimits(programAt(prgInd).valuesArray); }

void progs_checkAllProgramsValuesWithLimits() {
    // Positions 0 upwards; a throw stops the loop, leaving earlier programs corrected and later
    // ones unchecked.
    for (std::size_t i = 0; i < progs_Programs.size(); ++i) progs_checkSinglePrgValuesWithLimits(static_cast<int>(i));
}
