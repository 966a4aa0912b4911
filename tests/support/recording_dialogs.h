#pragma once
// The dialogs of the tests: every box and prompt recorded, yes/no boxes and integer prompts
// answered from a script, so no test ever waits for a person.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/dialogs.h"

namespace tktest {

struct DialogCall {
    enum class Kind { Info, Warning, Error, YesNo, AskInteger };
    Kind kind;
    std::string title;
    std::string text;  // the prompt for AskInteger
    bool masked = false;
    bool operator==(const DialogCall&) const = default;
};

const char* kindName(DialogCall::Kind kind);

// Records every call and answers yes/no boxes and integer prompts from scripted queues.
// A yes/no box or prompt without a scripted answer throws std::logic_error (a test fault).
class RecordingDialogs : public tk::Dialogs {
public:
    void info(std::string_view title, std::string_view text) override;
    void warning(std::string_view title, std::string_view text) override;
    void error(std::string_view title, std::string_view text) override;
    bool yesNo(std::string_view title, std::string_view text) override;
    std::optional<long long> askInteger(std::string_view title, std::string_view prompt, bool masked = false) override;

    void answerYesNo(bool answer) { yesNoAnswers_.push_back(answer); }
    void answerInteger(std::optional<long long> answer) { integerAnswers_.push_back(answer); }

    const std::vector<DialogCall>& calls() const { return calls_; }
    // The calls of one kind, in order.
    std::vector<DialogCall> callsOf(DialogCall::Kind kind) const;
    size_t pendingAnswers() const { return yesNoAnswers_.size() + integerAnswers_.size(); }
    // Forgets the calls and the scripted answers (not the stalls nor the restricted calls).
    void clear();

    // Runs after a call is recorded, before it returns (e.g. to check the state behind a box).
    std::function<void(const DialogCall&)> onCall;

    // Boxes that wait as Tk's own do: from now on each call opens a window and waits, in an
    // event loop of its own, for the operator's answer, which comes as a window event queued
    // behind those already queued (as a click does). A box opened where Tk holds back window
    // events (inside its wait for a toplevel to map) never gets it: after `patience` the box
    // gives up, counts a stall and answers as scripted. Main thread.
    void waitLikeTk(std::chrono::milliseconds patience) { patience_ = patience; }
    int stalls() const { return stalls_; }
    // Calls made while Tk held back window events: each one a box the operator could not have
    // answered. The test main fails a test that leaves any.
    int callsInsideRestrictedWait() const { return restricted_; }

private:
    void record(DialogCall call);
    void waitForAnswer(const DialogCall& call);
    std::vector<DialogCall> calls_;
    std::deque<bool> yesNoAnswers_;
    std::deque<std::optional<long long>> integerAnswers_;
    std::optional<std::chrono::milliseconds> patience_;
    int stalls_ = 0;
    int restricted_ = 0;
};

// Whether Tk holds back window events now: a restrict procedure is installed, as while Tk waits
// for a toplevel to be mapped. Main thread.
bool tkRestrictsEvents();

}  // namespace tktest
