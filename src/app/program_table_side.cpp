/*
 * Extends NoProgramEditor so that each override first lets the base record the panel state, then
 * acts on the program globals. Those globals are the display unit progs_TorqueLimitInd, the limits
 * check over all stored programs, and saving or loading the program on screen. Where a unit is
 * given, it is written before the check or reload so that both work in the new unit.
 */
#include "app/program_table_side.h"

#include "programs/progs.h"
#include "programs/progs_limits.h"
#include "programs/progsdict.h"

namespace app {

void ProgramTableSide::useTorqueUnit(int displayUnit) {
    NoProgramEditor::useTorqueUnit(displayUnit);
    // Set before the check so the limits applied are those of the new unit.
    progs_TorqueLimitInd = displayUnit;
    progs_checkAllProgramsValuesWithLimits();
}

ProgramEditorSide::Saved ProgramTableSide::saveDisplayedProgram() {
    NoProgramEditor::saveDisplayedProgram();
    // A selector that names no program saves nothing, so no other program gets these fields.
    const std::optional<int> status = progs_SaveProgramOnScreen();
    // Nullopt, meaning no program was named, and a successful save both give a default Saved.
    if (!status || *status == progs_SaveValueOk) return {};
    // Any other status is the refused field's index into progsdict_Dictionaries; its label, or an
    // empty text, goes into the answer along with the program on screen.
    const guiElementDict& rec = *progsdict_Dictionaries.at(static_cast<std::size_t>(*status));
    return {false, rec.labelTxt.value_or(""), progs_ProgramOnScreen()};
}

bool ProgramTableSide::saveCurrent() {
    NoProgramEditor::saveCurrent();
    try {
        progs_SaveProgramOnScreen();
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
    // The unit is left as it is; only the stored programs are brought back within its limits.
    progs_checkAllProgramsValuesWithLimits();
}

void ProgramTableSide::showInUnit(int displayUnit) {
    NoProgramEditor::showInUnit(displayUnit);
    progs_TorqueLimitInd = displayUnit;
    // The program is reloaded in the new unit without a limits check, unlike showDownloaded.
    progs_LoadProgramOnScreen();
}

void ProgramTableSide::showDownloaded(int displayUnit) {
    NoProgramEditor::showDownloaded(displayUnit);
    progs_TorqueLimitInd = displayUnit;
    // The limits check comes before the load, so the screen shows values that are already limited.
    progs_checkAllProgramsValuesWithLimits();
    progs_LoadProgramOnScreen();
}

}  // namespace app
