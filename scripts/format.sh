#!/usr/bin/env bash
# format.sh: formats every C++ source and test file with clang-format (.clang-format).
# format.sh --check: changes nothing; names each file that differs from the style and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || { echo "clang-format is missing: bash scripts/install-deps.sh" >&2; exit 1; }
mapfile -t files < <(find src tests \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -type f | sort)
if [[ ${1:-} == --check ]]; then
  off=0
  for f in "${files[@]}"; do
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
      echo "not formatted: $f" >&2
      off=$((off + 1))
    fi
  done
  if ((off)); then
    echo "$off of ${#files[@]} files differ from .clang-format; run: bash scripts/format.sh" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files follow .clang-format"
  exit 0
fi
clang-format -i "${files[@]}"
