#pragma once
// The program editor's side as far as the program table goes, for the main window while the
// editor itself is not built into it: the display unit, and saving and reloading the program on
// screen through the records' value variables, and every stored program brought within its
// limits. The panel's state is kept as NoProgramEditor keeps it; the editor's field limits,
// rules and labels have nothing to act on yet.

#include "app/program_side.h"

namespace app {

class ProgramTableSide : public NoProgramEditor {
public:
    void useTorqueUnit(int displayUnit) override;
    Saved saveDisplayedProgram() override;
    bool saveCurrent() override;
    void reloadDisplayedProgram() override;
    void showInUnit(int displayUnit) override;
    void followDisplayUnit() override;
    void showDownloaded(int displayUnit) override;
};

}  // namespace app
