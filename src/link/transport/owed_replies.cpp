#include "link/transport/owed_replies.h"

#include <algorithm>
#include <utility>

#include "link/modbus.h"

namespace transport {

namespace {

using Step = OwedReplies::Step;

// Whether bytes hold the start of a reply of `slave`: the controller spoke, even when what it said
// came broken.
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
    done_ = {};
    tied_ = false;
    strays_.clear();
    answer_.reset();
}

OwedReplies::Step OwedReplies::next(Time now) {
    if (answer_) {
        if (unanswered_ == request_) unanswered_.clear();
        Step answer;
        answer.reply = std::move(*answer_);
        answer_.reset();
        return answer;
    }
    forgetSettled();
    switch (phase_) {
        case Phase::Reading: break;
        case Phase::ListeningOut:
            if (const std::optional<Time> end = listenOutEnd(now)) return listen(Phase::ListeningOut, *end);
            break;
        case Phase::WaitingOut:
            if (now < until_ && !rivalsInTime(now).empty()) return listenStep(until_);
            break;
        case Phase::Marking:
            // Its reply, not only the rivals', is waited for (a controller that answers one request at
            // a time is busy with the marker until then), for its own time-out.
            if (unansweredMarker() != nullptr && now < until_) return listenStep(until_);
            break;
        case Phase::Awaiting:
            if (!tied_ && now < deadline_) return listenStep(deadline_);
            break;
    }
    return decide(now);
}

OwedReplies::Step OwedReplies::decide(Time now) {
    // Sent and not tied: Awaiting ends here only at the time-out.
    if (done_.sent && !tied_) return giveUp(now);
    if (!done_.sent && !done_.listenedOut && answers_ && unanswered_ == request_) {
        done_.listenedOut = true;
        if (const std::optional<Time> end = listenOutEnd(now)) {
            spokeInListenOut_ = false;
            return listen(Phase::ListeningOut, *end);
        }
    }
    const Sends inTime = rivalsInTime(now);
    if (!inTime.empty() && spokeSinceAnyWentOut(inTime)) {
        Time end = now;
        for (const Send* s : inTime) end = std::max(end, pastWindow(*s));
        return listen(Phase::WaitingOut, end);
    }
    const Sends inOrder = rivalsInOrder();
    if (!inOrder.empty() && spokeSinceAnyWentOut(inOrder)) {
        if (!done_.marked) {
            // None left when every marker is still owed: nothing can show where the line stands.
            std::optional<Pending> marker = markerRequest();
            return marker ? sendMarker(now, std::move(*marker)) : unsettled(now);
        }
        if (unansweredMarker() != nullptr) return unsettled(now);
    }
    // Not sent yet; or tied with a rival that can no longer answer, so its own reply answers now.
    // Each tie is a frame of an owed send: the asks are as many as the controller's replies at most.
    return send(now);
}

OwedReplies::Step OwedReplies::listen(Phase phase, Time until) {
    phase_ = phase;
    until_ = until;
    return listenStep(until);
}

// Nothing goes out, and the exchange does not give up, before the line is read up to now while
// anything is owed: what came meanwhile counts first, and what is read after a send surely came
// after it.
std::optional<OwedReplies::Step> OwedReplies::readUpToNowFirst(Time now) {
    // A read at the deadline `now` hands over what is there and comes back. The clock moves on while
    // it reads, so the reading ends at its first read that finds nothing, not at one past `now`:
    // a line at 9600 baud leaves one between any two bytes.
    if (sends_.empty() || (lastReadEmpty_ && (lastRead_ >= now || done_.readingFirst))) {
        done_.readingFirst = false;
        return std::nullopt;
    }
    done_.readingFirst = true;
    return listenStep(now);
}

OwedReplies::Step OwedReplies::send(Time now) {
    if (std::optional<Step> read = readUpToNowFirst(now)) return *read;
    Step s;
    s.kind = Step::Kind::Send;
    // Nothing owed: whatever waits on the line answers nothing asked.
    s.clean = sends_.empty();
    if (s.clean) carry_.clear();
    s.request = request_;
    pending_ = Pending{request_, replyBytes_};
    phase_ = Phase::Awaiting;
    done_.sent = true;
    tied_ = false;
    strays_.clear();
    return s;
}

OwedReplies::Step OwedReplies::sendMarker(Time now, Pending marker) {
    if (std::optional<Step> read = readUpToNowFirst(now)) return *read;
    done_.marked = true;
    Step s;
    s.kind = Step::Kind::Send;
    s.request = marker.request;
    pending_ = std::move(marker);
    phase_ = Phase::Marking;
    return s;
}

OwedReplies::Step OwedReplies::giveUp(Time now) {
    // Not before the line is read up to now: a reply may have come at the deadline itself, behind
    // other bytes of that instant.
    if (std::optional<Step> read = readUpToNowFirst(now)) return *read;
    unanswered_ = request_;
    Step answer;
    if (!done_.sent) return answer;
    // What came instead of a reply, for the caller's check to refuse and name; never a frame that
    // would pass it.
    Bytes got = strays_;
    got.insert(got.end(), carry_.begin(), carry_.end());
    got.resize(std::min(got.size(), replyBytes_));
    const mb::RtuFrameFound whole = mb::findRtuFrame(got, slave());
    if (whole.start == 0 && whole.length == got.size() && mb::rtuReplyAlike(got, request_, replyBytes_)) got.clear();
    answer.reply = std::move(got);
    return answer;
}

// Where the line stands is not known: nothing can be taken, and the exchange ends as a try that
// failed. The marker stays owed; its reply, or a connect's identity read, settles the line later.
OwedReplies::Step OwedReplies::unsettled(Time now) {
    Step s = giveUp(now);
    s.unsettled = s.kind == Step::Kind::Answer;
    return s;
}

void OwedReplies::sent(Time at) {
    // A copy is known as one until a request of its shape went out: its reply is read after.
    std::erase_if(recent_,
                  [&](const Recent& r) { return mb::rtuReplyAlike(r.frame, pending_.request, pending_.replyBytes); });
    record(at);
}

void OwedReplies::mayHaveSent(Time at) { record(at); }

void OwedReplies::record(Time at) {
    Send s;
    s.order = nextOrder_++;
    s.request = std::move(pending_.request);
    s.replyBytes = pending_.replyBytes;
    s.at = at;
    s.windowEnd = at + window_;
    if (phase_ == Phase::Marking) {
        markerOrder_ = s.order;
        until_ = at + readTimeout_;
    } else {
        deadline_ = at + readTimeout_;
    }
    sends_.push_back(std::move(s));
}

void OwedReplies::failed() { unanswered_ = request_; }

void OwedReplies::portOpened(Time at) {
    carry_.clear();
    lastRead_ = at;
    lastReadEmpty_ = true;
}

void OwedReplies::came(std::span<const std::uint8_t> bytes, Time at) {
    const Arrived arrived{lastRead_, at, !lastReadEmpty_};
    lastRead_ = at;
    lastReadEmpty_ = bytes.empty();
    if (bytes.empty()) {
        if (phase_ == Phase::ListeningOut && !spokeInListenOut_) answers_ = false;
        return;
    }
    if (holdsReplyStart(bytes, slave())) spoke(at);
    carry_.insert(carry_.end(), bytes.begin(), bytes.end());
    // Every whole frame read now is counted now, also behind the one that answers.
    while (!carry_.empty()) {
        const mb::RtuFrameFound found = mb::findRtuFrame(carry_, slave());
        keepStray(std::span(carry_).first(found.start));
        carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(found.start));
        if (found.length == 0) break;
        Bytes frame(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(found.length));
        carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(found.length));
        count(std::move(frame), arrived);
    }
}

void OwedReplies::spoke(Time at) {
    spokeAt_ = at;
    answers_ = true;
    spokeInListenOut_ = true;
}

void OwedReplies::count(Bytes frame, const Arrived& arrived) {
    spoke(arrived.by);
    // A frame identical to one read since its request last went out is a copy, or that request's
    // reply again to a send of it still owed: the controller at work on a queue, as any reply is.
    const auto copied = std::find_if(recent_.begin(), recent_.end(), [&](const Recent& r) { return r.frame == frame; });
    const bool aReply = copied != recent_.end()
                            ? std::any_of(sends_.begin(), sends_.end(),
                                          [&](const Send& s) { return s.request == copied->request && !s.struck; })
                            : std::any_of(sends_.begin(), sends_.end(), [&](const Send& s) {
                                  return mb::rtuReplyAlike(frame, s.request, s.replyBytes);
                              });
    if (aReply) repliedAt_ = arrived.by;
    if (copied != recent_.end()) {
        // The asked request's own reply again, to a send of it still owed, or a copy of it: either
        // way its data, so it answers (a request made again may take its own earlier send's reply).
        // It settles nothing: a send it may not be the reply of stays owed.
        if (aReply && copied->request == request_) answer_ = std::move(frame);
        return;
    }
    std::vector<Send*> inOrder;  // its possible senders
    std::vector<Send*> inTime;
    for (Send& s : sends_) {
        // Every send was made before this read.
        if (!mb::rtuReplyAlike(frame, s.request, s.replyBytes)) continue;
        if (owedInOrder(s)) inOrder.push_back(&s);
        if (!s.struck && arrived.mayBeInside(s.windowEnd)) inTime.push_back(&s);
    }
    if (inOrder.empty() && inTime.empty()) {
        keepStray(frame);  // no owed request's reply
        return;
    }
    const auto oneRequest = [](const std::vector<Send*>& senders) {
        return std::all_of(senders.begin(), senders.end(),
                           [&](const Send* s) { return s->request == senders.front()->request; });
    };
    // Kept until a request of its shape goes out; each one had an owed sender, so the line's pace
    // bounds them.
    const Bytes& sender = (inOrder.empty() ? inTime : inOrder).front()->request;
    const auto bySender = [&](const Send* s) { return s->request == sender; };
    const bool ofOneRequest =
        std::all_of(inOrder.begin(), inOrder.end(), bySender) && std::all_of(inTime.begin(), inTime.end(), bySender);
    recent_.push_back(Recent{frame, ofOneRequest ? sender : Bytes{}});

    if (!inOrder.empty()) inOrderFrom_ = inOrder.front()->order + 1;
    if (!inTime.empty() && oneRequest(inTime)) {
        Send* first = *std::min_element(inTime.begin(), inTime.end(),
                                        [](const Send* a, const Send* b) { return a->windowEnd < b->windowEnd; });
        first->struck = true;
    }

    const auto byAsked = [&](const Send* s) { return isAsked(*s); };
    const bool onlyAsked =
        std::all_of(inOrder.begin(), inOrder.end(), byAsked) && std::all_of(inTime.begin(), inTime.end(), byAsked);
    if (onlyAsked) {
        answer_ = std::move(frame);  // a later one in the same read is the same request's too
        return;
    }
    const bool alsoAsked =
        std::any_of(inOrder.begin(), inOrder.end(), byAsked) || std::any_of(inTime.begin(), inTime.end(), byAsked);
    if (!alsoAsked) return;  // another request's reply
    tied_ = true;
}

void OwedReplies::keepStray(std::span<const std::uint8_t> bytes) {
    if (!done_.sent) return;
    // What an unanswered exchange keeps of what came instead: the longest frame.
    const std::size_t room = mb::kRtuLongestFrame - std::min(mb::kRtuLongestFrame, strays_.size());
    strays_.insert(strays_.end(), bytes.begin(),
                   bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
}

void OwedReplies::forgetSettled() {
    std::erase_if(sends_, [&](const Send& s) { return !owedInOrder(s) && (s.struck || s.windowEnd < lastRead_); });
}

bool OwedReplies::isRival(const Send& s) const { return !isAsked(s) && mb::rtuRequestsAlike(s.request, request_); }

OwedReplies::Sends OwedReplies::rivalsInTime(Time now) const {
    Sends rivals;
    for (const Send& s : sends_) {
        if (isRival(s) && owedInTime(s, now)) rivals.push_back(&s);
    }
    return rivals;
}

OwedReplies::Sends OwedReplies::rivalsInOrder() const {
    Sends rivals;
    for (const Send& s : sends_) {
        if (isRival(s) && owedInOrder(s)) rivals.push_back(&s);
    }
    return rivals;
}

bool OwedReplies::spokeSinceAnyWentOut(const Sends& sends) const {
    return spokeAt_ && std::any_of(sends.begin(), sends.end(), [&](const Send* s) { return *spokeAt_ >= s->at; });
}

const OwedReplies::Send* OwedReplies::unansweredMarker() const {
    const auto it =
        std::find_if(sends_.begin(), sends_.end(), [&](const Send& s) { return s.order == markerOrder_ && !s.struck; });
    return it != sends_.end() ? &*it : nullptr;
}

std::optional<OwedReplies::Time> OwedReplies::askedWindowsEnd(Time now) const {
    std::optional<Time> end;
    for (const Send& s : sends_) {
        if (isAsked(s) && owedInTime(s, now)) end = std::max(end.value_or(pastWindow(s)), pastWindow(s));
    }
    return end;
}

std::optional<OwedReplies::Time> OwedReplies::busyWithUntil(const Send& s) const {
    if (!repliedAt_ || *repliedAt_ < s.at + readTimeout_ || !owedInOrder(s)) return std::nullopt;
    return *repliedAt_ + window_;
}

std::optional<OwedReplies::Time> OwedReplies::listenOutEnd(Time now) const {
    std::optional<Time> end = askedWindowsEnd(now);
    for (const Send& s : sends_) {
        if (!isAsked(s)) continue;
        if (const std::optional<Time> next = busyWithUntil(s); next && *next > now)
            end = std::max(end.value_or(*next), *next);
    }
    return end;
}

std::optional<OwedReplies::Pending> OwedReplies::markerRequest() const {
    // The whole identity read when it can be told apart, else a shorter one that can.
    for (int count = marker_.count; count >= 1; --count) {
        mb_MbClass m;
        m.preparePdu(marker_.function, marker_.address, count);
        m.prepareAdu(mb_MB_TYPE_RTU, slave());
        const auto alike = [&](std::span<const std::uint8_t> other) { return mb::rtuRequestsAlike(m.aduBuf, other); };
        if (std::none_of(sends_.begin(), sends_.end(), [&](const Send& s) { return alike(s.request); })) {
            return Pending{m.aduBuf, static_cast<std::size_t>(mb_MbClass::getResponseExpectedBytes(
                                         mb_MB_TYPE_RTU, marker_.function, count))};
        }
    }
    return std::nullopt;
}

}  // namespace transport
