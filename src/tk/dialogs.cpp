#include "tk/dialogs.h"

#include "tk/command.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/popup.h"
#include "tk/var.h"
#include "tk/widgets.h"
#include "values/parse.h"

#include <tk.h>

#include <stdexcept>

namespace tk {

namespace {

// The window that holds the grab (the open modal window), else the main window.
std::string parentWindow() {
    for (const Obj& w : call({"grab", "current"}).elements()) {
        std::string path = w.text();
        if (windowExists(path)) return path;
    }
    return ".";
}

// A box that cannot be shown because the application is closed, or that closed with it, gives
// no answer ("" : a yes/no box reads it as no).
std::string messageBox(std::string_view icon, std::string_view type, std::string_view title, std::string_view text) {
    MainThread::assertMainThread();
    Interp& interp = Interp::current();
    if (!interp.tkAlive()) return {};
    try {
        return callText({"tk_messageBox", "-parent", parentWindow(), "-title", title, "-message", text, "-icon", icon,
                         "-type", type});
    } catch (const Error&) {
        if (!interp.tkAlive()) return {};
        throw;
    }
}

}  // namespace

void TkDialogs::info(std::string_view title, std::string_view text) { messageBox("info", "ok", title, text); }
void TkDialogs::warning(std::string_view title, std::string_view text) { messageBox("warning", "ok", title, text); }
void TkDialogs::error(std::string_view title, std::string_view text) { messageBox("error", "ok", title, text); }
bool TkDialogs::yesNo(std::string_view title, std::string_view text) {
    return messageBox("question", "yesno", title, text) == "yes";
}

std::optional<long long> TkDialogs::askInteger(std::string_view title, std::string_view prompt, bool masked) {
    MainThread::assertMainThread();
    if (!Interp::current().tkAlive()) return std::nullopt;  // the application is closed
    const std::string owner = parentWindow();
    enum class Outcome { Waiting, Ok, Cancel } outcome = Outcome::Waiting;
    std::optional<long long> answer;

    Popup popup(owner, "askInteger");
    const std::string& w = popup.path();
    popup.setTitle(title);
    const std::string label = childPath(w, "prompt");
    const std::string entry = childPath(w, "entry");
    const std::string buttons = childPath(w, "buttons");
    const std::string ok = childPath(buttons, "ok");
    const std::string cancel = childPath(buttons, "cancel");
    Var text;

    Command okCommand(
        [&] {
            if (outcome != Outcome::Waiting) return;
            if (auto value = values::parseInt(text.get())) {
                answer = value;
                outcome = Outcome::Ok;
                return;
            }
            warning(kNotIntegerTitle, kNotIntegerText);
            if (windowExists(entry)) {
                call({"focus", "-force", entry});
                call({entry, "selection", "range", "0", "end"});
            }
        },
        "askIntegerOk");
    Command cancelCommand(
        [&] {
            if (outcome == Outcome::Waiting) outcome = Outcome::Cancel;
        },
        "askIntegerCancel");

    call({"label", label, "-text", prompt, "-justify", "left"});
    call({"entry", entry, "-textvariable", text.name(), "-show", masked ? "*" : ""});
    call({"frame", buttons});
    call({"button", ok, "-text", "OK", "-width", 10, "-default", "active", "-command", Word(okCommand.callback())});
    call({"button", cancel, "-text", "Cancel", "-width", 10, "-command", Word(cancelCommand.callback())});
    call({"pack", label, "-padx", 5, "-pady", 5, "-anchor", "w"});
    call({"pack", entry, "-padx", 5, "-fill", "x"});
    call({"pack", ok, cancel, "-side", "left", "-padx", 5, "-pady", 5});
    call({"pack", buttons});
    bindAdd(w, "<Return>", okCommand);
    bindAdd(w, "<KP_Enter>", okCommand);
    bindAdd(w, "<Escape>", cancelCommand);
    popup.onClose([&] {
        if (outcome == Outcome::Waiting) outcome = Outcome::Cancel;
    });
    popup.placeRelativeTo(owner, 50, 50);
    // Kept above its owner by a window manager, as Tk's own dialogs are (not for a hidden owner,
    // which would hide the dialog with it).
    if (callText({"winfo", "viewable", owner}) == "1") call({"wm", "transient", w, owner});
    call({"focus", "-force", entry});

    // A modal wait of our own: events (including those of the main-thread invoker) keep running.
    // The dialog's owner destroyed, or the application closed, ends it without an answer.
    while (outcome == Outcome::Waiting && popup.exists()) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    popup.close();
    return outcome == Outcome::Ok ? answer : std::nullopt;
}

namespace {
Dialogs* g_dialogs = nullptr;
}

Dialogs& dialogs() {
    static TkDialogs real;
    return g_dialogs ? *g_dialogs : real;
}

Dialogs* setDialogs(Dialogs* replacement) {
    Dialogs* previous = &dialogs();
    g_dialogs = replacement;
    return previous;
}

}  // namespace tk
