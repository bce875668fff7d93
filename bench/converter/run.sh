#!/usr/bin/env bash
# Converter benchmark: end-to-end time against a bare parse of the same file, peak
# memory per triangle, and time per corner at 200,000 and 2,000,000 triangles.
#   bench/converter/run.sh BUILD_DIR [quick]
# Shared machines change speed from one minute to the next, so the baseline and the
# converter run in turns, and the ratio reported is the median of the pairs' ratios.
set -euo pipefail
build=${1:?build dir}
data=$build/bench-data/converter
mkdir -p "$data"
gen=$build/examples/make_terrain
conv=$build/converter/CoordsToKVX
base=$build/bench/converter/parse_baseline
pairs=5

# wall time (s) and peak RSS (KB) of one run
run() {
  { /usr/bin/time -f "%e %M" "$@" >/dev/null; } 2>&1 | tail -1
}

sizes="316 1000"
[ "${2:-}" = quick ] && sizes="100 316"
printf "%-24s %10s %8s %8s %7s %10s %10s\n" input triangles base_s conv_s ratio bytes/tri ns/corner
for cells in $sizes; do
  for variant in plain shuffled jittered; do
    f=$data/grid-$cells-$variant.txt
    case $variant in
      plain) opts="" ;; shuffled) opts="--shuffle" ;; jittered) opts="--shuffle --jitter" ;;
    esac
    [ -f "$f" ] || "$gen" "$f" --cells "$cells" $opts 2>/dev/null
    tris=$((2 * cells * cells))
    results=""
    for _ in $(seq $pairs); do
      read -r bt _ < <(run "$base" "$f")
      read -r ct cm < <(run "$conv" "$f" "$data/out.kvx")
      results+="$bt $ct $cm"$'\n'
    done
    printf "%s" "$results" | awk -v n="grid-$cells-$variant" -v t="$tris" '
      { b[NR] = $1; c[NR] = $2; r[NR] = $2 / $1; if ($3 > m) m = $3 }
      function median(a, k,   i, j, x) {
        for (i = 2; i <= k; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
        return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
      }
      END {
        mb = median(b, NR); mc = median(c, NR); mr = median(r, NR)
        printf "%-24s %10d %8.2f %8.2f %7.2f %10.0f %10.1f\n", n, t, mb, mc, mr, m * 1024 / t, mc * 1e9 / (3 * t)
      }'
  done
done
rm -f "$data/out.kvx"
