#pragma once
// The tool's one handler for errors in Tk callbacks: a button's command, a binding, a timer, a
// variable trace or a task posted to the main thread. Such an error ends only that callback;
// the operator is told in an "Error" box, one diagnostic line is written, and the window stays
// usable. Without it Tk would show its own "Application Error" dialog with an internal message.

#include <string>

#include "app/texts.h"
#include "tk/interp.h"

namespace app {

// Shows the box (through tk::dialogs()) and writes the diagnostic line. Never throws.
void reportCallbackError(const std::string& message) noexcept;

// Installs reportCallbackError as the background-error handler while it lives, then puts back
// the handler it replaced. Main thread.
class CallbackErrors {
public:
    CallbackErrors();
    ~CallbackErrors();
    CallbackErrors(const CallbackErrors&) = delete;
    CallbackErrors& operator=(const CallbackErrors&) = delete;

private:
    tk::Interp::BackgroundErrorHandler replaced_;
};

}  // namespace app
