#!/usr/bin/env bash
# release_build_test.sh SOURCE_DIR CXX: `cmake -DCMAKE_BUILD_TYPE=Release` with the default
# options, then the objects whose -O3 build once failed on library-internal warnings.
set -euo pipefail
source_dir=$1
cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S "$source_dir" -B "$work" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
  -DZEPHRIN_BENCHMARKS=OFF >/dev/null
make -s -C "$work/src/values" utility_numbers.cpp.o
make -s -C "$work/tests/sim" simulator_test.cpp.o
echo "Release objects built"
