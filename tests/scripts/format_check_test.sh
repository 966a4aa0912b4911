#!/usr/bin/env bash
# scripts/format.sh on a tree of its own: --check names a file that differs from .clang-format and
# fails; formatting mends it and the check passes.
source "$(dirname "$0")/test_lib.sh"

mkdir -p "$work/scripts" "$work/src/a" "$work/tests/a"
cp "$root/scripts/format.sh" "$work/scripts/"
cp "$root/.clang-format" "$work/"
printf 'int good() { return 1; }\n' >"$work/src/a/good.cpp"
printf 'int  bad( ){\nreturn 2;}\n' >"$work/tests/a/bad.h"

out=$(bash "$work/scripts/format.sh" --check 2>&1)
rc=$?
[[ $rc != 0 ]] || fail "a file off the style passed the check"
[[ $out == *"not formatted: tests/a/bad.h"* ]] || fail "the file off the style is not named: $out"
[[ $out != *good.cpp* ]] || fail "a formatted file is named: $out"

bash "$work/scripts/format.sh" || fail "formatting failed"
out=$(bash "$work/scripts/format.sh" --check 2>&1) || fail "the check fails after formatting: $out"

finish "format.sh: all cases passed"
