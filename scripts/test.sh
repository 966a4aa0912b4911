#!/usr/bin/env bash
# Installs what is missing (through sudo), checks the format, builds the suite three times as the
# user who runs it and runs each build's tests under a virtual X display. Fails on a file off
# the style, a failed test, a sanitizer report, or a run that finds no tests. Where it would be
# silent for long (waiting for a build behind the tests, a test that runs without a line), it
# says what it waits for, and then every 30 s how far that got.
#   build       plain: the tool, the simulator, the benchmarks and every test
#   build-asan  AddressSanitizer and UndefinedBehaviorSanitizer: every test binary
#   build-tsan  ThreadSanitizer: the tests of the libraries that run threads (the link and its
#               cancel, the transfer worker, the main-thread invoker), the link's view tests (a
#               worker on the link beside the Tk loop) and the application's view tests, where
#               the real worker, the shell's host, progress and boxes cross threads
# Every folder is configured with the options it needs, whatever an earlier run left in its cache.
# The plain build is the one scripts/run.sh makes (the project's default flags: -O2, line tables
# only), so what a run built is not compiled again. The sanitizer builds compile at -O1 with line
# tables only (-g1, and no variables tracked for them): about half the compile time of -O2 -g, and
# the reports still name file and line. They build as unity builds (several sources compiled as
# one), which cuts their compile time by about a quarter; the plain build stays one source a unit, as
# a developer rebuilds it.
set -uo pipefail
cd "$(dirname "$0")/.."
# A folder of another user stops it before anything is installed or built.
for dir in build build-asan build-tsan; do
  bash scripts/check-owner.sh "$dir" || exit 1
done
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

sanitizer_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -fno-var-tracking -DNDEBUG" -DCMAKE_UNITY_BUILD=ON)
tsan_targets=(link_transport_tests transfer_worker_tests tk_gui_tests link_view_tests app_view_tests)
plain=(-DBUILD_TESTING=ON -DZEPHRIN_TOOL=ON -DZEPHRIN_BENCHMARKS=ON -DZEPHRIN_SANITIZE=OFF -DZEPHRIN_TSAN=OFF
  -DZEPHRIN_TEST_TARGETS=)
asan=(-DBUILD_TESTING=ON -DZEPHRIN_TOOL=OFF -DZEPHRIN_BENCHMARKS=OFF -DZEPHRIN_SANITIZE=ON -DZEPHRIN_TSAN=OFF
  -DZEPHRIN_TEST_TARGETS= "${sanitizer_flags[@]}")
tsan=(-DBUILD_TESTING=ON -DZEPHRIN_TOOL=OFF -DZEPHRIN_BENCHMARKS=OFF -DZEPHRIN_SANITIZE=OFF -DZEPHRIN_TSAN=ON
  "${sanitizer_flags[@]}" "-DZEPHRIN_TEST_TARGETS=$(IFS=';'; echo "${tsan_targets[*]}")" -- "${tsan_targets[@]}")

# One build's tests wait much of the time (on time-outs, on the X server): meanwhile the next build
# compiles behind them at a lower priority, on what the tests leave of the CPU. Not the lowest:
# on a machine busy with other work that would stall it.
logs=$(mktemp -d)
# A run that stops early leaves no build behind it.
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$logs"' EXIT
behind() {  # behind NAME DIR OPTIONS...: starts that build in the background
  local name=$1
  shift
  nice -n 10 bash scripts/build.sh "$@" >"$logs/$name" 2>&1 &
  echo $! >"$logs/$name.pid"
  echo $SECONDS >"$logs/$name.start"
}
# Waiting for a build says so, and then every $every seconds how far it got (seconds: a test of
# this script sets it lower).
every=${ZEPHRIN_PROGRESS_EVERY:-30}
took() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }  # took SECONDS
progress() {  # progress NAME: how far that build got, from ninja's last "[done/all]" line
  local step
  step=$(grep -o '^\[[0-9]*/[0-9]*\]' "$logs/$1" | tail -n 1)
  if [[ -z $step ]]; then step="configuring"; else step="step ${step:1:-1}"; fi
  echo "$step, started $(took $((SECONDS - $(cat "$logs/$1.start")))) ago"
}
finished() {  # finished NAME: waits for that build and shows its output; fails when it failed
  local rc=0 pid last=$SECONDS
  pid=$(cat "$logs/$1.pid")
  if kill -0 "$pid" 2>/dev/null; then
    echo "Waiting for the $1 build, still compiling behind the tests ($(progress "$1")) ..."
    while kill -0 "$pid" 2>/dev/null; do
      sleep 1
      if ((SECONDS - last >= every)); then
        last=$SECONDS
        echo "  ... $1 build: $(progress "$1")"
      fi
    done
  fi
  wait "$pid" || rc=$?
  echo "== $1 build (built behind the tests before) =="
  cat "$logs/$1"
  return $rc
}

echo "== plain build =="
bash scripts/build.sh build "${plain[@]}" || exit 1
behind asan build-asan "${asan[@]}"
echo "== plain build: tests =="
bash scripts/run-tests.sh build -j "$jobs" -LE tree || status=1
# The tests that configure, build or install a tree of their own, one at a time after the rest.
echo "== set-up and install (label tree) =="
bash scripts/run-tests.sh build -L tree || status=1

finished asan || exit 1
behind tsan build-tsan "${tsan[@]}"
echo "== sanitizer build (address, undefined): tests =="
# One test more than cores: many of these wait on a paced line or a window most of their time.
bash scripts/run-tests.sh build-asan -j "$((jobs + 1))" -LE tree || status=1

finished tsan || exit 1
echo "== sanitizer build (thread): tests =="
# Twice as many tests as cores: most of these wait on a paced line or a window, and nothing
# compiles behind them.
bash scripts/run-tests.sh build-tsan -j "$((2 * jobs))" || status=1
exit $status
