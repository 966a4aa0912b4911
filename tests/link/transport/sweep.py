#!/usr/bin/env python3
"""The deletion sweep of the book of owed RTU replies: every statement, and every operand of every
&& and ||, taken out one at a time; each must fail a test, or be shown to carry nothing.

Run by hand from the source root, with a build folder the plain build made:

    python3 tests/link/transport/sweep.py [BUILD_DIR] [--jobs N] [--schedules N] [--write] [PLACE-ID ...]

The places are those of the book (owed_replies.cpp, the inline functions of owed_replies.h) and of
the RTU exchange loop (rtu_exchange.cpp), found by a small parser of this code base's C++. Taking a
place out means:
  - a statement (at any depth, in lambdas too): replaced by `;`, or by `{}` where it is the body
    of an if, else, for, while or do;
  - an operand of `a && b` or `a || b` (in member initialisers too): dropped with its operator, so
    `a && b && c` loses one of three and the rest stays well formed.

Each job has its own copy of the source tree and its own build folder, configured like BUILD_DIR
but without -Werror (a deletion that leaves a variable unused is still a mutant worth running),
with -Werror=return-type and -Werror=implicit-fallthrough (a deleted return would run off the end
of a function, a deleted break into the next case: neither would be written, so not viable). Per
place: the mutant is built (only the link's two test binaries), the table rows run
(link_transport_tests, the filter ROWS below), and where they pass, the schedule explorer, both
modes side by side. A place whose mutant does not build is not viable; one that passes everything
SURVIVED; one whose rows or explorer ran past their time limit and failed nothing TIMED-OUT:
neither caught nor survived. Job 0 first runs the unchanged code's rows and explorer and times
them; every job's limits are a margin over those times (the other jobs wait for them before their
first trial). The tree's sources are never written (only the list below is, when asked); the copies
are removed at the end.

The places and each one's last verdict are listed in sweep_places.txt beside this script (--places
names another list). A word there other than a verdict is a disposition: a survivor looked at and
kept, for the reason a line `# disposition WORD: REASON` of the list gives. A run prints its
verdicts and where they differ from the list's; only with --write does it record them, for the
places it tried (a disposition stays while its place survives). The test command runs `sweep.py
--check`: no build, only that the list names exactly the places the code has now (fails naming
each place added, removed or changed), and that none of them survived, timed out, is untried or is
kept as a disposition without its reason. `sweep.py --record` rewrites the list from the code,
keeping the verdicts of unchanged places; new places are untried until swept.
"""

import argparse
import hashlib
import os
import pathlib
import queue
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parents[3]
PLACES = pathlib.Path(__file__).resolve().with_name("sweep_places.txt")
# relative path, short name used in ids
FILES = [
    ("src/link/transport/owed_replies.h", "bookh"),
    ("src/link/transport/owed_replies.cpp", "book"),
    ("src/link/transport/rtu_exchange.cpp", "loop"),
]
TARGETS = ["link_transport_tests", "link_transport_explorer_tests"]
BINARIES = "tests/link/transport"
MODES = ("RepliesInRequestOrder", "RepliesInAnyOrder")
# The table rows, the book's refusal of events out of order, the exchange's bound, and the
# verdict's own cases (a slip of the verdict shows there, as the explorer rarely meets what it
# excuses).
ROWS = "Rows/*:OwedReplyEvents.*:RtuExchangeBound.*:TakeVerdict.*"

# The explorer's count per mode without ZEPHRIN_SCHEDULES: ZEPHRIN_SCHEDULES_PER_MODE in
# schedule_explorer.cpp, which a sanitizer build sets to 1,000.
EXPLORER_OWN_SCHEDULES = 100_000
DEFAULT_SCHEDULES = 200_000  # per mode in a sweep (--schedules); the slips run the explorer's own

# The explorer's time depends on the machine, the count and what else runs, more so with more jobs
# than cores, so the limits are measured: a mutant's rows or explorer past MARGIN times the
# unchanged code's own time (at least the floor) ran away or crawls, and is TIMED-OUT. Only
# FIRST_LIMIT stops the unchanged code's own runs. Memory is capped for the same reason as time.
BUILD_LIMIT = 900
MARGIN = 4
ROWS_FLOOR = 30
EXPLORER_FLOOR = 60
FIRST_LIMIT = 1800
MEMORY_KB = 4 * 1024 * 1024

UNTRIED = "-"
SURVIVED = "SURVIVED"
TIMED_OUT = "TIMED-OUT"  # its tests ran past the limit and failed nothing: neither caught nor survived
VERDICTS = {"rows", "explorer-order", "explorer-any", "explorer-both", "not-viable", SURVIVED, TIMED_OUT, UNTRIED}
# Words of older runs, which counted a time-out as a catch: the check refuses them as timed out.
RETIRED = {"rows-timeout", "explorer-timeout"}


def is_disposition(verdict):
    return verdict not in VERDICTS and verdict not in RETIRED


def cores():
    """The cores this process may run on (fewer than the machine's in a container or under taskset)."""
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:  # not on Linux
        return os.cpu_count() or 2


def quiet_on_closed_pipe(main):
    """main()'s exit code; when the reader of the output stops early (`--list | head`), 0 and no
    traceback: the reader had what it wanted, and what is left has nowhere to go."""
    try:
        code = main()
        sys.stdout.flush()  # here, not at exit, where a closed pipe could not be caught
        return code
    except BrokenPipeError:
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 0


# --- Tokens ---------------------------------------------------------------------------------------

TOKEN = re.compile(
    r"""
      (?P<space>\s+)
    | (?P<comment>//[^\n]*|/\*.*?\*/)
    | (?P<string>(?:u8|u|U|L)?R"(?P<delim>[^(\s"]*)\(.*?\)(?P=delim)"|(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
    | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
    | (?P<number>\.?\d(?:'?[0-9a-zA-Z_.]|[eEpP][+-])*)
    | (?P<ident>[A-Za-z_]\w*)
    | (?P<punct><=>|<<=|>>=|->\*|\.\.\.|::|->|\+\+|--|&&|\|\||==|!=|<=|>=|<<|>>
                |\+=|-=|\*=|/=|%=|&=|\|=|\^=|\.\*|.)
    """,
    re.X | re.S,
)
ASSIGNMENTS = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="}
# Where an expression ends, below || in precedence: the operands of a chain lie between these.
SEPARATORS = ASSIGNMENTS | {",", ";", "?", ":", "return", "throw", "co_return"}


class Token:
    __slots__ = ("kind", "text", "start", "end", "line", "spaced")

    def __init__(self, kind, text, start, end, line, spaced):
        self.kind, self.text, self.start, self.end, self.line, self.spaced = kind, text, start, end, line, spaced


def tokenize(text):
    tokens = []
    at = 0
    line = 1
    line_start = True  # only blanks since the last newline: a `#` there starts a directive
    spaced = False
    while at < len(text):
        if line_start and text[at] == "#":
            end = at
            while True:
                end = text.find("\n", end)
                if end < 0:
                    end = len(text)
                    break
                if text[end - 1] != "\\":
                    break
                end += 1
            line += text.count("\n", at, end)
            at = end
            continue
        m = TOKEN.match(text, at)
        kind = m.lastgroup if m.lastgroup != "delim" else "string"
        if kind in ("space", "comment"):
            if "\n" in m.group():
                line_start = True
            spaced = True
        else:
            tokens.append(Token(kind, m.group(), at, m.end(), line, spaced))
            line_start = False
            spaced = False
        line += m.group().count("\n")
        at = m.end()
    return tokens


def pairs(tokens):
    match = {}
    stack = []
    for i, t in enumerate(tokens):
        if t.text in "([{" and t.kind == "punct":
            stack.append(i)
        elif t.text in ")]}" and t.kind == "punct":
            if not stack or tokens[stack[-1]].text != {")": "(", "]": "[", "}": "{"}[t.text]:
                raise ValueError(f"unbalanced {t.text!r} at line {t.line}")
            j = stack.pop()
            match[i], match[j] = j, i
    if stack:
        raise ValueError(f"unclosed {tokens[stack[-1]].text!r} at line {tokens[stack[-1]].line}")
    return match


# --- Places ---------------------------------------------------------------------------------------


class Place:
    def __init__(self, file, tag, function, kind, start, end, replacement, text, context, line):
        self.file, self.tag, self.function, self.kind = file, tag, function, kind
        self.start, self.end, self.replacement = start, end, replacement  # chars of the source
        self.text, self.context, self.line = text, context, line
        self.id = ""
        self.verdict = UNTRIED

    def key(self):
        return "|".join([self.file, self.function, self.kind, self.text, self.context])

    def description(self):
        name = pathlib.Path(self.file).name
        if self.kind == "statement":
            what = f"drop `{shorten(self.text, 76)}`"
        else:
            what = f"drop {self.kind} operand `{shorten(self.text, 36)}` of `{shorten(self.context, 60)}`"
        return f"{name} {self.function}: {what}"

    def mutant(self, source):
        return source[: self.start] + self.replacement + source[self.end :]


def shorten(text, width):
    if len(text) <= width:
        return text
    tail = width // 4
    return text[: width - tail - 5] + " ... " + text[-tail:]


class Parser:
    """Finds the places of one file: its function bodies, statement by statement, and its classes'
    member initialisers. Enough C++ for this code base: no macros in bodies, no && in types."""

    def __init__(self, file, tag, source):
        self.file, self.tag, self.source = file, tag, source
        self.t = tokenize(source)
        self.match = pairs(self.t)
        self.places = []

    def text(self, lo, hi):
        """Tokens lo..hi-1 as written, each run of blanks and comments one space."""
        out = []
        for k in range(lo, hi):
            if out and self.t[k].spaced:
                out.append(" ")
            out.append(self.t[k].text)
        return "".join(out)

    def add(self, function, kind, lo, hi, replacement, context="", start=None, end=None):
        start = self.t[lo].start if start is None else start
        end = self.t[hi - 1].end if end is None else end
        self.places.append(
            Place(self.file, self.tag, function, kind, start, end, replacement, self.text(lo, hi), context,
                  self.t[lo].line))

    def skip_to(self, i, hi, stops):
        """The index of the first token in `stops` at depth 0 from i (hi when none)."""
        while i < hi:
            if self.t[i].text in stops:
                return i
            if self.t[i].text in "([{" and self.t[i].kind == "punct":
                i = self.match[i] + 1
            else:
                i += 1
        return hi

    # Namespace and class scope.

    def scope(self, lo, hi, cls=None):
        i = lo
        while i < hi:
            t = self.t[i].text
            if t == ";":
                i += 1
            elif t in ("public", "private", "protected") and self.t[i + 1].text == ":":
                i += 2
            elif t == "namespace":
                j = self.skip_to(i, hi, {"{", ";"})
                if self.t[j].text == "{":
                    self.scope(j + 1, self.match[j])
                    i = self.match[j] + 1
                else:
                    i = j + 1
            elif t in ("using", "typedef", "static_assert", "friend"):
                i = self.skip_to(i, hi, {";"}) + 1
            elif t == "template":
                i += 1
                if self.t[i].text == "<":
                    depth = 0
                    while True:
                        depth += {"<": 1, ">": -1, ">>": -2}.get(self.t[i].text, 0)
                        i += 1
                        if depth <= 0:
                            break
            else:
                i = self.declaration(i, hi, cls)

    def declaration(self, lo, hi, cls):
        """One declaration or definition from lo; the index after it."""
        first = self.t[lo].text
        if first in ("class", "struct", "union", "enum"):
            j = self.skip_to(lo, hi, {"{", ";", "("})
            if self.t[j].text == "{":
                name = self.t[lo + 1].text  # struct Name final : Base {
                if first != "enum":
                    self.scope(j + 1, self.match[j], f"{cls}::{name}" if cls else name)
                return self.skip_to(self.match[j] + 1, hi, {";"}) + 1
        paren = None
        inits = False  # in a constructor's member initialiser list
        i = lo
        while i < hi:
            tok = self.t[i]
            if tok.text == ";":
                if cls and paren is None:
                    self.member_default(lo, i, cls)
                return i + 1
            if tok.text == "(":
                if paren is None:
                    paren = i
                i = self.match[i] + 1
                continue
            if tok.text == "[":
                i = self.match[i] + 1
                continue
            if tok.text == ":" and paren is not None:
                inits = True
            if tok.text == "=" and paren is None:
                i = self.skip_to(i, hi, {";"})
                continue
            if tok.text == "{":
                previous = self.t[i - 1]
                if paren is None or (inits and previous.kind == "ident"):
                    i = self.match[i] + 1  # a brace initialiser
                    continue
                name = self.function_name(paren)
                if inits:
                    self.member_inits(paren, i, name)
                self.block(i, name)
                return self.match[i] + 1
            i += 1
        return hi

    def function_name(self, paren):
        k = paren - 1
        name = self.t[k].text
        if k >= 1 and self.t[k - 1].text == "~":
            name = "~" + name
        return name

    def member_inits(self, paren, body, function):
        """`: a(x), b{y}` between a constructor's parameters and its body."""
        i = self.skip_to(self.match[paren] + 1, body, {":"}) + 1
        while i < body:
            group = i
            while self.t[group].text not in ("(", "{"):
                group += 1
            close = self.match[group]
            if close > group + 1:
                self.operands(group + 1, close, function)
            i = close + 1
            if self.t[i].text == ",":
                i += 1

    def member_default(self, lo, semi, cls):
        """A data member's default initialiser (`T m = v;` or `T m{v};`): the operands in it."""
        if self.t[lo].text in ("static", "using", "typedef", "friend", "enum"):
            return
        eq = self.skip_to(lo, semi, {"="})
        if eq == semi:
            if self.t[semi - 1].text != "}" or self.t[self.match[semi - 1] - 1].kind != "ident":
                return
            eq = self.match[semi - 1]
        self.operands(eq + 1, semi, cls)

    # Function bodies.

    def block(self, brace, function):
        i = brace + 1
        end = self.match[brace]
        while i < end:
            if self.t[i].text in ("case", "default") and (self.t[i].text == "case" or self.t[i + 1].text == ":"):
                i = self.skip_to(i + 1, end, {":"}) + 1
                continue
            i = self.statement(i, end, function, False)

    def statement(self, i, hi, function, sub):
        """The statement from i (sub: the body of an if, else, for, while or do); the index after it."""
        t = self.t[i].text
        empty = "{}" if sub else ";"
        if t == "{":
            close = self.match[i]
            if not sub:
                self.add(function, "statement", i, close + 1, empty)
            self.block(i, function)
            return close + 1
        if t == "if":
            cond = i + 1
            if self.t[cond].text in ("constexpr", "!"):
                cond += 1
            end = self.after_if(cond)
            self.add(function, "statement", i, end, empty)
            self.operands(cond + 1, self.match[cond], function)
            k = self.statement(self.match[cond] + 1, hi, function, True)
            if k < hi and self.t[k].text == "else":
                k = self.statement(k + 1, hi, function, True)
            return k
        if t in ("for", "while", "switch"):
            head = i + 1
            body = self.match[head] + 1
            end = self.statement_end(body)
            self.add(function, "statement", i, end, empty)
            self.operands(head + 1, self.match[head], function)
            return self.statement(body, hi, function, True)
        if t == "do":
            body_end = self.statement_end(i + 1)
            head = body_end + 1
            end = self.match[head] + 2
            self.add(function, "statement", i, end, empty)
            self.statement(i + 1, hi, function, True)
            self.operands(head + 1, self.match[head], function)
            return end
        if t == "try":
            end = self.statement_end(i)
            self.add(function, "statement", i, end, empty)
            k = i + 1
            self.block(k, function)
            k = self.match[k] + 1
            while k < end and self.t[k].text == "catch":
                self.operands(k + 2, self.match[k + 1], function)
                self.block(self.match[k + 1] + 1, function)
                k = self.match[self.match[k + 1] + 1] + 1
            return end
        semi = self.skip_to(i, hi, {";"})
        self.add(function, "statement", i, semi + 1, empty)
        self.operands(i, semi, function)
        return semi + 1

    def after_if(self, cond):
        k = self.statement_end(self.match[cond] + 1)
        if k < len(self.t) and self.t[k].text == "else":
            k = self.statement_end(k + 1)
        return k

    def statement_end(self, i):
        """The index after the statement from i, without recording anything."""
        t = self.t[i].text
        if t == "{":
            return self.match[i] + 1
        if t == "if":
            cond = i + 1
            if self.t[cond].text in ("constexpr", "!"):
                cond += 1
            return self.after_if(cond)
        if t in ("for", "while", "switch"):
            return self.statement_end(self.match[i + 1] + 1)
        if t == "do":
            head = self.statement_end(i + 1) + 1
            return self.match[head] + 2
        if t == "try":
            k = self.match[i + 1] + 1
            while k < len(self.t) and self.t[k].text == "catch":
                k = self.match[self.match[k + 1] + 1] + 1
            return k
        return self.skip_to(i, len(self.t), {";"}) + 1

    # Expressions.

    def lambda_body(self, brace):
        before = self.t[brace - 1].text
        if before == "]":
            return True
        k = brace - 1
        while self.t[k].text in ("mutable", "constexpr", "noexcept"):
            k -= 1
        return self.t[k].text == ")" and self.t[self.match[k] - 1].text == "]"

    def operands(self, lo, hi, function):
        """The operands of every && and || chain in the expression tokens lo..hi-1."""
        start = lo
        i = lo
        while i < hi:
            tok = self.t[i]
            if tok.kind == "punct" and tok.text in "([{":
                close = self.match[i]
                if tok.text == "{" and self.lambda_body(i):
                    self.block(i, f"{function} (lambda)")
                else:
                    self.operands(i + 1, close, function)
                i = close + 1
                continue
            if tok.text in SEPARATORS:
                self.chain(start, i, function)
                start = i + 1
            i += 1
        self.chain(start, hi, function)

    def split(self, lo, hi, operator):
        parts = []
        start = lo
        i = lo
        while i < hi:
            if self.t[i].kind == "punct" and self.t[i].text in "([{":
                i = self.match[i] + 1
                continue
            if self.t[i].text == operator:
                parts.append((start, i))
                start = i + 1
            i += 1
        parts.append((start, hi))
        return parts

    def chain(self, lo, hi, function):
        if lo >= hi:
            return
        ors = self.split(lo, hi, "||")
        if len(ors) > 1:
            self.drop_each(ors, "||", function)
        for a, b in ors:
            ands = self.split(a, b, "&&")
            if len(ands) > 1:
                self.drop_each(ands, "&&", function)

    def drop_each(self, parts, operator, function):
        whole = self.text(parts[0][0], parts[-1][1])
        for k, (a, b) in enumerate(parts):
            if k == 0:
                start, end = self.t[a].start, self.t[parts[1][0]].start
            else:
                start, end = self.t[parts[k - 1][1] - 1].end, self.t[b - 1].end
            self.add(function, operator, a, b, "", whole, start=start, end=end)


# The sources the places were found in: the mutants are made from these, and the jobs' copies hold
# these, whatever happens to the tree meanwhile.
SOURCES = {}


def find_places():
    places = []
    for file, tag in FILES:
        SOURCES[file] = (ROOT / file).read_text()
        parser = Parser(file, tag, SOURCES[file])
        parser.scope(0, len(parser.t))
        parser.places.sort(key=lambda p: (p.start, -p.end))
        places.extend(parser.places)
    seen = {}
    for p in places:
        key = p.key()
        seen[key] = seen.get(key, 0) + 1
        digest = hashlib.sha1(f"{key}|{seen[key]}".encode()).hexdigest()[:6]
        function = re.sub(r"\W", "", p.function.split(" ")[0]) or "scope"
        p.id = f"{p.tag}.{function}.{digest}"
    ids = [p.id for p in places]
    if len(set(ids)) != len(ids):
        raise SystemExit("two places got one id: make the digest longer")
    return places


# --- The list of places ---------------------------------------------------------------------------

HEADER = """\
# The places of the deletion sweep (sweep.py): id, last verdict, what is taken out.
# Verdicts: rows, explorer-<order, any or both>, not-viable, SURVIVED, TIMED-OUT (its tests ran past
# the time limit: neither caught nor survived), - (not tried); another word is a disposition (a
# survivor looked at and kept), whose reason a line `# disposition WORD: REASON` below gives.
# sweep.py --check fails on a survivor, a place that timed out, an untried place or a disposition
# without its reason, and keeps the list in step with the code; sweep.py --record rewrites it from
# the code, and a sweep run with --write records its verdicts.
"""
REASON = re.compile(r"# disposition (\S+):\s*(.*)")


def listed():
    """The list's name as messages show it."""
    return PLACES.relative_to(ROOT) if PLACES.is_relative_to(ROOT) else PLACES


def read_list():
    """(id: (verdict, description), the ids in order, disposition: reason); None for the first
    when there is no list."""
    recorded = {}
    order = []
    reasons = {}
    if not PLACES.exists():
        return None, [], {}
    for number, line in enumerate(PLACES.read_text().splitlines(), 1):
        if line.startswith("# disposition"):
            m = REASON.fullmatch(line.rstrip())
            if not m:
                raise SystemExit(f"{PLACES.name}:{number}: not `# disposition WORD: REASON`")
            reasons[m.group(1)] = m.group(2).strip()
            continue
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split(None, 2)
        if len(fields) != 3:
            raise SystemExit(f"{PLACES.name}:{number}: not `ID VERDICT DESCRIPTION`")
        ident, verdict, description = fields
        recorded[ident] = (verdict, description.strip())
        order.append(ident)
    return recorded, order, reasons


def write_list(places):
    """The list of these places with their verdicts; the dispositions' reasons stay as they were."""
    _, _, reasons = read_list()
    width = max(len(p.id) for p in places) + 2
    lines = [f"# disposition {word}: {reason}" for word, reason in reasons.items()]
    lines += [f"{p.id:<{width}}{p.verdict:<18} {p.description()}" for p in places]
    PLACES.write_text(HEADER + "\n".join(lines) + "\n")


def compare(places):
    recorded, order, _ = read_list()
    if recorded is None:
        return [f"no list: {PLACES.name} is missing (sweep.py --record writes it)"]
    now = {p.id: p for p in places}
    added = [p for p in places if p.id not in recorded]
    removed = [i for i in order if i not in now]
    differences = []
    for p in places:
        if p.id in recorded and recorded[p.id][1] != p.description():
            differences.append(f"changed {p.id}: was {recorded[p.id][1]!r}, now {p.description()!r}")
    # A place whose text changed has another id: paired with the removed one at its rank among
    # the places of its function.

    def function(ident):
        return ident.rsplit(".", 1)[0]

    current = [p.id for p in places]
    paired = set()
    for p in added:
        rank = [i for i in current if function(i) == function(p.id)].index(p.id)
        same = [i for i in order if function(i) == function(p.id)]
        r = same[rank] if rank < len(same) else None
        if r in removed and r not in paired:
            paired.add(r)
            shown = p.description()
            if shown == recorded[r][1]:
                shown += " (changed where the description shortens it)"
            differences.append(f"changed {r} -> {p.id}: was {recorded[r][1]!r}, now {shown!r}")
        else:
            differences.append(f"added {p.id}: {p.description()}")
    for r in removed:
        if r not in paired:
            differences.append(f"removed {r}: {recorded[r][1]}")
    return differences


def keep_verdicts(places):
    recorded, _, _ = read_list()
    for p in places:
        if recorded and p.id in recorded and recorded[p.id][1] == p.description():
            p.verdict = recorded[p.id][0]


def refusals(places):
    """What the check refuses in the recorded verdicts of the code's places: a survivor, a place
    that timed out (or is recorded in a word of older runs), a place not tried, a disposition whose
    reason the list does not give."""
    recorded, _, reasons = read_list()
    refused = []
    for p in places:
        if not recorded or p.id not in recorded:
            continue  # the comparison names it
        verdict, description = recorded[p.id]
        if verdict == SURVIVED:
            refused.append(f"survived {p.id}: {description} (no test fails without it)")
        elif verdict == TIMED_OUT:
            refused.append(f"timed out {p.id}: {description} (its tests ran past the time limit: "
                           f"neither caught nor survived)")
        elif verdict in RETIRED:
            refused.append(f"timed out {p.id}: {description} (recorded as {verdict}, a word no longer used: its "
                           f"tests ran past the time limit, which is neither caught nor survived; sweep it again)")
        elif verdict == UNTRIED:
            refused.append(f"untried {p.id}: {description} (not swept since it was recorded)")
        elif is_disposition(verdict) and not reasons.get(verdict):
            refused.append(f"no reason {p.id}: {description} (kept as {verdict}, but the list has no line "
                           f"`# disposition {verdict}: REASON`)")
    return refused


def write_verdicts(places, verdicts):
    """Records a run's verdicts (id: verdict) in the list, which must name exactly these places;
    a disposition stays while its place survives. Returns what became of each disposition."""
    keep_verdicts(places)
    notes = []
    for p in places:
        verdict = verdicts.get(p.id)
        if verdict is None:
            continue
        if is_disposition(p.verdict):
            if verdict == SURVIVED:
                notes.append(f"disposition kept: {p.id} stays {p.verdict} (it still survives)")
                continue
            why = "its tests ran past the time limit" if verdict == TIMED_OUT else "it no longer survives"
            notes.append(f"disposition overwritten: {p.id} was {p.verdict}, now {verdict} ({why})")
        p.verdict = verdict
    write_list(places)
    return notes


# --- Running mutants ------------------------------------------------------------------------------

running = set()
running_lock = threading.Lock()
print_lock = threading.Lock()
stopping = threading.Event()


def say(text):
    with print_lock:
        print(text, flush=True)


def start(cmd, cwd, env=None, capped=False):
    if capped:
        # ulimit in a shell: preexec_fn is not safe in a threaded program.
        cmd = ["sh", "-c", f'ulimit -v {MEMORY_KB} && exec "$@"', "sh", *cmd]
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            errors="replace", start_new_session=True)
    with running_lock:
        running.add(proc)
    return proc


def finish(proc, limit):
    """(exit code or None when past the limit, output)."""
    try:
        out, _ = proc.communicate(timeout=limit)
        code = proc.returncode
    except subprocess.TimeoutExpired:
        kill(proc)
        out, _ = proc.communicate()
        code = None
    with running_lock:
        running.discard(proc)
    return code, out


def kill(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def run(cmd, cwd, limit, env=None, capped=False):
    return finish(start(cmd, cwd, env, capped), limit)


def cache_options(build):
    """The plain build's options, for the jobs' folders."""
    generator = None
    options = {}
    wanted = re.compile(r"(ZEPHRIN_\w+|BUILD_TESTING|CMAKE_BUILD_TYPE|CMAKE_C_COMPILER|CMAKE_CXX_COMPILER"
                        r"|CMAKE_\w*_LAUNCHER|CMAKE_CXX_FLAGS|CMAKE_C_FLAGS)")
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        m = re.match(r"(\w+):(\w+)=(.*)$", line)
        if not m:
            continue
        name, kind, value = m.groups()
        if name == "CMAKE_GENERATOR" and kind == "INTERNAL":
            generator = value
        elif kind not in ("INTERNAL", "STATIC") and wanted.fullmatch(name):
            options[name] = value
    options["ZEPHRIN_WERROR"] = "OFF"
    options["CMAKE_CXX_FLAGS"] = (options.get("CMAKE_CXX_FLAGS", "") +
                                  " -Werror=return-type -Werror=implicit-fallthrough").strip()
    return generator, options


def copy_tree(to):
    listed = subprocess.run(["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                            capture_output=True, text=True)
    if listed.returncode == 0:
        for name in listed.stdout.split("\0"):
            source = ROOT / name
            if not name or not source.is_file():
                continue
            (to / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, to / name, follow_symlinks=False)
    else:
        shutil.copytree(ROOT, to, symlinks=True, dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns(".git", "build*"))


class Job:
    def __init__(self, number, base, generator, options, parallel, sources, limits):
        self.number = number
        self.sources = sources  # relative path: text, held in the copy whatever the tree holds
        # A sanitizer reserves more address space than any cap allows.
        self.capped = not any(options.get(k, "OFF").upper() in ("ON", "1", "TRUE", "YES")
                              for k in ("ZEPHRIN_SANITIZE", "ZEPHRIN_TSAN"))
        self.src = base / f"job{number}" / "src"
        self.build = base / f"job{number}" / "build"
        self.generator, self.options, self.parallel = generator, options, parallel
        self.limits = limits  # "rows", "explorer": seconds, one dict for all jobs, set by measure()

    def prepare(self):
        self.src.mkdir(parents=True)
        copy_tree(self.src)
        for file, source in self.sources.items():
            (self.src / file).write_text(source)
        cmd = ["cmake", "-S", str(self.src), "-B", str(self.build)]
        if self.generator:
            cmd += ["-G", self.generator]
        cmd += [f"-D{k}={v}" for k, v in self.options.items()]
        code, out = run(cmd, self.src, BUILD_LIMIT)
        if code != 0:
            raise RuntimeError(f"job {self.number}: configuring failed\n{out[-3000:]}")
        code, out = self.make()
        if code != 0:
            raise RuntimeError(f"job {self.number}: the unchanged code does not build\n{out[-3000:]}")

    def make(self):
        return run(["cmake", "--build", str(self.build), "-j", str(self.parallel), "--target", *TARGETS], self.src,
                   BUILD_LIMIT)

    def rows(self, limit=None):
        return run_rows(self.build, self.src, limit or self.limits["rows"], self.capped)

    def explorer(self, schedules, limit=None):
        return run_explorer(self.build, self.src, schedules, limit or self.limits["explorer"], self.capped)

    def past(self, rows_late, late):
        """What ran past its limit, in words: the rows (when rows_late), the explorer's late modes."""
        past = [f"the rows ran past {self.limits['rows']:.0f} s"] if rows_late else []
        return past + [f"{mode} ran past {self.limits['explorer']:.0f} s" for mode in late]


def run_rows(build, cwd, limit, capped=False):
    """The table rows of a build folder: (the failed rows, or None when none failed; whether they
    ran past `limit` seconds, which fails none)."""
    code, out = run([str(pathlib.Path(build) / BINARIES / "link_transport_tests"), f"--gtest_filter={ROWS}"], cwd,
                    limit, capped=capped)
    if code is None:
        return None, True
    if code == 0:
        return None, False
    failed = re.findall(r"\[  FAILED  \] (?:Rows/\w+\.\w+/(\w+)|((?:OwedReplyEvents|RtuExchangeBound|TakeVerdict)\.\w+))",
                        out)
    failed = sorted({row or case for row, case in failed})
    if not failed:
        failed = [ending(code)]
    return failed, False


def run_explorer(build, cwd, schedules, limit, capped=False):
    """The explorer of a build folder, both modes side by side, `schedules` per mode (None: its
    own count), both within `limit` seconds: ({mode: finding} for the modes that failed, [the
    modes that ran past the limit])."""
    env = dict(os.environ, ZEPHRIN_SHOW="1")
    if schedules is not None:
        env["ZEPHRIN_SCHEDULES"] = str(schedules)
    binary = str(pathlib.Path(build) / BINARIES / "link_transport_explorer_tests")
    deadline = time.monotonic() + limit
    procs = {mode: start([binary, f"--gtest_filter=OwedReplySchedules.{mode}"], cwd, env, capped) for mode in MODES}
    found = {}
    late = []
    for mode, proc in procs.items():
        # One deadline for both: the second mode ran while the first was waited for.
        code, out = finish(proc, max(1.0, deadline - time.monotonic()))
        first = re.search(r"first broken promise at schedule (\d+), after ([\d.]+) s", out)
        if code is None:
            late.append(mode)
        elif first:
            found[mode] = f"schedule {first.group(1)}, after {first.group(2)} s"
        elif code != 0:
            failure = re.search(r"Failure\n(.*)", out)
            found[mode] = failure.group(1).strip() if failure and code == 1 else ending(code)
    return found, late


def explorer_verdict(found):
    """The verdict of a mutant the explorer caught in the modes of `found` (whatever ran late)."""
    if len(found) == len(MODES):
        return "explorer-both"
    return "explorer-" + ("order" if MODES[0] in found else "any")


def ending(code):
    if code is not None and code < 0:
        return f"(killed by {signal.Signals(-code).name})"
    return f"(ended with {code})"


class Result:
    def __init__(self, place):
        self.place = place
        self.verdict = UNTRIED
        self.detail = ""
        self.seconds = {}


def try_place(job, place, schedules):
    result = Result(place)
    path = job.src / place.file
    source = job.sources[place.file]
    path.write_text(place.mutant(source))
    try:
        began = time.monotonic()
        code, out = job.make()
        result.seconds["build"] = time.monotonic() - began
        if code != 0:
            error = re.search(r"error: (.*)", out)
            result.verdict = "not-viable"
            result.detail = f"does not build: {error.group(1).strip() if error else ending(code)}"
            return result
        began = time.monotonic()
        failed, rows_late = job.rows()
        result.seconds["rows"] = time.monotonic() - began
        if failed:
            result.verdict = "rows"
            shown = ", ".join(failed[:4]) + (f" and {len(failed) - 4} more" if len(failed) > 4 else "")
            result.detail = f"caught by rows: {shown}"
            return result
        # Rows that ran past their limit caught nothing: the explorer may still catch it.
        began = time.monotonic()
        found, late = job.explorer(schedules)
        result.seconds["explorer"] = time.monotonic() - began
        past = job.past(rows_late, late)
        if found:
            result.verdict = explorer_verdict(found)
            result.detail = ("caught by the explorer: " + "; ".join(f"{m} ({f})" for m, f in found.items())
                             + "".join(f"; {p}" for p in past))
        elif past:
            result.verdict = TIMED_OUT
            result.detail = f"TIMED-OUT: {', '.join(past)}, failing nothing: neither caught nor survived"
        else:
            result.verdict = SURVIVED
            result.detail = "SURVIVED: passes the rows and the explorer"
        return result
    finally:
        path.write_text(source)


def measure(job, schedules):
    """Runs the unchanged code's rows and explorer in job, and sets the jobs' limits to MARGIN
    times their times (at least the floors). False, having said why, when they fail."""
    began = time.monotonic()
    failed, rows_late = job.rows(FIRST_LIMIT)
    rows = time.monotonic() - began
    began = time.monotonic()
    found, late = job.explorer(schedules, FIRST_LIMIT)
    explorer = time.monotonic() - began
    if failed or rows_late or found or late:
        past = [f"the rows ran past {FIRST_LIMIT} s"] if rows_late else []
        past += [f"{mode} ran past {FIRST_LIMIT} s" for mode in late]
        say(f"the unchanged code fails: rows {failed or '-'}, explorer {found or '-'}"
            + "".join(f"; {p}" for p in past) + ": run stopped")
        return False
    job.limits.update(rows=max(ROWS_FLOOR, MARGIN * rows), explorer=max(EXPLORER_FLOOR, MARGIN * explorer))
    say(f"the unchanged code passes the rows in {rows:.1f} s and the explorer in {explorer:.1f} s (both modes side "
        f"by side); limits, {MARGIN}x that or at least {ROWS_FLOOR} s and {EXPLORER_FLOOR} s: rows "
        f"{job.limits['rows']:.0f} s, explorer {job.limits['explorer']:.0f} s")
    return True


def in_copies(build, items, jobs, sources, schedules, trial, show, what):
    """Runs trial(job, item) for each item, `jobs` at a time, each job in its own copy of the tree
    (holding `sources`) with its own build folder configured like `build`; show(result, done,
    total) prints each result as it comes. Job 0 first times the unchanged code's rows and
    explorer, which must pass, and sets every job's limits from those times; the other jobs wait
    for them. Returns the results as they came: fewer than the items when stopped."""
    build = pathlib.Path(build).resolve()
    if not (build / "CMakeCache.txt").exists():
        raise SystemExit(f"{build} is no build folder (no CMakeCache.txt)")
    generator, options = cache_options(build)
    jobs = max(1, min(jobs, len(items)))
    parallel = max(1, min(4, cores() // jobs))
    base = pathlib.Path(tempfile.mkdtemp(prefix="zephrin-sweep-"))
    results = []
    work = queue.Queue()
    for item in items:
        work.put(item)
    limits = {}
    measured = threading.Event()
    per_mode = (f"{schedules:,} schedules" if schedules else
                f"the explorer's own count of schedules ({EXPLORER_OWN_SCHEDULES:,} in a plain build)")
    say(f"{len(items)} {what}, {jobs} jobs (builds with -j{parallel}), {per_mode} per mode; copies in {base}")

    def worker(job):
        try:
            job.prepare()
            if job.number == 0:
                if not measure(job, schedules):
                    stopping.set()
                    return
                measured.set()
            while not measured.wait(1):
                if stopping.is_set():
                    return
            while not stopping.is_set():
                try:
                    item = work.get_nowait()
                except queue.Empty:
                    return
                result = trial(job, item)
                with print_lock:
                    results.append(result)
                    show(result, len(results), len(items))
                    sys.stdout.flush()
        except Exception as e:  # a job that cannot go on stops the run
            say(f"job {job.number}: {e}")
            stopping.set()

    threads = [threading.Thread(target=worker, args=(Job(n, base, generator, options, parallel, sources, limits),))
               for n in range(jobs)]
    try:
        for t in threads:
            t.start()
        for t in threads:
            while t.is_alive():
                t.join(0.5)
    except KeyboardInterrupt:
        stopping.set()
        say("stopped: the jobs' processes are ended")
    finally:
        stopping.set()
        with running_lock:
            for proc in running:
                kill(proc)
        for t in threads:
            t.join()
        shutil.rmtree(base, ignore_errors=True)
    return results


def sweep(args, places):
    def show(result, done, total):
        place = result.place
        took = ", ".join(f"{k} {v:.1f} s" for k, v in result.seconds.items())
        print(f"[{done:>3}/{total}] {result.verdict:<17} {place.id}  {place.file}:{place.line}\n"
              f"      {place.description()}\n      {result.detail} ({took})")

    began = time.monotonic()
    results = in_copies(args.build, places, args.jobs, dict(SOURCES), args.schedules,
                        lambda job, place: try_place(job, place, args.schedules), show, "places")
    wall = time.monotonic() - began
    summarise(results, wall, [p.id for p in places])
    if results:
        verdicts = {r.place.id: r.verdict for r in results}
        recorded, _, _ = read_list()
        changed = [(i, recorded[i][0], v) for i, v in verdicts.items()
                   if recorded and i in recorded and recorded[i][0] != v]
        if changed:
            say("Verdicts other than the list's:")
            for ident, was, now in sorted(changed, key=lambda c: [p.id for p in places].index(c[0])):
                kept = " (a disposition: --write keeps it)" if is_disposition(was) and now == SURVIVED else ""
                say(f"  {ident}  {was} in the list, {now} now{kept}")
        if not args.write:
            say(f"{listed()} left as it was (--write records these verdicts)")
        else:
            sources = dict(SOURCES)
            everything = find_places()
            if SOURCES != sources or compare(everything):
                say(f"the code or the list changed during the sweep: {listed()} left as it was")
                return 1
            for note in write_verdicts(everything, verdicts):
                say(note)
            say(f"{len(verdicts)} verdicts written to {listed()}")
    return 0 if len(results) == len(places) else 1


def summarise(results, wall, order):
    count = {}
    for r in results:
        count[r.verdict] = count.get(r.verdict, 0) + 1
    rows = sum(v for k, v in count.items() if k.startswith("rows"))
    explorer = sum(v for k, v in count.items() if k.startswith("explorer"))
    survivors = [r for r in results if r.verdict == SURVIVED]
    timed_out = [r for r in results if r.verdict == TIMED_OUT]
    lines = [
        ("places tried", len(results)),
        ("not viable (does not build)", count.get("not-viable", 0)),
        ("caught by rows", rows),
        ("caught only by the explorer", explorer),
        ("  in request order only", count.get("explorer-order", 0)),
        ("  in any order only", count.get("explorer-any", 0)),
        ("  in both modes", count.get("explorer-both", 0)),
        ("timed out: neither caught nor survived", len(timed_out)),
        ("survivors", len(survivors)),
    ]
    say("\nSummary")
    for name, n in lines:
        say(f"  {name:<40}{n:>5}")
    mutants = [sum(r.seconds.values()) for r in results]
    whole = [sum(r.seconds.values()) for r in results if "explorer" in r.seconds]
    say(f"  wall time {wall / 60:.1f} min")
    if mutants:
        say(f"  one mutant: median {statistics.median(mutants):.1f} s, longest {max(mutants):.1f} s"
            + (f"; one that ran the explorer: median {statistics.median(whole):.1f} s" if whole else ""))
    for title, these in (("Survivors", survivors), ("Timed out", timed_out)):
        if these:
            say(f"{title}:")
        for r in sorted(these, key=lambda r: order.index(r.place.id)):
            say(f"  {r.place.id}  {r.place.file}:{r.place.line} {r.place.function}: {r.place.kind} "
                f"`{shorten(r.place.text, 160)}`" + (f" of `{shorten(r.place.context, 100)}`"
                                                     if r.place.kind in ("&&", "||") else ""))


def main():
    global PLACES
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default="build", help="a build folder of the plain build")
    parser.add_argument("ids", nargs="*", metavar="PLACE-ID", help="only these places")
    parser.add_argument("--jobs", type=int, default=max(1, cores() // 2), help="half the cores, as each runs two modes")
    parser.add_argument("--schedules", type=int, default=DEFAULT_SCHEDULES, help="per explorer mode")
    parser.add_argument("--places", metavar="PATH", help=f"the list of places ({PLACES.name} beside this script)")
    what = parser.add_mutually_exclusive_group()
    what.add_argument("--write", action="store_true", help="record the run's verdicts in the list")
    what.add_argument("--check", action="store_true",
                      help="no build: the list names the code's places, none survived, timed out, is untried or "
                           "is kept without reason")
    what.add_argument("--record", action="store_true", help="rewrite the list from the code")
    what.add_argument("--list", action="store_true", help="print the places and stop")
    args = parser.parse_intermixed_args()
    if args.places:
        PLACES = pathlib.Path(args.places).resolve()
    # A place id given first is no build folder.
    if args.build != "build" and not pathlib.Path(args.build).is_dir() and "." in args.build:
        args.ids.insert(0, args.build)
        args.build = "build"
    places = find_places()
    if args.check:
        differences = compare(places)
        refused = refusals(places)
        for line in differences + refused:
            print(line)
        if differences:
            print(f"{len(differences)} differences: the list is stale (sweep.py --record, then sweep the new places)")
        if refused:
            print(f"{len(refused)} place{'s' if len(refused) > 1 else ''} refused: each survivor must fail a test, "
                  f"or be kept as a disposition with its reason; each untried place must be swept, and each that timed "
                  f"out swept again once its tests end in time (then --write)")
        if differences or refused:
            return 1
        recorded, _, _ = read_list()
        kept = sorted({v for v, _ in recorded.values() if is_disposition(v)})
        print(f"{len(places)} places, list matches; none survived, timed out or is untried"
              + (f", and the dispositions have their reasons ({', '.join(kept)})" if kept else ""))
        return 0
    if args.record:
        keep_verdicts(places)
        write_list(places)
        print(f"{len(places)} places recorded in {listed()}")
        return 0
    if args.list:
        for p in places:
            print(f"{p.id:<34} {p.file}:{p.line}  {p.description()}")
        return 0
    if args.write:
        # A stale list would have to be recorded anew first, which --write does not do unasked.
        differences = compare(places)
        if differences:
            raise SystemExit(f"{listed()} does not name the places the code has ({len(differences)} differences, "
                             f"--check names them): sweep.py --record first, then sweep with --write")
    if args.ids:
        known = {p.id: p for p in places}
        unknown = [i for i in args.ids if i not in known]
        if unknown:
            raise SystemExit(f"no such place: {', '.join(unknown)} (--list names them)")
        places = [known[i] for i in args.ids]
    return sweep(args, places)


if __name__ == "__main__":
    sys.exit(quiet_on_closed_pipe(main))
