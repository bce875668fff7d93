#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs every bench/<area>/run.sh; each prints its
# ratios against a baseline measured in the same run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
export BUILD_DIR=$root/build-bench
BUILD_TYPE=Release "$root/scripts/build.sh" -DKVX_BUILD_TESTS=OFF
export QT_QPA_PLATFORM=offscreen
for run in "$root"/bench/*/run.sh; do
  [ -f "$run" ] || continue
  echo "== $(basename "$(dirname "$run")") =="
  bash "$run" "$BUILD_DIR" "${1:-}"
done
