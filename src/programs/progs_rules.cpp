/*
 * Applies the program editor's enable/disable rules, torque unit labels and target clamping to the
 * 55 parameter fields. progs_RuleFields checks on construction that every field and its value
 * variable exist, and every rule reads and writes field texts through it. progs_ModelFields
 * answers enabled() and label() from its own maps and records each evaluated index. Each rule
 * works in one of two ways: with no event widget it sets states from the shown texts, and with a
 * widget name it reacts to the arrow pressed, before that arrow's own step changes the text. The
 * progs_Run*Rules functions fix the call orders; some rules also reinstall limits through
 * progs_setPrgLimits and correct stored programs.
 */
#include "programs/progs_rules.h"

#include "values/utility.h"

#include <array>
#include <stdexcept>

using gui::Number;

namespace {

using S = progs_FieldState;
// Unchanged leaves a field's enabled state alone; the other two set it.
constexpr S U = S::Unchanged;
constexpr S E = S::Enabled;
constexpr S D = S::Disabled;

long long indexOf(const guiElementDictPtr& r) { return gui::requireKey(r->index, "index"); }
int idx(const guiElementDictPtr& r) { return static_cast<int>(indexOf(r)); }

// Widget name of a record, or empty when it has none; it is compared with the element part of an
// event widget.
std::string nameOf(int rec) { return progsdict_Dictionaries.at(static_cast<std::size_t>(rec))->wdgName.value_or(""); }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Unchanged returns before the loop, so the listed fields keep their current state.
void applyState(progs_RuleFields& fields, const std::vector<int>& recs, S state) {
    if (state == U) return;
    for (int r : recs) fields.setEnabled(r, state == E);
}

}  // namespace

// ---- Fields ---------------------------------------------------------------------------------

progs_RuleFields::progs_RuleFields(progs_ParamElements elements) : elements_(std::move(elements)) {
    // Every element must exist and have a value variable, so later at() and text() calls
    // dereference without further checks.
    if (elements_.size() != static_cast<std::size_t>(progsdict_ParamsNum)) {
        throw std::invalid_argument("the rules need the 55 parameter fields, not " + std::to_string(elements_.size()));
    }
    for (gui::ElementModel* e : elements_) {
        if (e == nullptr || !e->updateVar) throw std::invalid_argument("the rules need every parameter field");
    }
}

// Bounds-checked through vector::at, so an index outside the element list throws
// std::out_of_range.
gui::ElementModel& progs_RuleFields::at(int index) const { return *elements_.at(static_cast<std::size_t>(index)); }

std::string progs_RuleFields::text(int index) const { return at(index).updateVar->get(); }

void progs_RuleFields::setText(int index, std::string_view text) const { at(index).updateVar->set(text); }

progs_ModelFields::progs_ModelFields(progs_ParamElements elements) : progs_RuleFields(std::move(elements)) {}

bool progs_ModelFields::enabled(int index) const {
    // A field that was never set reads as enabled.
    const auto it = enabled_.find(index);
    return it == enabled_.end() || it->second;
}

void progs_ModelFields::evaluate(int index) {
    evaluated.push_back(index);
    // The index is recorded before the evaluation; any error the evaluation reports goes to
    // progs_ShowError with its title and text.
    at(index).evaluateVar([](const std::string& title, const std::string& text) { progs_ShowError(title, text); });
}

std::string progs_ModelFields::label(int index) const {
    const auto it = labels_.find(index);
    // Falls back to the element's labelTxt until a label has been set for that index.
    return it != labels_.end() ? it->second : at(index).labelTxt;
}

// ---- Torque unit labels ---------------------------------------------------------------------

std::string progs_TorqueUnitSuffix(int unitInd) {
    // Any index other than 1..3, including negatives, gets the cN·m suffix.
    switch (unitInd) {
        case 1: return "[kgf.cm]";
        case 2: return "[lbf.in]";
        case 3: return "[ozf.in]";
        default: return "[cNm]";
    }
}

// Replaces everything from the first '[' on: "Torque Max [cNm]" with unit 2 gives "Torque Max
// [lbf.in]". A label without '[' is returned unchanged, with no suffix added.
std::string progs_LabelWithUnit(std::string_view label, int unitInd) {
    const auto open = label.find('[');
    if (open == std::string_view::npos) return std::string(label);
    return std::string(label.substr(0, open)) + progs_TorqueUnitSuffix(unitInd);
}

const std::vector<int>& progs_TorqueLabelIndexes() {
    // Built on first use, reading each torque record's index from its dictionary entry.
    static const std::vector<int> order = {
        idx(progsdict_TorqueTargDict),       idx(progsdict_TorqueMaxDict),        idx(progsdict_TorqueMinDict),
        idx(progsdict_StartAtValDict),       idx(progsdict_RevTorqueDict),        idx(progsdict_DownshiftTorqueDict),
        idx(progsdict_RunningTorqueMinDict), idx(progsdict_RunningTorqueMaxDict),
    };
    return order;
}

void progs_updateTorqueLabelsWithUnit(progs_RuleFields& fields, int unitInd) {
    // Reads the current label and replaces its bracket, so repeated unit changes never stack
    // suffixes.
    for (int i : progs_TorqueLabelIndexes()) fields.setLabel(i, progs_LabelWithUnit(fields.label(i), unitInd));
}

// ---- On/off switches ------------------------------------------------------------------------

const std::vector<progs_OnOffRow>& progs_OnOffTable() {
    // Each row holds a switch record, the value record it governs, and the text written into that
    // value field when switched off; nullopt writes nothing.
    static const std::vector<progs_OnOffRow> rows = {
        {idx(progsdict_RampOnOffDict), idx(progsdict_RampDict), "0.3"},
        {idx(progsdict_RunTimeOnOffDict), idx(progsdict_RunTimeDict), "0.0"},
        {idx(progsdict_MinTimeOnOffDict), idx(progsdict_MinTimeDict), "0.0"},
        {idx(progsdict_MaxTimeOnOffDict), idx(progsdict_MaxTimeDict), "20.0"},
        {idx(progsdict_VNKXOnOffDict), idx(progsdict_PrgSocketDict), std::nullopt},
        {idx(progsdict_SerialPrintOnOffDict), idx(progsdict_SerialPrintValDict), std::nullopt},
    };
    return rows;
}

namespace {

// The off text is written after disabling; switching on never writes text.
void switchField(progs_RuleFields& fields, const progs_OnOffRow& row, bool on) {
    fields.setEnabled(row.valueRec, on);
    if (!on && row.offText) fields.setText(row.valueRec, *row.offText);
}

}  // namespace

void progs_manageWdgWithOnOff(progs_RuleFields& fields, std::optional<std::string_view> eventWidget, int unitInd) {
    // Initial pass: each switch enables its field only when it shows exactly "On".
    if (!eventWidget) {
        for (const progs_OnOffRow& row : progs_OnOffTable())
            switchField(fields, row, fields.text(row.switchRec) == "On");
        return;
    }
    const progs_WidgetName w = progs_SplitWidgetName(*eventWidget);
    for (const progs_OnOffRow& row : progs_OnOffTable()) {
        // Only the first row whose switch name matches is handled; an unmatched name changes
        // nothing.
        if (nameOf(row.switchRec) != w.element) continue;
        // The right arrow switches on and the left arrow off; any other button on the Run Time
        // switch still reaches the limits call.
        if (w.btnType == PROGS_BTN_INC) switchField(fields, row, true);
        if (w.btnType == PROGS_BTN_DEC) switchField(fields, row, false);
        // The event widget is passed on so progs_setPrgLimits takes the switch's coming state from
        // the arrow rather than from the text, which has not stepped yet.
        if (row.switchRec == idx(progsdict_RunTimeOnOffDict))
            progs_setPrgLimits(fields.elements(), unitInd, eventWidget);
        return;
    }
}

// ---- TA Control -----------------------------------------------------------------------------

void progs_manageWdgWithTAControl(progs_RuleFields& fields, std::optional<std::string_view> eventWidget, int unitInd,
                                  std::optional<int> programOnScreen) {
    const int ta = idx(progsdict_TAControlDict);
    const int torqueTarg = idx(progsdict_TorqueTargDict);
    const int angleTarg = idx(progsdict_AngleTargDict);
    const int rtMode = idx(progsdict_RunningTorqueModeDict);
    // Torque Control enables Torque Target and Running Torque mode and disables Angle Target.
    // Angle Control reverses the targets, and forces Running Torque mode to "Off" before disabling
    // it.
    const auto torqueControl = [&] {
        fields.setEnabled(torqueTarg, true);
        fields.setEnabled(angleTarg, false);
        fields.setEnabled(rtMode, true);
    };
    const auto angleControl = [&] {
        fields.setEnabled(torqueTarg, false);
        fields.setEnabled(angleTarg, true);
        fields.setText(rtMode, "Off");
        fields.setEnabled(rtMode, false);
    };

    // Without an event, any other text, empty included, changes no state and installs no limits.
    if (!eventWidget) {
        const std::string shown = fields.text(ta);
        if (shown == "Torque Control") torqueControl();
        if (shown == "Angle Control") angleControl();
        return;
    }
    const progs_WidgetName w = progs_SplitWidgetName(*eventWidget);
    // An event from another widget returns before any limits are installed.
    if (w.element != nameOf(ta)) return;
    // The arrow's own step follows and finds the text already at the end it moves to.
    if (w.btnType == PROGS_BTN_DEC) {
        fields.setText(ta, "Torque Control");
        torqueControl();
    } else if (w.btnType == PROGS_BTN_INC) {
        fields.setText(ta, "Angle Control");
        angleControl();
    }
    // Limits are reinstalled under the new TA text, which picks each row's `when` or otherwise
    // links; the six dependent fields are then re-evaluated against their new bounds.
    progs_setPrgLimits(fields.elements(), unitInd);
    for (const auto& r : {progsdict_TorqueMaxDict, progsdict_TorqueMinDict, progsdict_TorqueTargDict,
                          progsdict_DownshiftTorqueDict, progsdict_StartAtValDict, progsdict_DownshiftAngleDict}) {
        fields.evaluate(idx(r));
    }
    // programOnScreen counts from 1; it is corrected at position programOnScreen - 1, and only
    // when it lies within both the program count and the table.
    if (programOnScreen && *programOnScreen >= 1 && *programOnScreen <= progs_ProgramsNum &&
        static_cast<std::size_t>(*programOnScreen) <= progs_Programs.size()) {
        progs_checkSinglePrgValuesWithLimits(*programOnScreen - 1);
    }
    // Mode states are recomputed from the texts, which disables Running Torque's groups under
    // Angle Control.
    progs_manageWdgWithMode(fields, std::nullopt);
}

// ---- Mode selectors -------------------------------------------------------------------------

const std::vector<progs_ModeSelector>& progs_ModeSelectors() {
    // The order matters: positions 3 and 4 are kRunningTorque and kDownshift, and 0..2 share the
    // Time/Angle/Off steps. Each selector lists its time, angle and range fields.
    static const std::vector<progs_ModeSelector> selectors = {
        {idx(progsdict_PrevalingModeDict), {idx(progsdict_PreValTimeDict)}, {idx(progsdict_PreValAngleDict)}, {}},
        {idx(progsdict_PreTightModeDict), {idx(progsdict_PreTightTimeDict)}, {idx(progsdict_PreTightAngleDict)}, {}},
        {idx(progsdict_AutoRevModeDict), {idx(progsdict_AutoRevTimeDict)}, {idx(progsdict_AutoRevAngleDict)}, {}},
        {idx(progsdict_RunningTorqueModeDict),
         {idx(progsdict_RunningTorqueWindowMinTimeDict), idx(progsdict_RunningTorqueWindowMaxTimeDict)},
         {idx(progsdict_RunningTorqueWindowAngleMinDict), idx(progsdict_RunningTorqueWindowAngleMaxDict)},
         {idx(progsdict_RunningTorqueMinDict), idx(progsdict_RunningTorqueMaxDict)}},
        {idx(progsdict_DownshiftModeDict),
         {idx(progsdict_DownshiftTorqueDict)},
         {idx(progsdict_DownshiftAngleDict)},
         {idx(progsdict_DownshiftSpeedDict)}},
    };
    return selectors;
}

namespace {

constexpr const char* L = PROGS_BTN_DEC;
constexpr const char* R = PROGS_BTN_INC;
constexpr std::optional<bool> any = std::nullopt;

// Each step holds the option shown before the arrow, the arrow, a Monitor requirement, then the
// states for time, angle and range fields. Example: "Time" with the right arrow disables the time
// field and enables the angle one.
const std::vector<progs_ModeStep> timeAngleOffSteps = {
    {"Time", L, any, E, D, U},  {"Time", R, any, D, E, U}, {"Angle", L, any, E, D, U},
    {"Angle", R, any, D, D, U}, {"Off", L, any, D, E, U},  {"Off", R, any, D, D, U},
};

// Pairs with false and true split one option and arrow by whether the shown text contains
// "Monitor"; a step with `any` matches both.
const std::vector<progs_ModeStep> runningTorqueSteps = {
    {"Off", L, any, U, U, U},
    {"Off", R, any, E, U, E},
    {"Time - Avg", L, false, D, D, D},
    {"Time - Avg", L, true, D, E, U},
    {"Time - Avg", R, any, U, U, U},
    {"Time - Peak", L, any, U, U, U},
    {"Time - Peak", R, any, D, E, U},
    {"Angle - Avg", L, any, E, D, U},
    {"Angle - Avg", R, any, U, U, U},
    {"Angle - Peak", L, any, U, U, U},
    {"Angle - Peak", R, false, E, D, U},
    {"Angle - Peak", R, true, U, U, U},
};

const std::vector<progs_ModeStep> downshiftSteps = {
    {"Angle", L, any, D, E, E},  {"Angle", R, any, E, D, E}, {"Torque", L, any, D, E, E},
    {"Torque", R, any, D, D, D}, {"Off", L, any, E, D, E},   {"Off", R, any, D, D, D},
};

constexpr std::size_t kRunningTorque = 3;
constexpr std::size_t kDownshift = 4;

// The key of the option shown in its selector's arrow table.
std::string stepKey(std::size_t selector, const std::string& shown) {
    // Running Torque options with extra text reduce to the first of the four base names they
    // contain; one that contains none gives an empty key, which no step matches.
    if (selector != kRunningTorque || shown == "Off") return shown;
    for (const char* part : {"Time - Avg", "Time - Peak", "Angle - Avg", "Angle - Peak"}) {
        if (contains(shown, part)) return part;
    }
    return {};
}

void applyStates(progs_RuleFields& fields, const progs_ModeSelector& sel, S time, S angle, S range) {
    applyState(fields, sel.timeRecs, time);
    applyState(fields, sel.angleRecs, angle);
    applyState(fields, sel.rangeRecs, range);
}

}  // namespace

const std::vector<progs_ModeStep>& progs_ModeSteps(std::size_t selector) {
    // Positions 0..2 share one table; 5 and above throw std::out_of_range.
    if (selector == kRunningTorque) return runningTorqueSteps;
    if (selector == kDownshift) return downshiftSteps;
    if (selector < kRunningTorque) return timeAngleOffSteps;
    throw std::out_of_range("there are five mode selectors");
}

void progs_manageWdgWithMode(progs_RuleFields& fields, std::optional<std::string_view> eventWidget) {
    const auto& selectors = progs_ModeSelectors();
    if (!eventWidget) {
        const bool angleControl = fields.text(idx(progsdict_TAControlDict)) == "Angle Control";
        for (std::size_t i = 0; i < selectors.size(); ++i) {
            const progs_ModeSelector& sel = selectors[i];
            const std::string v = fields.text(sel.selectorRec);
            // Off, or Running Torque under Angle Control, disables all three groups. "Angle" is
            // tested before "Time" and "Torque", and a text containing none of them changes
            // nothing.
            if (v == "Off" || (i == kRunningTorque && angleControl)) {
                applyStates(fields, sel, D, D, D);
            } else if (contains(v, "Angle")) {
                applyStates(fields, sel, D, E, E);
            } else if (contains(v, "Time") || contains(v, "Torque")) {
                applyStates(fields, sel, E, D, E);
            }
        }
        return;
    }
    const progs_WidgetName w = progs_SplitWidgetName(*eventWidget);
    // A non-arrow event changes nothing.
    if (!w.btnType) return;
    for (std::size_t i = 0; i < selectors.size(); ++i) {
        const progs_ModeSelector& sel = selectors[i];
        if (nameOf(sel.selectorRec) != w.element) continue;
        const std::string shown = fields.text(sel.selectorRec);
        const std::string key = stepKey(i, shown);
        const bool monitor = contains(shown, "Monitor");
        for (const progs_ModeStep& step : progs_ModeSteps(i)) {
            // The first matching step wins, and a step with a monitor requirement matches only
            // when the shown text agrees with it.
            if (step.before == key && step.btnType == *w.btnType && (!step.monitor || *step.monitor == monitor)) {
                applyStates(fields, sel, step.time, step.angle, step.range);
                break;
            }
        }
        // Only the first selector bearing the widget's name is handled.
        return;
    }
}

// ---- Angle-count start ----------------------------------------------------------------------

void progs_manageWdgWithAngleStartMode(progs_RuleFields& fields, std::optional<std::string_view> eventWidget) {
    const int selector = idx(progsdict_AngleStartModeDict);
    const int startAt = idx(progsdict_StartAtValDict);
    const std::string shown = fields.text(selector);
    if (!eventWidget) {
        // The start value stays enabled for every option except "Lever" and "Ext Input (CN3)".
        fields.setEnabled(startAt, !(shown == "Lever" || shown == "Ext Input (CN3)"));
        return;
    }
    const progs_WidgetName w = progs_SplitWidgetName(*eventWidget);
    if (!w.btnType || w.element != nameOf(selector)) return;
    // The state of the option the step produces; at either end the step changes nothing.
    const bool left = *w.btnType == PROGS_BTN_DEC;
    const bool right = *w.btnType == PROGS_BTN_INC;
    // Only these four option-and-arrow pairs act; any other pair leaves the start value's state
    // unchanged.
    if (shown == "Threshold" && right) fields.setEnabled(startAt, false);
    if (shown == "Lever" && left) fields.setEnabled(startAt, true);
    if (shown == "Lever" && right) fields.setEnabled(startAt, false);
    if (shown == "Ext Input (CN3)" && left) fields.setEnabled(startAt, false);
}

// ---- Target clamping ------------------------------------------------------------------------

void progs_clampTargetsOnLmitsChange(progs_RuleFields& fields, std::string_view eventWidget,
                                     std::optional<int> programOnScreen, int unitInd) {
    // Acts only for an on-screen program counted from 1 that exists in progs_Programs; otherwise
    // neither fields nor storage change.
    if (!programOnScreen || *programOnScreen < 1 || *programOnScreen > progs_ProgramsNum ||
        static_cast<std::size_t>(*programOnScreen) > progs_Programs.size()) {
        return;
    }
    auto& stored = progs_Programs[static_cast<std::size_t>(*programOnScreen - 1)].valuesArray;
    const progs_WidgetName w = progs_SplitWidgetName(eventWidget);
    const bool isTorque =
        w.element == nameOf(idx(progsdict_TorqueMaxDict)) || w.element == nameOf(idx(progsdict_TorqueMinDict));
    const bool isAngle =
        w.element == nameOf(idx(progsdict_AngleMaxDict)) || w.element == nameOf(idx(progsdict_AngleMinDict));
    // Only the Max and Min widgets of torque or angle trigger clamping.
    if (!isTorque && !isAngle) return;
    const bool dec = w.btnType == PROGS_BTN_DEC;
    const bool inc = w.btnType == PROGS_BTN_INC;
    const bool noBtn = !w.btnType.has_value();

    if (isTorque) {
        const int targ = idx(progsdict_TorqueTargDict);
        const int maxI = idx(progsdict_TorqueMaxDict);
        const int minI = idx(progsdict_TorqueMinDict);
        std::array<double, 3> v{};
        const std::array<int, 3> from{targ, maxI, minI};
        for (std::size_t k = 0; k < 3; ++k) {
            // All three torques must parse as Float, or the rule stops with nothing changed.
            // Rounding to the two shown decimals lets the equality tests below match the display.
            const auto n = gui::readNumber("Float", fields.text(from[k]));
            if (!n) return;
            v[k] = gui::roundDecimals(gui::toDouble(*n), 2);
        }
        const double target = v[0], tMax = v[1], tMin = v[2];
        // Writes the shown target into the field, then stores its cN·m equivalent combined by
        // progs_CombineTorqueVal; an index past the stored list skips the store.
        const auto setTarget = [&](double shown) {
            fields.at(targ).updateVar->setNumber(shown);
            if (static_cast<std::size_t>(targ) < stored.size()) {
                stored[static_cast<std::size_t>(targ)] =
                    progs_CombineTorqueVal(progs_TorqueToStore(shown, unitInd), targ);
            }
        };
        // The field's step, or 1 when the record has none.
        const auto stepOf = [](const guiElementDictPtr& r) { return gui::toDouble(r->step.value_or(Number{1LL})); };
        // Same fallback as in progs_limits: an index outside 0..3 uses position 0.
        const std::size_t u = unitInd >= 0 && unitInd < 4 ? static_cast<std::size_t>(unitInd) : 0;
        if (w.element == nameOf(maxI)) {
            // Max 10.00 equal to Target 10.00 with a left arrow moves the target to 10.00 minus
            // the step, rounded to two decimals, before Max steps down.
            if (dec && tMax == target) {
                setTarget(gui::roundDecimals(tMax - stepOf(progsdict_TorqueMaxDict), 2));
            } else if (noBtn && tMax < target && tMax > tMin) {
                setTarget(tMax);
            } else if (noBtn && tMax < target) {
                fields.at(maxI).updateVar->setValue(gui::toValue(NrdNull_LimitsObj._Torques_Max[u]));
            }
        } else {
            // The mirror of the Max case: the right arrow on Min at the target pushes the target
            // up by one step, and a typed Min above the target pulls it up.
            if (inc && tMin == target) {
                setTarget(gui::roundDecimals(tMin + stepOf(progsdict_TorqueMinDict), 2));
            } else if (noBtn && tMin > target && tMin < tMax) {
                setTarget(tMin);
            } else if (noBtn && tMin > target) {
                fields.at(minI).updateVar->setValue(gui::toValue(NrdNull_LimitsObj._Torques_Min[u]));
            }
        }
        return;
    }

    const int targ = idx(progsdict_AngleTargDict);
    const int maxI = idx(progsdict_AngleMaxDict);
    const int minI = idx(progsdict_AngleMinDict);
    // Angles are read as Int; any unparsable text stops the rule with nothing changed.
    std::array<Number, 3> v{};
    const std::array<int, 3> from{targ, maxI, minI};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto n = gui::readNumber("Int", fields.text(from[k]));
        if (!n) return;
        v[k] = *n;
    }
    const Number target = v[0], aMax = v[1], aMin = v[2];
    const auto setTarget = [&](const Number& n) {
        fields.at(targ).updateVar->setValue(gui::toValue(n));
        if (static_cast<std::size_t>(targ) < stored.size()) stored[static_cast<std::size_t>(targ)] = gui::toValue(n);
    };
    const auto stepOf = [](const guiElementDictPtr& r) { return r->step.value_or(Number{1LL}); };
    using gui::compare;
    // Same pattern as torque, but with Number arithmetic so integer angles stay integers; an
    // impossible Max is reset to 30000 and an impossible Min to 0.
    if (w.element == nameOf(maxI)) {
        if (dec && compare(aMax, target) == 0) {
            setTarget(gui::sub(aMax, stepOf(progsdict_AngleMaxDict)));
        } else if (noBtn && compare(aMax, target) < 0 && compare(aMax, aMin) > 0) {
            setTarget(aMax);
        } else if (noBtn && compare(aMax, target) < 0) {
            fields.at(maxI).updateVar->setNumber(30000LL);
        }
    } else {
        if (inc && compare(aMin, target) == 0) {
            setTarget(gui::add(aMin, stepOf(progsdict_AngleMinDict)));
        } else if (!inc && compare(aMin, target) > 0 && compare(aMin, aMax) < 0) {
            setTarget(aMin);
        } else if (!inc && compare(aMin, target) > 0) {
            fields.at(minI).updateVar->setNumber(0LL);
        }
    }
}

// ---- The rules in the orders their callers run them -----------------------------------------

void progs_RunFirstRules(progs_RuleFields& fields) {
    // No limits are installed and no stored program is checked here, because both rule calls that
    // would do so need an event widget.
    progs_manageWdgWithOnOff(fields, std::nullopt, 0);
    progs_manageWdgWithTAControl(fields, std::nullopt, 0, std::nullopt);
    progs_manageWdgWithMode(fields, std::nullopt);
    progs_manageWdgWithAngleStartMode(fields, std::nullopt);
}

// Load order: states from the shown texts, then limits for the unit, then the on-screen program
// corrected in storage.
void progs_RunLoadRules(progs_RuleFields& fields, int unitInd, std::optional<int> programOnScreen) {
    progs_manageWdgWithOnOff(fields, std::nullopt, unitInd);
    progs_manageWdgWithTAControl(fields, std::nullopt, unitInd, programOnScreen);
    progs_manageWdgWithMode(fields, std::nullopt);
    progs_manageWdgWithAngleStartMode(fields, std::nullopt);
    progs_setPrgLimits(fields.elements(), unitInd);
    if (programOnScreen && *programOnScreen >= 1 && *programOnScreen <= progs_ProgramsNum &&
        static_cast<std::size_t>(*programOnScreen) <= progs_Programs.size()) {
        progs_checkSinglePrgValuesWithLimits(*programOnScreen - 1);
    }
}

// Unit change: limits in the new unit, every stored program checked (the first error stops the
// loop), then the torque labels replaced. Angle-start states are not recomputed here.
void progs_RunUnitChangeRules(progs_RuleFields& fields, int unitInd) {
    progs_manageWdgWithOnOff(fields, std::nullopt, unitInd);
    progs_manageWdgWithTAControl(fields, std::nullopt, unitInd, std::nullopt);
    progs_manageWdgWithMode(fields, std::nullopt);
    progs_setPrgLimits(fields.elements(), unitInd);
    progs_checkAllProgramsValuesWithLimits();
    progs_updateTorqueLabelsWithUnit(fields, unitInd);
}
