#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs one (or all) for a while:
#   scripts/fuzz.sh [TARGET] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKVX_FUZZ=ON -DKVX_BUILD_VIEWER=OFF -DKVX_BUILD_TESTS=OFF -DKVX_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build" -j "$(nproc)"
seconds=${2:-300}
for exe in "$build"/fuzz/*/fuzz_*; do
  name=$(basename "$exe")
  [ -n "${1:-}" ] && [ "$1" != "$name" ] && continue
  corpus=$root/build-fuzz/corpus-$name
  mkdir -p "$corpus"
  seeds=$root/fuzz/$(basename "$(dirname "$exe")")/seeds
  echo "== $name for ${seconds}s =="
  "$exe" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    "$corpus" $( [ -d "$seeds" ] && echo "$seeds" )
done
