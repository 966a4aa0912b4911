#pragma once
// The rules between program parameters: torque unit labels, the on/off switches, TA Control,
// the five mode selectors, the angle-count start and the target clamping. Plain C++: the rules
// see the editor's 55 fields through progs_RuleFields, so they run on the element models in
// tests and on the real widgets in the editor (programs/view/progs_rules_gui.h).
//
// Each rule has two forms. With an event widget (the Tk path of a released arrow, named
// "<wdgName>_btnDec" or "<wdgName>_btnInc") it runs before the arrow's own step and acts for
// the value that step will produce; with none it applies itself to the values shown.
// A widget a rule does not know changes nothing.

#include "gui/element_model.h"
#include "programs/progs.h"
#include "programs/progs_limits.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the rules need of the 55 fields (field k belongs to record k).
class progs_RuleFields {
public:
    // Throws std::invalid_argument unless there are 55 elements, none of them null.
    explicit progs_RuleFields(progs_ParamElements elements);
    virtual ~progs_RuleFields() = default;
    progs_RuleFields(const progs_RuleFields&) = delete;
    progs_RuleFields& operator=(const progs_RuleFields&) = delete;

    const progs_ParamElements& elements() const { return elements_; }
    gui::ElementModel& at(int index) const;
    std::string text(int index) const;
    void setText(int index, std::string_view text) const;

    virtual void setEnabled(int index, bool enabled) = 0;
    // The field's own evaluation against its limits now in force (may show an error box).
    virtual void evaluate(int index) = 0;
    virtual std::string label(int index) const = 0;
    virtual void setLabel(int index, const std::string& text) = 0;

private:
    progs_ParamElements elements_;
};

// The fields as element models alone: enabled states and labels are kept here, evaluation
// boxes go to progs_ShowError. For the rules without a display.
class progs_ModelFields final : public progs_RuleFields {
public:
    explicit progs_ModelFields(progs_ParamElements elements);

    void setEnabled(int index, bool enabled) override { enabled_[index] = enabled; }
    // True until a rule disables the field.
    bool enabled(int index) const;
    void evaluate(int index) override;
    std::string label(int index) const override;
    void setLabel(int index, const std::string& text) override { labels_[index] = text; }

    std::vector<int> evaluated;  // indexes in the order they were evaluated

private:
    std::map<int, bool> enabled_;
    std::map<int, std::string> labels_;
};

// ---- Torque unit labels ---------------------------------------------------------------------

// "[cNm]", "[kgf.cm]", "[lbf.in]", "[ozf.in]" for 0..3; "[cNm]" for any other index.
std::string progs_TorqueUnitSuffix(int unitInd);
// The label with its text from the first "[" on replaced by the suffix; a label without "["
// stays as it is.
std::string progs_LabelWithUnit(std::string_view label, int unitInd);
// The eight torque labels in the order they are rewritten: 0, 1, 2, 6, 33, 9, 53, 54.
const std::vector<int>& progs_TorqueLabelIndexes();
void progs_updateTorqueLabelsWithUnit(progs_RuleFields& fields, int unitInd);

// ---- On/off switches ------------------------------------------------------------------------

struct progs_OnOffRow {
    int switchRec;                       // the "Off"/"On" selector
    int valueRec;                        // the field it governs
    std::optional<std::string> offText;  // written into the field when the switch goes "Off"
};
// Ramp, Run Time, Min Time, Max Time, VNKX/DLM880 socket, Serial Print.
const std::vector<progs_OnOffRow>& progs_OnOffTable();

// "btnInc" enables the governed field, "btnDec" disables it and writes its "Off" text; an
// event of the Run Time switch then installs the limits with that event. None form: "On"
// enables, anything else disables and writes. unitInd is the display unit for the limits.
void progs_manageWdgWithOnOff(progs_RuleFields& fields, std::optional<std::string_view> eventWidget, int unitInd);

// ---- TA Control -----------------------------------------------------------------------------

// Event form (arrows of "taControl"): the left arrow leads to "Torque Control" (Torque Target
// and Running Torque enabled, Angle Target disabled), the right one to "Angle Control" (the
// reverse, Running Torque set to "Off"); TA Control takes the new text at once. Then, for any
// button: the limits are installed, Torque Max, Torque Min, Torque Target, Downshift Torque,
// Starting At Value and Downshift Angle are evaluated, the stored values of the program on
// screen (number 1..64; nothing is checked without one) are checked and the mode rule runs.
// None form: the same states for the text shown; any other text changes nothing.
void progs_manageWdgWithTAControl(progs_RuleFields& fields, std::optional<std::string_view> eventWidget, int unitInd,
                                  std::optional<int> programOnScreen);

// ---- Mode selectors and the angle-count start -----------------------------------------------

enum class progs_FieldState { Unchanged, Enabled, Disabled };

struct progs_ModeSelector {
    int selectorRec;
    std::vector<int> timeRecs;
    std::vector<int> angleRecs;
    std::vector<int> rangeRecs;
};
// Prevailing torque, pre-tightening reverse, auto-reverse, running torque, downshift.
const std::vector<progs_ModeSelector>& progs_ModeSelectors();

// One row of a selector's arrow table: the option shown before the step (for running torque:
// "Off" or one of "Time - Avg", "Time - Peak", "Angle - Avg", "Angle - Peak"), the arrow, and
// for running torque whether the text names a "Monitor" option (none: either).
struct progs_ModeStep {
    std::string before;
    std::string btnType;
    std::optional<bool> monitor;
    progs_FieldState time;
    progs_FieldState angle;
    progs_FieldState range;
};
// The arrow table of selector position i of progs_ModeSelectors().
const std::vector<progs_ModeStep>& progs_ModeSteps(std::size_t selector);

// Event form: the selector's table row for the option shown and the arrow; None form: every
// selector from its option ("Off", and running torque under "Angle Control": all locked; a
// text with "Angle": angle and range fields; with "Time" or "Torque": time and range fields;
// anything else: unchanged).
void progs_manageWdgWithMode(progs_RuleFields& fields, std::optional<std::string_view> eventWidget);

// Starting At Value can be edited only while the angle count starts at "Threshold".
void progs_manageWdgWithAngleStartMode(progs_RuleFields& fields, std::optional<std::string_view> eventWidget);

// ---- Target clamping ------------------------------------------------------------------------

// For the arrows (before their step) and the entries (after their evaluation) of Torque Max,
// Torque Min, Angle Max and Angle Min: moves the torque or angle target, in its field and in
// the stored value list of the program on screen, along with a limit that reaches it, or puts
// a limit that crossed the opposite one back to a fixed value. Does nothing without a program
// on screen (1..64), for any other field, or when a value read is not a number.
void progs_clampTargetsOnLmitsChange(progs_RuleFields& fields, std::string_view eventWidget,
                                     std::optional<int> programOnScreen, int unitInd);

// ---- The rules in the orders their callers run them -----------------------------------------

// The editor's first run, after it has bound the rules: on/off, TA Control, modes, angle start.
void progs_RunFirstRules(progs_RuleFields& fields);
// After a program was put into the fields (navigation, the end of a download): on/off, TA
// Control, modes, angle start, the limits, then the check of that program (1..64; no check
// without one).
void progs_RunLoadRules(progs_RuleFields& fields, int unitInd, std::optional<int> programOnScreen);
// After the display unit changed and the program on screen was loaded again in it: on/off,
// TA Control, modes, the limits, the check of every program, the torque labels.
void progs_RunUnitChangeRules(progs_RuleFields& fields, int unitInd);
