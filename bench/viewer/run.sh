#!/usr/bin/env bash
# Main window benchmark on a 2,000,000-triangle model (1000 x 1000 grid, shuffled).
#   bench/viewer/run.sh BUILD_DIR [quick]
set -euo pipefail
build=${1:?build dir}
cells=1000
[ "${2:-}" = quick ] && cells=200
model=$("$(dirname "$0")/../make_model.sh" "$build" viewer "$cells" --shuffle)
QT_QPA_PLATFORM=offscreen "$build/bench/viewer/viewer_bench" "$model"
