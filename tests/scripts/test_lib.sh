# Sourced by the tests of the set-up scripts: the source root, a work folder removed at exit, and
# the count of failures.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Ends the test: it fails after any failure, else passes with the line given.
finish() {
  if ((failures)); then exit 1; fi
  echo "$1"
}
