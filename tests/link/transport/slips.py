#!/usr/bin/env python3
"""One-idea slips in the book of owed RTU replies, made one at a time: each must fail a test.

Run by hand from the source root, with a build folder the plain build made:

    python3 tests/link/transport/slips.py [BUILD_DIR] [--jobs N] ["NAME" ...]
    python3 tests/link/transport/slips.py --list

--list prints the slips' names, one a line. A name is a phrase: quote it whole to make that slip
alone, e.g. slips.py build --jobs 1 "a window of one read time-out".

The test command runs `slips.py --check`: no build, only that every slip's search still matches
exactly once, so a change that moves a line makes the list fail instead of going stale.

For each slip it changes one thing in the link's sources (a search and its replacement), builds the
link's test binaries, runs the table rows (link_transport_tests, the deletion sweep's filter ROWS)
and the schedule explorer (stopping at its first failures), and prints what failed and how long
each took. A slip of WHOLE also runs the whole link_transport_tests binary, which must fail within
WHOLE_LIMIT seconds with a message and no test killed by a time-out: a loop without end on a real
port (a pty) must end the binary, not stall it. It does so as the deletion sweep (sweep.py) does:
each job has its own copy of the source tree and its own build folder, configured like BUILD_DIR,
and the slips are made there, N jobs at a time, within time limits measured on the unchanged code.
A slip whose rows or explorer ran past their limit and failed nothing is TIMED-OUT: not caught, and
the run fails as for one missed. The tree's sources are never written, so a run stopped halfway
leaves them as they were. A slip whose search no longer matches is reported as stale: write it anew
for the code as it is.
"""

import argparse
import pathlib
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree

# The deletion sweep's copies, jobs and runners: the slips are built, run and read alike.
from sweep import BINARIES, TIMED_OUT, cores, ending, in_copies, quiet_on_closed_pipe, run  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[3]
BOOK = "src/link/transport/owed_replies.cpp"
HEADER = "src/link/transport/owed_replies.h"
LOOP = "src/link/transport/rtu_exchange.cpp"
FRAMING = "src/link/modbus.cpp"
VERDICT = "tests/link/transport/take_verdict.h"  # the tests' verdict: an excuse wider than its words

# name, file, search, replacement
SLIPS = [
    # Which send a frame settles.
    ("strike the send whose window ends last", BOOK,
     "[](const Send* a, const Send* b) { return a->windowEnd < b->windowEnd; }",
     "[](const Send* a, const Send* b) { return a->windowEnd > b->windowEnd; }"),
    ("strike in time whatever request the senders are", BOOK,
     "if (!inTime.empty() && allSendsOf(inTime, inTime.front()->request)) {", "if (!inTime.empty()) {"),
    ("settle in order up to the latest possible sender", BOOK,
     "inOrderFrom_ = senders.inOrder.front()->order + 1;", "inOrderFrom_ = senders.inOrder.back()->order + 1;"),
    ("a controller's queue judged by a reply that came before the request's time-out", BOOK,
     "if (!workedAt_ || *workedAt_ < s.left + readTimeout_ || !owedInOrder(s)) return std::nullopt;",
     "if (!workedAt_ || *workedAt_ < s.left || !owedInOrder(s)) return std::nullopt;"),
    ("a busy controller heard out for one read time-out past its last reply, not a window", BOOK,
     "    return *workedAt_ + window_;", "    return *workedAt_ + readTimeout_;"),
    # Windows.
    ("a window of one read time-out", BOOK, "window_(2 * readTimeout)", "window_(readTimeout)"),
    ("a resend's window counted from the request's earlier send", BOOK,
     "    ex_.left = left;\n"
     "    sends_.push_back(\n"
     "        Send{nextOrder_++, std::move(ex_.pending.request), ex_.pending.replyBytes, handed, left, left + window_});",
     "    const auto earlier = std::find_if(sends_.rbegin(), sends_.rend(), [&](const Send& s) { return isAsked(s); });\n"
     "    const Time from = ex_.tiedOnce && !ex_.pending.marker && earlier != sends_.rend() ? earlier->left : left;\n"
     "    ex_.left = left;\n"
     "    sends_.push_back(\n"
     "        Send{nextOrder_++, std::move(ex_.pending.request), ex_.pending.replyBytes, handed, left, from + window_});"),
    ("a window's end outside it", HEADER,
     "return atAfter ? after <= windowEnd : after < windowEnd;", "return after < windowEnd;"),
    ("a window and time-out counted from the drain's return", BOOK,
     "    const Time left = std::max(drained, lastLeft_ + kLateOnLine);\n",
     "    const Time left = drained;\n"),
    ("a request written while the last is on the line counted as leaving at once", BOOK,
     "lastLeft_ = std::max(handed, lastLeft_) + ",
     "lastLeft_ = handed + "),
    ("no margin for a request put on the line late", BOOK,
     "    const Time left = std::max(drained, lastLeft_ + kLateOnLine);\n",
     "    const Time left = std::max(drained, lastLeft_);\n"),
    ("a margin of 1 ms for a request put on the line late", HEADER,
     "kLateOnLine{2};", "kLateOnLine{1};"),
    ("the queue not cut back to what a reply shows", BOOK,
     "    if (senders.earliest() + 1 == nextOrder_) lastLeft_ = std::min(lastLeft_, first.by);\n",
     ""),
    ("the queue cut back by a reply of an earlier send", BOOK,
     "    if (senders.earliest() + 1 == nextOrder_) lastLeft_ = std::min(lastLeft_, first.by);\n",
     "    lastLeft_ = std::min(lastLeft_, first.by);\n"),
    ("bytes held when the port fails are taken for a frame's end", BOOK,
     "    if (!carry_.empty()) endedFrame_ = false;\n", ""),
    ("a frame read at its send's own instant is not its reply", BOOK,
     "if (s.handed > first.by || ",
     "if (s.handed >= first.by || "),
    ("senders judged at the frame's last read, not at its first byte", BOOK,
     "if (s.handed > first.by || ",
     "if (s.handed > lastRead_ || "),
    ("stamp a frame at the listen's deadline instead of when it came", LOOP,
     "            book.came(got, port.now());",
     "            book.came(got, std::max(port.now(), step.until));"),
    # Whose a frame is.
    ("take a frame that could be another request's", BOOK,
     "    if (senders.allOf(ex_.request)) {",
     "    if (senders.allOf(ex_.request) ||\n"
     "        std::any_of(senders.inTime.begin(), senders.inTime.end(), [&](const Send* s) { return isAsked(*s); })) {"),
    ("assume the controller answers in order (take on the in-order senders only)", BOOK,
     "    if (senders.allOf(ex_.request)) {", "    if (allSendsOf(senders.inOrder, ex_.request)) {"),
    ("assume replies come in time (take on the in-time senders only)", BOOK,
     "    if (senders.allOf(ex_.request)) {",
     "    if (!senders.inTime.empty() && allSendsOf(senders.inTime, ex_.request)) {"),
    ("forget sends still owed in order once their window is over", HEADER,
     "return !owedInOrder(s) && (s.struck || s.windowEnd < lastRead_);",
     "return s.struck || s.windowEnd < lastRead_;"),
    ("a write that failed went nowhere", LOOP,
     "                book.mayHaveSent(began, port.now());  // part of it, or all, may be on the line\n", "\n"),
    ("the port opened again forgets what is owed", BOOK,
     "    portOpenedAt_ = at;\n", "    portOpenedAt_ = at;\n    sends_.clear();\n"),
    # Frames, parts and copies.
    ("treat a part of a frame left at the deadline as whole", BOOK,
     "    lastReadEmpty_ = bytes.empty();\n",
     "    lastReadEmpty_ = bytes.empty();\n"
     "    if (bytes.empty() && !carry_.empty()) {\n"
     "        count(std::exchange(carry_, {}), chunks_.front().arrived, at);\n"
     "        chunks_.clear();\n"
     "    }\n"),
    ("bytes held across a gap's silence join what comes after", BOOK,
     "    if (bytes.empty() && at >= lastBytes_ + gap_) drop(carry_.size());\n", ""),
    ("bytes held before the port opened again join what comes after", BOOK,
     "    carry_.clear();\n    chunks_.clear();\n    portOpenedAt_ = at;\n", "    portOpenedAt_ = at;\n"),
    ("take a frame without its CRC", FRAMING,
     "        if (crcMatches(stream.subspan(at, *length))) {", "        if (*length <= stream.size() - at) {"),
    ("keep copies as replies", BOOK, "    if (copy != nullptr) {\n", "    if (copy != nullptr && false) {\n"),
    ("a copy is any frame seen before, also since its request went out again", BOOK,
     "    for (Recent& r : recent_) {\n"
     "        if (mb::rtuReplyAlike(r.frame, ex_.pending.request, ex_.pending.replyBytes)) r.shapeHanded = handed;\n"
     "    }\n",
     ""),
    ("copies forgotten at every send", BOOK,
     "        if (mb::rtuReplyAlike(r.frame, ex_.pending.request, ex_.pending.replyBytes)) r.shapeHanded = handed;\n",
     "        r.shapeHanded = handed;\n"),
    ("a copy forgotten once a write of its shape failed", BOOK,
     "void OwedReplies::mayHaveSent(Time handed, Time failed) {\n"
     "    expect(Step::Kind::Send, \"mayHaveSent()\");\n"
     "    record(handed, failed);\n"
     "}\n",
     "void OwedReplies::mayHaveSent(Time handed, Time failed) { sent(handed, failed); }\n"),
    ("a copy judged at the frame's last read, not at its first byte", BOOK,
     "    const Recent* copy = copyOf(frame, first);", "    const Recent* copy = copyOf(frame, Arrived{at, at, false});"),
    ("a copy forgotten while its first bytes are still held", BOOK,
     "return r.shapeHanded && chunks_.empty(); });",
     "return r.shapeHanded.has_value(); });"),
    ("any copy is a sign of a busy controller", BOOK,
     "? s.request == copy->request && !s.struck", "? true"),
    ("a copy is never a sign of a busy controller", BOOK,
     "? s.request == copy->request && !s.struck", "? false"),
    ("the asked request's own reply again is dropped as a copy", BOOK,
     "        if (work && copy->request == ex_.request) ex_.taken = std::move(frame);",
     "        if (false) ex_.taken = std::move(frame);"),
    ("one frame kept to recognise copies", BOOK,
     "    recent_.push_back(Recent{frame, senders.allOf(request) ? request : Bytes{}, std::nullopt});",
     "    recent_.assign(1, Recent{frame, senders.allOf(request) ? request : Bytes{}, std::nullopt});"),
    ("count no frame behind the one that answers", BOOK,
     "    while (!carry_.empty()) {", "    while (!ex_.taken && !carry_.empty()) {"),
    # Before a request goes out.
    ("do not read the line before a request goes out", BOOK,
     "bool OwedReplies::lineQuiet() const { return ex_.phase == Phase::CatchingUp && lastReadEmpty_; }",
     "bool OwedReplies::lineQuiet() const { return true; }"),
    ("catching up ends at an empty read made before the decision", BOOK,
     "bool OwedReplies::lineQuiet() const { return ex_.phase == Phase::CatchingUp && lastReadEmpty_; }",
     "bool OwedReplies::lineQuiet() const { return lastReadEmpty_; }"),
    ("a line owing something counted quiet at one read that finds nothing", BOOK,
     "return !sends_.empty() || !carry_.empty() ||", "return !carry_.empty() ||"),
    ("on a line owing nothing, a frame's start held is not waited out", BOOK,
     "return !sends_.empty() || !carry_.empty() ||", "return !sends_.empty() ||"),
    ("on a line owing nothing, bytes that ended no frame are not waited out", BOOK,
     "|| !endedFrame_ ||", "||"),
    ("on a line owing nothing, bytes that came while catching up are not waited out", BOOK,
     " || ex_.caughtBytes;", ";"),
    ("the port opened again counts the line quiet from the last bytes read", BOOK,
     "{ return std::max(lastBytes_, portOpenedAt_); }", "{ return lastBytes_; }"),
    ("a line that never falls quiet is waited for without bound", BOOK,
     "    if (ex_.phase != Phase::CatchingUp) ex_.catchUpFrom = now;\n", "    ex_.catchUpFrom = now;\n"),
    ("wait rivals out without a word from the controller since they were sent", BOOK,
     "    if (!spokeSinceAnyHanded(inTime)) return std::nullopt;",
     "    if (inTime.empty()) return std::nullopt;"),
    ("send at once while a rival may answer in time", BOOK,
     "    if (!spokeSinceAnyHanded(inTime)) return std::nullopt;",
     "    if (true) return std::nullopt;"),
    ("no marker: a rival owed in order is only waited for in time", BOOK,
     "    } else if (spokeSinceAnyHanded(rivals())) {",
     "    } else if (false) {"),
    ("send the request when every marker is owed", BOOK,
     "        act = marker ? Act::Mark : Act::Unsettle;",
     "        act = marker ? Act::Mark : ex_.marked ? Act::Unsettle : Act::Send;"),
    ("a marker's reply counted in time settles the line, whatever it leaves owed in order", BOOK,
     "        act = marker ? Act::Mark : Act::Unsettle;",
     "        act = marker ? Act::Mark : ex_.marked && markerOwed() == nullptr ? Act::Send : Act::Unsettle;"),
    ("a request a frame tied with is no rival unless it reads as many", BOOK,
     "(mb::rtuRequestsAlike(s.request, ex_.request) || (ex_.tiedOnce && s.request[1] == ex_.request[1]))",
     "mb::rtuRequestsAlike(s.request, ex_.request)"),
    ("a marker that may look like an owed request's reply", BOOK,
     "[&](const Send& s) { return alike(s.request); })) {",
     "[&](const Send& s) { return alike(s.request) && false; })) {"),
    ("go on before the marker's reply", BOOK,
     "return markerOwed() != nullptr && now < timeOut",
     "return !rivals().empty() && markerOwed() != nullptr && now < timeOut"),
    ("no read before a marker", BOOK,
     "    if (!lineQuiet()) return catchUp(now);\n    switch (act) {",
     "    if (act != Act::Mark && !lineQuiet()) return catchUp(now);\n    switch (act) {"),
    ("on a line owing nothing, nothing is read before a step", BOOK,
     "    if (!lineQuiet()) return catchUp(now);\n    switch (act) {",
     "    if (!sends_.empty() && !lineQuiet()) return catchUp(now);\n    switch (act) {"),
    ("a busy queue without the in-order condition", BOOK,
     "if (!workedAt_ || *workedAt_ < s.left + readTimeout_ || !owedInOrder(s)) return std::nullopt;",
     "if (!workedAt_ || *workedAt_ < s.left + readTimeout_) return std::nullopt;"),
    ("no speech at a send's own instant", BOOK,
     "return *spokeAt_ >= s->handed; });",
     "return *spokeAt_ > s->handed; });"),
    ("a marker when the controller has not spoken", BOOK,
     "    } else if (spokeSinceAnyHanded(rivals())) {",
     "    } else if (!rivals().empty()) {"),
    ("a rival found by count alone", FRAMING,
     "    if (a.size() < 6 || b.size() < 6 || a[1] != b[1]) {",
     "    if (a.size() < 6 || b.size() < 6 || (a[1] != b[1] && (a[1] == 16 || b[1] == 16))) {"),
    ("hand back a frame that would pass the check", BOOK,
     "mb::rtuReplyAlike(got, ex_.request, ex_.replyBytes)) got.clear();",
     "mb::rtuReplyAlike(got, ex_.request, ex_.replyBytes)) {}"),
    # Asking again.
    ("ask again at once on a line that answers", BOOK,
     "if (!ex_.sent && !silent_ && leftUnanswered_ == ex_.request) {",
     "if (!ex_.sent && false && leftUnanswered_ == ex_.request) {"),
    ("a listen-out in silence leaves the controller answering", BOOK,
     "    if (ex_.phase == Phase::ListeningOut && !ex_.spoke) silent_ = true;\n",
     ""),
    ("a broken reply is no sign of the controller", BOOK,
     "    if (holdsReplyStart(bytes, slave())) spoke(at);", "    if (false && holdsReplyStart(bytes, slave())) spoke(at);"),
    ("a frame of another request ends the exchange (costs an attempt)", BOOK,
     "        ex_.tiedOnce = true;\n    }\n",
     "        ex_.tiedOnce = true;\n    } else if (!ex_.taken) {\n        ex_.taken = Bytes{};\n    }\n"),
    ("a port error asked again without listening out", BOOK,
     "        throw std::logic_error(\"owed replies: failed() after the exchange ended\");\n"
     "    leftUnanswered_ = ex_.request;\n",
     "        throw std::logic_error(\"owed replies: failed() after the exchange ended\");\n"),
    ("an answered request stays unanswered", BOOK,
     "        if (leftUnanswered_ == ex_.request) leftUnanswered_.clear();", "        {}"),
    ("a tied frame is never asked again", BOOK,
     "        case Act::Send: return send();",
     "        case Act::Send: return ex_.sent ? giveUp() : send();"),
    ("a time-out sends the request again at once", BOOK,
     "    if (ex_.sent && !ex_.tied) {\n"
     "        act = Act::GiveUp;  // rule 1: Awaiting ended untied, at its time-out\n"
     "    } else if",
     "    if (false) {\n    } else if"),
    ("a tied frame is asked again at once however long the rival may answer", BOOK,
     "    if (!spokeSinceAnyHanded(inTime)) return std::nullopt;",
     "    if (ex_.sent || !spokeSinceAnyHanded(inTime)) return std::nullopt;"),
    # The order of events.
    ("events out of order accepted", BOOK,
     "    if (ex_.due != kind) throw std::logic_error(std::string(\"owed replies: \") + event + \" out of order\");\n",
     "    static_cast<void>(kind);\n    static_cast<void>(event);\n"),
    ("a step handed out after the exchange ended", BOOK,
     "    if (ex_.due)\n        throw std::logic_error(",
     "    if (ex_.due == Step::Kind::Send || ex_.due == Step::Kind::Listen)\n        throw std::logic_error("),
    ("a listen that leaves the phase as it was", BOOK,
     "    ex_.phase = phase;\n    ex_.due = Step::Kind::Listen;",
     "    static_cast<void>(phase);\n    ex_.due = Step::Kind::Listen;"),
    # The exchange's bound.
    ("an exchange without its bound", LOOP,
     "        if (now >= deadline) {", "        if (false) {"),
    ("a wait that reaches past the exchange's bound", LOOP,
     "std::min(step.until, deadline)", "step.until"),
    ("failed() accepted twice", BOOK,
     "    ex_.due = Step::Kind::Return;  // over, unanswered: only begin() comes next\n", ""),
    ("a forged frame judged the reply of whoever began it", VERDICT,
     "        } else if (!oneReply) {\n            t.kind = Kind::Forged;\n",
     "        } else if (false) {\n"),
    ("a forged frame leaves nothing over", VERDICT,
     "            leaveOverBeforeSender(frame, best.head);\n",
     ""),
    ("a forged frame leaves over every send before its first byte", VERDICT,
     "            leaveOverBeforeSender(frame, best.head);\n",
     "            leaveOverBefore(best.head);\n"),
    ("a forged frame leaves no request behind its sender over", VERDICT,
     "            leaveOverBehind(frame, best.head);\n",
     ""),
    ("a copy under the limit leaves no request behind its sender over", VERDICT,
     "                leaveOverBehind(copied(all[i]), i);\n",
     ""),
    ("a reply read in pieces judged forged", VERDICT,
     "oneReply && (all[i].piece.arrival == all[head].piece.arrival || (o == arrival.origin && o.send >= 0));",
     "oneReply && i == head;"),
    ("a request behind any earlier send left over", VERDICT,
     "        if (sender && *sender + 1 == writes && line_.writes()[*sender].heard)",
     "        if (sender && line_.writes()[*sender].heard)"),
    ("the requests behind a sender judged by the earliest sender owed in order only", VERDICT,
     "        const std::optional<std::size_t> sender = earliestSender(frame, d);\n"
     "        if (sender && *sender + 1 == writes",
     "        const std::optional<std::size_t> sender = earliestInOrder(frame, d);\n"
     "        if (sender && *sender + 1 == writes"),
    ("every copy leaves its replies over", VERDICT,
     "if (o.send >= 0 && firstOfCopy(all[i]) && copyUnderLimit(o.send, i)) {",
     "if (o.send >= 0 && firstOfCopy(all[i])) {"),
    ("every copy of another request's reply is under the limit", VERDICT,
     "    bool copyUnderLimit(int k, std::size_t copy) const {\n",
     "    bool copyUnderLimit(int k, std::size_t copy) const {\n        if (k >= 0) return true;\n"),
    ("a copy of a reply lost to any pause excused, the controller's too", VERDICT,
     "if (lastPiece && all[*lastPiece].piece.arrival == all[i].piece.arrival &&",
     "if (lastPiece &&"),
]

# Slips whose whole link_transport_tests binary runs too: it must fail within WHOLE_LIMIT seconds,
# with a message, and no test past its own time-out (the binary's guard ends a test that spins).
WHOLE = {"a listen that leaves the phase as it was"}
WHOLE_LIMIT = 30


def check():
    stale = 0
    for name, file, search, _ in SLIPS:
        found = (ROOT / file).read_text().count(search)
        if found != 1:
            stale += 1
            print(f"STALE  {name}: its search matches {found} times in {file}")
    print(f"{len(SLIPS) - stale} passed, {stale} failed")
    return 1 if stale else 0


class Outcome:
    def __init__(self, slip):
        self.slip = slip
        self.error = None  # the end of the build's output when it does not build
        self.rows = None
        self.modes = {}
        self.past = []  # what ran past its time limit, in words
        self.seconds = {}
        self.whole = None  # WHOLE: (seconds, how the binary ended, its message), or None past the limit

    def caught(self):
        if self.slip[0] in WHOLE and not (self.whole and self.whole[1] is not None):
            return False
        return bool(self.rows or self.modes)


def try_slip(job, slip):
    _, file, search, replacement = slip
    outcome = Outcome(slip)
    path = job.src / file
    source = job.sources[file]
    path.write_text(source.replace(search, replacement))
    try:
        began = time.monotonic()
        code, out = job.make()
        outcome.seconds["build"] = time.monotonic() - began
        if code != 0:
            outcome.error = out[-2000:]
            return outcome
        began = time.monotonic()
        outcome.rows, rows_late = job.rows()
        outcome.seconds["rows"] = time.monotonic() - began
        began = time.monotonic()
        outcome.modes, late = job.explorer(None)
        outcome.seconds["explorer"] = time.monotonic() - began
        outcome.past = job.past(rows_late, late)
        if outcome.slip[0] in WHOLE:
            outcome.whole = whole_binary(job)
            if outcome.whole[1] is None:
                outcome.past.append(f"the whole binary ran past {WHOLE_LIMIT} s")
        return outcome
    finally:
        path.write_text(source)


def whole_binary(job):
    """The whole link_transport_tests binary of a job's build: (seconds, how it ended, the line that
    says why), how it ended None when it ran past WHOLE_LIMIT or passed."""
    began = time.monotonic()
    code, out = run([str(job.build / BINARIES / "link_transport_tests")], job.src, WHOLE_LIMIT, capped=job.capped)
    seconds = time.monotonic() - began
    said = [line for line in out.splitlines() if line.startswith("runaway: ") or line.startswith("[  FAILED  ] ")]
    return seconds, ending(code) if code not in (None, 0) else None, said[0] if said else ""


def show(outcome, done, total):
    name = outcome.slip[0]
    took = ", ".join(f"{k} {v:.1f} s" for k, v in outcome.seconds.items())
    if outcome.error is not None:
        print(f"BUILD  {name}: does not build ({took})\n{outcome.error}")
        return
    print(f"{'caught' if outcome.caught() else TIMED_OUT if outcome.past else 'MISSED'} {name} ({took})")
    print(f"       rows: {', '.join(outcome.rows or []) or '-'}")
    print(f"       explorer: {', '.join(f'{m} ({f})' for m, f in outcome.modes.items()) or '-'}")
    if outcome.whole:
        seconds, ended, said = outcome.whole
        print(f"       whole binary: {'failed ' + ended if ended else 'did not fail'} after {seconds:.1f} s"
              + (f": {said}" if said else ""))
    if outcome.past:
        print(f"       timed out: {', '.join(outcome.past)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default="build", help="a build folder of the plain build")
    parser.add_argument("names", nargs="*", metavar="NAME", help="only these slips (each quoted whole)")
    parser.add_argument("--jobs", type=int, default=max(1, cores() // 2), help="half the cores, as each runs two modes")
    what = parser.add_mutually_exclusive_group()
    what.add_argument("--check", action="store_true", help="no build: every slip's search matches once")
    what.add_argument("--list", action="store_true", help="print the slips' names and stop")
    args = parser.parse_intermixed_args()
    if args.check:
        return check()
    if args.list:
        for name, _, _, _ in SLIPS:
            print(name)
        return 0
    # A name given first is no build folder.
    if args.build != "build" and not pathlib.Path(args.build).is_dir() and args.build in {s[0] for s in SLIPS}:
        args.names.insert(0, args.build)
        args.build = "build"
    unknown = [n for n in args.names if n not in {name for name, _, _, _ in SLIPS}]
    if unknown:
        raise SystemExit(f"no such slip: {', '.join(unknown)}")
    wanted = [slip for slip in SLIPS if not args.names or slip[0] in args.names]
    # The sources as they are now: the copies hold these, whatever happens to the tree meanwhile.
    sources = {file: (ROOT / file).read_text() for _, file, _, _ in wanted}
    slips = []
    for slip in wanted:
        name, file, search, _ = slip
        found = sources[file].count(search)
        if found != 1:
            print(f"STALE  {name}: its search matches {found} times in {file}")
        else:
            slips.append(slip)
    outcomes = in_copies(args.build, slips, args.jobs, sources, None, try_slip, show, "slips") if slips else []
    timed_out = [o for o in outcomes if not o.caught() and o.past]  # past: built and run
    missed = [o for o in outcomes if not o.caught() and o not in timed_out]
    print(f"{len(outcomes)} slips made: {len(outcomes) - len(missed) - len(timed_out)} caught, {len(missed)} missed "
          f"or not built, {len(timed_out)} timed out (not caught)"
          + (f"; {len(wanted) - len(slips)} stale" if len(slips) < len(wanted) else "")
          + (f"; {len(slips) - len(outcomes)} not made (the run stopped)" if len(outcomes) < len(slips) else ""))
    return 0 if not missed and not timed_out and len(outcomes) == len(wanted) else 1


if __name__ == "__main__":
    sys.exit(quiet_on_closed_pipe(main))
