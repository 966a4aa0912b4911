#!/usr/bin/env bash
# build.sh DIR [cmake options...] [-- targets...]: configures DIR (the first time, and again when
# options are given) and builds it: everything, or only the targets after "--". It builds as the
# user who runs it, and stops with one plain line when DIR belongs to someone else.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
options=()
targets=()
while (($#)); do
  if [[ $1 == -- ]]; then
    shift
    targets=("$@")
    break
  fi
  options+=("$1")
  shift
done
bash scripts/check-owner.sh "$dir"
if [[ ! -f $dir/CMakeCache.txt || ${#options[@]} -gt 0 ]]; then
  # A new folder is made for Ninja when it is there (a folder keeps the generator it has).
  generator=()
  if [[ ! -f $dir/CMakeCache.txt ]] && command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
fi
if ((${#targets[@]})); then
  cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
else
  cmake --build "$dir" -j "$(nproc)"
fi
