#!/usr/bin/env bash
# Installs what is missing, builds what running needs (the tool and the controller simulator)
# and starts the tool. A configured build folder is not configured again: a second start only
# checks that the two programs are up to date.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
if [[ ! -f build/CMakeCache.txt ]]; then
  # Ninja checks an up-to-date build in a fraction of a second (make takes seconds).
  generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
targets=(zephrin)
# A folder configured with -DBUILD_TESTING=OFF has no simulator.
if ! grep -q '^BUILD_TESTING:BOOL=OFF' build/CMakeCache.txt; then
  targets+=(zephrin-sim)
fi
cmake --build build -j "$(nproc)" --target "${targets[@]}"
export LANG=C.UTF-8
exec ./build/src/zephrin "$@"
