#include "recording_dialogs.h"

#include <stdexcept>

#include "tk/main_thread.h"

namespace tk {

const char* kindName(DialogCall::Kind kind) {
    switch (kind) {
        case DialogCall::Kind::Info: return "info";
        case DialogCall::Kind::Warning: return "warning";
        case DialogCall::Kind::Error: return "error";
        case DialogCall::Kind::YesNo: return "yesNo";
        case DialogCall::Kind::AskInteger: return "askInteger";
    }
    return "?";
}

void RecordingDialogs::record(DialogCall call) {
    MainThread::assertMainThread();
    calls_.push_back(call);
    if (onCall) onCall(call);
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

void RecordingDialogs::clear() {
    calls_.clear();
    yesNoAnswers_.clear();
    integerAnswers_.clear();
}

}  // namespace tk
