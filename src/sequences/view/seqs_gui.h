// The sequence editor: a "SEQUENCE SETTINGS" panel that shows one sequence of the table at a
// time (chooser A..H, bar code with its on-screen keyboard pop-up, 16 step elements in two
// columns, Save and Close). It works in any parent frame; the shell's modal pop-up hosts it and
// gives btnClose its command.
//
// Storing and showing follow the chooser's letter: the chooser's arrows store the sequence on
// screen and show its neighbour from their own command (first mouse button over the arrow, or
// the keyboard), in the same call that moves the letter. Save stores the sequence on screen.
// Before either, the field that holds the keyboard focus is evaluated, so text still being typed
// is checked like any other.
//
// Main thread only. Neither copyable nor movable (Tcl commands point at it). The widgets belong
// to the parent frame; an editor that dies first leaves them disarmed.
#pragma once

#include "gui/view/element.h"
#include "gui/view/keyboard.h"
#include "sequences/seqs.h"
#include "tk/command.h"
#include "tk/images.h"
#include "tk/popup.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One step: program field (row 0), transition selector and time field (row 1). The time field
// is editable only while the mode is "Time".
class seqs_SeqsElementGui {
public:
    seqs_SeqsElementGui(std::string parentFrame, long long rowPos, long long colPos, const guiElementDict& prgDict,
                        const guiElementDict& trDict, const guiElementDict& timeDict,
                        std::optional<std::string> toplevelWdg, std::string_view imageFolder);
    ~seqs_SeqsElementGui();
    seqs_SeqsElementGui(const seqs_SeqsElementGui&) = delete;
    seqs_SeqsElementGui& operator=(const seqs_SeqsElementGui&) = delete;

    // Time field editable for "Time" (and any text that is no other option), locked for "Ok"
    // and "Auto": state and keyboard-button relief.
    void check_Mode();
    // Run by the selector's arrows right before they step, on the mode being left: a step from
    // "Ok" to "Time" (left) unlocks the time field, one from "Time" to "Ok" (right) locks it.
    // State only; nothing while the step is not in use.
    void btnDec_mangeTimeWdg();
    void btnInc_mangeTimeWdg();

    std::optional<std::string> topLevel;
    bool enable = true;  // step in use; the editor keeps it equal to the table's flag
    std::string frame;
    std::unique_ptr<wgui_GuiElement> prgWdg;
    std::unique_ptr<wgui_GuiElement> trWdg;
    std::unique_ptr<wgui_GuiElement> timeWdg;

private:
    void stepMode(gui::Arrow arrow);
    void setTimeState(const char* state);

    tk::Command decCmd_;
    tk::Command incCmd_;
};

class seqs_SeqsGui {
public:
    // Builds the panel at column 0, row 0 of parentFrame and shows the sequence on the chooser
    // ("A"). toplevelWdg is the window the on-screen keyboards and the bar-code pop-up open
    // against (none: the window manager places them). imageFolder holds the fields' images.
    seqs_SeqsGui(std::string parentFrame, std::optional<std::string> toplevelWdg, std::string_view imageFolder);
    ~seqs_SeqsGui();
    seqs_SeqsGui(const seqs_SeqsGui&) = delete;
    seqs_SeqsGui& operator=(const seqs_SeqsGui&) = delete;

    // Double-click on the program entry `widget` of a step: switches a step that is off on when
    // the step before it is on, or switches it and every later step off. Step 1 never changes.
    void manageFollowing(const std::string& widget);
    // Focus-out of Save: back to its normal colour.
    void toggleBtnSaveColor();

    // Storing and showing (the chooser's arrows, Save and the first load).
    void saveCurrLoadPrev();  // store the sequence on screen, show the previous one (not at "A")
    void saveCurrLoadNext();  // store the sequence on screen, show the next one (not at "H")
    void saveLast();          // store the sequence on screen; Save turns grey and takes the focus
    void loadNewSeq();        // first load: the chooser's sequence, with its bar code

    // The bar-code pop-up: a QWERTY keyboard on the bar-code field's variable.
    void openBarcodePopup();
    void closeBarCodePopup();  // OK, ESC and the close box: the text stays, cut to 16 characters
    void barcodeToggleUpperCase();

    // The sequence index the chooser shows (0..7), if its text is a letter of its options.
    std::optional<int> currentSeqIndex() const;

    std::optional<std::string> topLevel;
    std::vector<std::unique_ptr<seqs_SeqsElementGui>> seqsGuiElements;  // step 1..16
    std::string seqsFrame;
    std::string leftFrame;
    std::string leftSubFrame;
    std::unique_ptr<wgui_GuiElement> chooseSeqLbl;
    std::unique_ptr<wgui_GuiElement> chooseSeqSel;
    std::unique_ptr<wgui_GuiElement> barCodeLbl;
    std::unique_ptr<wgui_GuiElement> barcodeEntry;
    std::string btnKeyboard;
    std::string rightFrame;
    std::string rightFrameL;
    std::string rightFrameR;
    std::string btnsFrame;
    std::string btnsFrameL;
    std::string btnsFrameR;
    std::string btnSave;
    std::string btnClose;  // no command: the owner gives it one

    std::unique_ptr<tk::Popup> barcodeEntryPopup;
    std::shared_ptr<keyboard_KeyBoard> barcodeKeyboard;

private:
    void buildLeft(std::string_view imageFolder);
    void buildSteps(std::string_view imageFolder);
    void buildButtons();
    void switchBy(int delta);
    void evaluateFocusedField();
    void storeStep(std::size_t j, seqs_SingleSequence& s);
    void showStep(std::size_t j, const seqs_SingleSequence& t);
    void storeBarcode(seqs_SingleSequence& s);
    void disarm() noexcept;

    std::shared_ptr<tk::Image> keyboardImg_;
    tk::Command prevCmd_;
    tk::Command nextCmd_;
    tk::Command keyboardCmd_;
    tk::Command doubleClickCmd_;
    tk::Command saveCmd_;
    tk::Command saveFocusOutCmd_;
    tk::Command popupCloseCmd_;
    tk::Command popupShiftCmd_;
    std::vector<std::string> doubleClickBound_;
};
