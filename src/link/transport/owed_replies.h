#pragma once
// Which Modbus RTU reply answers which request. An RTU reply carries nothing that ties it to its
// request: requests of one reply shape (function and length; for a write, the address and count it
// echoes) get replies that pass for each other's, and a controller may answer late.
//
// What it promises (the README and the verdict of the tests say it in the same words):
//   - A controller that answers the requests in the order it heard them, or not at all (it may miss
//     a request, lose a reply or answer any time later), on a line that adds noise, bytes with a
//     bad CRC, foreign frames and parts of frames: no reply, however late, is taken by another
//     request. A request made again may take its own earlier send's reply (the controller's data as
//     it was when it answered that send).
//   - A controller that answers in any order, on such a line: when every reply reaches the tool
//     inside its window (from when its request has left, two read time-outs), none is taken by
//     another request.
//   - Not kept:
//     - a copy whose first byte reaches the tool after the next request of its shape was written (a
//       USB adapter holds what comes until its latency timer fires before it hands it over, so a
//       copy that began on the line just before a request, or while the request was on the line,
//       may reach the tool after it and be taken for its reply);
//     - a frame the line forges (bytes of more than one arrival, noise or parts of replies, that
//       happen to make a whole frame with a sound CRC, which no check can tell from a reply);
//     - what such a frame leaves over, a forged one when it is taken and a copy whether or not it
//       is: the replies of the request that took it (of its sends before the take and after it);
//       the replies still to come of the sends it settles (a forged frame's: those before its
//       earliest possible sender; a copy's: any sent before it); and the replies of the requests
//       written behind its sender while that one was still on the line, whose windows it dates too
//       early. A later request may take any of these, or a copy of one, in turn (a request whose
//       write failed too: it may have gone out), and leave its own replies over too;
//     - from a controller that answers in any order, a reply past its window, and what its take
//       leaves over.
//   - Nothing goes out into a frame the tool has begun to read: before a request is written the
//     line is read until it has been quiet for a gap (3.5 characters plus 20 ms a USB adapter and
//     the host may take to hand bytes over; at 9600 baud 23.6 ms), or, on a line that owes nothing
//     and where the last bytes read ended a frame, until one read finds nothing. A frame whose
//     first bytes the adapter still holds is not seen, and a request may be written while it
//     arrives. A line that never falls quiet (a device that chatters without a pause) is waited for
//     one read time-out, 2 s, and the request then goes.
//   - The rule is built for a USB adapter whose latency timer is 16 ms at most (the usual setting),
//     and that puts a request on the line at most 2 ms after it was handed over. A slower one can
//     hold a frame's bytes past the gap, so that the tool sees a pause inside the frame. That frame
//     is lost, which costs a try; a request may be written while its rest arrives; and a copy of
//     it, whenever one comes, may be taken for the reply of a request of its shape, as the tool has
//     no frame to tell it by. One that puts a request on the line later makes its time-out and its
//     window end later than the tool reckons: a reply at either's very end may be missed, which
//     costs a try, and, from a controller that answers in any order, one at its window's end may be
//     taken by another request (measured with every request 3 ms late: a try lost in 0.3 % of the
//     schedules of either kind of controller, and a wrong reply taken in 0.03 % of those that
//     answer in any order; at 5 ms, 1.4 % and 0.1 %).
//
// How: the book keeps every send whose reply may still come, for both controllers at once.
// What comes (came()):
//   - Frames. A frame is a whole reply of the controller: its slave address, the length its header
//     announces, a sound CRC-16 (mb::findRtuFrame). Anything else read is a stray: it settles
//     nothing, and an exchange that ends unanswered hands back what of it came, never bytes that
//     would pass for its reply. A frame's bytes come without a pause, so bytes held from before a
//     silence the book has seen (a read that found nothing a gap after the last bytes came) join
//     nothing read after it, nor do bytes read before the port opened again. The gap is 3.5
//     characters, which separate frames on the line, plus what a USB adapter adds: it holds what
//     came up to its latency timer's 16 ms before it hands it over, and the host's own hand-over
//     takes a USB frame or a thread woken late (4 ms more).
//   - A frame is judged from the read of its first byte. Who may have sent it: a send of its shape
//     handed to the port before that read, still owed; a frame whose first byte came before a send
//     is not that send's reply. A copy: a frame identical to one read since a request of its shape
//     was last handed to the port, or before it when its own first byte came before it too; it
//     settles nothing. A write that failed leaves copies known: it is not known to have been handed
//     over.
//       Owed in order: until a frame comes that only it or a later send can have sent.
//       Owed in time: until a frame was counted as its reply, or its window is over (a frame read
//       now came after the read before, so its window is checked against that). A window counts
//       from when the request has left the line, as the book reckons it: its time on the line after
//       its write's start, or after the request written before it has left when that is later (it
//       waits in the adapter behind that one), and the 2 ms an adapter may take to put it on the
//       line (kLateOnLine); or when the port's drain returned, when that is later still (a USB
//       adapter's returns once the request is handed over, a serial port's once it has left). So
//       does its read time-out. That reckoning never runs ahead of what was read: a frame only the
//       last request written can have sent shows it had left by the read of the frame's first byte,
//       and the next request queues behind it no longer (a line faster than its baud rate, a pty or
//       a device that ignores the setting, answers before the reckoning says the request has left).
//   - What a frame settles. In order: its earliest possible sender, and every send before it (that
//     one answered, or a later one did and it never will). In time, when all its possible senders
//     are sends of one request: the one whose window ends first (the ones left end no earlier than
//     the one truly left, whichever answered).
//   - Whose a frame is. It answers the asked request when all its possible senders are sends of
//     that request (identical requests are one request); a copy answers it when it is its data
//     and a send of it is still owed. A frame that could also be another request's answers
//     nothing (a tie), and the request is asked again once its rivals are waited out and marked
//     out. A rival is another owed request whose replies pass for the asked one's (the same
//     function and count; a write: the same address and count); once a frame tied the asked
//     request, any other owed request of its function (an exception passes for any of them).
// What the exchange does (next()): it waits in a phase; when the wait is over, decide() takes its
// rules in this order, and the first that holds gives the next step:
//      when                                               then
//   1  the request was sent in this exchange, no frame   give up: the exchange ends unanswered
//      tied it, and its time-out is over
//   2  it was not sent in this exchange, its last        listen its earlier sends' windows out
//      exchange ended unanswered, the controller is not  (ListeningOut)
//      counted silent, and one of those windows (or a
//      queue the controller works through) is not over
//   3  a rival owed in time was handed to the port       wait until their windows are over
//      before the controller last spoke                  (WaitingOut), deciding anew at each read
//   4  a rival still owed was handed to the port         a marker (Marking); with none left, or
//      before the controller last spoke                  one sent already: Unsettled
//   5  otherwise                                         send the request (Awaiting)
// A step that writes or ends (rules 1, 4, 5) waits for a quiet line first (CatchingUp).
//   - Rule 2: a request made again after its exchange ended unanswered (a port error too) is not
//     sent while the controller answers: its earlier sends' windows are listened out first, and a
//     reply in them is the answer. A controller still sending replies after that send timed out,
//     and before it answered past it, works through a queue that send is in: the listen goes on a
//     window past the last of them. Such a reply is any frame of an owed send's shape, and a copy
//     while a send of its request is owed (it may be that send's). After a listen-out in which the
//     controller said nothing it counts as silent, and requests are sent at once until it speaks
//     again.
//   - Rules 3 and 4: a rival holds the request back while the controller speaks (it spoke since the
//     rival was handed to the port, at that very instant too): until the rival's window is over,
//     then, while the rival is still owed in order, until the reply to a marker (a read whose reply
//     no owed request can have), waited for one read time-out, shows that everything sent before it
//     has answered or never will. On a line silent since the rivals were handed to the port the
//     request is sent at once, and a frame that could be a rival's is not taken.
//   - Rule 4: a marker whose reply leaves a rival still owed in order (none came, or one that could
//     also be an earlier request's: exceptions of one function pass for each other's) leaves where
//     the line stands unknown: nothing can be taken, so the exchange ends without the request
//     (UnsettledError), as a try that failed. Each try sends a marker of its own: the identity
//     read, or the longest shorter one whose reply no owed send can have; with none left, the try
//     ends at once. The markers stay owed when the port opens again; a marker's reply, or the
//     identity read of a connect (the marker's own request), settles the line.
//   - A quiet line: nothing goes out into a frame the tool has begun to read. Before anything is
//     written, and before an exchange ends, the line is read until it is quiet: while anything is
//     owed, until a read finds nothing a gap after the last bytes came (or after the port opened:
//     what came while it was closed is not known); on a line that owes nothing too when the last
//     bytes read did not end a frame (a frame's start held, a copy right behind a reply, the rest
//     of a broken one, noise) or came while it was read, else until one read finds nothing. A line
//     that never falls quiet is read one read time-out at most; then until a read finds nothing at
//     once. What an adapter still holds is not seen: owing nothing, one empty read lets a request
//     be written while a frame begun on the line arrives (a gap's wait before every request would
//     slow every transfer and still miss a slower adapter).
//   - Bounds. A try writes three times at most (kMostWritesPerTry): a marker once (a second need
//     leaves the line unsettled), and the request once, then once more after a tie. For once a
//     frame tied it, every other owed request of its function is a rival, each sent before that
//     frame, so the controller spoke since: before the request is sent again each is waited out in
//     its window and, still owed in order, marked out. No owed send but the asked request's own
//     can then have sent a frame that passes for its reply (the exchange's own marker, when of its
//     function, is a rival too: owed still once the controller spoke again, it needs a second
//     marker, which leaves the line unsettled), so it cannot tie again. What is owed is every send
//     no frame has settled in order, and those still in their windows. On a line that stays silent
//     each try writes once (no marker, and no tie without a frame), so the list grows by one per
//     try; the first reply to a later send settles them all in order (a marker's, when one of them
//     holds a request back).
//   - An exchange's bound (longestExchange(), deadline()). Each of its writes waits before it at most
//     a window for the windows of earlier sends (rules 2 and 3) and a read time-out for a quiet line,
//     takes its time on the line (at most the longest frame's, and the margin) and waits a read
//     time-out for its reply; after the last, at most a window and a read time-out pass before it
//     ends. That is kMostWritesPerTry times (a window, two read time-outs, the longest frame's time
//     and the margin), and a window and a read time-out: 30.8 s at 9600 baud with the 2 s read
//     time-out. It counts from the exchange's start, or from when the requests written before it
//     have left, whichever is later. Only what comes without end, or longer than that, keeps an
//     exchange longer: a controller at work on a queue whose replies come less than a window apart
//     (each moves a listen-out on), a line that never falls quiet past the catch-up's read time-out
//     (reads that each find more). The exchange loop ends an exchange by its deadline whatever the
//     book does: a wait reaches no further, and a step still due there fails the try.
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
// all (the application's identity read, which connecting reads first). It changes nothing.
struct MarkerRead {
    constexpr MarkerRead(int fn, int at, int registers) : function(fn), address(at), count(registers) {}
    int function;
    int address;
    int count;
};

class OwedReplies {
public:
    using Bytes = std::vector<std::uint8_t>;
    using Time = std::chrono::steady_clock::time_point;

    static constexpr int kMostWritesPerTry = 3;
    // The longest a USB adapter holds what came before it hands it over (its latency timer), and a
    // margin for the host's own hand-over (a USB frame, a thread woken late).
    static constexpr std::chrono::milliseconds kLongestHandOver{16};
    static constexpr std::chrono::milliseconds kHandOverMargin{4};
    // How late a USB adapter may put a request on the line after the host handed it over (the next
    // USB frame or two): a window, and a time-out, hold this much past when the book reckons the
    // request has left.
    static constexpr std::chrono::milliseconds kLateOnLine{2};

    // `characterTime`: how long one character takes on the line (its bits at the baud rate).
    OwedReplies(std::chrono::milliseconds readTimeout, MarkerRead marker, std::chrono::nanoseconds characterTime);
    // A silence on a read longer than this is no pause inside a frame: 3.5 characters, which
    // separate frames on the line, plus what the hand-over adds.
    std::chrono::nanoseconds gap() const { return gap_; }

    // What the exchange does next.
    struct Step {
        enum class Kind {
            Send,       // write `request`, then sent()
            Listen,     // read what comes until `until` at the latest, then came()
            Return,     // the exchange is over: `reply` is the frame taken, or what came instead (the
                        // caller's check refuses it), or empty
            Unsettled,  // the exchange is over without its request: the marker went unanswered
        };
        Kind kind = Kind::Return;
        Bytes request;
        Time until{};
        Bytes reply;
    };

    // A new exchange of `request`, whose reply is `replyBytes` long.
    void begin(std::span<const std::uint8_t> request, std::size_t replyBytes);
    // Each Send and Listen step is followed by what came of it (sent() or mayHaveSent(), came())
    // before the next step is asked for, and a Return or Unsettled step by begin() (or portOpened()
    // between exchanges); an event out of that order is refused (std::logic_error). begin() is never
    // refused: a port error ends an exchange with its step still due.
    Step next(Time now);
    // The request of the last Send was handed to the port at `handed`, and its drain returned at
    // `drained` (a USB adapter's once the request is handed over: it has left the line no earlier than
    // its time on it after `handed`, whatever the drain said).
    void sent(Time handed, Time drained);
    // Its write failed at `failed`: it may have reached the controller, so its reply is owed, but it
    // is not known to have been handed over.
    void mayHaveSent(Time handed, Time failed);
    // Bytes read at `at`; empty: nothing came by the listen's deadline.
    void came(std::span<const std::uint8_t> bytes, Time at);
    // The exchange ended on a port error (its Send or Listen step failed): it is unanswered, and over
    // (only begin() comes next).
    void failed();
    // The latest an exchange begun at `begun` ends while the book keeps its rules (the header's
    // "Bounds"): a step still due then ends it as a try that failed (rtu_exchange.h).
    Time deadline(Time begun) const;
    // How long after it began, or after the requests written before it have left, whichever is later.
    std::chrono::nanoseconds longestExchange() const { return longest_; }
    // The port opened again at `at`: bytes read before cannot join bytes read after, and what came
    // while it was closed is not known, so a wait for a gap's silence counts from then; bytes held
    // when it closed may be a frame's start whose rest is still arriving, so the line is then quiet
    // only after that gap even when nothing is owed. What is owed stays owed: the controller may
    // still answer.
    void portOpened(Time at);
    // The read that shows where the line stands.
    const MarkerRead& marker() const { return marker_; }
    // Sends whose reply may still come (as of the last read).
    std::size_t owedSends() const;
    // Frames kept to tell their copies by.
    std::size_t framesKept() const { return recent_.size(); }

private:
    struct Send {
        unsigned long long order = 0;  // the line's order of sends
        Bytes request;
        std::size_t replyBytes = 0;
        Time handed{};        // handed to the port: a frame whose first byte was read earlier is no reply of it
        Time left{};          // left the line: its time-out and window count from then
        Time windowEnd{};     // the latest a reply in time comes
        bool struck = false;  // a frame was counted as its reply, for a controller that answers in time
    };
    // A frame read, the request it is the reply of (empty: it could be the reply of more than
    // one), and when a request of its shape was last handed to the port: a frame identical to it
    // whose first byte was read before then is a copy.
    struct Recent {
        Bytes frame;
        Bytes request;
        std::optional<Time> shapeHanded;
    };
    // What the next Send writes.
    struct Pending {
        Bytes request;
        std::size_t replyBytes = 0;
        bool marker = false;
    };
    // What each phase waits for, and until when (waitsUntil(): a time, or none when the wait is
    // over). Once it is over, decide() takes the rules of the header's table.
    //   Deciding      nothing                               over at once
    //   ListeningOut  rule 2: the request's earlier windows  listenOutEnd() (a frame that answers
    //                                                        the request ends the exchange first)
    //   WaitingOut    rule 3: the rivals' windows            over at once: rule 3 is taken anew
    //                                                        after every read
    //   Marking       rule 4: the marker's reply             a frame counted as its reply, or its
    //                                                        time-out
    //   Awaiting      rule 5: the request's reply            a frame that answers or ties it, or
    //                                                        its time-out (then rule 1)
    //   CatchingUp    a quiet line (the header's "A quiet    over at once: decide() reads on until
    //                 line")                                 the line is quiet (lineQuiet())
    enum class Phase { Deciding, ListeningOut, WaitingOut, Marking, Awaiting, CatchingUp };
    // When a frame read at `by` came: after `after`, or at it when that read stopped with more there.
    struct Arrived {
        Time after;
        Time by;
        bool atAfter;
        bool mayBeInside(Time windowEnd) const { return atAfter ? after <= windowEnd : after < windowEnd; }
    };
    // Owed sends of another request whose reply could pass for the asked one's.
    using Rivals = std::vector<const Send*>;
    // A run of the bytes held, all read by one read.
    struct Chunk {
        std::size_t bytes = 0;
        Arrived arrived;
    };
    // Who may have sent a frame.
    struct Senders {
        std::vector<Send*> inOrder;
        std::vector<Send*> inTime;
        bool allOf(const Bytes& request) const;  // every one is a send of `request`
        unsigned long long earliest() const;     // the order of the earliest (one at least)
    };
    // Everything of one exchange: begin() sets it whole.
    struct Exchange {
        Bytes request;
        std::size_t replyBytes = 0;
        Phase phase = Phase::Deciding;
        // The step handed out and not yet followed by what came of it; a Return or Unsettled: the
        // exchange is over, and only begin() comes next.
        std::optional<Step::Kind> due;
        bool sent = false;    // the asked request was sent (handed to the port)
        bool marked = false;  // a marker was sent
        Pending pending;
        Time left{};               // when its last send left the line: Marking and Awaiting time out from then
        Time catchUpFrom{};        // when the line's catching up began
        bool caughtBytes = false;  // bytes came while catching up
        std::optional<unsigned long long> marker;  // the order of its marker's send
        bool spoke = false;          // the controller spoke (a listen-out that heard nothing counts it silent)
        bool tied = false;           // a frame since the last send could be the asked one's or another's
        bool tiedOnce = false;       // a frame did so in this exchange
        Bytes strays;                // read since the last send, no owed request's reply
        std::optional<Bytes> taken;  // the frame that answers it
    };
    // What the rules pick (decide()).
    enum class Act { GiveUp, Mark, Unsettle, Send };

    // The waits, and the decisions at their end.
    std::optional<Time> waitsUntil(Time now) const;
    Step decide(Time now);
    std::optional<Step> waitOut(Time now);
    bool lineQuiet() const;
    bool waitsForGap() const;
    Time quietSince() const;
    Step catchUp(Time now);
    Step send();
    Step sendMarker(Pending marker);
    Step giveUp();
    Step unsettled();
    Step listen(Phase phase, Time until);
    Step end(Step step);
    void record(Time handed, Time drained);
    void expect(Step::Kind kind, const char* event);

    // What is owed.
    std::uint8_t slave() const { return ex_.request.empty() ? 0 : ex_.request.front(); }
    bool isAsked(const Send& s) const { return s.request == ex_.request; }
    bool owedInOrder(const Send& s) const { return s.order >= inOrderFrom_; }
    bool owedInTime(const Send& s, Time now) const { return !s.struck && now <= s.windowEnd; }
    bool settled(const Send& s) const { return !owedInOrder(s) && (s.struck || s.windowEnd < lastRead_); }
    // The first instant a reply of `s` is no longer in time: a wait that ends there has read all
    // that came inside the window, its end too.
    static Time pastWindow(const Send& s) { return s.windowEnd + Time::duration(1); }
    bool isRival(const Send& s) const;
    // The owed rivals; given a time, those owed in time then.
    Rivals rivals(std::optional<Time> inTimeAt = std::nullopt) const;
    bool spokeSinceAnyHanded(const Rivals& sends) const;  // the controller spoke once one was handed over
    const Send* markerOwed() const;  // this exchange's marker, while no frame was counted as its reply
    // The latest end of the windows of the asked request's sends still owed in time.
    std::optional<Time> askedWindowsEnd(Time now) const;
    // Until when a controller busy with a queue `s` is in may still answer it.
    std::optional<Time> busyWithUntil(const Send& s) const;
    std::optional<Time> listenOutEnd(Time now) const;
    std::optional<Pending> markerRequest() const;
    void forgetSettled();

    // What came.
    void spoke(Time at);
    void count(Bytes frame, const Arrived& first, Time at);
    void drop(std::size_t bytes);
    void consume(std::size_t bytes);
    void forgetCopies();
    const Recent* copyOf(const Bytes& frame, const Arrived& first) const;
    bool atWork(const Bytes& frame, const Recent* copy) const;
    Senders sendersOf(const Bytes& frame, const Arrived& first);
    void settle(const Senders& senders);
    void attribute(Bytes frame, const Senders& senders);
    void keepStray(std::span<const std::uint8_t> bytes);

    std::chrono::milliseconds readTimeout_;
    std::chrono::milliseconds window_;  // from a send to the end of its reply's window
    MarkerRead marker_;
    std::chrono::nanoseconds characterTime_;
    std::chrono::nanoseconds gap_;
    std::chrono::nanoseconds longest_;

    // The line.
    std::vector<Send> sends_;  // whose reply may still come, in order
    unsigned long long nextOrder_ = 0;
    unsigned long long inOrderFrom_ = 0;  // every send before it owes nothing in order
    Bytes carry_;                         // read past the last whole frame, from where one may begin
    std::vector<Chunk> chunks_;           // carry_'s bytes by the read that brought them
    std::vector<Recent> recent_;          // each had an owed sender, so the line's pace bounds them
    Time lastRead_{};                     // bytes read later came after it,
    bool lastReadEmpty_ = true;           // or at it when it ended with more there
    Time lastBytes_{};                    // the last read that brought bytes
    bool endedFrame_ = true;              // and they ended with a whole frame
    Time portOpenedAt_{};
    Time lastLeft_{};               // when the last request written left the line: the next one queues behind it
    std::optional<Time> spokeAt_;   // when the controller last spoke (a frame, or the start of one)
    std::optional<Time> workedAt_;  // when it last sent a frame that shows it at work (atWork())
    bool silent_ = true;            // a listen-out heard nothing from it, and it has not spoken since
    Bytes leftUnanswered_;          // the request whose last exchange ended without a reply

    Exchange ex_;
};

}  // namespace transport
