#!/usr/bin/env bash
# scripts/test.sh and scripts/run-tests.sh against stand-ins for the builds, xvfb-run and ctest,
# with a progress line every second instead of every 30: waiting for a build behind the tests
# says so and how far the build got, a test that runs without a line is named while it runs, a
# build finished before it is needed is not waited for aloud, a skipped test's output says why;
# the exit codes stay: a failed sanitizer build stops the run at once, a failed test fails it at
# the end.
source "$(dirname "$0")/test_lib.sh"
tree=$work/tree
stubs=$work/stubs
mkdir -p "$tree/scripts" "$stubs/bin"
cp "$root/scripts/test.sh" "$root/scripts/run-tests.sh" "$tree/scripts/"
for script in check-owner.sh install-deps.sh format.sh; do echo 'exit 0' >"$tree/scripts/$script"; done
# build.sh DIR ...: STEPS ninja lines PAUSE seconds apart, then exit RC ("STEPS PAUSE RC" in $stubs/DIR).
cat >"$tree/scripts/build.sh" <<'STUB'
read -r steps pause rc <"$STUBS/$1"
for ((i = 1; i <= steps; i++)); do sleep "$pause"; echo "[$i/$steps] Building CXX object $i.o"; done
exit "$rc"
STUB
printf '#!/bin/bash\nshift 3\nexec "$@"\n' >"$stubs/bin/xvfb-run"
# ctest --test-dir DIR ...: one test of DIR that runs PAUSE seconds without a line, then exit RC;
# with "skipped", the test is skipped, as ctest's summary and log tell ("PAUSE RC [skipped]" in
# $stubs/ctest-DIR).
cat >"$stubs/bin/ctest" <<'STUB'
#!/bin/bash
dir=$(basename "$2")
echo "$dir" >>"$STUBS/ran"
read -r pause rc skipped <"$STUBS/ctest-$dir"
test=${dir}_quiet_test
echo "    Start 1: $test"
sleep "$pause"
if [[ -n $skipped ]]; then
  echo "1/1 Test #1: $test ..........***Skipped    $pause sec"
  printf '\nThe following tests did not run:\n\t  1 - %s (Skipped)\n' "$test"
  mkdir -p "$2/Testing/Temporary"
  printf '1/1 Testing: %s\n1/1 Test: %s\nOutput:\n----\nskipped: a case: it needs root\n<end of output>\n' \
    "$test" "$test" >"$2/Testing/Temporary/LastTest.log"
else
  echo "1/1 Test #1: $test ..........   Passed    $pause sec"
fi
exit "$rc"
STUB
chmod +x "$stubs/bin"/*

# case | build, build-asan, build-tsan | ctest of build, build-asan, build-tsan | exit | the
# folders whose tests ran, in order | wanted in the output (a "!" before it: not wanted), several
# divided by ";"
all="build build build-asan build-tsan"
cases="asan build slower than the tests|1 0 0|3 2 0|1 0 0|0 0|0 0|0 0|0|$all|Waiting for the asan build, still compiling behind the tests (;  ... asan build: step 2/3, started ;== asan build (built behind the tests before) ==
builds finished before they are needed|1 0 0|1 0 0|1 0 0|2 0|2 0|0 0|0|$all|!Waiting for;!... asan build:;!... tsan build:
a test quiet for a while|1 0 0|1 0 0|1 0 0|3 0|0 0|0 0|0|$all|  ... still running: build_quiet_test (0m0
asan build fails|1 0 0|1 0 2|1 0 0|0 0|0 0|0 0|1|build build|!sanitizer build (address, undefined): tests
a skipped test, and why|1 0 0|1 0 0|1 0 0|0 0 skipped|0 0|0 0|0|$all|  build_quiet_test: skipped: a case: it needs root
a failed test|1 0 0|1 0 0|1 0 0|0 0|0 8|0 0|1|$all|== sanitizer build (thread): tests =="
while IFS='|' read -r name build asan tsan tests_plain tests_asan tests_tsan want runs wanted; do
  checking "$name"
  echo "$build" >"$stubs/build"
  echo "$asan" >"$stubs/build-asan"
  echo "$tsan" >"$stubs/build-tsan"
  echo "$tests_plain" >"$stubs/ctest-build"
  echo "$tests_asan" >"$stubs/ctest-build-asan"
  echo "$tests_tsan" >"$stubs/ctest-build-tsan"
  rm -f "$stubs/ran"
  out=$(cd "$tree" && STUBS=$stubs ZEPHRIN_PROGRESS_EVERY=1 PATH="$stubs/bin:$PATH" bash scripts/test.sh 2>&1)
  rc=$?
  [[ $rc == "$want" ]] || fail "$name: exit $rc, not $want: $out"
  mapfile -t folders <"$stubs/ran"
  [[ ${folders[*]} == "$runs" ]] || fail "$name: the tests of ${folders[*]} ran, not $runs"
  IFS=';' read -ra texts <<<"$wanted"
  for text in "${texts[@]}"; do
    if [[ $text == !* ]]; then
      [[ $out != *"${text:1}"* ]] || fail "$name: says \"${text:1}\": $out"
    else
      [[ $out == *"$text"* ]] || fail "$name: does not say \"$text\": $out"
    fi
  done
done <<<"$cases"

finish "test.sh: it says what it waits for, with the exit codes as before"
