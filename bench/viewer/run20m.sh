#!/usr/bin/env bash
# The viewer's load at 20,000,000 triangles against 2,000,000: the main window opens
# each model (in a process of its own) and runs to its first picture; prints both loads,
# their ratio (target <= 10) and the peak memory per triangle (target <= 150). Not run
# by CI.
#   bench/viewer/run20m.sh BUILD_DIR [MODEL_20M.kvx]
# Without a model given, the generator and the converter make it (once) in
# BUILD_DIR/bench-data: about 3 minutes to generate and 90 s to
# convert on a quiet 2-core machine, 2.6 GB of text on the way, 680 MB of model.
set -euo pipefail
build=${1:?build dir}
big=${2:-}
[ -n "$big" ] || big=$("$(dirname "$0")/../make_model.sh" "$build" viewer 3163 --shuffle)
small=$("$(dirname "$0")/../make_model.sh" "$build" viewer 1000 --shuffle)
run() { QT_QPA_PLATFORM=offscreen "$build/bench/load/load_bench" "$1" 2>/dev/null; }
s=$(run "$small")
b=$(run "$big")
echo "2M:  $s"
echo "20M: $b"
ms() { sed -E 's/^load: ([0-9]+) ms.*/\1/' <<<"$1"; }
awk -v s="$(ms "$s")" -v b="$(ms "$b")" \
  'BEGIN { printf "load 20M / load 2M: %.2f (limit 10)\n", b / s }'
