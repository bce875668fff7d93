#!/usr/bin/env bash
# Whole-model check benchmark on converter output: all checks against the load at
# 2,000,000 triangles, and the growth from 200,000 to 2,000,000.
#   bench/modelcheck/run.sh BUILD_DIR
set -euo pipefail
build=${1:?build dir}
large=$("$(dirname "$0")/../make_model.sh" "$build" model 1000 --perturb)
small=$("$(dirname "$0")/../make_model.sh" "$build" model 316 --perturb)
"$build/bench/modelcheck/modelcheck_bench" "$large" "$small"
