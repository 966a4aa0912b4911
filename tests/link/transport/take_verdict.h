#pragma once
// Whose reply an exchange took, and whether the promise of owed RTU replies excuses it: one
// verdict for the table rows (owed_replies_test.cpp) and the schedule explorer.
//
// Where a taken frame came from is looked up, not inferred: its bytes are found in what the line
// delivered since the port was last opened (or its input cleared), ending in the exchange's last
// read, and the arrivals they came from say whose it is:
//   - bytes of one reply as the controller wrote it (one arrival, or the parts of one reply): that
//     send's reply, or a copy of it when the arrival is one;
//   - bytes of more than one (a broken reply, or noise, that a later arrival's bytes complete into
//     a sound CRC): a frame forged by the line;
//   - not there: bytes the line never delivered as one run in that read (strays joined), or a
//     frame read in an earlier exchange.
// Where the same bytes lie there more than once they cannot be told apart: the kindest reading.
// The promise excuses these and nothing else (the book's stated limits):
//   - a copy read after a request of its shape was written, and went out, after the reply itself
//     was read, or was lost unread where the book could not read it (the port opened again while
//     the adapter still held it at the last write);
//   - a forged frame;
//   - the replies such takes left unclaimed: of the request that took it (its own reply is left
//     over, and so on), and of the sends of a copy's shape owed when that copy was read.
// A reply comes inside its window when the line hands it over by its send + two read time-outs:
// the book sees only reads, and an adapter hands a reply over up to a latency after its wire time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rtu_wire.h"
#include "virtual_line.h"

namespace linktest {

class TakeJudge {
public:
    enum class Kind {
        None,       // nothing taken
        Own,        // the reply of a send of the asked request, or a copy of it
        Copy,       // excused: another request's copy, read after a request of its shape went out
        Forged,     // excused: a frame the line forged
        Unclaimed,  // excused: a reply such a take left unclaimed
        Wrong,      // another request's reply, or a frame nobody sent
        Unfound,    // not in the exchange's last read as one run
    };
    struct Take {
        Kind kind = Kind::None;
        int send = -1;  // whose reply (a forged frame: whose bytes begin it); -1: nobody's
        bool copy = false;
        bool another = false;          // `send` is not a send of the asked request
        bool limit = false;            // a copy under the limit, or forged
        VirtualLine::Time handedAt{};  // when its last byte was handed over
        // The promise holds for it.
        bool kept() const { return kind != Kind::Wrong && kind != Kind::Unfound; }
    };

    explicit TakeJudge(const VirtualLine& line) : line_(line) {}

    // An exchange begins: what the line delivers from here on is its.
    void begin() { from_ = line_.delivered().size(); }
    // It ended, having taken `frame` (the whole frame; empty: none) for `request`. Every exchange
    // is judged, as the copies it read may leave replies unclaimed.
    Take judge(std::span<const std::uint8_t> request, std::span<const std::uint8_t> frame) {
        const auto& all = line_.delivered();
        const bool readNothing = all.size() == from_;
        lateCopies();
        if (frame.empty()) return {};
        Take best{Kind::Unfound};
        if (readNothing || all.size() <= line_.streamFrom()) return best;
        // The stream since the port was opened or cleared, as far back as a frame ending in the last
        // read can begin, with where each delivery's bytes begin in it.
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
            const int rank = t.kind == Kind::Own ? 0 : t.kind == Kind::Wrong ? 2 : 1;
            if (rank <= bestRank) {
                best = t;
                bestRank = rank;
            }
        }
        // The reply it took left over: a later request may take it in turn.
        if (best.kind == Kind::Copy || best.kind == Kind::Forged || best.kind == Kind::Unclaimed ||
            (best.kind == Kind::Own && (best.limit || unclaimed(best.send)))) {
            leaveOver(request);
        }
        return best;
    }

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
        const VirtualLine::Origin& from = line_.arrival(all[head].piece).origin;
        bool oneReply = true;
        Take t;
        for (std::size_t i = head; i <= owner(end - 1); ++i) {
            const VirtualLine::Origin& o = line_.arrival(all[i].piece).origin;
            oneReply = oneReply && (all[i].piece.arrival == all[head].piece.arrival || (o == from && o.send >= 0));
            t.handedAt = std::max(t.handedAt, all[i].handedAt);
        }
        t.send = from.send;
        t.copy = oneReply && from.copy;
        t.another = t.send < 0 || !std::ranges::equal(line_.request(t.send), request);
        t.limit = !oneReply || (t.copy && copyUnderLimit(t.send, head));
        if (!oneReply) {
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

    // The stated limit, exactly: a copy of send `k`'s reply read (delivery `copy`) after a request
    // of its shape was written, and the port said it went out, after the reply itself was read, or
    // lost unread where the book could not read it (the port opened again while the adapter held
    // it; one handed over before a write is read before it, as the book reads up to now first).
    bool copyUnderLimit(int k, std::size_t copy) const {
        const auto& all = line_.delivered();
        std::optional<std::size_t> replyRead;
        for (std::size_t i = 0; i < copy; ++i) {
            if (line_.arrival(all[i].piece).origin == VirtualLine::Origin{k, false}) replyRead = all[i].writesBefore;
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

    // A copy under the limit, read in this exchange, may be counted as the reply of any send its
    // shape fits that was owed then: those sends' own replies are left unclaimed.
    void lateCopies() {
        const auto& all = line_.delivered();
        for (std::size_t i = from_; i < all.size(); ++i) {
            const VirtualLine::Origin& o = line_.arrival(all[i].piece).origin;
            if (!o.copy || o.send < 0 || !copyUnderLimit(o.send, i)) continue;
            for (std::size_t k = 0; k < all[i].sendsBefore && k < line_.sends().size(); ++k) {
                if (sameShape(line_.request(static_cast<int>(k)), line_.request(o.send), exception(all[i]))) {
                    unclaimed_.push_back(static_cast<int>(k));
                }
            }
        }
        from_ = all.size();
    }
    bool unclaimed(int send) const { return std::find(unclaimed_.begin(), unclaimed_.end(), send) != unclaimed_.end(); }
    // The sends of a request that took a reply not its own's, or its own by a limit: their own
    // replies are left unclaimed, and a later request may take them.
    void leaveOver(std::span<const std::uint8_t> request) {
        for (std::size_t k = 0; k < line_.sends().size(); ++k) {
            if (std::ranges::equal(line_.request(static_cast<int>(k)), request)) {
                unclaimed_.push_back(static_cast<int>(k));
            }
        }
    }

    const VirtualLine& line_;
    std::size_t from_ = 0;
    std::vector<int> unclaimed_;
    std::vector<std::uint8_t> stream_;
    std::vector<std::size_t> starts_;  // of each delivery's bytes in stream_, from delivery first_
    std::size_t first_ = 0;
};

// Whether a reply that came on the wire at `at` came inside the window of a send at `sent`: the
// line handed it over by then.
inline bool insideWindow(const VirtualLine& line, VirtualLine::Time at, VirtualLine::Time sent,
                         VirtualLine::Duration window) {
    return line.handedAt(at) - sent <= window;
}

}  // namespace linktest
