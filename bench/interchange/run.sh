#!/usr/bin/env bash
# Interchange benchmark: converting the same 2,000,000-triangle model from LandXML and
# from 2DM, as ratios to converting it from its corner text in the same run, and peak
# memory per triangle (targets for LandXML: time within 3x, memory within 1.5x).
#   bench/interchange/run.sh BUILD_DIR [quick]
# Runs go in turns (text, LandXML, 2DM) and the ratios are medians of the turns' ratios,
# as shared machines change speed from one minute to the next.
set -euo pipefail
build=${1:?build dir}
data=$build/bench-data/interchange
mkdir -p "$data"
conv=$build/converter/CoordsToKVX
cells=1000
[ "${2:-}" = quick ] && cells=316
turns=5
text=$data/grid-$cells.txt
[ -f "$text" ] || "$build/examples/make_terrain" "$text" --cells "$cells" 2>/dev/null
[ -f "$data/grid-$cells.xml" ] ||
  "$build/bench/interchange/make_interchange" "$text" "$data/grid-$cells.xml" "$data/grid-$cells.2dm"
tris=$((2 * cells * cells))

# wall time (s) and peak RSS (KB) of one conversion
run() {
  { /usr/bin/time -f "%e %M" "$conv" "$1" "$data/out.kvx" >/dev/null; } 2>&1 | tail -1
}

results=""
for _ in $(seq $turns); do
  read -r tt tm < <(run "$text")
  read -r xt xm < <(run "$data/grid-$cells.xml")
  read -r mt mm < <(run "$data/grid-$cells.2dm")
  results+="$tt $tm $xt $xm $mt $mm"$'\n'
done
rm -f "$data/out.kvx"
printf "%s" "$results" | awk -v t="$tris" '
  function median(a, k,   i, j, x) {
    for (i = 2; i <= k; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
  }
  { tt[NR] = $1; xt[NR] = $3; mt[NR] = $5; xr[NR] = $3 / $1; mr[NR] = $5 / $1
    if ($2 > tm) tm = $2; if ($4 > xm) xm = $4; if ($6 > mm) mm = $6 }
  END {
    printf "%-8s %10s %8s %10s %10s %10s\n", "input", "triangles", "time_s", "time_ratio", "bytes/tri", "mem_ratio"
    printf "%-8s %10d %8.2f %10.2f %10.0f %10.2f\n", "text", t, median(tt, NR), 1, tm * 1024 / t, 1
    printf "%-8s %10d %8.2f %10.2f %10.0f %10.2f\n", "LandXML", t, median(xt, NR), median(xr, NR), xm * 1024 / t, xm / tm
    printf "%-8s %10d %8.2f %10.2f %10.0f %10.2f\n", "2DM", t, median(mt, NR), median(mr, NR), mm * 1024 / t, mm / tm
  }'
