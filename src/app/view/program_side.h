#pragma once
// What the shell asks of the program editor: its "CONTROLLER & SCREWDRIVER" panel, the torque
// display unit with the limits that follow it, and saving and reloading the program on display.
// The editor's adapter implements it (program_editor_side.h).

#include <string>

namespace app {

class ProgramEditorSide {
public:
    virtual ~ProgramEditorSide() = default;

    // The panel's three fields back at their record defaults ("None Connected", 0, 0), the
    // version text in the entry's own disabled colour, the supported-firmware hint off.
    virtual void resetControllerPanel() = 0;
    // Red version text with the hint on (true), or the default colour with the hint off.
    virtual void markVersionIncompatible(bool incompatible) = 0;
    // Texts already made safe to show (displayText).
    virtual void showScrewdriver(const std::string& model, const std::string& serial) = 0;
    virtual void showControllerVersion(const std::string& version) = 0;
    // Sets the display unit (0..3), installs the limits for it and brings every stored program
    // within them; a unit other than the one shown also shows the program on screen in it.
    virtual void useTorqueUnit(int unit) = 0;

    // Stores the program on display into its value list (SaveAllValues). A refused parameter is
    // reported with its record's label and the program's number; nothing goes to another
    // program. Throws when the save cannot run (the opening then ends there).
    struct Saved {
        bool ok = true;
        std::string labelTxt;
        long long program = 0;
    };
    virtual Saved saveDisplayedProgram() = 0;
    // The upload's save of the program on screen, as the editor's SaveCurrent makes it: false
    // when it could not be saved (a selector that names no program, a numeric field whose text
    // is no number); the editor has then shown its own box.
    virtual bool saveCurrent() = 0;
    // Shows the program on display again from its value list (LoadAllValues).
    virtual void reloadDisplayedProgram() = 0;
    // Unit arrows of the settings pop-up: the display unit, then the program on display shown
    // in it (progs_TorqueLimitInd, LoadAllValues) ...
    virtual void showInUnit(int unit) = 0;
    // ... and, once the Unit setting is written, the field rules, the limits for the unit, every
    // program brought within them, and the torque labels' unit.
    virtual void followDisplayUnit() = 0;
    // The end of a download: the display unit (0..3) with its limits, every stored program
    // brought within them, the program on screen shown again and each of its fields evaluated,
    // then the rules as after loading a program (on/off, TA Control, modes, angle start, the
    // limits, the check of that program) and the torque labels' unit.
    virtual void showDownloaded(int unit) = 0;
};

}  // namespace app
