#pragma once
// The dialogs of the tests: every box and prompt recorded, yes/no boxes and integer prompts
// answered from a script, so no test ever waits for a person.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/dialogs.h"

namespace tk {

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
class RecordingDialogs : public Dialogs {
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
    void clear();

    // Runs after a call is recorded, before it returns (e.g. to check the state behind a box).
    std::function<void(const DialogCall&)> onCall;

private:
    void record(DialogCall call);
    std::vector<DialogCall> calls_;
    std::deque<bool> yesNoAnswers_;
    std::deque<std::optional<long long>> integerAnswers_;
};

}  // namespace tk
