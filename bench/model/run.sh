#!/usr/bin/env bash
# Viewer model benchmark on converter output: load against a flat decode of the same
# bytes, index build against load, FindTriangle against the linear scan, health check
# against load. 2,000,000 triangles (200,000 with "quick").
#   bench/model/run.sh BUILD_DIR [quick]
set -euo pipefail
build=${1:?build dir}
data=$build/bench-data/model
mkdir -p "$data"
cells=1000
[ "${2:-}" = quick ] && cells=316
kvx=$data/grid-$cells.kvx
if [ ! -f "$kvx" ]; then
  "$build/examples/make_terrain" "$data/grid-$cells.txt" --cells "$cells" --perturb 2>/dev/null
  "$build/converter/CoordsToKVX" "$data/grid-$cells.txt" "$kvx" >/dev/null
  rm -f "$data/grid-$cells.txt"
fi
"$build/bench/model/model_bench" "$kvx"
