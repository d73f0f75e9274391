#!/usr/bin/env bash
# A short bounded run of every fuzz target, so CI keeps them building and clean. Skipped without clang.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz-smoke: clang++ not found, skipped"
  exit 0
fi
if ! ls fuzz/*.cpp >/dev/null 2>&1; then
  echo "fuzz-smoke: no fuzz targets"
  exit 0
fi
CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOLVA_TESTS=OFF -DNOLVA_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)"
./scripts/run-fuzz.sh build/fuzz runs=${FUZZ_SMOKE_RUNS:-5000}
