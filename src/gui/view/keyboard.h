// The on-screen keyboards as Tk widgets: a numeric pad (one point, or any number of points) and
// a text keyboard. A keyboard is built into its owner's container (normally a modal pop-up) and
// edits the owner's value variable live: every key press rewrites the variable at once, so the
// keyboard's entry and the field behind the pop-up both show it.
//
// The keyboard gives Ok, Esc and SHIFT no effect of its own. Owners find those keys by the index
// constants of gui/keyboard_layout.h and give them an action, either by replacing the button's
// command (keyboard_Key::setCommand) or by binding an event on the button (keyboard_Key::key).
// A binding that destroys the pop-up must end with tk::Break: otherwise the button's class
// binding runs next on a widget that no longer exists and raises a background error.
//
// Every caption and every character is handed to Tk as a word of its own, so keys such as
// [ ] { } $ \ " ; show and type exactly themselves.
#pragma once

#include "gui/keyboard_layout.h"
#include "gui/value_var.h"
#include "tk/command.h"
#include "tk/obj.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One key: a Tk button that edits the shared value variable.
class keyboard_Key {
public:
    // Creates the button in parentFrame (the key frame) and grids it at row rowPos, column colPos
    // with the style's spans and padding. keyboardEntry, when given, is the keyboard's entry
    // whose insertion cursor goes to the end after an edit. The button's command is keyAction.
    keyboard_Key(std::string_view parentFrame, int rowPos, int colPos, const keyboard::KeyStyle& keyDict,
                 std::string_view chr, gui::ValueVarPtr updVar,
                 std::optional<std::string> keyboardEntry = std::nullopt);
    keyboard_Key(const keyboard_Key&) = delete;
    keyboard_Key& operator=(const keyboard_Key&) = delete;

    gui::ValueVarPtr updVar;
    // The key's character (`char`). Read at every press: an owner that rewrites it changes what
    // the key types (setChar also changes the caption).
    std::string chr;
    std::string bg;
    std::string fg;
    std::string activeBg;
    std::string activeFg;
    int width;
    int height;
    int padx;
    int pady;
    int rowspan;
    int colspan;
    std::optional<std::string> keyboardEntry;
    std::string key;  // Tk path of the key's button

    // The press of the key: appends chr, or Del / SPACE / the one-point rule (see
    // keyboard::press); Esc, Ok and SHIFT do nothing.
    void keyAction();
    // The same, except that a point is appended like any other character.
    void keyActionNoDotCtrl();

    // Tcl command lists that run the two actions (for -command).
    tk::Obj keyActionCommand() const;
    tk::Obj keyActionNoDotCtrlCommand() const;

    // Replaces the button's command (a Tcl list such as tk::Command::callback()).
    void setCommand(const tk::Obj& command);
    // Rewrites chr and shows it as the button's caption.
    void setChar(std::string_view newChr);
    // The caption the button shows now.
    std::string caption() const;

private:
    void act(keyboard::PointRule rule);

    tk::Command pressCmd_;
};

// The content of one keyboard pop-up.
class keyboard_KeyBoard {
public:
    using KeyRow = std::vector<std::unique_ptr<keyboard_Key>>;

    // Builds a keyboard of kind keyboardType into the Tk container parentFrame, editing updVar
    // (which must be backed by a Tk variable). valueType is the edited field's content kind; only
    // Int changes the build (the pads' point key is disabled). Kinds other than the three
    // keyboards build nothing.
    keyboard_KeyBoard(std::string_view parentFrame, int keyboardType, gui::ContentKind valueType,
                      gui::ValueVarPtr updVar);
    // The same with the content by name ("Int", "Float", "Text", "Values").
    keyboard_KeyBoard(std::string_view parentFrame, int keyboardType, std::string_view valueType,
                      gui::ValueVarPtr updVar);
    keyboard_KeyBoard(const keyboard_KeyBoard&) = delete;
    keyboard_KeyBoard& operator=(const keyboard_KeyBoard&) = delete;

    gui::ValueVarPtr updVar;
    int keyboardType;

    // Widgets; absent for a kind that builds nothing.
    std::optional<std::string> updVarFrame;
    std::optional<std::string> entry;
    std::optional<std::string> numpadFrame;    // pads
    std::optional<std::string> keyboardFrame;  // text keyboard

    // Pads: four rows of three keys in layout order; Esc and Ok (keyboard_ESC_NUMPAD_IND,
    // keyboard_OK_NUMPAD_IND).
    std::vector<KeyRow> numpadKeys;
    KeyRow specialNumpadKeys;
    // Text keyboard: rows 0 to 3 with 17 character keys each (SHIFT first in row 2), row 4 with
    // DEL, SPACE, OK, ESC.
    std::vector<KeyRow> rows;

    // The handler of a click into the entry: empties it, and with it the edited variable.
    void delEntryValOnclik();

    // The keys owners wire; nullptr when this kind has no such key.
    keyboard_Key* escKey() const;
    keyboard_Key* okKey() const;
    keyboard_Key* shiftKey() const;

    // The case switch of a text keyboard's owner: every character key of rows 0 to 3 turns to
    // the other case (keyboard_toggledCase), caption and character alike. SHIFT is a key of
    // row 2 and reads "shift" while the letters are upper case. Does nothing on a pad.
    void toggleCharKeysCase();

private:
    tk::Command clearCmd_;
};
