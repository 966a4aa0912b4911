#pragma once
// Which Modbus RTU reply answers which request. An RTU reply carries nothing that ties it to its
// request: requests of one reply shape (function and length; for a write, the address and count
// it echoes) get replies that pass for each other's, and a controller may answer late.
//
// The promise (connection.h and the README say it in the same words):
//   - A controller that answers the requests in the order it heard them, or not at all (it may
//     miss a request, lose a reply or answer any time later), on a line that adds noise, bytes
//     with a bad CRC, foreign frames and parts of frames: no reply, however late, is taken by
//     another request. A request made again may take its own earlier send's reply (the data is
//     the same).
//   - A controller that answers in any order, on such a line: when every reply comes inside its
//     window (its send + two read time-outs), none is taken by another request.
//   - Not kept: a copy of a reply that is read only after the next request went out; and, from a
//     controller that answers in any order, a reply past its window.
//
// The book keeps every send whose reply may still come, for both controllers at once:
//   - A frame is a whole reply frame of the controller: the slave address, the length its header
//     announces, a sound CRC-16 (mb::findRtuFrame). Anything else read is a stray: it settles
//     nothing, and what an exchange met of it is handed back when nothing answered.
//   - A frame could come from a send of its shape that went out before it was read and whose
//     reply is still owed, in order or in time:
//       in order: a send owes its reply until a frame comes that only it or a later send can have
//         sent (`inOrderFrom_`: every send before it owes nothing in order);
//       in time: until its window is over (a frame read in [lastRead, read] may have come at
//         lastRead, so the window is checked against that) or a frame struck it.
//   - A frame whose every possible sender is a send of the request asked answers it (identical
//     requests are one request). Whatever the frame answers: its earliest possible sender in
//     order owes nothing in order any more, nor does any send before it; when its possible
//     senders in time are all sends of one request, the one whose window ends first owes nothing
//     in time (the ones left end no earlier than the one truly left, whichever answered).
//   - A copy, a frame identical to one read since the last send of its shape, settles nothing.
//   - Before a request goes out, what came meanwhile is read. Another owed request whose reply
//     could pass for this one's (a rival) holds it back while the controller answers (a frame
//     came since the rival was sent): until the rival's window is over, then, when it is still
//     owed in order, until the reply to a marker request (a read whose reply no owed request can
//     have) shows that everything sent before the marker has answered or never will. On a line
//     silent since the rival was sent the request goes out at once, and a reply that could be
//     the rival's is not taken.
//   - A request made again after its exchange ended unanswered is not sent while the controller
//     answers: its earlier send's window is listened out first, and a reply in it is the answer.
//     After a listen-out in silence the controller counts as silent and requests go out at once.
//   - A frame that could be the asked request's or a rival's is not taken: the rival is waited
//     out (and marked out) as above; the request is asked again when its own time-out has passed
//     too.
// The book does no I/O and reads no clock: every call carries the time, so its rule is tested on
// a virtual clock.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace transport {

// The read that shows where a line stands: one the controller answers whenever it answers at
// all. The identity registers, which connecting reads first.
struct MarkerRead {
    int function = 4;
    int address = 125;
    int count = 15;
};

class OwedReplies {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Time = std::chrono::steady_clock::time_point;

    explicit OwedReplies(std::chrono::milliseconds readTimeout, MarkerRead marker = {});

    // What the exchange does next.
    struct Step {
        enum class Kind {
            Send,    // write `request` (clean: discard what waits on the line first), then sent()
            Listen,  // read what comes until `until` at the latest, then came()
            Answer,  // the exchange is over: `reply` is the frame taken, or what came instead (the
                     // caller's check refuses it), or empty
        };
        Kind kind = Kind::Answer;
        bool clean = false;
        Bytes request;
        Time until{};
        Bytes reply;
    };

    // A new exchange of `request`, whose reply is `replyBytes` long.
    void begin(std::span<const std::uint8_t> request, std::size_t replyBytes);
    Step next(Time now);
    // The request of the last Send went out at `at` (or may have: a write that failed).
    void sent(Time at);
    // Bytes read at `at`; empty: nothing came by the listen's deadline.
    void came(std::span<const std::uint8_t> bytes, Time at);
    // The exchange ended on a port error: it is unanswered.
    void failed();
    // The port opened at `at`: bytes read before cannot join bytes read after. What is owed
    // stays owed: the controller may still answer.
    void portOpened(Time at);

private:
    struct Send {
        unsigned long long order = 0;  // the line's order of sends
        Bytes request;
        std::size_t replyBytes = 0;
        Time at{};
        Time windowEnd{};     // the latest a reply in time comes
        bool struck = false;  // a frame was counted as its reply, for a controller that answers in time
    };
    enum class Phase {
        Reading,       // what came meanwhile, before anything is decided
        ListeningOut,  // the asked request's earlier window, before it is asked again
        WaitingOut,    // rivals' windows
        Marking,       // the marker sent: until its reply shows where the line stands
        Awaiting,      // the asked request sent: until its time-out
        Done,
    };
    using Sends = std::vector<const Send*>;

    // The decisions.
    // What the next Send writes.
    struct Pending {
        Bytes request;
        std::size_t replyBytes = 0;
    };

    Step decide(Time now);
    std::optional<Step> readFirst(Time now);
    Step sendAsked(Time now, bool again);
    Step sendMarker(Time now, Pending marker);
    Step giveUp();
    Step listen(Phase phase, Time until);

    // What is owed.
    bool asked(const Send& s) const { return s.request == request_; }
    bool owedInOrder(const Send& s) const { return s.order >= inOrderFrom_; }
    bool owedInTime(const Send& s, Time now) const { return !s.struck && s.windowEnd > now; }
    // Another request whose reply could pass for the asked one's, or that a frame tied with it.
    bool rival(const Send& s) const;
    Sends rivalsInTime(Time now) const;
    Sends rivalsInOrder() const;
    bool heardSince(const Sends& sends) const;
    bool markerOwed() const;  // the marker of this exchange has had no reply
    std::optional<Time> ownWindowEnd(Time now) const;
    std::optional<Pending> markerRequest() const;
    void forgetSettled();

    // What came: a frame read at `by` came after `after` (or at it, with `atAfter`).
    struct Arrived {
        Time after;
        Time by;
        bool atAfter;
        bool mayBeInside(Time windowEnd) const { return atAfter ? after <= windowEnd : after < windowEnd; }
    };
    void heard(Time at);  // the controller spoke
    void onFrame(Bytes frame, const Arrived& arrived);
    bool isCopy(const Bytes& frame) const;
    void stray(std::span<const std::uint8_t> bytes);

    std::chrono::milliseconds readTimeout_;
    std::chrono::milliseconds window_;  // from a send to the end of its reply's window
    MarkerRead marker_;

    // The line.
    std::vector<Send> sends_;  // whose reply may still come, in order
    unsigned long long nextOrder_ = 0;
    unsigned long long inOrderFrom_ = 0;  // every send before it owes nothing in order
    Bytes carry_;                         // read past the last whole frame
    std::vector<Bytes> recent_;           // frames read since the last send of their shape
    Time lastRead_{};                     // bytes read later came after it,
    bool lastReadEmpty_ = true;           // or at it when it ended with more there
    std::optional<Time> heardAt_;         // when the controller last spoke (a frame, or the start of one)
    bool answers_ = false;                // no listen-out in silence since it spoke
    Bytes unanswered_;                    // the request whose last exchange ended unanswered

    // The exchange.
    Bytes request_;
    std::size_t replyBytes_ = 0;
    Phase phase_ = Phase::Done;
    Time until_{};        // of the listen of the phase
    Time deadline_{};     // the asked request's time-out
    int readsFirst_ = 0;  // reads before the decision under way
    bool sentHere_ = false;
    bool listenedOut_ = false;
    bool marked_ = false;  // a marker sent in this exchange
    unsigned long long markerOrder_ = 0;
    bool heardInListen_ = false;
    int askedAgain_ = 0;
    bool doubted_ = false;                    // a frame since the last send could be the asked one's or a rival's
    std::vector<unsigned long long> doubts_;  // those rivals
    Pending pending_;
    Bytes strays_;  // read since the asked request's last send, no frame of any owed send
    std::optional<Bytes> answer_;
};

}  // namespace transport
