#!/usr/bin/env bash
# Runs every benchmark program of a build folder; each prints its own ratio table against its baseline.
set -euo pipefail
build=${1:?build folder}
shopt -s nullglob
found=0
for b in "$build"/bench/*Bench; do
  found=1
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
[ "$found" = 1 ] || echo "run-bench: no benchmarks built"
