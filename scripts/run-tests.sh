#!/usr/bin/env bash
# run-tests.sh DIR [ctest options...]: runs the tests of the build folder DIR under a virtual X
# display. Fails on a failed test, and when it finds no test at all (a folder configured without
# the tests, or a label that matches nothing): a run that tested nothing never passes.
# After $every seconds without a line from ctest it names the tests still running (ctest says
# nothing while a test runs), and at the end it shows why each skipped test was skipped (ctest
# shows only the output of a failed one).
set -uo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
# Seconds (a test of this script sets it lower).
every=${ZEPHRIN_PROGRESS_EVERY:-30}
took() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }  # took SECONDS

# Passes ctest's output on as it comes and reports the silences.
relay() {
  local line part='' name names quiet=$SECONDS
  local -A since=()
  local skipped=()
  while :; do
    if IFS= read -r -t "$every" line; then
      line=$part$line
      part=
      printf '%s\n' "$line"
      quiet=$SECONDS
      if [[ $line =~ ^\ *Start\ +[0-9]+:\ (.+)$ ]]; then
        since[${BASH_REMATCH[1]}]=$SECONDS
      elif [[ $line =~ ^\ *[0-9]+/[0-9]+\ Test\ +#[0-9]+:\ ([^ ]+) ]]; then
        unset "since[${BASH_REMATCH[1]}]"
      elif [[ $line =~ ^$'\t'\ *[0-9]+\ -\ (.+)\ \(Skipped\)$ ]]; then
        skipped+=("${BASH_REMATCH[1]}")
      fi
    elif (($? > 128)); then
      # No whole line for a while: keep what came of one, and say what runs.
      part+=$line
      names=
      for name in "${!since[@]}"; do
        names+=", $name ($(took $((SECONDS - since[$name]))))"
      done
      if [[ -n $names ]]; then
        echo "  ... still running: ${names:2}"
      else
        echo "  ... waiting for ctest: no line for $(took $((SECONDS - quiet)))"
      fi
    else
      if [[ -n $part$line ]]; then printf '%s\n' "$part$line"; fi
      break
    fi
  done
  # ctest has ended (it held the other end of the pipe): its log is whole.
  if ((${#skipped[@]})); then
    echo "Why the skipped tests were skipped (their output):"
    awk -v names="$(printf '|%s' "${skipped[@]}")|" '
      /^ *[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, " Test: ") + 7) }
      /^<end of output>$/ { shown = 0 }
      shown { print "  " name ": " $0 }
      /^Output:$/ { shown = index(names, "|" name "|") > 0; getline }
    ' "$dir/Testing/Temporary/LastTest.log" 2>/dev/null
  fi
  return 0  # the run's outcome is ctest's
}

xvfb-run -a -s "-screen 0 1600x1200x24" ctest --test-dir "$dir" --output-on-failure --no-tests=error "$@" | relay
