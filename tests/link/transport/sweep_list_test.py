#!/usr/bin/env python3
"""The deletion sweep's list of places (sweep.py), on copies of it; no build. The check refuses a
survivor, an untried place and a disposition without its reason, naming the place, and passes the
list as recorded; a run's verdicts, once written, keep a disposition while its place survives.

Run by the test command, or by hand: python3 tests/link/transport/sweep_list_test.py
"""

import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree

import sweep  # noqa: E402

LIST = HERE / "sweep_places.txt"
REFUSAL = re.compile(r"^(survived|untried|no reason) (\S+): ", re.M)


def set_verdict(text, ident, verdict):
    """The list's text with the recorded verdict of one place replaced, columns kept."""
    line = re.compile(rf"^({re.escape(ident)} +)(\S+)( +)", re.M)
    found = line.search(text)
    width = len(found.group(2)) + len(found.group(3))
    return line.sub(lambda m: m.group(1) + verdict.ljust(width - 1) + " ", text, count=1)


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
        self.copy = pathlib.Path(folder.name) / "sweep_places.txt"
        self.text = LIST.read_text()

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
        cases = [
            ("a survivor", set_verdict(self.text, place, sweep.SURVIVED), [("survived", place)]),
            ("an untried place", set_verdict(self.text, place, sweep.UNTRIED), [("untried", place)]),
            ("a disposition the list has no reason for", set_verdict(self.text, place, "kept-odd"),
             [("no reason", place)]),
            ("a disposition whose reason is empty",
             with_reason(set_verdict(self.text, place, "kept-odd"), "# disposition kept-odd:"), [("no reason", place)]),
            ("the dispositions without their reason lines", without_reasons, [("no reason", i) for i, _ in kept]),
        ]
        for name, text, refused in cases:
            with self.subTest(name):
                code, out = self.check(text)
                self.assertNotEqual(code, 0, out)
                self.assertEqual(REFUSAL.findall(out), refused, out)


class WriteTest(ListTest):
    def test_a_run_writes_the_places_it_tried_and_keeps_a_disposition_while_it_survives(self):
        ids = caught(self.text, 6)
        # recorded, the run's verdict, recorded after the run (None: not tried)
        cases = [
            ("kept-odd", sweep.SURVIVED, "kept-odd"),
            ("kept-odd", "rows", "rows"),
            ("kept-odd", "not-viable", "not-viable"),
            ("explorer-both", "explorer-order", "explorer-order"),
            ("rows", sweep.SURVIVED, sweep.SURVIVED),
            ("kept-odd", None, "kept-odd"),
        ]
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
                                 "(it no longer survives)"])

    def test_recording_again_keeps_the_verdicts_and_the_reasons(self):
        self.copy.write_text(self.text)
        done = subprocess.run([sys.executable, str(HERE / "sweep.py"), "--record", "--places", str(self.copy)],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(self.copy.read_text(), self.text)


if __name__ == "__main__":
    unittest.main()
