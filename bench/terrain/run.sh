#!/usr/bin/env bash
# Terrain benchmark: contours against load, a profile across the model, and the
# map views (colours, contours) against the wireframe repaint.
# 2,000,000 triangles (200,000 with "quick").
#   bench/terrain/run.sh BUILD_DIR [quick]
set -euo pipefail
build=${1:?build dir}
cells=1000
[ "${2:-}" = quick ] && cells=316
kvx=$("$(dirname "$0")/../make_model.sh" "$build" model "$cells" --perturb)
"$build/bench/terrain/terrain_bench" "$kvx"
# The views on the map: colours and contours against the wireframe repaint.
if [ -x "$build/bench/terrain/terrain_view_bench" ]; then
  QT_QPA_PLATFORM=offscreen "$build/bench/terrain/terrain_view_bench" "$kvx"
fi
