#include "link/transport/owed_replies.h"

#include <algorithm>
#include <utility>

#include "link/modbus.h"

namespace transport {

namespace {

using Step = OwedReplies::Step;

Step step(Step::Kind kind) {
    Step s;
    s.kind = kind;
    return s;
}
Step listen(OwedReplies::Time until) {
    Step s = step(Step::Kind::Listen);
    s.until = until;
    return s;
}
Step send(bool clean) {
    Step s = step(Step::Kind::Send);
    s.clean = clean;
    return s;
}

}  // namespace

void OwedReplies::clear() {
    owed_.clear();
    lately_.clear();
    window_ = 2 * readTimeout_;
    carry_.clear();
    lastFrame_.clear();
    behind_ = false;
    lastFrameAt_.reset();
    answering_ = false;
    dirty_ = false;
}

void OwedReplies::begin(std::span<const std::uint8_t> request, std::size_t replyBytes) {
    ++exchange_;
    request_.assign(request.begin(), request.end());
    replyBytes_ = replyBytes;
    sentOnce_ = false;
    flushed_ = false;
    listening_ = Listening::Reply;
    heard_ = false;
    askAgainAt_.reset();
    answer_.reset();
}

bool OwedReplies::identical(const Sent& s) const { return s.request == request_; }

bool OwedReplies::alike(const Sent& s) const { return !identical(s) && mb::rtuRequestsAlike(s.request, request_); }

namespace {
// Requests kept to recognise a reply that came after its window.
constexpr std::size_t kLately = 16;
}  // namespace

void OwedReplies::expire(Time now) {
    for (auto it = owed_.begin(); it != owed_.end();) {
        if (it->until <= now) {
            forget(it);
        } else {
            ++it;
        }
    }
}

// A request owes nothing any more (answered, or its window is over); it is still recognised for
// a while.
void OwedReplies::forget(std::vector<Sent>::iterator it) {
    lately_.push_back(std::move(*it));
    if (lately_.size() > kLately) lately_.erase(lately_.begin());
    owed_.erase(it);
}

bool OwedReplies::askedLately(std::span<const std::uint8_t> frame) const {
    return std::any_of(lately_.begin(), lately_.end(),
                       [&](const Sent& s) { return mb::rtuReplyAlike(frame, s.request, s.replyBytes); });
}

void OwedReplies::lengthenWindows() {
    window_ = std::min(2 * window_, 8 * readTimeout_);
    for (Sent& s : owed_) s.until = std::max(s.until, s.at + window_);
}

// The latest end of the windows of this request's sends that ended in silence (ours), or of the
// other requests' that its reply could pass for.
OwedReplies::Time OwedReplies::latestUntil(bool ours) const {
    Time latest{};
    for (const Sent& s : owed_) {
        if (ours ? identical(s) && s.silenced : alike(s)) latest = std::max(latest, s.until);
    }
    return latest;
}

// Whether a reply an owed one could pass for may still come, and something came since it was
// sent (the controller answers: its reply comes soon or not at all).
bool OwedReplies::others(Time now) const {
    std::optional<Time> first;
    for (const Sent& s : owed_) {
        if (s.until > now && alike(s)) first = first ? std::min(*first, s.at) : s.at;
    }
    return first && lastFrameAt_ && *lastFrameAt_ >= *first;
}

OwedReplies::Step OwedReplies::next(Time now) {
    if (answer_) {
        Step answer = step(Step::Kind::Answer);
        answer.reply = std::exchange(*answer_, {});
        return answer;
    }
    expire(now);
    if (dirty_) return step(Step::Kind::Drain);
    if (!sentOnce_) {
        if (owed_.empty()) {
            carry_.clear();  // nothing is owed: what waits on the line answers nothing asked
            return send(true);
        }
        if (!flushed_) {
            flushed_ = true;  // first all that came meanwhile
            listening_ = Listening::Flush;
            return listen(now);
        }
        const bool retry =
            std::any_of(owed_.begin(), owed_.end(), [&](const Sent& s) { return identical(s) && s.silenced; });
        if (retry && answering_) {
            listening_ = Listening::Own;
            return listen(latestUntil(true));
        }
        if (others(now)) {
            listening_ = Listening::Others;
            return listen(latestUntil(false));
        }
        return send(false);
    }
    listening_ = Listening::Reply;
    if (askAgainAt_) {
        if (now >= *askAgainAt_) {
            askAgainAt_.reset();
            return send(false);
        }
        return listen(*askAgainAt_);
    }
    if (now >= deadline_) {
        // Silence: the reply stays owed.
        for (Sent& s : owed_) {
            if (s.exchange == exchange_) s.silenced = true;
        }
        return step(Step::Kind::Answer);
    }
    return listen(deadline_);
}

void OwedReplies::sent(Time at) {
    owed_.push_back(Sent{request_, replyBytes_, at, at + window_, false, exchange_});
    sentOnce_ = true;
    deadline_ = at + readTimeout_;
    behind_ = false;
}

void OwedReplies::drained() {
    dirty_ = false;
    carry_.clear();
    behind_ = false;
}

OwedReplies::Fit OwedReplies::fit(std::span<const std::uint8_t> frame, Time at) const {
    bool ours = false;
    bool theirs = false;
    for (const Sent& s : owed_) {
        if (s.at > at || s.until <= at || !mb::rtuReplyAlike(frame, s.request, s.replyBytes)) continue;
        (identical(s) ? ours : theirs) = true;
    }
    if (ours) return theirs ? Fit::Either : Fit::Ours;
    return theirs ? Fit::Others : Fit::None;
}

// The frame answered one of the owed requests it fits (ours: of this request; else of the
// others, when they are all one request). The one whose window ends first goes: the ones left
// then end no earlier than the request truly left, whichever it was.
void OwedReplies::take(Time at, bool ours, std::span<const std::uint8_t> frame) {
    std::vector<std::vector<Sent>::iterator> fitting;
    for (auto it = owed_.begin(); it != owed_.end(); ++it) {
        if (it->at > at || it->until <= at || identical(*it) != ours) continue;
        if (mb::rtuReplyAlike(frame, it->request, it->replyBytes)) fitting.push_back(it);
    }
    if (fitting.empty()) return;
    const bool oneRequest = std::all_of(fitting.begin(), fitting.end(),
                                        [&](const auto& it) { return it->request == fitting.front()->request; });
    if (!oneRequest) return;  // which one answered is not known: all stay owed
    if (ours && window_ > 2 * readTimeout_) {
        // A controller that answers after the windows: the frame is rather the reply of this
        // request's send whose window ended in silence; the one sent since stays owed.
        const auto ghost =
            std::find_if(lately_.begin(), lately_.end(), [&](const Sent& s) { return s.silenced && identical(s); });
        if (ghost != lately_.end()) {
            lately_.erase(ghost);
            return;
        }
    }
    forget(*std::min_element(fitting.begin(), fitting.end(),
                             [](const auto& a, const auto& b) { return a->until < b->until; }));
}

void OwedReplies::onFrame(Bytes frame, Time at) {
    lastFrameAt_ = at;
    answering_ = true;
    heard_ = true;
    switch (fit(frame, at)) {
        case Fit::Ours:
            take(at, true, frame);
            answer_ = std::move(frame);
            return;
        case Fit::Others:
            take(at, false, frame);  // another request's late reply: dropped
            return;
        case Fit::Either:
            // Not told apart: asked again once no other request's reply can come.
            if (sentOnce_) {
                Time latest = askAgainAt_.value_or(Time{});
                for (const Sent& s : owed_) {
                    if (!identical(s) && s.at <= at && s.until > at &&
                        mb::rtuReplyAlike(frame, s.request, s.replyBytes)) {
                        latest = std::max(latest, s.until);
                    }
                }
                askAgainAt_ = latest;
            }
            return;
        case Fit::None:
            if (askedLately(frame)) {
                lengthenWindows();  // a reply after its window: dropped
                return;
            }
            // No request's reply: once asked, it is this request's, broken (the check says how),
            // and its send owes nothing any more.
            if (sentOnce_) {
                forgetOwnFirstEnding();
                answer_ = std::move(frame);
            }
            return;
    }
}

void OwedReplies::onBroken(Bytes bytes) {
    dirty_ = true;
    if (!sentOnce_) return;
    // The start of a reply that only this request can have sent: its reply came, broken, and the
    // rest goes with the drain. Otherwise every request it could start stays owed.
    const auto begins = [&](const Sent& s) { return mb::rtuReplyMayStart(bytes, s.request, s.replyBytes); };
    const bool ours =
        std::any_of(owed_.begin(), owed_.end(), begins) &&
        std::none_of(owed_.begin(), owed_.end(), [&](const Sent& s) { return !identical(s) && begins(s); });
    if (ours) forgetOwnFirstEnding();
    answer_ = std::move(bytes);
}

// A broken reply of this request came, from one of its sends, which is not known: the one whose
// window ends first goes, so the ones left end no earlier than the send truly unanswered.
void OwedReplies::forgetOwnFirstEnding() {
    auto first = owed_.end();
    for (auto it = owed_.begin(); it != owed_.end(); ++it) {
        if (identical(*it) && (first == owed_.end() || it->until < first->until)) first = it;
    }
    if (first != owed_.end()) forget(first);
}

void OwedReplies::came(std::span<const std::uint8_t> bytes, Time at) {
    if (!bytes.empty()) {
        if (listening_ == Listening::Flush) flushed_ = false;  // until the line has nothing more
        carry_.insert(carry_.end(), bytes.begin(), bytes.end());
    }
    cut(at);
    if (!bytes.empty() || answer_ || dirty_) return;
    // Nothing more by the listen's deadline.
    behind_ = false;
    if (!carry_.empty() && listening_ != Listening::Flush) {
        onBroken(std::exchange(carry_, {}));  // a part of a reply, cut by the deadline
    } else if (listening_ == Listening::Own && !heard_) {
        answering_ = false;  // the earlier window listened out in silence
    }
}

// The whole frames read (kept, when one answered the exchange, for the next), one by one.
void OwedReplies::cut(Time at) {
    while (!answer_ && !dirty_ && !carry_.empty()) {
        const std::optional<std::size_t> length = mb::rtuReplyLength(carry_);
        if (!length || (*length > 0 && carry_.size() < *length)) return;  // more to come
        if (*length == 0) {
            onBroken(std::exchange(carry_, {}));  // bytes no reply starts with
            return;
        }
        Bytes frame(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(*length));
        carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(*length));
        // A copy right behind the frame before it (a gateway that repeats) is no reply of its own:
        // one already here, or one that comes before the line goes quiet.
        const bool copy = behind_ && frame == lastFrame_;
        behind_ = true;
        while (carry_.size() >= frame.size() && std::equal(frame.begin(), frame.end(), carry_.begin())) {
            carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(frame.size()));
        }
        if (copy) continue;
        lastFrame_ = frame;
        onFrame(std::move(frame), at);
    }
}

}  // namespace transport
