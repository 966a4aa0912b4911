#!/usr/bin/env bash
# The test command's ctest step on a tree configured without the tests: it must fail, never
# pass having tested nothing; so must a label that matches no test.
source "$(dirname "$0")/test_lib.sh"

cmake -S "$root" -B "$work/tree" -DBUILD_TESTING=OFF -DZEPHRIN_BENCHMARKS=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
out=$(bash "$root/scripts/run-tests.sh" "$work/tree" -LE tree 2>&1)
rc=$?
[[ $rc != 0 ]] || fail "no tests, and the step passed: $out"
[[ $out == *"No tests were found"* ]] || fail "the step does not say it found no tests: $out"
out=$(bash "$root/scripts/run-tests.sh" "$work/tree" -L tree 2>&1)
[[ $? != 0 ]] || fail "no tests under a label, and the step passed: $out"

finish "run-tests.sh: a run without tests fails"
