#!/usr/bin/env bash
# Installs what is missing, builds the suite twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs both under a virtual X display. Fails on any failed test
# or sanitizer report.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
export LANG=C.UTF-8
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=$(nproc)
status=0

bash scripts/build.sh build -DZEPHRIN_SANITIZE=OFF || exit 1
bash scripts/build.sh build-asan -DZEPHRIN_SANITIZE=ON -DZEPHRIN_BENCHMARKS=OFF || exit 1

echo "== sanitizer build (address, undefined) =="
xvfb-run -a -s "-screen 0 1600x1200x24" ctest --test-dir build-asan --output-on-failure -j "$jobs" || status=1
echo "== plain build =="
xvfb-run -a -s "-screen 0 1600x1200x24" ctest --test-dir build --output-on-failure -j "$jobs" || status=1
exit $status
