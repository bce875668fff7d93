#!/usr/bin/env bash
# Whole-model check benchmark on converter output: all checks against the load at
# 2,000,000 triangles, and the growth from 200,000 to 2,000,000. The models are clean
# (a shuffled grid: no faults, triangles in random order), so every figure is the cost
# of a check that finds nothing.
#   bench/modelcheck/run.sh BUILD_DIR
set -euo pipefail
build=${1:?build dir}
large=$("$(dirname "$0")/../make_model.sh" "$build" modelcheck 1000 --shuffle)
small=$("$(dirname "$0")/../make_model.sh" "$build" modelcheck 316 --shuffle)
"$build/bench/modelcheck/modelcheck_bench" "$large" "$small"
