#!/usr/bin/env bash
# release_build_test.sh SOURCE_DIR CXX: `cmake -DCMAKE_BUILD_TYPE=Release` with the default
# options, then the objects whose -O3 build once failed or warned on library-internal code:
# each must build without a single warning, as the README's build of the tool alone does.
set -euo pipefail
source_dir=$1
cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No precompiled headers and no unity build: each object is built on its own, and its warnings
# are what counts.
cmake -S "$source_dir" -B "$work" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
  -DZEPHRIN_BENCHMARKS=OFF -DZEPHRIN_UNITY_TESTS=OFF >/dev/null
# folder object, one a line; built side by side.
objects='src/values utility_numbers.cpp.o
src/tk command.cpp.o
src/tk widgets.cpp.o
src/tk popup.cpp.o
src/link modbus.cpp.o
src/gui view/tooltip.cpp.o
src/programs progs.cpp.o
tests/sim simulator_test.cpp.o'
if ! xargs -P "$(nproc)" -L 1 sh -c 'make -s -C "$0/$1" "$2"' "$work" <<<"$objects" >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  exit 1
fi
if grep -q 'warning:' "$work/build.log"; then
  cat "$work/build.log"
  echo "warnings in the Release build"
  exit 1
fi
echo "Release objects built without a warning"
