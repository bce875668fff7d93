#!/usr/bin/env bash
# Map view drawing: DrawLine into a 1920 x 1080 picture against QPainter::drawLines of
# the same device segments, as same-run ratios.
#   bench/mapview/run.sh BUILD_DIR [quick]
set -euo pipefail
build=${1:?build dir}
segments=3000000
[ "${2:-}" = quick ] && segments=300000
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/mapview/mapview_draw_bench" "$segments" 5
