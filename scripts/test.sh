#!/usr/bin/env bash
# Installs what is missing, builds the suite three times and runs each build's tests under a
# virtual X display. Fails on any failed test or sanitizer report.
#   build       plain: the tool, the simulator, the benchmarks and every test
#   build-asan  AddressSanitizer and UndefinedBehaviorSanitizer: every test binary
#   build-tsan  ThreadSanitizer: the tests of the libraries that run threads (the link and its
#               cancel, the transfer worker, the main-thread invoker) and the application's GUI
#               tests, where the real worker, the shell's host, progress and boxes cross threads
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
tsan_targets=(link_tests transfer_worker_tests tk_gui_tests app_view_tests)

bash scripts/build.sh build -DZEPHRIN_SANITIZE=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" || exit 1
bash scripts/build.sh build-asan -DZEPHRIN_SANITIZE=ON -DZEPHRIN_BENCHMARKS=OFF -DZEPHRIN_TOOL=OFF \
  "$sanitizer_flags" || exit 1
bash scripts/build.sh build-tsan -DZEPHRIN_TSAN=ON -DZEPHRIN_BENCHMARKS=OFF -DZEPHRIN_TOOL=OFF \
  "$sanitizer_flags" "-DZEPHRIN_TEST_TARGETS=$(IFS=';'; echo "${tsan_targets[*]}")" -- "${tsan_targets[@]}" || exit 1

run() {  # run DIR [ctest options...]
  local dir=$1; shift
  xvfb-run -a -s "-screen 0 1600x1200x24" ctest --test-dir "$dir" --output-on-failure "$@" || status=1
}
echo "== sanitizer build (address, undefined) =="
run build-asan -j "$jobs" -LE tree
echo "== sanitizer build (thread) =="
run build-tsan -j "$jobs"
echo "== plain build =="
run build -j "$jobs" -LE tree
# The tests that configure, build or install a tree of their own, one at a time after the rest.
echo "== set-up and install (label tree) =="
run build -L tree
exit $status
