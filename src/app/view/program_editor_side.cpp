/*
 * Adapts the shell's ProgramEditorSide calls to one progs_ProgGui, which it builds and owns. The
 * configuration holds the display unit and the stored programs. A unit change runs in two steps:
 * showInUnit, then followDisplayUnit. useTorqueUnit uses the same pair when the unit differs from
 * the one shown. showDownloaded installs limits twice around the reload, so that the downloaded
 * values are judged against their own limits.
 */
#include "app/view/program_editor_side.h"

#include "app/view/controller_panel.h"
#include "app/configuration.h"
#include "programs/progs.h"
#include "programs/progs_limits.h"
#include "programs/progsdict.h"
#include "programs/view/progs_rules_gui.h"
#include "programs/view/progs_view.h"

namespace app {

ProgramEditorGuiSide::ProgramEditorGuiSide(const std::string& parentFrame, const std::string& toplevelWdg,
                                           std::string_view imageFolder, progs_Pause pause)
    : editor_(std::make_unique<progs_ProgGui>(parentFrame, toplevelWdg, imageFolder, std::move(pause))) {
    // This installs only the limits for the current display unit; unlike useTorqueUnit, it does
    // not bring the stored programs within them.
    progs_setPrgLimits(editor_->progsParamsWdg, configuration::displayUnit());
}

void ProgramEditorGuiSide::resetControllerPanel() {
    editor_->ScrewdriverModel->updateVar->set("None Connected");
    editor_->ScrewdriverSN->updateVar->set("0");
    editor_->ControllerVersion->updateVar->set("0");
    markVersionIncompatible(false);
}

void ProgramEditorGuiSide::markVersionIncompatible(bool incompatible) {
    setVersionTextAlarm(editor_->ControllerVersion->widget, incompatible);
    // The tooltip may be absent; when present, its hint is enabled only while the version is
    // marked incompatible.
    if (editor_->ControllerVersionTooltip) editor_->ControllerVersionTooltip->set_enabled(incompatible);
}

void ProgramEditorGuiSide::showScrewdriver(const std::string& model, const std::string& serial) {
    editor_->ScrewdriverModel->updateVar->set(model);
    editor_->ScrewdriverSN->updateVar->set(serial);
}

void ProgramEditorGuiSide::showControllerVersion(const std::string& version) {
    editor_->ControllerVersion->updateVar->set(version);
}

void ProgramEditorGuiSide::useTorqueUnit(int unit) {
    if (unit != configuration::displayUnit()) {
        // The fields show the old unit's texts, which the next save would read as the new
        // unit's: the program on screen is shown again in it, as a Unit arrow does.
        showInUnit(unit);
        // showInUnit has just written the new unit to the configuration, so the unit-change rules
        // read it from there; the branch below is then skipped.
        followDisplayUnit();
        return;
    }
    // Same unit as shown: nothing is reloaded, only its limits are installed and every stored
    // program is brought within them.
    configuration::setDisplayUnit(unit);
    progs_setPrgLimits(editor_->progsParamsWdg, unit);
    configuration::bringAllWithinLimits();
}

ProgramEditorSide::Saved ProgramEditorGuiSide::saveDisplayedProgram() {
    const std::optional<int> status = configuration::saveProgramOnScreen(progs_ElementsOf(editor_->progsParamsWdg));
    // No status, or an Ok status, counts as saved: a default Saved has ok set to true.
    if (!status || *status == progs_SaveValueOk) return {};
    // Otherwise the status is the index of the refused parameter's record in
    // progsdict_Dictionaries; at() throws when it is out of range.
    const guiElementDict& rec = *progsdict_Dictionaries.at(static_cast<std::size_t>(*status));
    return {false, rec.labelTxt.value_or(""), progs_ProgramOnScreen()};
}

bool ProgramEditorGuiSide::saveCurrent() { return editor_->SaveCurrent(); }

void ProgramEditorGuiSide::reloadDisplayedProgram() {
    progs_LoadProgramOnScreen(progs_ElementsOf(editor_->progsParamsWdg));
}

void ProgramEditorGuiSide::showInUnit(int unit) {
    configuration::setDisplayUnit(unit);
    progs_LoadProgramOnScreen(progs_ElementsOf(editor_->progsParamsWdg));
}

void ProgramEditorGuiSide::followDisplayUnit() {
    progs_RunUnitChangeRules(editor_->progsParamsWdg, configuration::displayUnit());
}

void ProgramEditorGuiSide::showDownloaded(int unit) {
    const std::vector<wgui_GuiElement*>& fields = editor_->progsParamsWdg;
    configuration::setDisplayUnit(unit);
    progs_setPrgLimits(fields, unit);
    configuration::bringAllWithinLimits();
    progs_LoadProgramOnScreen(progs_ElementsOf(fields));
    // The limits installed above still belong to the program shown before the download (its TA
    // Control and Run Time switch): the downloaded values are evaluated against their own.
    progs_setPrgLimits(fields, unit);
    // Each field re-evaluates its text against the limits just installed.
    for (wgui_GuiElement* field : fields) field->entryEval();
    progs_RunLoadRules(fields, unit, progs_ProgramOnScreen());
    progs_updateTorqueLabelsWithUnit(fields, unit);
}

}  // namespace app
