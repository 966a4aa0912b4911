#pragma once
// What the shell asks of the program editor: its "CONTROLLER & SCREWDRIVER" panel, the torque
// display unit with the limits that follow it, and saving and reloading the program on display.
// The editor's adapter implements it; until the editor stands in the main window,
// NoProgramEditor keeps what would be shown.

#include <optional>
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
    // within them.
    virtual void useTorqueUnit(int unit) = 0;
};

// The panel's state as it would be shown, for the main window without the editor and for tests.
class NoProgramEditor : public ProgramEditorSide {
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
    void useTorqueUnit(int u) override { unit = u; }

    std::string model = "None Connected";
    std::string serial = "0";
    std::string version = "0";
    bool incompatible = false;
    int unit = 0;
};

}  // namespace app
