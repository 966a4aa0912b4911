// The keyboard pop-up of a field element: a small modal window with the on-screen keyboard of
// the field's kind, editing the field's value variable live. Ok keeps and evaluates what was
// typed; Esc and the window's close request put back the value from before opening and
// evaluate that. The element opens a new one at every press of its keyboard button.
#pragma once

#include "gui/field_kinds.h"
#include "gui/value_var.h"
#include "tk/command.h"
#include "tk/popup.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class keyboard_KeyBoard;

namespace gui {

class ElementKeyboardPopup : public std::enable_shared_from_this<ElementKeyboardPopup> {
public:
    // Nothing is shown before open(). evaluate runs the field's evaluation.
    ElementKeyboardPopup(ValueVarPtr var, int kind, ContentKind content, std::function<void()> evaluate);
    ElementKeyboardPopup(const ElementKeyboardPopup&) = delete;
    ElementKeyboardPopup& operator=(const ElementKeyboardPopup&) = delete;

    // Shows the window with its keyboard, placed against owner when given (else the window
    // manager places it); showChar, when not empty, masks the keyboard's entry. Throws when the
    // keyboard cannot be built, with the window closed.
    void open(const std::optional<std::string>& owner, const std::string& showChar = {});
    // Esc and the close request: the value from before opening, evaluated; then the window closes.
    void cancel();
    // Ok: what was typed (the value from before when nothing was), evaluated; then it closes.
    void accept();
    // SHIFT of the text keyboard; nothing on a pad.
    void toggleUpperCase();
    // Closes the window without evaluating.
    void closeWindow();

    bool isOpen() const { return popup_ && popup_->exists(); }
    // Path of the window; empty before open().
    std::string path() const { return popup_ ? popup_->path() : std::string(); }
    // The keyboard shown; null before open() or when it could not be built.
    keyboard_KeyBoard* keyboard() const { return keyboard_.get(); }

private:
    template <class Eval>
    void evaluateThenClose(Eval&& eval);

    ValueVarPtr var_;
    int kind_;
    ContentKind content_;
    std::function<void()> evaluate_;
    std::shared_ptr<tk::Popup> popup_;
    std::shared_ptr<keyboard_KeyBoard> keyboard_;
    std::string initial_;
    std::vector<tk::Command> commands_;  // wired to the pop-up's keys
};

}  // namespace gui
