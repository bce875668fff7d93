#!/usr/bin/env bash
# Whole-model check benchmark on converter output: all checks against the load at
# 2,000,000 triangles, and the growth from 200,000 to 2,000,000. The models are clean
# (a shuffled grid: no faults, triangles in random order), so every figure is the cost
# of a check that finds nothing.
#
# The target (all checks at most 1.5 times the load) is taken as a user meets it: the
# first load and check in a process of its own, both in fresh memory, in nine processes;
# the median of their ratios. Each process measures its load and its check one right
# after the other, so a busy spell of the machine mostly falls within one process, which
# the median leaves out. The ratio of processor times (all threads) is printed beside it:
# it does not depend on what other processes take from the cores, so it tells whether a
# wall ratio over the limit on a loaded machine comes from the load or from the work.
# The load average before and after says how busy the machine was.
#   bench/modelcheck/run.sh BUILD_DIR
set -euo pipefail
build=${1:?build dir}
large=$("$(dirname "$0")/../make_model.sh" "$build" modelcheck 1000 --shuffle)
small=$("$(dirname "$0")/../make_model.sh" "$build" modelcheck 316 --shuffle)
bench="$build/bench/modelcheck/modelcheck_bench"
source "$(dirname "$0")/../timing.sh"
"$bench" "$large" "$small"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
ratios=()
cpu=()
for i in 1 2 3 4 5 6 7 8 9; do
  line=$("$bench" --first "$large")
  echo "process $i: $line"
  ratios+=("$(sed -E 's/.*, ratio ([0-9.]+)$/\1/' <<<"$line")")
  cpu+=("$(sed -E 's/.*cpu ratio ([0-9.]+),.*/\1/' <<<"$line")")
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%s\n' "${cpu[@]}" | awk "$median"'
  { a[++k] = $1 } END { printf "all checks / load (large), processor time: %.2f median of %d\n", median(a, k), k }'
printf '%s\n' "${ratios[@]}" | awk "$median"'
  { a[++k] = $1 } END { printf "all checks / load (large), first in a process: %.2f median of %d (target at most 1.5)\n", median(a, k), k }'
