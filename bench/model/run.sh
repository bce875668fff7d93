#!/usr/bin/env bash
# Viewer model benchmark on converter output: load against a flat decode of the same
# bytes, index build against load, FindTriangle against the linear scan, health check
# against load. 2,000,000 triangles (200,000 with "quick").
#   bench/model/run.sh BUILD_DIR [quick]
set -euo pipefail
build=${1:?build dir}
cells=1000
[ "${2:-}" = quick ] && cells=316
kvx=$("$(dirname "$0")/../make_model.sh" "$build" model "$cells" --perturb)
"$build/bench/model/model_bench" "$kvx"
