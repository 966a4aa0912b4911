#!/usr/bin/env bash
# format.sh: formats every C++ source and test file with clang-format (.clang-format).
# format.sh --check: changes nothing; names each file that differs from the style and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || { echo "clang-format is missing: bash scripts/install-deps.sh" >&2; exit 1; }
mapfile -t files < <(find src tests \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -type f | sort)
if [[ ${1:-} == --check ]]; then
  # Files in batches, several at a time: one process a file costs more than the check itself.
  rc=0
  report=$(printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P "$(nproc)" clang-format --dry-run --Werror 2>&1) || rc=$?
  mapfile -t off < <(grep -oE '^[^:]+: *[0-9]+:[0-9]+: (error|warning)' <<<"$report" | sed 's/:.*//' | sort -u)
  if ((rc != 0 && ${#off[@]} == 0)); then
    echo "clang-format failed: $report" >&2
    exit 1
  fi
  if ((${#off[@]})); then
    printf 'not formatted: %s\n' "${off[@]}" >&2
    echo "${#off[@]} of ${#files[@]} files differ from .clang-format; run: bash scripts/format.sh" >&2
    exit 1
  fi
  echo "format: ${#files[@]} files follow .clang-format"
  exit 0
fi
clang-format -i "${files[@]}"
