#!/usr/bin/env python3
"""The deletion sweep's list of places (sweep.py), on copies of it, and the sweep's own verdicts; no
build. The check refuses a survivor, a place that timed out (also in the words older runs wrote
for it), an untried place and a disposition without its reason, naming the place, and passes the
list as recorded; a run's verdicts, once written, keep a disposition while its place survives and
a time-out as such. A listing cut short by its reader ends quietly, and as a success.

Run by the test command, or by hand: python3 tests/link/transport/sweep_list_test.py
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import slips  # noqa: E402
import sweep  # noqa: E402

LIST = HERE / "sweep_places.txt"
REFUSAL = re.compile(r"^(survived|timed out|untried|no reason) (\S+): ", re.M)


def set_verdict(text, ident, verdict):
    """The list's text with the recorded verdict of one place replaced, columns kept."""
    line = re.compile(rf"^({re.escape(ident)} +)(\S+)( +)", re.M)
    found = line.search(text)
    width = len(found.group(2)) + len(found.group(3))
    return line.sub(lambda m: m.group(1) + verdict.ljust(width - 1) + " ", text, count=1)


def as_swept(text):
    """The list's text with each place that timed out recorded as caught by the rows, as once its
    tests end in time and it is swept again: the check itself (a test of its own) refuses them."""
    timed_out = {sweep.TIMED_OUT} | sweep.RETIRED
    for ident, verdict in re.findall(r"^([^#\s]\S*) +(\S+) ", text, re.M):
        if verdict in timed_out:
            text = set_verdict(text, ident, "rows")
    return text


def with_reason(text, line):
    """The list's text with one more line among the dispositions' reasons (after the header)."""
    at = re.search(r"^[^#]", text, re.M).start()
    return text[:at] + line + "\n" + text[at:]


def caught(text, count):
    """The first places the list records as caught by the rows."""
    return re.findall(r"^(\S+) +rows ", text, re.M)[:count]


class ListTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.folder = pathlib.Path(folder.name)
        self.copy = self.folder / "sweep_places.txt"
        self.text = as_swept(LIST.read_text())

    def check(self, text):
        self.copy.write_text(text)
        done = subprocess.run([sys.executable, str(HERE / "sweep.py"), "--check", "--places", str(self.copy)],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckTest(ListTest):
    def test_the_list_as_recorded_passes(self):
        code, out = self.check(self.text)
        self.assertEqual(code, 0, out)
        self.assertEqual(REFUSAL.findall(out), [], out)

    def test_refuses_each_place_it_cannot_pass_by_name(self):
        place = caught(self.text, 1)[0]
        kept = re.findall(r"^([^#\s]\S*) +(\S+) ", self.text, re.M)
        kept = [(i, v) for i, v in kept if sweep.is_disposition(v)]
        self.assertTrue(kept, "the list keeps no disposition: this test needs one")
        without_reasons = re.sub(r"^# disposition .*\n", "", self.text, flags=re.M)
        # name, the list, what is refused, a phrase its refusal holds
        cases = [
            ("a survivor", set_verdict(self.text, place, sweep.SURVIVED), [("survived", place)],
             "no test fails without it"),
            ("a place that timed out", set_verdict(self.text, place, sweep.TIMED_OUT), [("timed out", place)],
             "its tests ran past the time limit: neither caught nor survived"),
            *[(f"a place recorded {word}, as older runs did", set_verdict(self.text, place, word),
               [("timed out", place)], f"recorded as {word}, a word no longer used") for word in sorted(sweep.RETIRED)],
            ("an untried place", set_verdict(self.text, place, sweep.UNTRIED), [("untried", place)], "not swept"),
            ("a disposition the list has no reason for", set_verdict(self.text, place, "kept-odd"),
             [("no reason", place)], "kept as kept-odd"),
            ("a disposition whose reason is empty",
             with_reason(set_verdict(self.text, place, "kept-odd"), "# disposition kept-odd:"), [("no reason", place)],
             "kept as kept-odd"),
            ("the dispositions without their reason lines", without_reasons, [("no reason", i) for i, _ in kept],
             "# disposition"),
        ]
        for name, text, refused, phrase in cases:
            with self.subTest(name):
                code, out = self.check(text)
                self.assertNotEqual(code, 0, out)
                self.assertEqual(REFUSAL.findall(out), refused, out)
                self.assertIn(phrase, out)


class WriteTest(ListTest):
    def test_a_run_writes_the_places_it_tried_and_keeps_a_disposition_while_it_survives(self):
        # recorded, the run's verdict, recorded after the run (None: not tried)
        cases = [
            ("kept-odd", sweep.SURVIVED, "kept-odd"),
            ("kept-odd", "rows", "rows"),
            ("kept-odd", "not-viable", "not-viable"),
            ("kept-odd", sweep.TIMED_OUT, sweep.TIMED_OUT),
            ("explorer-both", "explorer-order", "explorer-order"),
            ("rows", sweep.SURVIVED, sweep.SURVIVED),
            ("rows", sweep.TIMED_OUT, sweep.TIMED_OUT),
            ("rows-timeout", sweep.TIMED_OUT, sweep.TIMED_OUT),
            ("kept-odd", None, "kept-odd"),
        ]
        ids = caught(self.text, len(cases))
        before = with_reason(self.text, "# disposition kept-odd: kept for a reason of this test")
        after = before
        for ident, (recorded, _, written) in zip(ids, cases):
            before = set_verdict(before, ident, recorded)
            after = set_verdict(after, ident, written)
        self.copy.write_text(before)
        sweep.PLACES = self.copy
        try:
            notes = sweep.write_verdicts(sweep.find_places(),
                                         {i: run for i, (_, run, _) in zip(ids, cases) if run is not None})
        finally:
            sweep.PLACES = LIST
        self.assertEqual(self.copy.read_text(), after)
        self.assertEqual(notes, [f"disposition kept: {ids[0]} stays kept-odd (it still survives)",
                                 f"disposition overwritten: {ids[1]} was kept-odd, now rows (it no longer survives)",
                                 f"disposition overwritten: {ids[2]} was kept-odd, now not-viable "
                                 "(it no longer survives)",
                                 f"disposition overwritten: {ids[3]} was kept-odd, now TIMED-OUT "
                                 "(its tests ran past the time limit)"])

    def test_recording_again_keeps_the_verdicts_and_the_reasons(self):
        for name, text in [("as recorded", self.text),
                           ("with a place that timed out", set_verdict(self.text, caught(self.text, 1)[0],
                                                                       sweep.TIMED_OUT))]:
            with self.subTest(name):
                self.copy.write_text(text)
                done = subprocess.run([sys.executable, str(HERE / "sweep.py"), "--record", "--places", str(self.copy)],
                                      capture_output=True, text=True)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertEqual(self.copy.read_text(), text)


class Job:
    """A job whose mutant builds and whose tests end as told; its limits as the measured ones."""

    def __init__(self, folder, rows, explorer):
        self.src = folder
        self.limits = {"rows": 30, "explorer": 250}
        self.ends = rows, explorer
        self.sources = {}

    def make(self):
        return 0, ""

    def rows(self):
        return self.ends[0]

    def explorer(self, schedules):
        return self.ends[1]

    past = sweep.Job.past


class VerdictTest(ListTest):
    def test_a_run_past_the_time_limit_is_no_catch(self):
        order, any_order = sweep.MODES
        passed = (None, False), ({}, [])
        # the rows (failed, ran late), the explorer (failed modes, late modes), the verdict
        cases = [
            (*passed, sweep.SURVIVED),
            ((["a_row"], False), ({}, []), "rows"),
            ((None, True), ({}, []), sweep.TIMED_OUT),
            ((None, False), ({}, [any_order]), sweep.TIMED_OUT),
            ((None, True), ({}, [order, any_order]), sweep.TIMED_OUT),
            ((None, True), ({order: "schedule 7"}, []), "explorer-order"),
            ((None, False), ({any_order: "schedule 7"}, [order]), "explorer-any"),
            ((None, False), ({order: "schedule 7", any_order: "schedule 9"}, []), "explorer-both"),
        ]
        place = sweep.find_places()[0]
        (self.folder / place.file).parent.mkdir(parents=True)
        for rows, explorer, verdict in cases:
            with self.subTest(rows=rows, explorer=explorer):
                job = Job(self.folder, rows, explorer)
                job.sources[place.file] = "unchanged"
                result = sweep.try_place(job, place, None)
                self.assertEqual(result.verdict, verdict, result.detail)
                past = ["the rows ran past 30 s"] if rows[1] else []
                past += [f"{mode} ran past 250 s" for mode in explorer[1]]
                self.assertEqual([w for w in past if w in result.detail], past, result.detail)
                self.assertEqual(result.detail.count("ran past"), len(past), result.detail)
                self.assertEqual((self.folder / place.file).read_text(), "unchanged")

    def test_the_explorers_own_count_is_the_one_it_is_built_with(self):
        source = (HERE / "schedule_explorer.cpp").read_text()
        built = re.search(r"#define ZEPHRIN_SCHEDULES_PER_MODE (\d+)", source)
        self.assertEqual(sweep.EXPLORER_OWN_SCHEDULES, int(built.group(1)))


class ListingTest(unittest.TestCase):
    def test_a_listing_cut_short_by_its_reader_ends_quietly(self):
        for script in ("sweep.py", "slips.py"):
            with self.subTest(script):
                read, write = os.pipe()
                os.close(read)  # as `| head` does once it has its lines
                try:
                    done = subprocess.run([sys.executable, str(HERE / script), "--list"], stdout=write,
                                          stderr=subprocess.PIPE, text=True)
                finally:
                    os.close(write)
                self.assertEqual(done.stderr, "")
                self.assertEqual(done.returncode, 0)

    def test_the_slips_are_listed_by_name_a_line_each(self):
        done = subprocess.run([sys.executable, str(HERE / "slips.py"), "--list"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.splitlines(), [name for name, _, _, _ in slips.SLIPS])


if __name__ == "__main__":
    unittest.main()
