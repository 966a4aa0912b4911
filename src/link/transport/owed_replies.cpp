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
        // A length not known yet, or one announced: a reply begins there.
        if (mb::rtuReplyLength(bytes.subspan(i)) != std::size_t{0}) return true;
    }
    return false;
}

// Whether every one of `sends` is a send of `request`.
template <typename Send>
bool allSendsOf(const std::vector<Send*>& sends, const OwedReplies::Bytes& request) {
    return std::all_of(sends.begin(), sends.end(), [&](const Send* s) { return s->request == request; });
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
    phase_ = Phase::Deciding;
    done_ = {};
    tiedWith_.clear();
}

OwedReplies::Step OwedReplies::next(Time now) {
    if (answer_) {
        if (unanswered_ == request_) unanswered_.clear();
        Step answer;
        answer.reply = *std::exchange(answer_, std::nullopt);
        return answer;
    }
    forgetSettled();
    if (const std::optional<Time> until = waitsUntil(now)) return listen(phase_, *until);
    return decide(now);
}

// Until when the phase's wait goes on at `now`; none when it is over.
std::optional<OwedReplies::Time> OwedReplies::waitsUntil(Time now) {
    const Time timeOut = wrote_ + readTimeout_;  // of the phase's own write
    switch (phase_) {
        case Phase::ListeningOut:
            if (!spokeInListenOut_) answers_ = false;
            return listenOutEnd(now);
        case Phase::Marking:
            // Its reply, not only the rivals', is waited for (a controller that answers one request at
            // a time is busy with the marker until then).
            return unansweredMarker() != nullptr && now < timeOut ? std::optional(timeOut) : std::nullopt;
        case Phase::Awaiting: return !tied_ && now < timeOut ? std::optional(timeOut) : std::nullopt;
        default: return std::nullopt;  // Deciding, WaitingOut (decided anew), CatchingUp
    }
}

OwedReplies::Step OwedReplies::decide(Time now) {
    // Sent and not tied: Awaiting ends here only at the time-out.
    if (done_.sent && !tied_) return giveUp(now);
    if (!done_.sent && answers_ && unanswered_ == request_) {
        if (const std::optional<Time> end = listenOutEnd(now)) {
            spokeInListenOut_ = false;
            return listen(Phase::ListeningOut, *end);
        }
    }
    const Sends inTime = rivalsInTime(now);
    if (spokeSinceAnyWentOut(inTime)) {
        Time end = now;
        for (const Send* s : inTime) end = std::max(end, pastWindow(*s));
        return listen(Phase::WaitingOut, end);
    }
    // Then one still owed (in order: one owed only in time has not heard the controller since, or
    // its window is over and the read up to now forgets it): a marker; one still owed after it
    // leaves the line unsettled (the marker's reply would have settled everything sent before).
    if (spokeSinceAnyWentOut(rivals())) {
        if (done_.marked) return unsettled(now);
        std::optional<Pending> marker = markerRequest();
        return marker ? sendMarker(now, std::move(*marker)) : unsettled(now);
    }
    // Not sent yet; or tied with a rival that can no longer answer, so its own reply answers now.
    return send(now);
}

OwedReplies::Step OwedReplies::listen(Phase phase, Time until) {
    phase_ = phase;
    return listenStep(until);
}

// A read at the deadline `now` hands over what is there and comes back. The clock moves on while
// it reads, so catching up ends at its first read that finds nothing, not at one past `now`: a
// line at 9600 baud leaves one between any two bytes.
bool OwedReplies::caughtUp() const { return sends_.empty() || (lastReadEmpty_ && phase_ == Phase::CatchingUp); }

OwedReplies::Step OwedReplies::send(Time now) {
    if (!caughtUp()) return listen(Phase::CatchingUp, now);
    Step s;
    s.kind = Step::Kind::Send;
    // Nothing owed: whatever waits on the line answers nothing asked.
    s.clean = sends_.empty();
    if (s.clean) carry_.clear();
    s.request = request_;
    pending_ = Pending{request_, replyBytes_, false};
    phase_ = Phase::Awaiting;
    done_.sent = true;
    tied_ = false;
    strays_.clear();
    return s;
}

OwedReplies::Step OwedReplies::sendMarker(Time now, Pending marker) {
    if (!caughtUp()) return listen(Phase::CatchingUp, now);
    done_.marked = true;
    Step s;
    s.kind = Step::Kind::Send;
    s.request = marker.request;
    pending_ = std::move(marker);
    phase_ = Phase::Marking;
    return s;
}

OwedReplies::Step OwedReplies::giveUp(Time now) {
    if (!caughtUp()) return listen(Phase::CatchingUp, now);
    unanswered_ = request_;
    // What came instead of a reply, for the caller's check to refuse and name.
    Bytes got = strays_;
    got.insert(got.end(), carry_.begin(), carry_.end());
    got.resize(std::min(got.size(), replyBytes_));
    const mb::RtuFrameFound whole = mb::findRtuFrame(got, slave());
    if (whole.length == got.size() && mb::rtuReplyAlike(got, request_, replyBytes_)) got.clear();
    Step answer;
    answer.reply = std::move(got);
    return answer;
}

OwedReplies::Step OwedReplies::unsettled(Time now) {
    if (!caughtUp()) return listen(Phase::CatchingUp, now);
    unanswered_ = request_;
    Step s;
    s.kind = Step::Kind::Unsettled;
    return s;
}

void OwedReplies::sent(Time at) {
    std::erase_if(recent_,
                  [&](const Recent& r) { return mb::rtuReplyAlike(r.frame, pending_.request, pending_.replyBytes); });
    record(at);
}

void OwedReplies::mayHaveSent(Time at) { record(at); }

void OwedReplies::record(Time at) {
    if (pending_.marker) markerOrder_ = nextOrder_;
    wrote_ = at;
    sends_.push_back(Send{nextOrder_++, std::move(pending_.request), pending_.replyBytes, at, at + window_});
}

void OwedReplies::failed() { unanswered_ = request_; }

void OwedReplies::portOpened() { carry_.clear(); }

void OwedReplies::came(std::span<const std::uint8_t> bytes, Time at) {
    const Arrived arrived{lastRead_, at, !lastReadEmpty_};
    lastRead_ = at;
    lastReadEmpty_ = bytes.empty();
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
    const Recent* copy = copyOf(frame);
    const bool reply = isReply(frame, copy);
    if (reply) repliedAt_ = arrived.by;
    if (copy != nullptr) {
        if (reply && copy->request == request_) answer_ = std::move(frame);
        return;
    }
    const Senders senders = sendersOf(frame, arrived);
    if (senders.inOrder.empty() && senders.inTime.empty()) {
        keepStray(frame);  // no owed request's reply
        return;
    }
    const Bytes& first = (senders.inOrder.empty() ? senders.inTime : senders.inOrder).front()->request;
    recent_.push_back(Recent{frame, senders.allOf(first) ? first : Bytes{}});
    settle(senders);
    attribute(std::move(frame), senders);
}

const OwedReplies::Recent* OwedReplies::copyOf(const Bytes& frame) const {
    const auto it = std::find_if(recent_.begin(), recent_.end(), [&](const Recent& r) { return r.frame == frame; });
    return it != recent_.end() ? &*it : nullptr;
}

// Whether a frame is the controller at work, as a listen-out counts it.
bool OwedReplies::isReply(const Bytes& frame, const Recent* copy) const {
    return std::any_of(sends_.begin(), sends_.end(), [&](const Send& s) {
        return copy != nullptr ? s.request == copy->request && !s.struck
                               : mb::rtuReplyAlike(frame, s.request, s.replyBytes);
    });
}

OwedReplies::Senders OwedReplies::sendersOf(const Bytes& frame, const Arrived& arrived) {
    Senders senders;
    for (Send& s : sends_) {
        if (!mb::rtuReplyAlike(frame, s.request, s.replyBytes)) continue;
        if (owedInOrder(s)) senders.inOrder.push_back(&s);
        if (!s.struck && arrived.mayBeInside(s.windowEnd)) senders.inTime.push_back(&s);
    }
    return senders;
}

bool OwedReplies::Senders::allOf(const Bytes& request) const {
    return allSendsOf(inOrder, request) && allSendsOf(inTime, request);
}

void OwedReplies::settle(const Senders& senders) {
    if (!senders.inOrder.empty()) inOrderFrom_ = senders.inOrder.front()->order + 1;
    const std::vector<Send*>& inTime = senders.inTime;
    if (!inTime.empty() && allSendsOf(inTime, inTime.front()->request)) {
        Send* first = *std::min_element(inTime.begin(), inTime.end(),
                                        [](const Send* a, const Send* b) { return a->windowEnd < b->windowEnd; });
        first->struck = true;
    }
}

void OwedReplies::attribute(Bytes frame, const Senders& senders) {
    if (senders.allOf(request_)) {
        answer_ = std::move(frame);  // a later one in the same read is the same request's too
    } else if (std::any_of(senders.inOrder.begin(), senders.inOrder.end(),
                           [&](const Send* s) { return isAsked(*s); })) {
        // The asked request's last send is owed in order until a frame settles it.
        tied_ = true;
        for (const std::vector<Send*>* list : {&senders.inOrder, &senders.inTime}) {
            for (const Send* s : *list) {
                if (!isAsked(*s)) tiedWith_.push_back(s->order);
            }
        }
    }
}

void OwedReplies::keepStray(std::span<const std::uint8_t> bytes) {
    // What an unanswered exchange keeps of what came instead: the longest frame.
    const std::size_t room = mb::kRtuLongestFrame - std::min(mb::kRtuLongestFrame, strays_.size());
    strays_.insert(strays_.end(), bytes.begin(),
                   bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
}

void OwedReplies::forgetSettled() {
    std::erase_if(sends_, [&](const Send& s) { return !owedInOrder(s) && (s.struck || s.windowEnd < lastRead_); });
}

bool OwedReplies::isRival(const Send& s) const {
    return !isAsked(s) && (mb::rtuRequestsAlike(s.request, request_) ||
                           std::find(tiedWith_.begin(), tiedWith_.end(), s.order) != tiedWith_.end());
}

OwedReplies::Sends OwedReplies::rivalsInTime(Time now) const {
    Sends rivals;
    for (const Send& s : sends_) {
        if (isRival(s) && owedInTime(s, now)) rivals.push_back(&s);
    }
    return rivals;
}

OwedReplies::Sends OwedReplies::rivals() const {
    Sends rivals;
    for (const Send& s : sends_) {
        if (isRival(s)) rivals.push_back(&s);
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
    for (int count = marker_.count; count >= 1; --count) {
        mb_MbClass m;
        m.preparePdu(marker_.function, marker_.address, count);
        m.prepareAdu(mb_MB_TYPE_RTU, slave());
        const auto alike = [&](std::span<const std::uint8_t> other) { return mb::rtuRequestsAlike(m.aduBuf, other); };
        if (std::none_of(sends_.begin(), sends_.end(), [&](const Send& s) { return alike(s.request); })) {
            return Pending{
                m.aduBuf,
                static_cast<std::size_t>(mb_MbClass::getResponseExpectedBytes(mb_MB_TYPE_RTU, marker_.function, count)),
                true};
        }
    }
    return std::nullopt;
}

}  // namespace transport
