#!/usr/bin/env bash
# Installs what is missing (through sudo), checks the format, builds the suite three times as the
# user who runs it and runs each build's tests under a virtual X display. Fails on a file off
# the style, a failed test, a sanitizer report, or a run that finds no tests.
#   build       plain: the tool, the simulator, the benchmarks and every test
#   build-asan  AddressSanitizer and UndefinedBehaviorSanitizer: every test binary
#   build-tsan  ThreadSanitizer: the tests of the libraries that run threads (the link and its
#               cancel, the transfer worker, the main-thread invoker) and the application's view
#               tests, where the real worker, the shell's host, progress and boxes cross threads
# Every folder is configured with the options it needs, whatever an earlier run left in its cache.
# The sanitizer builds compile at -O1 with line tables only (-g1): about half the compile time
# of -O2 -g, and the reports still name file and line. The plain build keeps -O2 (the benchmarks
# and the tool run from it) with line tables only.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
export LANG=C.UTF-8
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp
jobs=$(nproc)
status=0
echo "== format =="
bash scripts/format.sh --check || status=1

sanitizer_flags=-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
tsan_targets=(link_transport_tests transfer_worker_tests tk_gui_tests app_view_tests)
bash scripts/build.sh build -DBUILD_TESTING=ON -DZEPHRIN_TOOL=ON -DZEPHRIN_BENCHMARKS=ON -DZEPHRIN_SANITIZE=OFF \
  -DZEPHRIN_TSAN=OFF -DZEPHRIN_TEST_TARGETS= -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" || exit 1
bash scripts/build.sh build-asan -DBUILD_TESTING=ON -DZEPHRIN_TOOL=OFF -DZEPHRIN_BENCHMARKS=OFF -DZEPHRIN_SANITIZE=ON \
  -DZEPHRIN_TSAN=OFF -DZEPHRIN_TEST_TARGETS= "$sanitizer_flags" || exit 1
bash scripts/build.sh build-tsan -DBUILD_TESTING=ON -DZEPHRIN_TOOL=OFF -DZEPHRIN_BENCHMARKS=OFF -DZEPHRIN_SANITIZE=OFF \
  -DZEPHRIN_TSAN=ON "$sanitizer_flags" "-DZEPHRIN_TEST_TARGETS=$(IFS=';'; echo "${tsan_targets[*]}")" \
  -- "${tsan_targets[@]}" || exit 1

echo "== sanitizer build (address, undefined) =="
bash scripts/run-tests.sh build-asan -j "$jobs" -LE tree || status=1
echo "== sanitizer build (thread) =="
bash scripts/run-tests.sh build-tsan -j "$jobs" || status=1
echo "== plain build =="
bash scripts/run-tests.sh build -j "$jobs" -LE tree || status=1
# The tests that configure, build or install a tree of their own, one at a time after the rest.
echo "== set-up and install (label tree) =="
bash scripts/run-tests.sh build -L tree || status=1
exit $status
