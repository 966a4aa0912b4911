#!/usr/bin/env bash
# run-tests.sh DIR [ctest options...]: runs the tests of the build folder DIR under a virtual X
# display. Fails on a failed test, and when it finds no test at all (a folder configured without
# the tests, or a label that matches nothing): a run that tested nothing never passes.
set -uo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
xvfb-run -a -s "-screen 0 1600x1200x24" ctest --test-dir "$dir" --output-on-failure --no-tests=error "$@"
