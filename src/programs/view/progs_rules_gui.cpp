/*
 * Fits the editor's 55 parameter fields to the rule engine and attaches the rules to the fields'
 * arrows. progs_GuiRuleFields lets the rules enable, disable, evaluate and relabel widgets by
 * record index, and each free function at the end builds one over the fields and hands it to the
 * plain rule of the same name. progs_RuleBindings makes five Tcl commands, binds them to the
 * arrows of the switches, mode selectors, TA Control, angle-start and limit fields, and chains the
 * clamping onto the limit entries' evaluation. Program and unit are read through the sources each
 * time a rule runs, not when it is bound.
 */
#include "programs/view/progs_rules_gui.h"

#include "programs/view/progs_view.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/widgets.h"

#include <stdexcept>
#include <thread>

namespace {

// The same string is used to add and to remove the bindings, so both must keep naming the same
// event.
constexpr const char* kRelease = "<ButtonRelease-1>";

// Returns a copy so it can sit in member initialiser lists; for example 54 fields throw "the rules
// need the 55 parameter fields, not 54", and one null among 55 throws as well.
std::vector<wgui_GuiElement*> checked(const std::vector<wgui_GuiElement*>& fields) {
    if (fields.size() != static_cast<std::size_t>(progsdict_ParamsNum)) {
        throw std::invalid_argument("the rules need the 55 parameter fields, not " + std::to_string(fields.size()));
    }
    for (const wgui_GuiElement* f : fields) {
        if (f == nullptr) throw std::invalid_argument("the rules need every parameter field");
    }
    return fields;
}

// The record index of a dictionary entry, taken from its index member through gui::requireKey and
// used as the position in the field list.
int idx(const guiElementDictPtr& r) { return static_cast<int>(gui::requireKey(r->index, "index")); }

// A disabled arrow does not step its field, so no rule may act for it either.
bool disabledWidget(const std::string& path) {
    // A path with no window counts as enabled; the existence test comes first because Tcl raises
    // an error when asked to run cget on a destroyed widget.
    return tk::windowExists(path) && tk::callText({path, "cget", "-state"}) == "disabled";
}

}  // namespace

// ---- Fields ---------------------------------------------------------------------------------

progs_GuiRuleFields::progs_GuiRuleFields(const std::vector<wgui_GuiElement*>& fields)
    : progs_RuleFields(progs_ElementsOf(checked(fields))), fields_(fields) {}

// at() throws std::out_of_range for an index outside 0..54 instead of touching a missing field.
void progs_GuiRuleFields::setEnabled(int index, bool enabled) {
    wgui_GuiElement* f = fields_.at(static_cast<std::size_t>(index));
    if (enabled) {
        f->enableElementWidgets();
    } else {
        f->disableElementWidgets();
    }
}

void progs_GuiRuleFields::evaluate(int index) { fields_.at(static_cast<std::size_t>(index))->entryEval(); }

std::string progs_GuiRuleFields::label(int index) const {
    const wgui_GuiElement* f = fields_.at(static_cast<std::size_t>(index));
    // Prefers the current text of the label variable, so a label a rule changed is what it reads
    // back; fields without one give their fixed labelTxt.
    return f->labelTxtVar ? f->labelTxtVar->get() : f->labelTxt;
}

void progs_GuiRuleFields::setLabel(int index, const std::string& text) {
    wgui_GuiElement* f = fields_.at(static_cast<std::size_t>(index));
    // A field without a label variable is left as it is, so a later label() on it still returns
    // labelTxt.
    if (f->labelTxtVar) f->labelTxtVar->set(text);
}

// ---- Bindings -------------------------------------------------------------------------------

progs_RuleBindings::progs_RuleBindings(const std::vector<wgui_GuiElement*>& fields, progs_RuleSources sources)
    : fields_(checked(fields)), sources_(std::move(sources)) {
    // The Tcl commands and bindings below may only be created on the interpreter's thread.
    tk::MainThread::assertMainThread();
    // Each rule gets the arrow's path (%W) and sees the fields as they are at that moment.
    const auto rule = [this](auto run, const char* stem) {
        return tk::Command(
            [this, run](const tk::Args& a) {
                if (a.empty() || disabledWidget(a[0])) return;
                // A new wrapper for each run, so the rule acts on the fields as they are when the
                // arrow is released.
                progs_GuiRuleFields f(fields_);
                run(f, a[0]);
            },
            stem);
    };
    // unit() and program() are called inside the command, so a unit change or another program
    // loaded after binding is what the rule sees.
    onOff_ = rule([this](progs_GuiRuleFields& f, const std::string& w) { progs_manageWdgWithOnOff(f, w, unit()); },
                  "progsOnOff");
    mode_ = rule([](progs_GuiRuleFields& f, const std::string& w) { progs_manageWdgWithMode(f, w); }, "progsMode");
    taControl_ = rule(
        [this](progs_GuiRuleFields& f, const std::string& w) { progs_manageWdgWithTAControl(f, w, unit(), program()); },
        "progsTaControl");
    angleStart_ = rule([](progs_GuiRuleFields& f, const std::string& w) { progs_manageWdgWithAngleStartMode(f, w); },
                       "progsAngleStart");
    clamp_ = rule([this](progs_GuiRuleFields& f,
                         const std::string& w) { progs_clampTargetsOnLmitsChange(f, w, program(), unit()); },
                  "progsClamp");

    // Each rule goes on both arrows of the field that selects it; bindArrows skips an arrow the
    // field does not have.
    for (const progs_OnOffRow& row : progs_OnOffTable()) bindArrows(row.switchRec, onOff_);
    for (const progs_ModeSelector& sel : progs_ModeSelectors()) bindArrows(sel.selectorRec, mode_);
    bindArrows(idx(progsdict_TAControlDict), taControl_);
    bindArrows(idx(progsdict_AngleStartModeDict), angleStart_);
    for (const auto& r :
         {progsdict_TorqueMaxDict, progsdict_TorqueMinDict, progsdict_AngleMaxDict, progsdict_AngleMinDict}) {
        bindArrows(idx(r), clamp_);
        // A typed limit: after the field's own evaluation, with the entry's name (no arrow).
        wgui_GuiElement* f = fields_[static_cast<std::size_t>(idx(r))];
        const std::string clampCmd = clamp_.name();
        // The callback already on the field runs first, then the clamping, so the field's own
        // after-evaluation work is kept.
        auto previous = f->afterEvalCB;
        f->afterEvalCB = std::make_shared<gui::AfterEvalCallback>([previous, clampCmd](const gui::EvalEvent& event) {
            if (previous && *previous) (*previous)(event);
            // Through the Tcl command: once the bindings are gone it no longer exists.
            if (tk::callText({"info", "commands", clampCmd}).empty()) return;
            // The entry's path stands where an arrow's %W would, so the clamping can tell which
            // limit changed.
            tk::call({clampCmd, event.widget});
        });
        clampEntries_.push_back(idx(r));
    }
}

// Bindings are removed only when an interpreter exists and belongs to this thread; everything is
// inside try because a destructor must not throw.
progs_RuleBindings::~progs_RuleBindings() {
    try {
        const tk::Interp* in = tk::Interp::currentOrNull();
        if (in != nullptr && in->ownerThread() == std::this_thread::get_id()) {
            for (const Bound& b : bound_) {
                // Widgets already destroyed took their bindings with them; bindRemove takes away
                // only this command's binding, leaving the field's own ones.
                if (tk::windowExists(b.path)) tk::bindRemove(b.path, kRelease, *b.command);
            }
        }
    } catch (...) {
        // Leaving: at worst a binding names a command that no longer exists.
    }
}

void progs_RuleBindings::bindArrows(int rec, const tk::Command& command) {
    wgui_GuiElement* f = fields_[static_cast<std::size_t>(rec)];
    for (const std::string* arrow : {&f->btnDec, &f->btnInc}) {
        if (arrow->empty()) continue;
        tk::bindAdd(*arrow, kRelease, command, {"%W"});
        // The command pointer points at a member of this object, which cannot be copied or moved,
        // so it stays valid until the destructor uses it.
        bound_.push_back({*arrow, &command});
    }
}

std::optional<int> progs_RuleBindings::program() const {
    // With no source the result is nullopt, and the rules then touch no stored value.
    return sources_.programOnScreen ? sources_.programOnScreen() : std::nullopt;
}

// Without a unit source the global progs_TorqueLimitInd is read at call time.
int progs_RuleBindings::unit() const { return sources_.unitInd ? sources_.unitInd() : progs_TorqueLimitInd.load(); }

std::unique_ptr<progs_RuleBindings> progs_BindRules(const std::vector<wgui_GuiElement*>& fields,
                                                    progs_RuleSources sources) {
    return std::make_unique<progs_RuleBindings>(fields, std::move(sources));
}

// ---- Operations on the fields ---------------------------------------------------------------

void progs_RunFirstRules(const std::vector<wgui_GuiElement*>& fields) {
    // These wrappers check the fields again (count and nulls) on every call, then forward to the
    // plain rule with the same name.
    progs_GuiRuleFields f(fields);
    progs_RunFirstRules(f);
}

void progs_RunLoadRules(const std::vector<wgui_GuiElement*>& fields, int unitInd, std::optional<int> programOnScreen) {
    progs_GuiRuleFields f(fields);
    progs_RunLoadRules(f, unitInd, programOnScreen);
}

void progs_RunUnitChangeRules(const std::vector<wgui_GuiElement*>& fields, int unitInd) {
    progs_GuiRuleFields f(fields);
    progs_RunUnitChangeRules(f, unitInd);
}

void progs_setPrgLimits(const std::vector<wgui_GuiElement*>& fields, int unitInd,
                        std::optional<std::string_view> eventWidget) {
    tk::MainThread::assertMainThread();
    // Unlike the others it hands the plain element list to the limits code rather than the widget
    // wrapper, after the same check.
    progs_setPrgLimits(progs_ElementsOf(checked(fields)), unitInd, eventWidget);
}

void progs_updateTorqueLabelsWithUnit(const std::vector<wgui_GuiElement*>& fields, int unitInd) {
    progs_GuiRuleFields f(fields);
    progs_updateTorqueLabelsWithUnit(f, unitInd);
}

void progs_manageWdgWithOnOff(const std::vector<wgui_GuiElement*>& fields, std::optional<std::string_view> eventWidget,
                              int unitInd) {
    progs_GuiRuleFields f(fields);
    progs_manageWdgWithOnOff(f, eventWidget, unitInd);
}

void progs_manageWdgWithTAControl(const std::vector<wgui_GuiElement*>& fields,
                                  std::optional<std::string_view> eventWidget, int unitInd,
                                  std::optional<int> programOnScreen) {
    progs_GuiRuleFields f(fields);
    progs_manageWdgWithTAControl(f, eventWidget, unitInd, programOnScreen);
}

void progs_manageWdgWithMode(const std::vector<wgui_GuiElement*>& fields, std::optional<std::string_view> eventWidget) {
    progs_GuiRuleFields f(fields);
    progs_manageWdgWithMode(f, eventWidget);
}

void progs_manageWdgWithAngleStartMode(const std::vector<wgui_GuiElement*>& fields,
                                       std::optional<std::string_view> eventWidget) {
    progs_GuiRuleFields f(fields);
    progs_manageWdgWithAngleStartMode(f, eventWidget);
}
