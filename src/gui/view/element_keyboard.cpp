#include "gui/view/element_keyboard.h"

#include "gui/view/element.h"
#include "gui/view/keyboard.h"
#include "tk/interp.h"
#include "tk/main_thread.h"

#include <utility>

namespace gui {

namespace {

constexpr const char* kPadTitle = "Set Value";
constexpr const char* kTextTitle = "Insert Text";

bool isPad(int kind) { return kind == keyboard_NUMPAD || kind == keyboard_NUMPAD_MULTIPOINT; }

}  // namespace

ElementKeyboardPopup::ElementKeyboardPopup(ValueVarPtr var, int kind, ContentKind content,
                                           std::function<void()> evaluate)
    : var_(std::move(var)), kind_(kind), content_(content), evaluate_(std::move(evaluate)) {}

void ElementKeyboardPopup::open(const std::optional<std::string>& owner, const std::string& showChar) {
    tk::MainThread::assertMainThread();
    initial_ = keyboard::withoutTrailingWhitespace(var_->get());

    // A child of the main window, whatever window holds the field.
    popup_ = std::make_shared<tk::Popup>(".", "keyboardPopup");
    popup_->onClose([this] { cancel(); });

    try {
        keyboard_ = std::make_shared<keyboard_KeyBoard>(popup_->path(), kind_, content_, var_);
    } catch (...) {
        // An empty pop-up would hold the grab with no key to leave it.
        popup_->close();
        throw;
    }

    if (!showChar.empty() && keyboard_->entry) tk::call({*keyboard_->entry, "configure", "-show", showChar});

    auto wire = [this](keyboard_Key* key, void (ElementKeyboardPopup::*action)()) {
        if (key == nullptr) return;
        commands_.emplace_back([this, action] { (this->*action)(); }, "elemKeyboardKey");
        key->setCommand(commands_.back().callback());
    };
    if (isPad(kind_)) {
        popup_->setTitle(kPadTitle);
        wire(keyboard_->escKey(), &ElementKeyboardPopup::cancel);
        wire(keyboard_->okKey(), &ElementKeyboardPopup::accept);
    } else if (kind_ == keyboard_QWERTY) {
        popup_->setTitle(kTextTitle);
        wire(keyboard_->escKey(), &ElementKeyboardPopup::cancel);
        wire(keyboard_->okKey(), &ElementKeyboardPopup::accept);
        wire(keyboard_->shiftKey(), &ElementKeyboardPopup::toggleUpperCase);
    }

    // The text keyboard is wide: it opens near the owner's corner; a pad opens over the owner's
    // middle third.
    if (owner) {
        if (kind_ == keyboard_QWERTY) {
            popup_->placeRelativeTo(*owner, 20, 20);
        } else {
            const long long w3 = tk::callInt({"winfo", "width", *owner}) / 3;
            const long long h3 = tk::callInt({"winfo", "height", *owner}) / 3;
            popup_->placeRelativeTo(*owner, static_cast<int>(w3 + 60), static_cast<int>(h3));
        }
    }
}

// Evaluates, then closes the pop-up even when the evaluation fails (an unreadable linked
// limit): a pop-up that cannot close would hold the grab for good. The error still reaches the
// caller. The evaluation's message box runs events, which may open a new pop-up in this one's
// place: both this object and its window stay alive until the end.
template <class Eval>
void ElementKeyboardPopup::evaluateThenClose(Eval&& eval) {
    const std::shared_ptr<ElementKeyboardPopup> self = shared_from_this();
    const std::shared_ptr<tk::Popup> keep = popup_;
    try {
        eval();
    } catch (...) {
        if (keep) keep->close();
        throw;
    }
    if (keep) keep->close();
}

void ElementKeyboardPopup::cancel() {
    tk::MainThread::assertMainThread();
    if (!isOpen()) return;
    evaluateThenClose([this] {
        var_->set(initial_);
        evaluate_();
    });
}

void ElementKeyboardPopup::accept() {
    tk::MainThread::assertMainThread();
    if (!isOpen()) return;
    evaluateThenClose([this] {
        // Only the truly empty text counts as nothing typed; blanks are a value.
        if (var_->get().empty()) var_->set(initial_);
        evaluate_();
    });
}

void ElementKeyboardPopup::toggleUpperCase() {
    tk::MainThread::assertMainThread();
    if (kind_ != keyboard_QWERTY || !keyboard_) return;
    keyboard_->toggleCharKeysCase();
}

void ElementKeyboardPopup::closeWindow() {
    if (popup_) popup_->close();
}

}  // namespace gui

// ---- The element's side ------------------------------------------------------------------

void wgui_GuiElement::openWidgetKeyboard() {
    tk::MainThread::assertMainThread();
    // A pop-up left open (only possible when called from code) goes first, so that its grab
    // goes back to its holder before the new one takes it.
    if (keyboardPopup_) keyboardPopup_->closeWindow();
    keyboardPopup_ = std::make_shared<gui::ElementKeyboardPopup>(updateVar, withKeyboard.value_or(-1),
                                                                 widgetContent.value_or(gui::ContentKind::Unknown),
                                                                 [this] { entryEval(); });
    keyboardPopup_->open(topLevel, showChar_);
}

void wgui_GuiElement::closeWidgetKeyboard() {
    tk::MainThread::assertMainThread();
    if (const auto keep = keyboardPopup_) keep->cancel();
}

void wgui_GuiElement::closeWidgetKeyboardWithEval() {
    tk::MainThread::assertMainThread();
    if (const auto keep = keyboardPopup_) keep->accept();
}

void wgui_GuiElement::toggleWidgetKeyboardUpperCase() {
    tk::MainThread::assertMainThread();
    if (const auto keep = keyboardPopup_) keep->toggleUpperCase();
}
