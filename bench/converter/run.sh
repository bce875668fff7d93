#!/usr/bin/env bash
# Converter benchmark: end-to-end time against a bare parse of the same file, peak
# memory per triangle, and time per corner at 200,000 and 2,000,000 triangles; then the
# time for 200,000 triangles in areas far apart against the same triangles in one area
# (target: a ratio of at most 1.5, as merging must not depend on where corners lie).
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

# run (time and peak memory of one run) and median (awk)
source "$(dirname "$0")/../timing.sh"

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
      '"$median"'
      END {
        mb = median(b, NR); mc = median(c, NR); mr = median(r, NR)
        printf "%-24s %10d %8.2f %8.2f %7.2f %10.0f %10.1f\n", n, t, mb, mc, mr, m * 1024 / t, mc * 1e9 / (3 * t)
      }'
  done
done

# 200,704 triangles: one area of 448 x 224 cells, or two areas of 224 x 224 cells.
one=$data/area-one.txt
[ -f "$one" ] || "$gen" "$one" --size 448x224 2>/dev/null
two=$data/area-two-1e8-apart.txt
if [ ! -f "$two" ]; then
  "$gen" "$data/a.tmp" --cells 224 2>/dev/null
  "$gen" "$data/b.tmp" --cells 224 --origin 100500000,4000000 2>/dev/null
  cat "$data/a.tmp" "$data/b.tmp" >"$two"
fi
far=$data/area-after-corner-1e308.txt
if [ ! -f "$far" ]; then
  printf '1e308 1e308 0\r\n1e308 1.0000000000000002e308 0\r\n1.0000000000000002e308 1e308 0\r\n' >"$far"
  cat "$one" >>"$far"
fi
mm=$data/area-in-mm-after-metres.txt
if [ ! -f "$mm" ]; then
  "$gen" "$data/b.tmp" --cells 224 --spacing 2000 --origin 500000000,4000000000 2>/dev/null
  cat "$data/a.tmp" "$data/b.tmp" >"$mm"
fi
rm -f "$data/a.tmp" "$data/b.tmp"
printf "\n%-30s %10s %8s %8s %7s\n" input triangles one_s conv_s ratio
for f in "$two" "$far" "$mm"; do
  results=""
  for _ in $(seq $pairs); do
    read -r ot _ < <(run "$conv" "$one" "$data/out.kvx")
    read -r ct _ < <(run "$conv" "$f" "$data/out.kvx")
    results+="$ot $ct"$'\n'
  done
  printf "%s" "$results" | awk -v n="$(basename "$f" .txt)" -v t=200704 '
    { o[NR] = $1; c[NR] = $2; r[NR] = ($1 > 0 ? $2 / $1 : 1) }
    '"$median"'
    END { printf "%-30s %10d %8.2f %8.2f %7.2f\n", n, t, median(o, NR), median(c, NR), median(r, NR) }'
done
rm -f "$data/out.kvx"
