#pragma once
// Which Modbus RTU frame answers which request. An RTU reply carries nothing that ties it to its
// request, and a controller may answer after the read time-out: a reply that comes up to one
// more read time-out after its request's time-out must never answer another request, whatever
// order the controller answers in.
//
// This book keeps the requests whose reply may still come, is told what the serial exchange
// sent, what came and when, and says what the exchange does next. It does no I/O and reads no
// clock: every call carries the time, so its rule is tested on a virtual clock.
//
// The rule:
//   - Every request sent owes its reply from its send until its send + two read time-outs (its
//     window), unless a frame was taken as its reply. Requests whose replies look alike (same
//     function and length; a write's echo: same address and count) are not told apart by what
//     comes; identical requests are one request (any reply of one answers another).
//   - While replies are owed, what came meanwhile is read and counted before a request goes out.
//   - A frame that can be the reply of the request asked and of no other owed request is taken.
//     One that can be another owed request's reply only is dropped (it costs no attempt). One
//     that can be either is not taken: the request is asked again once the other windows are
//     over. A frame no owed request explains is refused (the caller's check sees it).
//   - A request made again after its exchange ended in silence is not sent again while the
//     controller answers: the earlier window is listened out first, and a reply that comes in it
//     is the answer. After a listen in silence the controller counts as silent and requests go
//     out at once, so a silent controller's failure costs no more waiting.
//   - Before another request whose reply an owed one could pass for, the book waits for the owed
//     ones to come or their windows to end, when anything has come since they were sent;
//     otherwise (a silent controller) the request goes out at once.
//   - A copy that comes right behind a frame (the same bytes, before the line went quiet or a
//     request went out) is dropped; a part of a reply or bytes that are no reply make the next
//     request wait until the line is quiet. A part that only the request asked can have begun is
//     its reply, broken; any other part or bytes are no request's.
//   - A frame that fits none of the owed requests but one asked lately is a reply that came after
//     its window (a controller that answers one request at a time queues a request sent while it
//     is busy). It is dropped, and the windows of this line are doubled, up to eight read
//     time-outs, so that such a controller's replies are waited for, not asked for again.
// Nothing is ever counted as answered that may not have been: dropping a frame uncounted only
// makes the book wait or ask more.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace transport {

class OwedReplies {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Time = std::chrono::steady_clock::time_point;

    explicit OwedReplies(std::chrono::milliseconds readTimeout) : readTimeout_(readTimeout), window_(2 * readTimeout) {}

    // What the exchange does next.
    struct Step {
        enum class Kind {
            Drain,   // drop what comes until the line is quiet, then drained()
            Send,    // write the request (clean: drop what came in first), then sent()
            Listen,  // read what comes until `until` at the latest, then came()
            Answer,  // the exchange is over: `reply` (empty: silence; else the check judges it)
        };
        Kind kind = Kind::Answer;
        bool clean = false;
        Time until{};
        Bytes reply;
    };

    // A new exchange: `request`, whose reply is `replyBytes` long.
    void begin(std::span<const std::uint8_t> request, std::size_t replyBytes);
    Step next(Time now);
    void sent(Time at);
    // The line was quiet once more: what came was dropped.
    void drained();
    // Bytes read at `at` (empty: nothing came by the listen's deadline).
    void came(std::span<const std::uint8_t> bytes, Time at);
    // The caller refused the answer, or the line failed: the next request waits for quiet.
    void spoiled() { dirty_ = true; }
    // The port opened or closed: nothing is owed, and nothing is known of the controller.
    void clear();

private:
    struct Sent {
        Bytes request;
        std::size_t replyBytes = 0;
        Time at;
        Time until;             // no reply of it comes after this
        bool silenced = false;  // its exchange ended in silence
        unsigned long exchange = 0;
    };
    enum class Fit { None, Ours, Others, Either };

    void expire(Time now);
    bool identical(const Sent& s) const;
    bool alike(const Sent& s) const;
    bool others(Time now) const;
    Time latestUntil(bool ours) const;
    Fit fit(std::span<const std::uint8_t> frame, Time at) const;
    void take(Time at, bool ours, std::span<const std::uint8_t> frame);
    void onFrame(Bytes frame, Time at);
    void onBroken(Bytes bytes);
    void forgetOwnFirstEnding();
    void cut(Time at);

    void forget(std::vector<Sent>::iterator it);
    bool askedLately(std::span<const std::uint8_t> frame) const;
    void lengthenWindows();

    std::chrono::milliseconds readTimeout_;
    std::chrono::milliseconds window_;  // from a send to the end of its reply's window
    std::vector<Sent> owed_;
    std::vector<Sent> lately_;         // sent lately, owing nothing any more; newest last
    Bytes carry_;                      // read past the last whole frame
    Bytes lastFrame_;                  // the frame cut last
    bool behind_ = false;              // bytes kept coming since it, and nothing was sent
    std::optional<Time> lastFrameAt_;  // when a whole frame last came
    bool answering_ = false;           // the controller answers: no listen in silence since a frame
    bool dirty_ = false;

    // The exchange.
    unsigned long exchange_ = 0;  // one more each time
    Bytes request_;
    std::size_t replyBytes_ = 0;
    enum class Listening { Flush, Own, Others, Reply };
    bool sentOnce_ = false;
    bool flushed_ = false;
    Listening listening_ = Listening::Reply;
    bool heard_ = false;  // a whole frame came in this exchange
    Time deadline_{};
    std::optional<Time> askAgainAt_;
    std::optional<Bytes> answer_;
};

}  // namespace transport
