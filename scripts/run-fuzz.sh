#!/usr/bin/env bash
# Runs every fuzz target of a build folder, bounded by seconds (a number) or by runs (runs=N).
set -euo pipefail
build=${1:?build folder}
limit=${2:-60}
if [[ "$limit" == runs=* ]]; then bound="-runs=${limit#runs=}"; else bound="-max_total_time=$limit"; fi
shopt -s nullglob
root="$(cd "$(dirname "$0")/.." && pwd)"
for t in "$build"/fuzz/*Fuzz; do
  [ -f "$t" ] && [ -x "$t" ] || continue
  name=$(basename "$t")
  corpus="$root/fuzz/corpus/$name"
  work="$build/fuzz/work-$name"
  mkdir -p "$work"
  echo "== $name ($bound)"
  if [ -d "$corpus" ]; then
    "$t" "$bound" -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/" "$work" "$corpus"
  else
    "$t" "$bound" -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/" "$work"
  fi
done
