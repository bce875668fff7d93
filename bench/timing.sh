# Shell helpers for the benchmarks' run.sh scripts (sourced, not run).

# wall time (s) and peak RSS (KB) of one run
run() {
  { /usr/bin/time -f "%e %M" "$@" >/dev/null; } 2>&1 | tail -1
}

# awk: the median of a[1..k] (sorts a)
median='function median(a, k,   i, j, x) {
  for (i = 2; i <= k; i++) { x = a[i]; for (j = i - 1; j >= 1 && a[j] > x; j--) a[j + 1] = a[j]; a[j + 1] = x }
  return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
}'
