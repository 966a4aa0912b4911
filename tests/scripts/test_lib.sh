# Sourced by the tests of the set-up scripts: the source root, a work folder removed at exit, the
# count of failures, and the cases a run could not check. A run that skipped a case ends with
# skip_code, which ctest shows as skipped, never as passed (tests/scripts/CMakeLists.txt reads
# the number from here); a failure still fails it.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
skip_code=77
failures=0
cases_ran=()
cases_skipped=()
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# checking CASE: a case this run checks (listed beside the skipped ones).
checking() { cases_ran+=("$1"); }
# skip CASE WHY: a case this run cannot check.
skip() { cases_skipped+=("$1: $2"); }
# as_root CASE WHY: true as root, where the case runs; otherwise skips it.
as_root() {
  if [[ $(id -u) == 0 ]]; then
    checking "$1"
    return 0
  fi
  skip "$1" "runs only as root ($2); this run is $(id -un)'s"
  return 1
}
# Ends the test: it fails after any failure, is skipped after a skipped case (saying which
# cases ran and which did not, and why), else passes with the line given.
finish() {
  if ((${#cases_skipped[@]})); then
    if ((${#cases_ran[@]})); then printf 'ran: %s\n' "${cases_ran[@]}"; fi
    printf 'skipped: %s\n' "${cases_skipped[@]}"
  fi
  if ((failures)); then exit 1; fi
  if ((${#cases_skipped[@]})); then
    echo "${#cases_ran[@]} case(s) ran and passed, ${#cases_skipped[@]} skipped: the test counts as skipped"
    exit "$skip_code"
  fi
  echo "$1"
}
