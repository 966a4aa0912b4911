// The program editor: the "CONTROLLER & SCREWDRIVER" panel (model, serial number and firmware
// version of the connected controller, read-only, filled by the shell) above the "PROGRAMS"
// frame: the program selector (number, arrows, number-pad button) and a notebook of five tabs
// holding the 55 parameter fields. The constructor also completes the program data: the
// selector's variable, the record set-up and the 64 programs (progs_InitData).
//
// Navigation. The selector's text is only a request for a program; the fields always belong to
// the program on screen (progs_ProgramOnScreen), and every save goes there. Before another
// program is loaded the fields are saved into the program on screen; after every load the
// selector shows the program on screen again. A text that is no program number 1..64 is
// answered with an "ERROR" box and the selector shows the program on screen again; the arrow
// that met it does not step. A number typed into the selector and left unconfirmed (the focus
// leaves the entry) is dropped the same way.
//
// Main thread only. Neither copyable nor movable (Tcl commands point at it). The widgets belong
// to the parent frame; an editor that dies first leaves them disarmed.
#pragma once

#include "gui/view/element.h"
#include "gui/view/keyboard.h"
#include "gui/view/tooltip.h"
#include "programs/progs.h"
#include "programs/view/progs_rules_gui.h"
#include "programs/texts.h"
#include "programs/view/progs_view.h"
#include "tk/command.h"
#include "tk/popup.h"
#include "values/pause.h"
#include "values/version.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pause an arrow makes after its save and after its load (0.05 s each); tests and the
// benchmark pass their own.
using progs_Pause = values::Pause;
inline constexpr std::chrono::milliseconds progs_NavigationPause{50};

class progs_ProgGui {
public:
    // Builds the editor in the grid of parentFrame (column 0, rows 0 and 2). toplevelWdg is the
    // window the on-screen keyboards and the number pad open against (none: the window manager
    // places them). imageFolder holds the fields' images. pause: the arrows' pauses (none:
    // sleep). Shows program 1. Throws tk::Error (an image that cannot be read, a Tk failure) and
    // leaves nothing armed behind.
    progs_ProgGui(std::string parentFrame, std::optional<std::string> toplevelWdg, std::string_view imageFolder,
                  progs_Pause pause = {});
    ~progs_ProgGui();
    progs_ProgGui(const progs_ProgGui&) = delete;
    progs_ProgGui& operator=(const progs_ProgGui&) = delete;

    // ---- Navigation ---------------------------------------------------------------------
    // Saves the fields into the program on screen and returns true. A selector text that is no
    // program number 1..64 is refused: "Error" box, false, nothing saved (the upload stops).
    // A numeric field whose text is no number stops the save there: "Error" box naming the
    // field (progs_SaveFailedText), false.
    // A number that differs from the program on screen was never confirmed: the selector shows
    // the program on screen again.
    bool SaveCurrent();
    // The selector's left and right arrows (their command: first mouse button or keyboard).
    // The text must be a program number N, else "ERROR" box and no step. Saves the program on
    // screen, pauses, loads N - 1 / N + 1 (kept within 1..64) unless it is on screen already,
    // pauses, runs the load rules, and shows its number.
    void SaveNextAndLoadPrev();
    void SavePrevAndLoadNext();
    // The selector's entry gets the focus (and the pad opens): saves the program on screen, the
    // save before a typed selection.
    void GetCurrentProg();
    // Return or keypad Enter in the selector (and the pad's Ok): loads the typed program after
    // saving the program on screen, runs the load rules and moves the focus to the caption. A
    // text that is no program number: "ERROR" box, the selector shows the program on screen.
    void LoadNewProg();
    // The number pad "Select Program": a modal pop-up whose pad edits the selector's text.
    void openProgSelNumpad();
    // Esc and the close request: the selector's text as it was when the pad opened.
    void closeProgSelNumpad();
    // Ok: LoadNewProg, then the pad closes.
    void loadAfterNumpadSel();

    // Number of the program on screen (progs_ProgramOnScreen).
    int programSelected() const;

    // ---- Attributes ---------------------------------------------------------------------
    std::optional<std::string> topLevel;
    std::string ScrewdriverFrame;
    std::unique_ptr<wgui_GuiElement> ScrewdriverModelLbl;
    std::unique_ptr<wgui_GuiElement> ScrewdriverModel;
    std::unique_ptr<wgui_GuiElement> ScrewdriverSNLbl;
    std::unique_ptr<wgui_GuiElement> ScrewdriverSN;
    std::unique_ptr<wgui_GuiElement> ControllerVersionLbl;
    std::unique_ptr<wgui_GuiElement> ControllerVersion;
    std::unique_ptr<gui::ToolTip> ControllerVersionTooltip;  // created disabled
    std::string progFrame;
    std::string progSelFrame;
    std::unique_ptr<wgui_GuiElement> progSelLbl;
    std::unique_ptr<wgui_GuiElement> progSelNum;  // on progs_CurrentProgramUpdVar
    std::string prgSelOnKeyboardpOpen = "1";
    std::string btnKeyboard;
    std::string progParamFrame;
    std::string tabPanel;
    std::string tab1, tab2, tab5, tab3, tab4;  // in this order on screen
    // The 55 parameter fields in record order: field k belongs to record k.
    std::vector<wgui_GuiElement*> progsParamsWdg;
    std::unique_ptr<tk::Popup> prgSelPopup;
    std::unique_ptr<keyboard_KeyBoard> prgSelKeyboard;

private:
    void buildPanel(const std::string& parentFrame, std::string_view imageFolder);
    void buildSelector(const std::string& parentFrame, std::string_view imageFolder);
    void configureStyles();
    void buildTabs(std::string_view imageFolder);
    void fitLabels();
    // Where the rules of the parameters are attached and first applied.
    void bindRules();
    void runRulesFirstTime();
    // The rules after program `number` was loaded.
    void runLoadRules(int number);

    void step(int delta);
    // The selector's text back to the program on screen.
    void showProgramOnScreen();
    // Saves the program on screen; loads `number` (and marks it on screen).
    void saveOnScreen();
    void load(int number);
    void pause();
    void selectorFocusOut();
    void disarm() noexcept;

    progs_Pause pause_;
    std::vector<std::unique_ptr<wgui_GuiElement>> fields_;
    std::unique_ptr<progs_ViewHooks> hooks_;
    std::unique_ptr<progs_RuleBindings> ruleBindings_;  // dies before the fields
    tk::Command decCmd_, incCmd_, focusInCmd_, focusOutCmd_, returnCmd_, keyboardCmd_;
    tk::Command padOkCmd_, padEscCmd_;
};
