#pragma once
// The shell's side of the program editor when the editor stands in the main window: the
// "CONTROLLER & SCREWDRIVER" panel, the display unit with the limits, rules and labels that
// follow it, and saving and reloading the program on screen through the editor's fields.

#include <memory>
#include <string>
#include <string_view>

#include "app/view/program_side.h"
#include "programs/view/progs_gui.h"

namespace app {

class ProgramEditorGuiSide : public ProgramEditorSide {
public:
    // Builds the editor in parentFrame, its images read from imageFolder, and installs the
    // parameter limits once (start-up neither checks nor clamps the stored programs).
    ProgramEditorGuiSide(const std::string& parentFrame, const std::string& toplevelWdg, std::string_view imageFolder,
                         progs_Pause pause);

    void resetControllerPanel() override;
    void markVersionIncompatible(bool incompatible) override;
    void showScrewdriver(const std::string& model, const std::string& serial) override;
    void showControllerVersion(const std::string& version) override;
    void useTorqueUnit(int unit) override;
    Saved saveDisplayedProgram() override;
    bool saveCurrent() override;
    void reloadDisplayedProgram() override;
    void showInUnit(int unit) override;
    void followDisplayUnit() override;
    void showDownloaded(int unit) override;

    progs_ProgGui& editor() { return *editor_; }

private:
    std::unique_ptr<progs_ProgGui> editor_;
};

}  // namespace app
