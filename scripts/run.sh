#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool (from the source root, where imgs/ lives).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
export LANG=C.UTF-8
exec ./build/src/zephrin "$@"
