#include "link/transport/owed_replies.h"

#include <algorithm>
#include <stdexcept>
#include <string>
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

OwedReplies::OwedReplies(std::chrono::milliseconds readTimeout, MarkerRead marker,
                         std::chrono::nanoseconds characterTime)
    : readTimeout_(readTimeout),
      window_(2 * readTimeout),
      marker_(marker),
      characterTime_(characterTime),
      gap_(characterTime * 7 / 2 + kLongestHandOver + kHandOverMargin),
      // Each write: a window waited out and a read time-out caught up before it, its time on the line
      // (the longest frame) and the margin, a read time-out for its reply; then a window and a read
      // time-out before the end.
      longest_(kMostWritesPerTry * (window_ + 2 * readTimeout_ +
                                    characterTime * static_cast<long long>(mb::kRtuLongestFrame) + kLateOnLine) +
               window_ + readTimeout_) {}

void OwedReplies::begin(std::span<const std::uint8_t> request, std::size_t replyBytes) {
    ex_ = Exchange{};
    ex_.request.assign(request.begin(), request.end());
    ex_.replyBytes = replyBytes;
}

void OwedReplies::expect(Step::Kind kind, const char* event) {
    if (ex_.due != kind) throw std::logic_error(std::string("owed replies: ") + event + " out of order");
    ex_.due.reset();
}

OwedReplies::Step OwedReplies::next(Time now) {
    // A Send or Listen is followed by what came of it first; a Return or Unsettled, by begin().
    if (ex_.due)
        throw std::logic_error("owed replies: a step asked for before the last one was done, or after the end");
    if (ex_.taken) {
        if (leftUnanswered_ == ex_.request) leftUnanswered_.clear();
        Step answer;
        answer.reply = *std::exchange(ex_.taken, std::nullopt);
        return end(std::move(answer));
    }
    forgetSettled();
    // A listen-out that has heard nothing from the controller so far counts it silent.
    if (ex_.phase == Phase::ListeningOut && !ex_.spoke) silent_ = true;
    if (const std::optional<Time> until = waitsUntil(now)) return listen(ex_.phase, *until);
    return decide(now);
}

// Until when the phase's wait goes on at `now`; none when it is over.
std::optional<OwedReplies::Time> OwedReplies::waitsUntil(Time now) const {
    const Time timeOut = ex_.left + readTimeout_;  // of the exchange's last send
    switch (ex_.phase) {
        case Phase::ListeningOut: return listenOutEnd(now);
        case Phase::Marking:
            // Its reply, not only the rivals', is waited for (a controller that answers one request at
            // a time is busy with the marker until then).
            return markerOwed() != nullptr && now < timeOut ? std::optional(timeOut) : std::nullopt;
        case Phase::Awaiting: return !ex_.tied && now < timeOut ? std::optional(timeOut) : std::nullopt;
        case Phase::Deciding:    // nothing: decide() picks the next step
        case Phase::WaitingOut:  // decide() waits anew while a rival may answer
        case Phase::CatchingUp:  // a read at a time: lineQuiet() says when it is over
            return std::nullopt;
    }
    throw std::logic_error("owed replies: a phase without its wait");
}

// The rules of the header's table, in its order.
OwedReplies::Step OwedReplies::decide(Time now) {
    Act act = Act::Send;  // rule 5
    std::optional<Pending> marker;
    if (ex_.sent && !ex_.tied) {
        act = Act::GiveUp;  // rule 1: Awaiting ended untied, at its time-out
    } else if (std::optional<Step> wait = waitOut(now)) {
        return std::move(*wait);  // rules 2 and 3
    } else if (spokeSinceAnyHanded(rivals())) {
        // Rule 4: a rival still owed (in order: one owed only in time has not heard the controller
        // since, or its window is over and the read up to now forgets it). A second marker's need
        // leaves the line unsettled (the first one's reply would have settled everything sent before).
        if (!ex_.marked) marker = markerRequest();
        act = marker ? Act::Mark : Act::Unsettle;
    }
    // What writes or ends goes on a quiet line only.
    if (!lineQuiet()) return catchUp(now);
    switch (act) {
        case Act::GiveUp: return giveUp();
        case Act::Mark: return sendMarker(std::move(*marker));
        case Act::Unsettle: return unsettled();
        case Act::Send: return send();
    }
    throw std::logic_error("owed replies: a rule without its step");
}

// Rules 2 and 3: the request held back while replies that could pass for its own may still come.
std::optional<OwedReplies::Step> OwedReplies::waitOut(Time now) {
    if (!ex_.sent && !silent_ && leftUnanswered_ == ex_.request) {
        if (const std::optional<Time> end = listenOutEnd(now)) return listen(Phase::ListeningOut, *end);
    }
    const Rivals inTime = rivals(now);
    if (!spokeSinceAnyHanded(inTime)) return std::nullopt;
    Time end = now;
    for (const Send* s : inTime) end = std::max(end, pastWindow(*s));
    return listen(Phase::WaitingOut, end);
}

OwedReplies::Step OwedReplies::listen(Phase phase, Time until) {
    ex_.phase = phase;
    ex_.due = Step::Kind::Listen;
    return listenStep(until);
}

// The exchange is over with `step` (a Return or Unsettled): nothing but begin() comes next.
OwedReplies::Step OwedReplies::end(Step step) {
    ex_.due = step.kind;
    return step;
}

// Whether the line lets the exchange act (write, or end): caught up, and nothing arriving. The
// catching up's reads wait until then (catchUp()), so its last one found nothing.
bool OwedReplies::lineQuiet() const { return ex_.phase == Phase::CatchingUp && lastReadEmpty_; }

// Since when the line has been heard silent: the last bytes read, or the port opened (what came
// while it was closed is not known).
OwedReplies::Time OwedReplies::quietSince() const { return std::max(lastBytes_, portOpenedAt_); }

bool OwedReplies::waitsForGap() const { return !sends_.empty() || !carry_.empty() || !endedFrame_ || ex_.caughtBytes; }

// Catching up reads until the line is quiet. The bytes of one frame come closer together than a
// gap, however a USB adapter hands them over, so while anything is owed a read must find nothing
// for a gap; on a line that owes nothing too, when the last bytes read were not the end of a frame
// (a frame's start held, a copy right behind a reply, the rest of a broken one, noise) or came while
// catching up. Else one read that finds nothing will do.
OwedReplies::Step OwedReplies::catchUp(Time now) {
    if (ex_.phase != Phase::CatchingUp) ex_.catchUpFrom = now;
    const Time until = waitsForGap() ? quietSince() + gap_ : now;
    return listen(Phase::CatchingUp, std::clamp(until, now, std::max(now, ex_.catchUpFrom + readTimeout_)));
}

OwedReplies::Step OwedReplies::send() {
    Step s;
    s.kind = Step::Kind::Send;
    s.request = ex_.request;
    ex_.pending = Pending{ex_.request, ex_.replyBytes, false};
    ex_.phase = Phase::Awaiting;
    ex_.due = Step::Kind::Send;
    ex_.sent = true;
    ex_.tied = false;
    ex_.strays.clear();
    return s;
}

OwedReplies::Step OwedReplies::sendMarker(Pending marker) {
    ex_.marked = true;
    Step s;
    s.kind = Step::Kind::Send;
    s.request = marker.request;
    ex_.pending = std::move(marker);
    ex_.phase = Phase::Marking;
    ex_.due = Step::Kind::Send;
    return s;
}

OwedReplies::Step OwedReplies::giveUp() {
    leftUnanswered_ = ex_.request;
    // What came instead of a reply, for the caller's check to refuse and name.
    Bytes got = ex_.strays;
    got.resize(std::min(got.size(), ex_.replyBytes));
    const mb::RtuFrameFound whole = mb::findRtuFrame(got, slave());
    if (whole.length == got.size() && mb::rtuReplyAlike(got, ex_.request, ex_.replyBytes)) got.clear();
    Step answer;
    answer.reply = std::move(got);
    return end(std::move(answer));
}

OwedReplies::Step OwedReplies::unsettled() {
    leftUnanswered_ = ex_.request;
    Step s;
    s.kind = Step::Kind::Unsettled;
    return end(std::move(s));
}

void OwedReplies::sent(Time handed, Time drained) {
    expect(Step::Kind::Send, "sent()");
    // A frame of its shape read before it was handed to the port has copies only among frames that
    // begin before then.
    for (Recent& r : recent_) {
        if (mb::rtuReplyAlike(r.frame, ex_.pending.request, ex_.pending.replyBytes)) r.shapeHanded = handed;
    }
    record(handed, drained);
}

void OwedReplies::mayHaveSent(Time handed, Time failed) {
    expect(Step::Kind::Send, "mayHaveSent()");
    record(handed, failed);
}

void OwedReplies::record(Time handed, Time drained) {
    if (ex_.pending.marker) ex_.marker = nextOrder_;
    // A drain may return before the request has left (a USB adapter's does), and a request written
    // then waits in the adapter behind the one still on the line: its window, and its time-out,
    // count from when it has left, and the adapter may put it on the line a little late.
    lastLeft_ = std::max(handed, lastLeft_) + std::chrono::duration_cast<Time::duration>(
                                                  characterTime_ * static_cast<long long>(ex_.pending.request.size()));
    const Time left = std::max(drained, lastLeft_ + kLateOnLine);
    ex_.left = left;
    sends_.push_back(
        Send{nextOrder_++, std::move(ex_.pending.request), ex_.pending.replyBytes, handed, left, left + window_});
}

void OwedReplies::failed() {
    if (ex_.due == Step::Kind::Return || ex_.due == Step::Kind::Unsettled)
        throw std::logic_error("owed replies: failed() after the exchange ended");
    leftUnanswered_ = ex_.request;
    ex_.due = Step::Kind::Return;  // over, unanswered: only begin() comes next
}

OwedReplies::Time OwedReplies::deadline(Time begun) const {
    return std::max(begun, lastLeft_ + kLateOnLine) + std::chrono::duration_cast<Time::duration>(longest_);
}

void OwedReplies::portOpened(Time at) {
    // Bytes held are a frame's start, or noise: its rest may still be arriving.
    if (!carry_.empty()) endedFrame_ = false;
    carry_.clear();
    chunks_.clear();
    portOpenedAt_ = at;
}

std::size_t OwedReplies::owedSends() const {
    return static_cast<std::size_t>(
        std::count_if(sends_.begin(), sends_.end(), [&](const Send& s) { return !settled(s); }));
}

void OwedReplies::came(std::span<const std::uint8_t> bytes, Time at) {
    expect(Step::Kind::Listen, "came()");
    const Arrived arrived{lastRead_, at, !lastReadEmpty_};
    // A frame's bytes come without a pause: what is held from before a gap's silence joins nothing.
    if (bytes.empty() && at >= lastBytes_ + gap_) drop(carry_.size());
    lastRead_ = at;
    lastReadEmpty_ = bytes.empty();
    if (!bytes.empty()) {
        lastBytes_ = at;
        if (ex_.phase == Phase::CatchingUp) ex_.caughtBytes = true;
        if (holdsReplyStart(bytes, slave())) spoke(at);
        carry_.insert(carry_.end(), bytes.begin(), bytes.end());
        chunks_.push_back(Chunk{bytes.size(), arrived});
    }
    // Every whole frame read now is counted now, also behind the one that answers; each is judged
    // from the read of its first byte.
    while (!carry_.empty()) {
        const mb::RtuFrameFound found = mb::findRtuFrame(carry_, slave());
        if (found.start > 0) endedFrame_ = false;
        drop(found.start);
        if (found.length == 0) break;
        const Arrived first = chunks_.front().arrived;
        Bytes frame(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(found.length));
        consume(found.length);
        count(std::move(frame), first, at);
        endedFrame_ = true;
    }
    forgetCopies();
}

// The first `bytes` held are no frame's: strays.
void OwedReplies::drop(std::size_t bytes) {
    keepStray(std::span(carry_).first(bytes));
    consume(bytes);
}

// The first `bytes` held are read out, and the chunks they came in with them.
void OwedReplies::consume(std::size_t bytes) {
    carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(bytes));
    for (std::size_t n = bytes; n > 0;) {
        const std::size_t of = std::min(n, chunks_.front().bytes);
        n -= of;
        if ((chunks_.front().bytes -= of) == 0) chunks_.erase(chunks_.begin());
    }
}

// A frame read before a request of its shape was handed to the port can have copies only among
// frames that begin before then: it is forgotten once no byte is held.
void OwedReplies::forgetCopies() {
    std::erase_if(recent_, [&](const Recent& r) { return r.shapeHanded && chunks_.empty(); });
}

void OwedReplies::spoke(Time at) {
    spokeAt_ = at;
    silent_ = false;
    ex_.spoke = true;
}

void OwedReplies::count(Bytes frame, const Arrived& first, Time at) {
    spoke(at);
    const Recent* copy = copyOf(frame, first);
    const bool work = atWork(frame, copy);
    if (work) workedAt_ = at;
    if (copy != nullptr) {
        if (work && copy->request == ex_.request) ex_.taken = std::move(frame);
        return;
    }
    const Senders senders = sendersOf(frame, first);
    if (senders.inOrder.empty() && senders.inTime.empty()) {
        keepStray(frame);  // no owed request's reply
        return;
    }
    const Bytes& request = (senders.inOrder.empty() ? senders.inTime : senders.inOrder).front()->request;
    recent_.push_back(Recent{frame, senders.allOf(request) ? request : Bytes{}, std::nullopt});
    // The read of its first byte shows that its earliest possible sender had left the line by then:
    // when that is the last request written, the next one queues behind it no longer.
    if (senders.earliest() + 1 == nextOrder_) lastLeft_ = std::min(lastLeft_, first.by);
    settle(senders);
    attribute(std::move(frame), senders);
}

// A copy: identical to a frame read since a request of its shape was last handed to the port before
// its first byte was read.
const OwedReplies::Recent* OwedReplies::copyOf(const Bytes& frame, const Arrived& first) const {
    const auto it = std::find_if(recent_.begin(), recent_.end(), [&](const Recent& r) {
        return r.frame == frame && (!r.shapeHanded || *r.shapeHanded >= first.by);
    });
    return it != recent_.end() ? &*it : nullptr;
}

// Whether a frame shows the controller at work on an owed send, as a listen-out counts it: the reply
// of one, or a copy while a send of its request may still be answered (it may be that send's).
bool OwedReplies::atWork(const Bytes& frame, const Recent* copy) const {
    return std::any_of(sends_.begin(), sends_.end(), [&](const Send& s) {
        return copy != nullptr ? s.request == copy->request && !s.struck
                               : mb::rtuReplyAlike(frame, s.request, s.replyBytes);
    });
}

// The sends of its shape handed to the port before its first byte was read.
OwedReplies::Senders OwedReplies::sendersOf(const Bytes& frame, const Arrived& first) {
    Senders senders;
    for (Send& s : sends_) {
        if (s.handed > first.by || !mb::rtuReplyAlike(frame, s.request, s.replyBytes)) continue;
        if (owedInOrder(s)) senders.inOrder.push_back(&s);
        if (!s.struck && first.mayBeInside(s.windowEnd)) senders.inTime.push_back(&s);
    }
    return senders;
}

bool OwedReplies::Senders::allOf(const Bytes& request) const {
    return allSendsOf(inOrder, request) && allSendsOf(inTime, request);
}

unsigned long long OwedReplies::Senders::earliest() const {
    const auto first = [](const std::vector<Send*>& sends) {
        return sends.empty() ? ~0ULL : sends.front()->order;  // in order of sends
    };
    return std::min(first(inOrder), first(inTime));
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
    if (senders.allOf(ex_.request)) {
        ex_.taken = std::move(frame);  // a later one in the same read is the same request's too
    } else if (std::any_of(senders.inOrder.begin(), senders.inOrder.end(),
                           [&](const Send* s) { return isAsked(*s); })) {
        // The asked request's last send is owed in order until a frame settles it.
        ex_.tied = true;
        ex_.tiedOnce = true;
    }
}

void OwedReplies::keepStray(std::span<const std::uint8_t> bytes) {
    // What an unanswered exchange keeps of what came instead: the longest frame.
    Bytes& strays = ex_.strays;
    const std::size_t room = mb::kRtuLongestFrame - std::min(mb::kRtuLongestFrame, strays.size());
    strays.insert(strays.end(), bytes.begin(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
}

void OwedReplies::forgetSettled() {
    std::erase_if(sends_, [&](const Send& s) { return settled(s); });
}

// Another request whose reply could pass for the asked one's: one of its shape; once a frame tied
// the asked one with another, also any of its function (an exception passes for any of them).
bool OwedReplies::isRival(const Send& s) const {
    return !isAsked(s) &&
           (mb::rtuRequestsAlike(s.request, ex_.request) || (ex_.tiedOnce && s.request[1] == ex_.request[1]));
}

OwedReplies::Rivals OwedReplies::rivals(std::optional<Time> inTimeAt) const {
    Rivals rivals;
    for (const Send& s : sends_) {
        if (isRival(s) && (!inTimeAt || owedInTime(s, *inTimeAt))) rivals.push_back(&s);
    }
    return rivals;
}

bool OwedReplies::spokeSinceAnyHanded(const Rivals& sends) const {
    return spokeAt_ && std::any_of(sends.begin(), sends.end(), [&](const Send* s) { return *spokeAt_ >= s->handed; });
}

const OwedReplies::Send* OwedReplies::markerOwed() const {
    const auto it =
        std::find_if(sends_.begin(), sends_.end(), [&](const Send& s) { return s.order == ex_.marker && !s.struck; });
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
    if (!workedAt_ || *workedAt_ < s.left + readTimeout_ || !owedInOrder(s)) return std::nullopt;
    return *workedAt_ + window_;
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
