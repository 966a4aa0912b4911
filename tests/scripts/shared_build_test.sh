#!/usr/bin/env bash
# The run command and the test command share build/: configured as scripts/run.sh leaves it
# (scripts/build.sh without options) and then as scripts/test.sh configures its plain build,
# every file compiles with the same command, so the test command compiles again nothing that
# the run command built. Configures only (the help target builds nothing).
source "$(dirname "$0")/test_lib.sh"
eval "$(sed -n '/^plain=(/,/)$/p' "$root/scripts/test.sh")"
((${#plain[@]})) || { echo "scripts/test.sh has no plain=(...) options"; exit 1; }
dir=$work/build
bash "$root/scripts/build.sh" "$dir" -- help >"$work/run.log" 2>&1 || { cat "$work/run.log"; exit 1; }
cp "$dir/compile_commands.json" "$work/after-run.json"
bash "$root/scripts/build.sh" "$dir" "${plain[@]}" -- help >"$work/test.log" 2>&1 || { cat "$work/test.log"; exit 1; }
if ! diff -q "$work/after-run.json" "$dir/compile_commands.json" >/dev/null; then
  diff "$work/after-run.json" "$dir/compile_commands.json" | head -20
  fail "the test command's options change how build/ compiles"
fi
finish "run.sh and test.sh: one set of flags for build/"
