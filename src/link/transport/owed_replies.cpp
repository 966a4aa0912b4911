#include "link/transport/owed_replies.h"

#include <algorithm>
#include <utility>

#include "link/modbus.h"

namespace transport {

namespace {

// An exchange asks again at most this often after frames it could not tell from a rival's reply:
// each such frame is a reply of the rival or of the request, so the second ask follows a second
// fault.
constexpr int kAskAgain = 2;
// Reads before a decision while bytes keep coming: a real line yields a quiet read at once, so
// this only bounds a line that never stops talking.
constexpr int kReadsFirst = 64;
// Frames kept to recognise copies; one per reply shape is what the rule needs, the rest is slack.
constexpr std::size_t kRecentFrames = 32;
// What an unanswered exchange hands back of what came instead: no more than a whole frame.
constexpr std::size_t kLongestFrame = 260;

using Step = OwedReplies::Step;

// Whether bytes hold the start of a reply of `slave`: the controller spoke, even when what it
// said came broken.
bool holdsReplyStart(std::span<const std::uint8_t> bytes, std::uint8_t slave) {
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != slave) continue;
        const std::optional<std::size_t> length = mb::rtuReplyLength(bytes.subspan(i));
        if (!length || *length != 0) return true;
    }
    return false;
}

Step listenStep(OwedReplies::Time until) {
    Step s;
    s.kind = Step::Kind::Listen;
    s.until = until;
    return s;
}

}  // namespace

OwedReplies::OwedReplies(std::chrono::milliseconds readTimeout, MarkerRead marker)
    : readTimeout_(readTimeout), window_(2 * readTimeout), marker_(marker) {}

void OwedReplies::begin(std::span<const std::uint8_t> request, std::size_t replyBytes) {
    request_.assign(request.begin(), request.end());
    replyBytes_ = replyBytes;
    phase_ = Phase::Reading;
    readsFirst_ = 0;
    sentHere_ = false;
    listenedOut_ = false;
    marked_ = false;
    askedAgain_ = 0;
    doubted_ = false;
    doubts_.clear();
    strays_.clear();
    answer_.reset();
}

OwedReplies::Step OwedReplies::next(Time now) {
    if (answer_) {
        phase_ = Phase::Done;
        if (unanswered_ == request_) unanswered_.clear();
        Step answer;
        answer.reply = std::move(*answer_);
        answer_.reset();
        return answer;
    }
    forgetSettled();
    switch (phase_) {
        case Phase::Reading: return decide(now);
        case Phase::ListeningOut:
            // Until no earlier send of the request can answer in time any more.
            if (const std::optional<Time> end = ownWindowEnd(now)) return listen(Phase::ListeningOut, *end);
            return decide(now);
        case Phase::WaitingOut:
            if (now < until_ && !rivalsInTime(now).empty()) return listenStep(until_);
            return decide(now);
        case Phase::Marking:
            // Its reply, not only the rivals', is waited for: a controller that answers one
            // request at a time is busy with the marker until then.
            if (now < until_ && markerOwed()) return listenStep(until_);
            return decide(now);
        case Phase::Awaiting:
            if (!doubted_ && now < deadline_) return listenStep(deadline_);
            return decide(now);
        case Phase::Done: break;
    }
    return giveUp();
}

OwedReplies::Step OwedReplies::decide(Time now) {
    // A request made again after its exchange ended unanswered: its earlier window first, while
    // the controller answers.
    if (!sentHere_ && !listenedOut_ && answers_ && unanswered_ == request_) {
        listenedOut_ = true;
        if (const std::optional<Time> end = ownWindowEnd(now)) {
            heardInListen_ = false;
            return listen(Phase::ListeningOut, *end);
        }
    }
    const Sends inTime = rivalsInTime(now);
    if (!inTime.empty() && heardSince(inTime)) {
        Time end = now;
        for (const Send* s : inTime) end = std::max(end, s->windowEnd);
        return listen(Phase::WaitingOut, end);
    }
    // On a line silent since the rivals went out the request goes at once: a reply that could be
    // a rival's is not taken anyway.
    if (!sentHere_ && !inTime.empty()) return sendAsked(now, false);
    const Sends inOrder = rivalsInOrder();
    if (!inOrder.empty() && heardSince(inOrder)) {
        if (!marked_) {
            if (std::optional<Pending> marker = markerRequest()) return sendMarker(now, std::move(*marker));
        } else if (markerOwed()) {
            return giveUp();  // the marker went unanswered: where the line stands is not known
        }
    }
    if (!sentHere_) return sendAsked(now, false);
    // A frame tied with a rival that can no longer answer in time: asked again at once, as its
    // own reply then answers (the request's earlier send is one request with it).
    if (doubted_ && askedAgain_ < kAskAgain) return sendAsked(now, true);
    if (now < deadline_) return listen(Phase::Awaiting, deadline_);
    return giveUp();
}

OwedReplies::Step OwedReplies::listen(Phase phase, Time until) {
    phase_ = phase;
    until_ = until;
    return listenStep(until);
}

// Nothing goes out before the line is read up to now while anything is owed: what came meanwhile
// counts first, and what is read after a send surely came after it.
std::optional<OwedReplies::Step> OwedReplies::readFirst(Time now) {
    if (sends_.empty() || (lastReadEmpty_ && lastRead_ >= now) || readsFirst_ >= kReadsFirst) {
        readsFirst_ = 0;
        return std::nullopt;
    }
    ++readsFirst_;
    return listenStep(now);
}

OwedReplies::Step OwedReplies::sendAsked(Time now, bool again) {
    if (std::optional<Step> read = readFirst(now)) return *read;
    if (again) ++askedAgain_;
    Step s;
    s.kind = Step::Kind::Send;
    // Nothing owed: whatever waits on the line answers nothing asked.
    s.clean = sends_.empty();
    if (s.clean) carry_.clear();
    s.request = request_;
    pending_ = Pending{request_, replyBytes_};
    phase_ = Phase::Awaiting;
    sentHere_ = true;
    doubted_ = false;
    strays_.clear();
    return s;
}

OwedReplies::Step OwedReplies::sendMarker(Time now, Pending marker) {
    if (std::optional<Step> read = readFirst(now)) return *read;
    marked_ = true;
    Step s;
    s.kind = Step::Kind::Send;
    s.request = marker.request;
    pending_ = std::move(marker);
    phase_ = Phase::Marking;
    return s;
}

OwedReplies::Step OwedReplies::giveUp() {
    phase_ = Phase::Done;
    unanswered_ = request_;
    Step answer;
    if (!sentHere_) return answer;
    // What came instead of a reply, for the caller's check to refuse and name.
    Bytes got = strays_;
    got.insert(got.end(), carry_.begin(), carry_.end());
    got.resize(std::min(got.size(), replyBytes_));
    const mb::RtuFrameFound whole = mb::findRtuFrame(got, request_.empty() ? 0 : request_[0]);
    if (whole.length != 0 && whole.start == 0 && whole.length == got.size() &&
        mb::rtuReplyAlike(got, request_, replyBytes_)) {
        got.clear();  // never a frame the book did not take
    }
    answer.reply = std::move(got);
    return answer;
}

void OwedReplies::sent(Time at) {
    Send s;
    s.order = nextOrder_++;
    if (phase_ == Phase::Marking) markerOrder_ = s.order;
    s.request = std::move(pending_.request);
    s.replyBytes = pending_.replyBytes;
    s.at = at;
    s.windowEnd = at + window_;
    std::erase_if(recent_, [&](const Bytes& f) { return mb::rtuReplyAlike(f, s.request, s.replyBytes); });
    if (phase_ == Phase::Marking) {
        until_ = at + readTimeout_;
    } else {
        deadline_ = at + readTimeout_;
    }
    sends_.push_back(std::move(s));
}

void OwedReplies::failed() {
    phase_ = Phase::Done;
    unanswered_ = request_;
}

void OwedReplies::portOpened(Time at) {
    carry_.clear();
    lastRead_ = at;
    lastReadEmpty_ = true;
}

void OwedReplies::came(std::span<const std::uint8_t> bytes, Time at) {
    // What is read now came after the last read, or at it when that one stopped with more there.
    const Arrived arrived{lastRead_, at, !lastReadEmpty_};
    lastRead_ = at;
    lastReadEmpty_ = bytes.empty();
    if (bytes.empty()) {
        if (phase_ == Phase::ListeningOut && !heardInListen_) answers_ = false;
        return;
    }
    const std::uint8_t slave = request_.empty() ? 0 : request_[0];
    if (holdsReplyStart(bytes, slave)) heard(at);
    carry_.insert(carry_.end(), bytes.begin(), bytes.end());
    // Every whole frame read now is counted now, also behind the one that answers.
    while (!carry_.empty()) {
        const mb::RtuFrameFound found = mb::findRtuFrame(carry_, slave);
        stray(std::span(carry_).first(found.start));
        carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(found.start));
        if (found.length == 0) break;
        Bytes frame(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(found.length));
        carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(found.length));
        onFrame(std::move(frame), arrived);
    }
}

void OwedReplies::heard(Time at) {
    heardAt_ = at;
    answers_ = true;
    heardInListen_ = true;
}

void OwedReplies::onFrame(Bytes frame, const Arrived& arrived) {
    heard(arrived.by);
    if (isCopy(frame)) return;
    std::vector<Send*> inOrder;
    std::vector<Send*> inTime;
    for (Send& s : sends_) {
        if (s.at > arrived.by || !mb::rtuReplyAlike(frame, s.request, s.replyBytes)) continue;
        if (owedInOrder(s)) inOrder.push_back(&s);
        if (!s.struck && arrived.mayBeInside(s.windowEnd)) inTime.push_back(&s);
    }
    if (inOrder.empty() && inTime.empty()) {
        stray(frame);  // no owed request's reply
        return;
    }
    recent_.push_back(frame);
    if (recent_.size() > kRecentFrames) recent_.erase(recent_.begin());

    const auto isAsked = [&](const Send* s) { return asked(*s); };
    const bool allAsked =
        std::all_of(inOrder.begin(), inOrder.end(), isAsked) && std::all_of(inTime.begin(), inTime.end(), isAsked);
    const bool anyAsked =
        std::any_of(inOrder.begin(), inOrder.end(), isAsked) || std::any_of(inTime.begin(), inTime.end(), isAsked);
    // Settled in order: the earliest possible sender answered, or a later one did and it never will.
    if (!inOrder.empty()) inOrderFrom_ = inOrder.front()->order + 1;
    // Settled in time: one send of the one request all possible senders are.
    if (!inTime.empty() && std::all_of(inTime.begin(), inTime.end(),
                                       [&](const Send* s) { return s->request == inTime.front()->request; })) {
        Send* first = *std::min_element(inTime.begin(), inTime.end(),
                                        [](const Send* a, const Send* b) { return a->windowEnd < b->windowEnd; });
        first->struck = true;
    }
    if (allAsked) {
        if (!answer_) answer_ = std::move(frame);
        return;
    }
    if (anyAsked) {
        doubted_ = true;
        for (const std::vector<Send*>* senders : {&inOrder, &inTime}) {
            for (const Send* s : *senders) {
                if (!asked(*s)) doubts_.push_back(s->order);
            }
        }
    }
}

bool OwedReplies::isCopy(const Bytes& frame) const {
    return std::find(recent_.begin(), recent_.end(), frame) != recent_.end();
}

void OwedReplies::stray(std::span<const std::uint8_t> bytes) {
    if (!sentHere_) return;
    const std::size_t room = kLongestFrame - std::min(kLongestFrame, strays_.size());
    strays_.insert(strays_.end(), bytes.begin(),
                   bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
}

void OwedReplies::forgetSettled() {
    std::erase_if(sends_, [&](const Send& s) { return !owedInOrder(s) && (s.struck || s.windowEnd < lastRead_); });
}

OwedReplies::Sends OwedReplies::rivalsInTime(Time now) const {
    Sends rivals;
    for (const Send& s : sends_) {
        if (rival(s) && owedInTime(s, now)) rivals.push_back(&s);
    }
    return rivals;
}

OwedReplies::Sends OwedReplies::rivalsInOrder() const {
    Sends rivals;
    for (const Send& s : sends_) {
        if (rival(s) && owedInOrder(s)) rivals.push_back(&s);
    }
    return rivals;
}

bool OwedReplies::rival(const Send& s) const {
    if (asked(s)) return false;
    return mb::rtuRequestsAlike(s.request, request_) ||
           std::find(doubts_.begin(), doubts_.end(), s.order) != doubts_.end();
}

bool OwedReplies::markerOwed() const {
    return std::any_of(sends_.begin(), sends_.end(),
                       [&](const Send& s) { return s.order == markerOrder_ && owedInOrder(s) && !s.struck; });
}

bool OwedReplies::heardSince(const Sends& sends) const {
    if (!heardAt_ || sends.empty()) return false;
    Time first = sends.front()->at;
    for (const Send* s : sends) first = std::min(first, s->at);
    return *heardAt_ >= first;
}

std::optional<OwedReplies::Time> OwedReplies::ownWindowEnd(Time now) const {
    std::optional<Time> end;
    for (const Send& s : sends_) {
        if (asked(s) && owedInTime(s, now)) end = std::max(end.value_or(s.windowEnd), s.windowEnd);
    }
    return end;
}

std::optional<OwedReplies::Pending> OwedReplies::markerRequest() const {
    if (request_.empty()) return std::nullopt;
    // The whole identity read when it can be told apart, else a shorter one that can.
    for (int count = marker_.count; count >= 1; --count) {
        mb_MbClass m;
        m.preparePdu(marker_.function, marker_.address, count);
        m.prepareAdu(mb_MB_TYPE_RTU, request_[0]);
        const auto alike = [&](std::span<const std::uint8_t> other) { return mb::rtuRequestsAlike(m.aduBuf, other); };
        if (!alike(request_) &&
            std::none_of(sends_.begin(), sends_.end(), [&](const Send& s) { return alike(s.request); })) {
            return Pending{m.aduBuf, static_cast<std::size_t>(mb_MbClass::getResponseExpectedBytes(
                                         mb_MB_TYPE_RTU, marker_.function, count))};
        }
    }
    return std::nullopt;
}

}  // namespace transport
