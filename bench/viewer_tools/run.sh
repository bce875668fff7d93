#!/usr/bin/env bash
# Tool window benchmark: refilling the health check window's grid with 100,000 problem
# rows (25,000 with "quick"), against the health-check rules filling a plain row list.
#   bench/viewer_tools/run.sh BUILD_DIR [quick]
set -euo pipefail
build=${1:?build dir}
cells=25000
[ "${2:-}" = quick ] && cells=6250
QT_QPA_PLATFORM=offscreen "$build/bench/viewer_tools/tools_bench" "$cells"
