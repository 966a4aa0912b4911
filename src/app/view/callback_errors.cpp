#include "app/view/callback_errors.h"

#include <exception>

#include "tk/dialogs.h"
#include "values/diagnostics.h"
#include "values/exception_text.h"

namespace app {

namespace {

// One line: the message's line ends become " / ".
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += " / ";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

}  // namespace

void reportCallbackError(const std::string& message) noexcept {
    // An error without text (Tcl's `error ""`) reads as any other unknown error.
    const std::string what = values::errorText(message);
    values::writeDiagnosticLine("Error in a callback: " + oneLine(what));
    try {
        tk::dialogs().error(kCallbackErrorTitle, callbackErrorText(what));
    } catch (...) {
        values::writeDiagnosticLine("The error box could not be shown: " +
                                    values::exceptionText(std::current_exception()));
    }
}

CallbackErrors::CallbackErrors()
    : replaced_(tk::setBackgroundErrorHandler([](const std::string& message) { reportCallbackError(message); })) {}

CallbackErrors::~CallbackErrors() {
    try {
        tk::setBackgroundErrorHandler(std::move(replaced_));
    } catch (...) {
        // The interpreter is going away: no handler is needed any more.
    }
}

}  // namespace app
