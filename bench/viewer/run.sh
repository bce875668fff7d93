#!/usr/bin/env bash
# Main window benchmark on a 2,000,000-triangle model (1000 x 1000 grid, shuffled).
#   bench/viewer/run.sh BUILD_DIR [quick]
set -euo pipefail
build=${1:?build dir}
data=$build/bench-data/viewer
mkdir -p "$data"
cells=1000
[ "${2:-}" = quick ] && cells=200
model=$data/grid-$cells.kvx
if [ ! -f "$model" ]; then
  "$build/examples/make_terrain" "$data/grid-$cells.txt" --cells $cells --shuffle 2>/dev/null
  "$build/converter/CoordsToKVX" "$data/grid-$cells.txt" "$model" >/dev/null
  rm -f "$data/grid-$cells.txt"
fi
QT_QPA_PLATFORM=offscreen "$build/bench/viewer/viewer_bench" "$model"
