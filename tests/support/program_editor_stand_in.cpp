/*
 * Each override first calls the NoProgramEditor version, so the call is recorded and the shown
 * unit kept, then does the editor's work on the program table through app::configuration and the
 * progs_ functions. Where a unit changes, it is set before limits are applied or the program is
 * loaded, so both work in the new unit.
 */
#include "program_editor_stand_in.h"

#include "app/configuration.h"
#include "programs/progs.h"
#include "programs/progsdict.h"

namespace apptest {

void ProgramTableSide::useTorqueUnit(int displayUnit) {
    NoProgramEditor::useTorqueUnit(displayUnit);
    app::configuration::setDisplayUnit(displayUnit);
    app::configuration::bringAllWithinLimits();
}

app::ProgramEditorSide::Saved ProgramTableSide::saveDisplayedProgram() {
    NoProgramEditor::saveDisplayedProgram();
    // A selector that names no program saves nothing, so no other program gets these fields.
    const std::optional<int> status = app::configuration::saveProgramOnScreen();
    // No status, or progs_SaveValueOk, answers an empty Saved; any other status is an index into
    // progsdict_Dictionaries naming the field that failed, and at() throws if it is out of range.
    if (!status || *status == progs_SaveValueOk) return {};
    const guiElementDict& rec = *progsdict_Dictionaries.at(static_cast<std::size_t>(*status));
    return {false, rec.labelTxt.value_or(""), progs_ProgramOnScreen()};
}

bool ProgramTableSide::saveCurrent() {
    NoProgramEditor::saveCurrent();
    try {
        app::configuration::saveProgramOnScreen();
    } catch (const progs_SaveError& e) {
        progs_ShowError("Error", progs_SaveFailedText(e));
        return false;
    }
    return saveCurrentAnswer;
}

void ProgramTableSide::reloadDisplayedProgram() {
    NoProgramEditor::reloadDisplayedProgram();
    progs_LoadProgramOnScreen();
}

void ProgramTableSide::followDisplayUnit() {
    NoProgramEditor::followDisplayUnit();
    app::configuration::bringAllWithinLimits();
}

void ProgramTableSide::showInUnit(int displayUnit) {
    NoProgramEditor::showInUnit(displayUnit);
    app::configuration::setDisplayUnit(displayUnit);
    progs_LoadProgramOnScreen();
}

void ProgramTableSide::showDownloaded(int displayUnit) {
    NoProgramEditor::showDownloaded(displayUnit);
    app::configuration::setDisplayUnit(displayUnit);
    // Limits are applied before the load, so the screen shows the values already brought within
    // them.
    app::configuration::bringAllWithinLimits();
    progs_LoadProgramOnScreen();
}

}  // namespace apptest
