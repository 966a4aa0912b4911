/*
 * Records each dialog call that the code under test makes, and answers yes/no boxes and integer
 * prompts from queues of scripted answers. Every public box method builds a DialogCall and hands
 * it to record. record counts the call if Tk is holding back events, stores it and runs the onCall
 * hook. Once waitLikeTk has set a patience, record also opens a real toplevel and spins the Tcl
 * event loop until a queued virtual event answers it or a timer gives up. yesNo and askInteger pop
 * their answer only after record returns, so the hook and the wait both see the call first. Main
 * thread only.
 */
#include "recording_dialogs.h"

#include <stdexcept>

#include <tk.h>

#include "tk/command.h"
#include "tk/interp.h"
#include "tk/main_thread.h"
#include "tk/popup.h"

namespace tktest {

bool tkRestrictsEvents() {
    tk::MainThread::assertMainThread();
    // Tk has no query: the procedure is taken out and put straight back.
    ClientData previousArg = nullptr;
    // A null procedure removes whatever restrict procedure is installed and returns it, with its
    // argument, so reinstalling that same pair leaves Tk exactly as found.
    Tk_RestrictProc* previous = Tk_RestrictEvents(nullptr, nullptr, &previousArg);
    ClientData none = nullptr;
    Tk_RestrictEvents(previous, previousArg, &none);
    return previous != nullptr;
}

const char* kindName(DialogCall::Kind kind) {
    switch (kind) {
        case DialogCall::Kind::Info: return "info";
        case DialogCall::Kind::Warning: return "warning";
        case DialogCall::Kind::Error: return "error";
        case DialogCall::Kind::YesNo: return "yesNo";
        case DialogCall::Kind::AskInteger: return "askInteger";
    }
    // Reached only for a value outside the five enumerators, such as a cast integer.
    return "?";
}

void RecordingDialogs::record(DialogCall call) {
    tk::MainThread::assertMainThread();
    // Checked on every call, waiting or not, so a box opened inside Tk's wait for a map is counted
    // even when answers come at once.
    if (tkRestrictsEvents()) ++restricted_;
    calls_.push_back(call);
    if (onCall) onCall(call);
    if (patience_) waitForAnswer(call);
}

void RecordingDialogs::waitForAnswer(const DialogCall& call) {
    // calls_ already holds this call, so each box gets its own name: the third call opens
    // ".recordedBox3".
    const std::string window = ".recordedBox" + std::to_string(calls_.size());
    bool answered = false;
    bool gaveUp = false;
    tk::Command answer([&] { answered = true; }, "recordedBoxAnswer");
    tk::call({"toplevel", window});
    tk::call({"wm", "title", window, call.title});
    tk::call({"label", window + ".text", "-text", call.text});
    tk::call({"pack", window + ".text"});
    tk::bindAdd(window, "<<RecordedAnswer>>", answer);
    // Modal as Tk's boxes are: the grab is the box's (and goes back to its holder after).
    tk::grabModal(window);
    // "-when tail" queues the answer behind events already queued, so a restrict procedure that
    // holds back window events keeps it from ever arriving.
    tk::call({"event", "generate", window, "<<RecordedAnswer>>", "-when", "tail"});
    const auto giveUp = [](ClientData flag) { *static_cast<bool*>(flag) = true; };
    const Tcl_TimerToken timer = Tcl_CreateTimerHandler(static_cast<int>(patience_->count()), giveUp, &gaveUp);
    while (!answered && !gaveUp) Tcl_DoOneEvent(TCL_ALL_EVENTS);
    Tcl_DeleteTimerHandler(timer);
    // The timer fired first. The caller still gets its scripted answer, and the box only counts as
    // a stall.
    if (!answered) ++stalls_;
    tk::call({"destroy", window});
}

void RecordingDialogs::info(std::string_view title, std::string_view text) {
    record({DialogCall::Kind::Info, std::string(title), std::string(text)});
}
void RecordingDialogs::warning(std::string_view title, std::string_view text) {
    record({DialogCall::Kind::Warning, std::string(title), std::string(text)});
}
void RecordingDialogs::error(std::string_view title, std::string_view text) {
    record({DialogCall::Kind::Error, std::string(title), std::string(text)});
}

bool RecordingDialogs::yesNo(std::string_view title, std::string_view text) {
    record({DialogCall::Kind::YesNo, std::string(title), std::string(text)});
    // The throw comes after recording, so calls() still shows the unanswered box.
    if (yesNoAnswers_.empty())
        throw std::logic_error("yes/no box \"" + std::string(title) + "\" without a scripted answer");
    bool answer = yesNoAnswers_.front();
    yesNoAnswers_.pop_front();
    return answer;
}

std::optional<long long> RecordingDialogs::askInteger(std::string_view title, std::string_view prompt, bool masked) {
    record({DialogCall::Kind::AskInteger, std::string(title), std::string(prompt), masked});
    if (integerAnswers_.empty())
        throw std::logic_error("integer prompt \"" + std::string(title) + "\" without a scripted answer");
    auto answer = integerAnswers_.front();
    integerAnswers_.pop_front();
    return answer;
}

std::vector<DialogCall> RecordingDialogs::callsOf(DialogCall::Kind kind) const {
    std::vector<DialogCall> out;
    for (const DialogCall& c : calls_)
        if (c.kind == kind) out.push_back(c);
    return out;
}

// The stall and restricted counters and the patience stay as they are.
void RecordingDialogs::clear() {
    calls_.clear();
    yesNoAnswers_.clear();
    integerAnswers_.clear();
}

}  // namespace tktest
