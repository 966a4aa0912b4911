#pragma once
// Stand-ins for the program editor, for shells built without it: NoProgramEditor records the
// calls that reach the editor and keeps the panel's state as it would be shown; ProgramTableSide
// also does what the editor does to the program table (the display unit, saving and reloading
// the program on screen through the records' value variables, every program within its limits).

#include <string>
#include <vector>

#include "app/view/program_side.h"

namespace apptest {

// The panel's state as it would be shown, for the main window without the editor and for tests.
class NoProgramEditor : public app::ProgramEditorSide {
public:
    void resetControllerPanel() override {
        model = "None Connected";
        serial = "0";
        version = "0";
        incompatible = false;
    }
    void markVersionIncompatible(bool on) override { incompatible = on; }
    void showScrewdriver(const std::string& m, const std::string& s) override {
        model = m;
        serial = s;
    }
    void showControllerVersion(const std::string& v) override { version = v; }
    void useTorqueUnit(int u) override {
        unit = u;
        calls.push_back("useTorqueUnit " + std::to_string(u));
    }
    Saved saveDisplayedProgram() override {
        calls.push_back("save");
        return saved;
    }
    bool saveCurrent() override {
        calls.push_back("saveCurrent");
        return saveCurrentAnswer;
    }
    void reloadDisplayedProgram() override { calls.push_back("reload"); }
    void showInUnit(int u) override {
        unit = u;
        calls.push_back("showInUnit " + std::to_string(u));
    }
    void followDisplayUnit() override { calls.push_back("followDisplayUnit"); }
    void showDownloaded(int u) override {
        unit = u;
        calls.push_back("showDownloaded " + std::to_string(u));
    }

    std::string model = "None Connected";
    std::string serial = "0";
    std::string version = "0";
    bool incompatible = false;
    int unit = 0;
    Saved saved;                     // what the next save answers
    bool saveCurrentAnswer = true;   // what the next saveCurrent answers
    std::vector<std::string> calls;  // the calls that reach the editor, in order
};

// The program editor's side as far as the program table goes; the editor's field limits, rules
// and labels have nothing to act on.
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

}  // namespace apptest
