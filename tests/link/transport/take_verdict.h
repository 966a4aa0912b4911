#pragma once
// Whose reply an exchange took, and whether the promise of owed RTU replies excuses it: one
// verdict for the table rows (owed_replies_test.cpp) and the schedule explorer.
//
// Where a taken frame came from is looked up, not inferred: its bytes are found in what the line
// delivered since the port was last opened, ending in the exchange's last read, and the arrivals
// they came from say whose it is:
//   - bytes of one reply as the controller wrote it (one arrival, or the parts of one reply): that
//     send's reply, or a copy of it where they lie in a copy;
//   - bytes of more than one arrival (noise, a broken reply or part of one, that another arrival's
//     bytes complete into a sound CRC): a frame forged by the line, unless a read found nothing for
//     a gap between two of its bytes (a frame has no pause inside: those join nothing);
//   - not there: bytes the line never delivered as one run in that read (strays joined), or a
//     frame read in an earlier exchange.
// Where the same bytes lie there more than once they cannot be told apart: the kindest reading.
// The promise, in the book's words (owed_replies.h, and the README):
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
// The verdict excuses those limits and nothing else, each judged at one point, the first byte of the
// frame it takes:
//   - a copy whose first byte reaches the tool after the next request of its shape was written: read
//     after a request of its shape was written, and its write did not fail, after the reply itself
//     was read (or was lost unread where the book could not read it: the port opened again while the
//     adapter still held it at the last write);
//   - a copy of a reply the tool lost to a pause inside it that an adapter slower than the rule is
//     built for made: bytes of the one run the controller wrote, read with a gap's silence between
//     them; whenever the copy comes (a pause the controller made is a part of a frame: a copy of that
//     reply is judged by the copy limit alone);
//   - a frame the line forges;
//   - what such a frame leaves over, a forged one taken and a copy under that limit read in the
//     exchange, taken or not: the replies of the request that took it (of each of its sends so far,
//     and again whenever it takes one of those replies); of the sends it settles in order (a forged
//     frame's: those before its earliest possible sender owed in order, the first write its shape
//     fits that no reply read by then had settled; a copy's: every write before it), whose replies
//     had not been read by then; and of the requests written behind its earliest possible sender,
//     owed in order or in time (a write its shape fits whose reply, or the reply of a later send of
//     its request, had not been read by then, inside its window as the line has it), when that was
//     the last written, while it was still on the line. Any of these, or a copy of one, may be taken
//     by a later request, whatever its write did, which then leaves its own replies over too;
//   - from a controller that answers in any order, a reply past its window, and what its take
//     leaves over: a schedule with any reply past its window is judged in request order's terms only
//     (schedule_explorer.cpp).
// A reply comes inside its window when the line hands its last byte over by its send + two read
// time-outs: the book sees only reads, and an adapter hands a reply over up to a latency after it
// has come.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rtu_wire.h"
#include "virtual_line.h"

namespace linktest {

class TakeJudge {
public:
    enum class Kind {
        None,       // nothing taken
        Own,        // the reply of a send of the asked request, or a copy of it
        Copy,       // excused: another request's copy, read after a request of its shape was written
        Forged,     // excused: a frame the line forged
        Unclaimed,  // excused: a reply such a take left over
        Wrong,      // another request's reply, or a frame nobody sent
        Joined,     // bytes joined across a silence the book saw
        Unfound,    // not in the exchange's last read as one run
    };
    struct Take {
        Kind kind = Kind::None;
        int send = -1;  // whose reply (a forged frame: whose bytes begin it); -1: nobody's
        bool copy = false;
        bool another = false;          // `send` is not a send of the asked request
        bool limit = false;            // a copy under the limit, or forged
        VirtualLine::Time handedAt{};  // when its last byte was handed over
        std::size_t head = 0;          // the delivery of its first byte
        // The promise holds for it.
        bool kept() const { return kind != Kind::Wrong && kind != Kind::Joined && kind != Kind::Unfound; }
    };

    // `gap`: a read that finds nothing this long after the last bytes came is a silence no frame has.
    // `window`: a send's reply comes in time up to this long after its request has left (two read
    // time-outs).
    TakeJudge(const VirtualLine& line, std::chrono::nanoseconds gap, std::chrono::nanoseconds window)
        : line_(line), gap_(gap), window_(window) {}
    void gap(std::chrono::nanoseconds gap) { gap_ = gap; }

    // An exchange begins: what the line delivers from here on is its.
    void begin() { from_ = line_.delivered().size(); }
    // It ended, having taken `frame` (the whole frame; empty: none) for `request`. Every exchange
    // is judged, as the copies it read may leave replies over.
    Take judge(std::span<const std::uint8_t> request, std::span<const std::uint8_t> frame) {
        const auto& all = line_.delivered();
        const bool readNothing = all.size() == from_;
        lateCopies();
        if (frame.empty()) return {};
        Take best{Kind::Unfound};
        if (readNothing || all.size() <= line_.streamFrom()) return best;
        // The stream since the port was last opened, as far back as a frame ending in the last read can
        // begin, with where each delivery's bytes begin in it.
        std::size_t first = all.size();
        while (first > line_.streamFrom() && all[first - 1].read == all.back().read) --first;
        std::size_t before = 0;
        while (first > line_.streamFrom() && before + 1 < frame.size()) before += all[--first].piece.length;
        stream_.clear();
        starts_.clear();
        first_ = first;
        for (std::size_t i = first; i < all.size(); ++i) {
            const std::span<const std::uint8_t> bytes = line_.bytes(all[i].piece);
            starts_.push_back(stream_.size());
            stream_.insert(stream_.end(), bytes.begin(), bytes.end());
        }
        const std::size_t m = frame.size();
        int bestRank = 3;
        for (std::size_t end = std::max(before + 1, m); end <= stream_.size(); ++end) {
            if (stream_[end - 1] != frame.back() ||
                !std::equal(frame.begin(), frame.end(), stream_.begin() + static_cast<std::ptrdiff_t>(end - m))) {
                continue;
            }
            const Take t = whose(request, end - m, end);
            const int rank = t.kind == Kind::Own ? 0 : t.kept() ? 1 : 2;
            if (rank <= bestRank) {
                best = t;
                bestRank = rank;
            }
        }
        // The reply it took left over: a later request may take it in turn; a forged frame, taken for
        // a reply, settles the sends before its earliest possible sender too; and a frame under a limit
        // dates the requests written behind its sender too early.
        if (best.kind == Kind::Copy || best.kind == Kind::Forged || best.kind == Kind::Unclaimed ||
            (best.kind == Kind::Own && (best.limit || unclaimed(best.send)))) {
            leaveOver(request);
        }
        if (best.kind == Kind::Forged) {
            leaveOverBeforeSender(frame, best.head);
            leaveOverBehind(frame, best.head);
        }
        return best;
    }

    // Whether what a take under a stated limit leaves over holds send `send`'s reply (so far).
    bool leftOver(int send) const { return unclaimed(send); }

    // Whether replies of two requests look alike: function and length (a write's: address and
    // count); any exception alike for one function.
    static bool sameShape(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, bool exception) {
        if (rtu::function(a) != rtu::function(b)) return false;
        if (exception) return true;
        if (rtu::function(a) == 16) return rtu::address(a) == rtu::address(b) && rtu::count(a) == rtu::count(b);
        return rtu::count(a) == rtu::count(b);
    }

private:
    // The delivery the byte at `at` of the stream came in.
    std::size_t owner(std::size_t at) const {
        const auto it = std::upper_bound(starts_.begin(), starts_.end(), at);
        return first_ + static_cast<std::size_t>(it - starts_.begin()) - 1;
    }
    // Whose the bytes [begin, end) of the stream are.
    Take whose(std::span<const std::uint8_t> request, std::size_t begin, std::size_t end) const {
        const auto& all = line_.delivered();
        const std::size_t head = owner(begin);
        const VirtualLine::Arrival& arrival = line_.arrival(all[head].piece);
        const std::size_t byte = all[head].piece.offset + (begin - starts_[head - first_]);
        bool oneReply = true;
        bool joined = false;
        Take t;
        t.head = head;
        for (std::size_t i = head; i <= owner(end - 1); ++i) {
            const VirtualLine::Origin& o = line_.arrival(all[i].piece).origin;
            oneReply =
                oneReply && (all[i].piece.arrival == all[head].piece.arrival || (o == arrival.origin && o.send >= 0));
            joined = joined || (i > head && silenceBetween(all[i - 1].readAt, all[i].readAt));
            t.handedAt = std::max(t.handedAt, all[i].handedAt);
        }
        t.send = arrival.origin.send;
        t.copy = oneReply && arrival.copyAt(byte);
        t.another = t.send < 0 || !std::ranges::equal(line_.request(t.send), request);
        t.limit = !oneReply || (t.copy && copyUnderLimit(t.send, head));
        if (joined) {
            t.kind = Kind::Joined;
        } else if (!oneReply) {
            t.kind = Kind::Forged;
        } else if (t.send < 0) {
            t.kind = Kind::Wrong;
        } else if (!t.another) {
            t.kind = Kind::Own;
        } else if (t.limit) {
            t.kind = Kind::Copy;
        } else {
            t.kind = unclaimed(t.send) ? Kind::Unclaimed : Kind::Wrong;
        }
        return t;
    }
    // Whether a read found nothing a gap or more after bytes read at `from`, before `to`.
    bool silenceBetween(VirtualLine::Time from, VirtualLine::Time to) const {
        const auto& empty = line_.emptyReads();
        const auto it = std::lower_bound(empty.begin(), empty.end(), from + gap_);
        return it != empty.end() && *it < to;
    }

    // The stated limits, exactly: a copy of send `k`'s reply whose first byte was read (delivery
    // `copy`) after a request of its shape was written, and its write did not fail, after the
    // reply itself was read, or lost unread where the book could not read it (the port opened again
    // while the adapter held it; one handed over before a write is read before it, as the book reads
    // the line before it writes); or a copy of a reply the book lost to a pause an adapter slower than
    // the rule is built for made inside it, whenever it comes: bytes of the one run the controller
    // wrote, read with a gap's silence between them (an adapter the rule is built for hands a run
    // over without one; a pause the controller made is a part of a frame, which the copy limit alone
    // judges).
    bool copyUnderLimit(int k, std::size_t copy) const {
        const auto& all = line_.delivered();
        std::optional<std::size_t> replyRead;
        std::optional<std::size_t> lastPiece;  // the delivery of the reply's bytes read last
        for (std::size_t i = 0; i < copy; ++i) {
            const VirtualLine::Arrival& a = line_.arrival(all[i].piece);
            if (a.origin != VirtualLine::Origin{k, false} || a.copyAt(all[i].piece.offset)) continue;
            if (lastPiece && all[*lastPiece].piece.arrival == all[i].piece.arrival &&
                silenceBetween(all[*lastPiece].readAt, all[i].readAt))
                return true;
            lastPiece = i;
            replyRead = all[i].writesBefore;
        }
        for (const VirtualLine::Lost& l : line_.lost()) {
            if (!replyRead && l.held && line_.arrivals()[l.arrival].origin == VirtualLine::Origin{k, false} &&
                l.writesBefore <= all[copy].writesBefore)
                replyRead = l.writesBefore;
        }
        if (!replyRead) return false;
        const auto& writes = line_.writes();
        for (std::size_t w = *replyRead; w < all[copy].writesBefore && w < writes.size(); ++w) {
            if (writes[w].ok && sameShape(writes[w].bytes, line_.request(k), exception(all[copy]))) return true;
        }
        return false;
    }
    // Whether a delivery is of an exception (its arrival's function byte).
    bool exception(const VirtualLine::Delivery& d) const {
        const transport::Bytes& whole = line_.arrival(d.piece).bytes;
        return whole.size() > 1 && (whole[1] & 0x80) != 0;
    }
    // The delivery that read the first byte of a copy, when `d` is one: the copy's own first byte,
    // or where a reply's copy right behind it begins.
    bool firstOfCopy(const VirtualLine::Delivery& d) const {
        const VirtualLine::Arrival& a = line_.arrival(d.piece);
        const std::size_t start = a.origin.copy ? 0 : a.copyFrom;
        return start >= d.piece.offset && start < d.piece.offset + d.piece.length;
    }
    // The frame a copy's first delivery holds the start of: the arrival's bytes from the copy on.
    std::span<const std::uint8_t> copied(const VirtualLine::Delivery& d) const {
        const VirtualLine::Arrival& a = line_.arrival(d.piece);
        return std::span(a.bytes).subspan(a.origin.copy ? 0 : std::min(a.copyFrom, a.bytes.size()));
    }
    // Whether the reply to write `w` had been read whole before delivery `before`.
    bool replyReadBefore(std::size_t w, std::size_t before) const {
        const std::optional<int> k = line_.sendOf(w);
        return k && replyReadBefore(*k, before);
    }
    bool replyReadBefore(int k, std::size_t before) const {
        const auto& all = line_.delivered();
        for (std::size_t i = 0; i < before; ++i) {
            const VirtualLine::Arrival& a = line_.arrival(all[i].piece);
            const std::size_t replyEnd = std::min(a.bytes.size(), a.copyFrom);
            if (a.origin == VirtualLine::Origin{k, false} && all[i].piece.offset + all[i].piece.length >= replyEnd)
                return true;
        }
        return false;
    }

    // A copy under the limit, its first byte read in this exchange, may be counted as the reply of
    // any send its shape fits that was owed then (written, whether or not the controller had heard
    // it yet), and so settle every send before that one and date the requests written behind it too
    // early: what it leaves over, taken or not.
    void lateCopies() {
        const auto& all = line_.delivered();
        for (std::size_t i = from_; i < all.size(); ++i) {
            const VirtualLine::Origin& o = line_.arrival(all[i].piece).origin;
            if (o.send >= 0 && firstOfCopy(all[i]) && copyUnderLimit(o.send, i)) {
                leaveOverBefore(i);
                leaveOverBehind(copied(all[i]), i);
            }
        }
        from_ = all.size();
    }
    // The sends made before delivery `d` whose replies had not been read by then: a frame counted
    // as the reply of one of them, or of a later one, settles them, and their replies are left
    // over.
    void leaveOverBefore(std::size_t d) {
        for (std::size_t w = 0; w < line_.delivered()[d].writesBefore; ++w) {
            if (!replyReadBefore(w, d)) unclaimed_.push_back(w);
        }
    }
    // A frame's earliest possible sender owed in order, its first byte read in delivery `d`: the first
    // write its shape fits, before then, that no reply read by then had settled in order (none of its own
    // or of a later write). What the frame settles in order ends there.
    std::optional<std::size_t> earliestInOrder(std::span<const std::uint8_t> frame, std::size_t d) const {
        const std::size_t writes = line_.delivered()[d].writesBefore;
        std::size_t settled = 0;  // every write before it had a reply of its own or a later one read
        for (std::size_t w = 0; w < writes; ++w) {
            if (replyReadBefore(w, d)) settled = w + 1;
        }
        for (std::size_t w = settled; w < writes; ++w) {
            if (fits(frame, line_.writes()[w].bytes)) return w;
        }
        return std::nullopt;
    }
    // Its earliest possible sender at all: owed in order, or still owed in time, a write its shape fits
    // whose own reply (or one of its request's later sends') had not been read by then, inside its
    // window. A window counts from when the request had left the line, as the line has it: the book's
    // reckoning ends no earlier, so no write counts here that the book does not count.
    std::optional<std::size_t> earliestSender(std::span<const std::uint8_t> frame, std::size_t d) const {
        const VirtualLine::Delivery& at = line_.delivered()[d];
        const std::optional<std::size_t> inOrder = earliestInOrder(frame, d);
        for (std::size_t w = 0; w < inOrder.value_or(at.writesBefore); ++w) {
            const VirtualLine::Write& x = line_.writes()[w];
            if (!fits(frame, x.bytes) || answeredBefore(w, d)) continue;
            const VirtualLine::Time left = std::max(x.onWire, x.at + line_.wireTime(x.bytes.size()));
            if (at.readAt <= left + window_) return w;
        }
        return inOrder;
    }
    // Whether a reply of write `w`'s request, of it or of a send of it after it, had been read whole
    // before delivery `before`: the book counts a send answered in time then.
    bool answeredBefore(std::size_t w, std::size_t before) const {
        for (std::size_t v = w; v < line_.delivered()[before].writesBefore; ++v) {
            if (std::ranges::equal(line_.writes()[v].bytes, line_.writes()[w].bytes) && replyReadBefore(v, before))
                return true;
        }
        return false;
    }
    // The sends a forged frame settles in order: those before its earliest possible sender owed in order
    // whose replies had not been read by then.
    void leaveOverBeforeSender(std::span<const std::uint8_t> frame, std::size_t d) {
        const std::optional<std::size_t> sender = earliestInOrder(frame, d);
        for (std::size_t w = 0; sender && w < *sender; ++w) {
            if (!replyReadBefore(w, d)) unclaimed_.push_back(w);
        }
    }
    // A frame under a limit whose earliest possible sender is the last request written before its first
    // byte was read (delivery `d`) shows that one had left the line by then: the requests written behind
    // it while it was still on the line have their windows dated too early. An earlier send still owed,
    // in order or in time, shows nothing of the last one.
    void leaveOverBehind(std::span<const std::uint8_t> frame, std::size_t d) {
        const std::size_t writes = line_.delivered()[d].writesBefore;
        const std::optional<std::size_t> sender = earliestSender(frame, d);
        if (sender && *sender + 1 == writes && line_.writes()[*sender].heard)
            behind_.push_back({writes, line_.writes()[*sender].onWire});
    }
    // Whether a frame passes for the reply of `request`: its function (any exception of it), a read's
    // count, a write's address and count.
    static bool fits(std::span<const std::uint8_t> frame, std::span<const std::uint8_t> request) {
        if (frame.size() < 3 || (frame[1] & 0x7F) != rtu::function(request)) return false;
        if ((frame[1] & 0x80) != 0) return true;
        if (rtu::function(request) == 16) {
            return frame.size() >= 6 && rtu::get16(frame, 2) == rtu::address(request) &&
                   rtu::get16(frame, 4) == rtu::count(request);
        }
        return frame[2] == 2 * rtu::count(request);
    }
    // Whether send `send`'s reply was left over (by its write).
    bool unclaimed(int send) const {
        const std::size_t w = line_.writeIndexOf(send);
        return std::find(unclaimed_.begin(), unclaimed_.end(), w) != unclaimed_.end() ||
               std::any_of(behind_.begin(), behind_.end(),
                           [&](const Behind& b) { return w >= b.first && line_.writes()[w].at < b.onLine; });
    }
    // The sends of a request that took a reply not its own's, or its own by a limit (each written
    // so far, heard yet or not): their own replies are left over, and a later request may take them.
    void leaveOver(std::span<const std::uint8_t> request) {
        for (std::size_t w = 0; w < line_.writes().size(); ++w) {
            if (std::ranges::equal(line_.writes()[w].bytes, request)) unclaimed_.push_back(w);
        }
    }

    const VirtualLine& line_;
    std::chrono::nanoseconds gap_;
    std::chrono::nanoseconds window_;
    std::size_t from_ = 0;
    std::vector<std::size_t> unclaimed_;  // writes whose replies were left over
    // Writes from `first` on handed over before `onLine` (a request still on the line then): left over.
    struct Behind {
        std::size_t first;
        VirtualLine::Time onLine;
    };
    std::vector<Behind> behind_;
    std::vector<std::uint8_t> stream_;
    std::vector<std::size_t> starts_;  // of each delivery's bytes in stream_, from delivery first_
    std::size_t first_ = 0;
};

// Nothing goes out while a frame arrives that the book has begun to read: a request written then
// would garble it, and it, on a half-duplex line. `overlaps` counts the frames of the controller's
// on the wire while a request went out (one whose first bytes the book had not been handed yet is
// the line's); `begun` says which ones it had begun to read, each a broken rule.
struct WritesIntoFrames {
    long overlaps = 0;
    std::vector<std::string> begun;
};
inline WritesIntoFrames writesIntoFrames(const VirtualLine& line) {
    using Time = VirtualLine::Time;
    const auto ms = [&](Time t) {
        return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(t - line.start()).count());
    };
    const auto& all = line.delivered();
    // Each frame of the controller's: an arrival, or a reply and its copy right behind it apart.
    struct Frame {
        std::size_t arrival;
        std::size_t from;
        std::size_t to;
    };
    std::vector<Frame> frames;
    for (std::size_t id = 0; id < line.arrivals().size(); ++id) {
        const VirtualLine::Arrival& a = line.arrivals()[id];
        if (a.origin.send < 0 || a.bytes.empty()) continue;
        const std::size_t copy = std::min(a.copyFrom, a.bytes.size());
        frames.push_back({id, 0, copy});
        if (copy < a.bytes.size()) frames.push_back({id, copy, a.bytes.size()});
    }
    WritesIntoFrames found;
    for (std::size_t index = 0; index < line.writes().size(); ++index) {
        const VirtualLine::Write& w = line.writes()[index];
        if (!w.heard) continue;
        for (const Frame& f : frames) {
            const Time start = line.wireStart(f.arrival) + line.wireTime(f.from);
            const Time end = line.wireStart(f.arrival) + line.wireTime(f.to);
            if (start >= w.onWire || end <= w.begins) continue;
            ++found.overlaps;
            const bool begun = std::any_of(all.begin(), all.end(), [&](const VirtualLine::Delivery& d) {
                return d.piece.arrival == f.arrival && d.writesBefore <= index &&
                       d.piece.offset + d.piece.length > f.from && d.piece.offset < f.to;
            });
            if (begun) {
                found.begun.push_back("write " + std::to_string(index) + " went out at " + ms(w.at) +
                                      " ms while a frame it had begun to read was arriving (send " +
                                      std::to_string(line.arrivals()[f.arrival].origin.send) + "'s, until " + ms(end) +
                                      " ms)");
            }
        }
    }
    return found;
}

// Whether an arrival's last byte came inside the window of a send at `sent`: the line handed it
// over by then.
inline bool insideWindow(const VirtualLine& line, std::size_t arrival, VirtualLine::Time sent,
                         VirtualLine::Duration window) {
    return line.handedOver(arrival) - sent <= window;
}

}  // namespace linktest
