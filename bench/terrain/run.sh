#!/usr/bin/env bash
# Terrain analyses benchmark: contours against load, a profile across the model.
# 2,000,000 triangles (200,000 with "quick").
#   bench/terrain/run.sh BUILD_DIR [quick]
set -euo pipefail
build=${1:?build dir}
cells=1000
[ "${2:-}" = quick ] && cells=316
kvx=$("$(dirname "$0")/../make_model.sh" "$build" model "$cells" --perturb)
"$build/bench/terrain/terrain_bench" "$kvx"
