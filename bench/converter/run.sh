#!/usr/bin/env bash
# Converter benchmark: end-to-end time against a bare parse of the same file, peak
# memory per triangle, and time per corner at 200,000 and 2,000,000 triangles.
#   bench/converter/run.sh BUILD_DIR [quick]
set -euo pipefail
build=${1:?build dir}
data=$build/bench-data/converter
mkdir -p "$data"
gen=$build/examples/make_terrain
conv=$build/converter/CoordsToKVX
base=$build/bench/converter/parse_baseline
runs=3

# best wall time (s) and peak RSS (KB) of $runs runs
measure() {
  local best="" mem=0 out t m
  for _ in $(seq $runs); do
    out=$( { /usr/bin/time -f "%e %M" "$@" >/dev/null; } 2>&1 | tail -1)
    t=${out% *}; m=${out#* }
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    [ "$m" -gt "$mem" ] && mem=$m
  done
  echo "$best $mem"
}

sizes="316 1000"
[ "${2:-}" = quick ] && sizes="100 316"
printf "%-28s %10s %9s %9s %7s %10s %12s\n" input triangles base_s conv_s ratio bytes/tri ns/corner
for cells in $sizes; do
  for variant in plain shuffled jittered; do
    f=$data/grid-$cells-$variant.txt
    case $variant in
      plain) opts="" ;; shuffled) opts="--shuffle" ;; jittered) opts="--shuffle --jitter" ;;
    esac
    [ -f "$f" ] || "$gen" "$f" --cells "$cells" $opts 2>/dev/null
    tris=$((2 * cells * cells))
    read -r bt _ < <(measure "$base" "$f")
    read -r ct cm < <(measure "$conv" "$f" "$data/out.kvx")
    awk -v n="grid-$cells-$variant" -v t="$tris" -v b="$bt" -v c="$ct" -v m="$cm" 'BEGIN{
      printf "%-28s %10d %9.2f %9.2f %7.2f %10.0f %12.1f\n", n, t, b, c, c/b, m*1024/t, c*1e9/(3*t) }'
  done
done
rm -f "$data/out.kvx"
