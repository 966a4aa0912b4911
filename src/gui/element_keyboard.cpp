// The element's keyboard pop-up: a small modal window with the on-screen keyboard of the
// field's kind, editing the field's value variable live. Ok keeps and evaluates what was typed;
// Esc and the window's close request put back the value from before opening and evaluate that.
#include "gui/element.h"

#include "gui/keyboard.h"
#include "tk/interp.h"
#include "tk/main_thread.h"

#include <string_view>

namespace {

constexpr const char* kPadTitle = "Set Value";
constexpr const char* kTextTitle = "Insert Text";

bool isPad(int kind) { return kind == keyboard_NUMPAD || kind == keyboard_NUMPAD_MULTIPOINT; }

}  // namespace

void wgui_GuiElement::openWidgetKeyboard() {
    tk::MainThread::assertMainThread();
    keyboardInitValStr = keyboard::withoutTrailingWhitespace(updateVar->get());

    // A pop-up left open (only possible when called from code) goes first, so that its grab
    // goes back to its holder before the new one takes it.
    if (popup) popup->close();
    keyboardCommands.clear();

    // A child of the main window, whatever window holds the field.
    popup = std::make_shared<tk::Popup>(".", "keyboardPopup");
    popup->onClose([this] { closeWidgetKeyboard(); });

    const int kind = withKeyboard.value_or(-1);
    try {
        keyboard = std::make_shared<keyboard_KeyBoard>(popup->path(), kind, widgetContent.value_or(""), updateVar);
    } catch (...) {
        // An empty pop-up would hold the grab with no key to leave it.
        popup->close();
        throw;
    }

    if (!showChar_.empty() && keyboard->entry) tk::call({*keyboard->entry, "configure", "-show", showChar_});

    auto wire = [this](keyboard_Key* key, void (wgui_GuiElement::*action)()) {
        if (key == nullptr) return;
        keyboardCommands.emplace_back([this, action] { (this->*action)(); }, "elemKeyboardKey");
        key->setCommand(keyboardCommands.back().callback());
    };
    if (isPad(kind)) {
        popup->setTitle(kPadTitle);
        wire(keyboard->escKey(), &wgui_GuiElement::closeWidgetKeyboard);
        wire(keyboard->okKey(), &wgui_GuiElement::closeWidgetKeyboardWithEval);
    } else if (kind == keyboard_QWERTY) {
        popup->setTitle(kTextTitle);
        wire(keyboard->escKey(), &wgui_GuiElement::closeWidgetKeyboard);
        wire(keyboard->okKey(), &wgui_GuiElement::closeWidgetKeyboardWithEval);
        wire(keyboard->shiftKey(), &wgui_GuiElement::toggleWidgetKeyboardUpperCase);
    }

    // Without an owner window the window manager places the pop-up. The text keyboard is wide:
    // it opens near the owner's corner; a pad opens over the owner's middle third.
    if (topLevel) {
        if (kind == keyboard_QWERTY) {
            popup->placeRelativeTo(*topLevel, 20, 20);
        } else {
            const long long w3 = tk::callInt({"winfo", "width", *topLevel}) / 3;
            const long long h3 = tk::callInt({"winfo", "height", *topLevel}) / 3;
            popup->placeRelativeTo(*topLevel, static_cast<int>(w3 + 60), static_cast<int>(h3));
        }
    }
    // The icon (imgs/favicon.ico, failure ignored) is set by tk::Popup.
}

namespace {

// Evaluates, then closes the pop-up even when the evaluation fails (an unreadable linked
// limit): a pop-up that cannot close would hold the grab for good. The error still reaches the
// caller.
template <class Eval>
void evaluateThenClose(const std::shared_ptr<tk::Popup>& popup, Eval&& eval) {
    const std::shared_ptr<tk::Popup> keep = popup;  // the evaluation's message box runs events
    try {
        eval();
    } catch (...) {
        if (keep) keep->close();
        throw;
    }
    if (keep) keep->close();
}

}  // namespace

void wgui_GuiElement::closeWidgetKeyboard() {
    tk::MainThread::assertMainThread();
    if (!popup || !popup->exists()) return;
    evaluateThenClose(popup, [this] {
        updateVar->set(keyboardInitValStr);
        entryEval();
    });
}

void wgui_GuiElement::closeWidgetKeyboardWithEval() {
    tk::MainThread::assertMainThread();
    if (!popup || !popup->exists()) return;
    evaluateThenClose(popup, [this] {
        // Only the truly empty text counts as nothing typed; blanks are a value.
        if (updateVar->get().empty()) updateVar->set(keyboardInitValStr);
        entryEval();
    });
}

void wgui_GuiElement::toggleWidgetKeyboardUpperCase() {
    tk::MainThread::assertMainThread();
    if (withKeyboard != keyboard_QWERTY || !keyboard) return;
    keyboard->toggleCharKeysCase();
}
