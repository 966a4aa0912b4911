// wgui_GuiElement: the one input field of every editor, built from a field record into the grid
// of a parent frame: an optional label, the value widget of the record's type and, for
// "Entry" and "SelectH", arrow, keyboard and enter buttons.
//
// The limits, options, step, decimals and change tracking live in the model base class
// (gui::ElementModel); owners read and change them there (elem.minVal = ..., elem.maxUpdateVar
// = ...), and every evaluation or arrow press uses the values in force at that moment.
//
// Widgets are named by Tk path. The entry is named `wdgName` (a generated name when the record
// has none); the arrows are "<wdgName>_btnDec" and "<wdgName>_btnInc" inside the element's own
// frame. Everything here runs on the Tk main thread and checks it: a worker calls entryEval
// and resetValChanged through tk::MainThread::invoke.
//
// The element is neither copyable nor movable (its Tcl commands point at it). Its widgets
// belong to the parent frame and are destroyed with it; an element that dies first leaves its
// widgets on screen, disarmed (no command or binding points at it any more).
#pragma once

#include "gui/view/element_keyboard.h"
#include "gui/element_model.h"
#include "gui/guielementdict.h"
#include "gui/keyboard_kinds.h"
#include "tk/command.h"
#include "tk/images.h"
#include "tk/popup.h"
#include "tk/var.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The images every element loads, inside the folder it is given.
namespace gui {
inline constexpr const char* kPrevArrowFile = "imgs/arrow_left_white_25x25.gif";
inline constexpr const char* kNextArrowFile = "imgs/arrow_right_white_25x25.gif";
inline constexpr const char* kEnterImgFile = "imgs/enter_white_25x25.gif";
inline constexpr const char* kKeyboardImgFile = "imgs/keyboardicon39x25.gif";
}  // namespace gui

class wgui_GuiElement : public gui::ElementModel {
public:
    // Builds, configures and grids the widgets in parentFrame from (row, col) rightwards, and
    // writes the record's default into updateVar (not for a caption). toplevelWdg is the
    // window the on-screen keyboard is placed against; imageFolder holds the button images.
    // Throws gui::MissingKey (updateVar before any widget; wdgContent of "Entry"/"SelectH"
    // after the label is placed) and tk::Error (an image that cannot be read, a Tk failure).
    // The record is not kept.
    wgui_GuiElement(std::string parentFrame, long long row, long long col, const guiElementDict& rec,
                    std::optional<std::string> toplevelWdg, std::string_view imageFolder);
    ~wgui_GuiElement();
    wgui_GuiElement(const wgui_GuiElement&) = delete;
    wgui_GuiElement& operator=(const wgui_GuiElement&) = delete;

    // ---- On-screen keyboard pop-up (gui/element_keyboard.h) ----------------------------------
    // Open replaces any earlier pop-up; the others act on the open one and do nothing without.
    void closeWidgetKeyboard();
    void closeWidgetKeyboardWithEval();
    void toggleWidgetKeyboardUpperCase();
    void openWidgetKeyboard();
    // The latest pop-up, open or closed; null before the first opening.
    gui::ElementKeyboardPopup* keyboardPopup() const { return keyboardPopup_.get(); }

    // ---- State ----------------------------------------------------------------------------
    void hideElementWidgets();  // grid remove: grid options kept
    void disableElementWidgets();
    void enableElementWidgets();
    void forgetElementWidgets();  // grid forget: grid options dropped
    // Shows showChar for every character of an entry's text, here and in its keyboard pop-up
    // (a passcode); the value variable keeps the text itself.
    void maskInput(std::string_view showChar);

    // ---- Change tracking ------------------------------------------------------------------
    // getValChanged() and setValChanged() come from the model.
    void resetValChanged();                        // main thread
    void getCurrVal(const gui::EvalEvent& event);  // snapshot on pointer enter

    // ---- Evaluation and arrows ------------------------------------------------------------
    using gui::ElementModel::validateNumStr;
    bool validateNumStr();  // on the text of updateVar
    void btnDecCb();
    void btnIncCb();
    // Evaluates updateVar (may show one error box; returns once it is dismissed). Throws
    // gui::LinkedLimitError when a linked limit is unreadable. Main thread.
    void entryEval();
    void entryEvalOnReturn(const gui::EvalEvent& event);

    // ---- Attributes -----------------------------------------------------------------------
    std::optional<std::string> topLevel;
    std::string parentFrame;
    long long rowPos;
    long long colPos;
    std::shared_ptr<tk::Var> labelTxtVar;
    std::shared_ptr<tk::Image> prevArrow;
    std::shared_ptr<tk::Image> nextArrow;
    std::shared_ptr<tk::Image> enterImg;
    std::shared_ptr<tk::Image> keyboardImg;

    // Widget paths; empty when the element has no such widget.
    std::string Label;
    std::string widget;
    std::string container;  // "SelectH": the frame holding the arrows and the value widget
    std::string btnDec;
    std::string btnInc;
    std::string btnKeyboard;
    std::string btnEnter;

private:
    void buildLabel();
    void buildEntry(const guiElementDict& rec);
    void buildSelectH(const guiElementDict& rec);
    void buildDropDown();
    void buildText();
    void buildFixed();
    void buildButton();
    void buildKeyboardButton();
    void buildEnterButton(long long column);
    std::string makeEntry(const std::string& parent);
    void bindEvaluation(const std::string& path, const char* evalEvent, const char* secondEvalEvent);
    std::string textVariable() const;
    void gridWidget(const std::string& path, bool sticky);
    void disarm() noexcept;
    static gui::EvalEvent eventFrom(const tk::Args& args);

    tk::Command evalOnEventCmd_;
    tk::Command currValCmd_;
    tk::Command decCmd_;
    tk::Command incCmd_;
    tk::Command entryEvalCmd_;
    tk::Command keyboardCmd_;
    // (widget, event) pairs bound to evalOnEventCmd_ / currValCmd_, for disarm().
    std::vector<std::pair<std::string, std::string>> evalBindings_;
    std::vector<std::string> enterBindings_;
    std::string showChar_;  // maskInput; empty: text shown as it is
    std::shared_ptr<gui::ElementKeyboardPopup> keyboardPopup_;
};
