#!/usr/bin/env bash
# The viewer at 20,000,000 triangles against 2,000,000. The main window opens each model
# (in a process of its own) and runs to its first picture, in three alternating pairs;
# prints the loads, the median of the pairs' ratios (target <= 10) and the peak memory
# per triangle (target <= 150). Then the repaints of each model with its index built:
# full extent (target: 20M at most 10 times 2M) and the slowest zoomed in 64 times and
# more (target under 16 ms). Not run by CI.
#   bench/viewer/run20m.sh BUILD_DIR [MODEL_20M.kvx]
# Without a model given, the generator and the converter make it (once) in
# BUILD_DIR/bench-data: about 100 s together on a quiet 2-core machine, with 2.1 GB of
# text on the way and 680 MB of model.
set -euo pipefail
build=${1:?build dir}
big=${2:-}
[ -n "$big" ] || big=$("$(dirname "$0")/../make_model.sh" "$build" viewer 3163 --shuffle)
small=$("$(dirname "$0")/../make_model.sh" "$build" viewer 1000 --shuffle)
source "$(dirname "$0")/../timing.sh"
run() { QT_QPA_PLATFORM=offscreen "$build/bench/load/load_bench" "$1" 2>/dev/null; }
ms() { sed -E 's/^load: ([0-9]+) ms.*/\1/' <<<"$1"; }
ratios=()
for pair in 1 2 3; do
  s=$(run "$small")
  b=$(run "$big")
  echo "2M:  $s"
  echo "20M: $b"
  ratios+=("$(awk -v s="$(ms "$s")" -v b="$(ms "$b")" 'BEGIN { print b / s }')")
done
printf '%s\n' "${ratios[@]}" | awk "$median"'
  { a[++k] = $1 } END { printf "load 20M / load 2M: %.2f median of %d pairs (limit 10)\n", median(a, k), k }'

repaints() { QT_QPA_PLATFORM=offscreen "$build/bench/viewer/viewer_bench" "$1" --zoomed 2>/dev/null; }
full() { sed -nE 's/^full repaint: ([0-9.]+) ms.*/\1/p' <<<"$1"; }
rs=$(repaints "$small")
rb=$(repaints "$big")
echo "2M repaints:"
echo "$rs"
echo "20M repaints:"
echo "$rb"
awk -v s="$(full "$rs")" -v b="$(full "$rb")" \
  'BEGIN { printf "full repaint 20M / 2M: %.2f (limit 10)\n", b / s }'
