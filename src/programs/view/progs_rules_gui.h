#pragma once
// The parameter rules (programs/progs_rules.h) and limits (programs/progs_limits.h) on the
// editor's real fields: enabling and disabling their widgets, their own evaluation, their
// label variables, and the arrow bindings that run the rules. Everything here runs on the Tk
// main thread (a worker goes through tk::MainThread::invoke); the stored-value checks
// (progs_check...) are plain and need no field.
//
// `fields` is always the editor's 55 parameter fields in record order (progsParamsWdg).

#include "gui/view/element.h"
#include "programs/progs_limits.h"
#include "programs/progs_rules.h"
#include "tk/command.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The fields as the rules see them, acting on the widgets.
class progs_GuiRuleFields final : public progs_RuleFields {
public:
    // Throws std::invalid_argument unless there are 55 fields, none of them null.
    explicit progs_GuiRuleFields(const std::vector<wgui_GuiElement*>& fields);

    void setEnabled(int index, bool enabled) override;
    void evaluate(int index) override;
    std::string label(int index) const override;
    void setLabel(int index, const std::string& text) override;

private:
    std::vector<wgui_GuiElement*> fields_;
};

// What the bound rules read when they run.
struct progs_RuleSources {
    // Number 1..64 of the program whose values are in the fields (not the selector's text);
    // nothing while there is none. Without it no stored value is touched.
    std::function<std::optional<int>()> programOnScreen;
    // Display-unit index; progs_TorqueLimitInd when not given.
    std::function<int()> unitInd;
};

// The rule bindings on the fields' arrows, for as long as this object lives; its destruction
// removes exactly these bindings (the fields' own ones stay). Not copyable.
class progs_RuleBindings {
public:
    progs_RuleBindings(const std::vector<wgui_GuiElement*>& fields, progs_RuleSources sources);
    ~progs_RuleBindings();
    progs_RuleBindings(const progs_RuleBindings&) = delete;
    progs_RuleBindings& operator=(const progs_RuleBindings&) = delete;

private:
    struct Bound {
        std::string path;
        const tk::Command* command;
    };
    void bindArrows(int rec, const tk::Command& command);
    std::optional<int> program() const;
    int unit() const;

    std::vector<wgui_GuiElement*> fields_;
    progs_RuleSources sources_;
    tk::Command onOff_, mode_, taControl_, angleStart_, clamp_;
    std::vector<Bound> bound_;
    std::vector<int> clampEntries_;  // fields whose evaluation runs the clamping
};

// Binds the rules to "<ButtonRelease-1>" of the arrows (they run before the arrow's step; a
// release on a disabled arrow runs no rule, as the arrow does not step): the on/off rule on the
// six switches, the mode rule on the five mode selectors, the TA Control rule, the angle-start
// rule, and the target clamping on Torque Max, Torque Min, Angle Max and Angle Min, whose
// entries also run it after their own evaluation.
std::unique_ptr<progs_RuleBindings> progs_BindRules(const std::vector<wgui_GuiElement*>& fields,
                                                    progs_RuleSources sources);

// The editor's first run of the rules, right after progs_BindRules.
void progs_RunFirstRules(const std::vector<wgui_GuiElement*>& fields);
// After a program was loaded into the fields (navigation, the end of a download).
void progs_RunLoadRules(const std::vector<wgui_GuiElement*>& fields, int unitInd, std::optional<int> programOnScreen);
// After a change of the display unit, with the program on screen loaded again in it.
void progs_RunUnitChangeRules(const std::vector<wgui_GuiElement*>& fields, int unitInd);

// The single operations, for the editor's side in the main window (app/view).
void progs_setPrgLimits(const std::vector<wgui_GuiElement*>& fields, int unitInd,
                        std::optional<std::string_view> eventWidget = std::nullopt);
void progs_updateTorqueLabelsWithUnit(const std::vector<wgui_GuiElement*>& fields, int unitInd);
void progs_manageWdgWithOnOff(const std::vector<wgui_GuiElement*>& fields, std::optional<std::string_view> eventWidget,
                              int unitInd);
void progs_manageWdgWithTAControl(const std::vector<wgui_GuiElement*>& fields,
                                  std::optional<std::string_view> eventWidget, int unitInd,
                                  std::optional<int> programOnScreen);
void progs_manageWdgWithMode(const std::vector<wgui_GuiElement*>& fields, std::optional<std::string_view> eventWidget);
void progs_manageWdgWithAngleStartMode(const std::vector<wgui_GuiElement*>& fields,
                                       std::optional<std::string_view> eventWidget);
