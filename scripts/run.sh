#!/usr/bin/env bash
# Installs what is missing (through sudo), builds what running needs (the tool and the controller
# simulator) as the user who runs it, and starts the tool. A configured build folder is not
# configured again: a second start only checks that the two programs are up to date.
set -euo pipefail
cd "$(dirname "$0")/.."
# A folder of another user stops it before anything is installed or built.
bash scripts/check-owner.sh build
bash scripts/install-deps.sh
targets=(zephrin)
# A folder configured with -DBUILD_TESTING=OFF has no simulator.
if [[ ! -f build/CMakeCache.txt ]] || ! grep -q '^BUILD_TESTING:BOOL=OFF' build/CMakeCache.txt; then
  targets+=(zephrin-sim)
fi
bash scripts/build.sh build -- "${targets[@]}"
export LANG=C.UTF-8
exec ./build/src/zephrin "$@"
