#!/usr/bin/env bash
# Export benchmark: "kvx export" to LandXML and to 2DM at 2,000,000 triangles (200,000
# with "quick"), each as a ratio to the converter's run on the same model's corner text,
# and "kvx info" (the model load alone) likewise, so that the write's own share shows as
# the difference. Runs in turns and reports the median of the pairs' ratios, as shared
# machines change speed from one minute to the next; peak memory per triangle too.
#   bench/export/run.sh BUILD_DIR [quick]
set -euo pipefail
build=${1:?build dir}
cells=1000
[ "${2:-}" = quick ] && cells=316
data=$build/bench-data/export
mkdir -p "$data"
txt=$data/grid-$cells.txt
kvx=$data/grid-$cells.kvx
[ -f "$txt" ] || "$build/examples/make_terrain" "$txt" --cells "$cells" --perturb 2>/dev/null
conv=$build/converter/CoordsToKVX
cli=$build/cli/kvx
"$conv" "$txt" "$kvx" >/dev/null
tris=$((2 * cells * cells))
pairs=3

# run (time and peak memory of one run) and median (awk)
source "$(dirname "$0")/../timing.sh"

printf "%-16s %10s %8s %8s %7s %10s %10s\n" task triangles conv_s task_s ratio bytes/tri MB_out
for task in info landxml 2dm; do
  case $task in
    info) cmd=("$cli" info "$kvx"); out="" ;;
    landxml) out=$data/out.xml; cmd=("$cli" export "$kvx" "$out") ;;
    2dm) out=$data/out.2dm; cmd=("$cli" export "$kvx" "$out") ;;
  esac
  results=""
  for _ in $(seq $pairs); do
    read -r bt _ < <(run "$conv" "$txt" "$data/conv.kvx")
    read -r tt tm < <(run "${cmd[@]}")
    results+="$bt $tt $tm"$'\n'
  done
  size=0
  [ -n "$out" ] && size=$(stat -c %s "$out")
  printf "%s" "$results" | awk -v n="$task" -v t="$tris" -v s="$size" '
    { b[NR] = $1; c[NR] = $2; r[NR] = ($1 > 0 ? $2 / $1 : 0); if ($3 > m) m = $3 }
    '"$median"'
    END {
      printf "%-16s %10d %8.2f %8.2f %7.2f %10.0f %10.1f\n", n, t, median(b, NR), median(c, NR), median(r, NR), m * 1024 / t, s / 1e6
    }'
done
rm -f "$data/out.xml" "$data/out.2dm" "$data/conv.kvx"
