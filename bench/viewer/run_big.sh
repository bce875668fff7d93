#!/usr/bin/env bash
# Repaints of a very large model (say 20,000,000 triangles, made once by
#   make_terrain big.txt --cells 3163 --shuffle; CoordsToKVX big.txt big.kvx):
# full extent, and the slowest of a few places at 64x zoom and beyond. Not run in CI: the
# model is too large to make there.
#   bench/viewer/run_big.sh BUILD_DIR MODEL.kvx
set -euo pipefail
build=${1:?build dir}
model=${2:?model file}
QT_QPA_PLATFORM=offscreen "$build/bench/viewer/viewer_bench" "$model" --zoomed
