#!/usr/bin/env bash
# Makes (once) a benchmark model with the terrain generator and the converter, and prints
# its path:  bench/make_model.sh BUILD_DIR AREA CELLS [make_terrain options...]
set -euo pipefail
build=$1 area=$2 cells=$3
shift 3
data=$build/bench-data/$area
mkdir -p "$data"
kvx=$data/grid-$cells.kvx
if [ ! -f "$kvx" ]; then
  "$build/examples/make_terrain" "$data/grid-$cells.txt" --cells "$cells" "$@" 2>/dev/null
  "$build/converter/CoordsToKVX" "$data/grid-$cells.txt" "$kvx" >/dev/null
  rm -f "$data/grid-$cells.txt"
fi
echo "$kvx"
