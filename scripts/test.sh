#!/usr/bin/env bash
# Sets up, builds and runs every test, with warnings as errors: a formatting check of
# the tree, then the tests in a normal build, under AddressSanitizer and
# UndefinedBehaviorSanitizer, under ThreadSanitizer (everything but the Qt shells: the
# converter, the model check, the map core and the viewer core run on several threads)
# and with the portable form of every system service; last, a short run of each fuzz
# target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
strict=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)

echo "== formatting =="
"$root/scripts/format.sh" --check

echo "== normal build =="
BUILD_DIR=$root/build "$root/scripts/build.sh" "${strict[@]}"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
BUILD_DIR=$root/build-asan BUILD_TYPE=Debug "$root/scripts/build.sh" "${strict[@]}" \
  -DKVX_SANITIZE=ON -DKVX_BUILD_BENCH=OFF
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

echo "== ThreadSanitizer build (everything but the Qt shells) =="
tsan=(-DKVX_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=thread
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread)
BUILD_DIR=$root/build-tsan "$root/scripts/build.sh" "${strict[@]}" "${tsan[@]}" \
  -DKVX_BUILD_VIEWER=ON -DKVX_BUILD_QT=OFF
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$root/build-tsan" --output-on-failure -j "$jobs"
# Of the Qt widget tests only the drawing surface's: its forks write one picture from
# several threads. The others are not run here: Qt's own pooled threads (copying and
# converting images once a window is shown) synchronise inside Qt's uninstrumented
# libraries, and the sanitizer then reports races within Qt that only suppressing all
# of Qt would hide.
cmake -S "$root" -B "$root/build-tsan-qt" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${strict[@]}" "${tsan[@]}" >/dev/null
cmake --build "$root/build-tsan-qt" -j "$jobs" --target mapview_widget_tests
TSAN_OPTIONS=halt_on_error=1 "$root/build-tsan-qt/tests/mapview/mapview_widget_tests" \
  --gtest_filter='PainterSurface.*'

echo "== portable build (no system-specific calls) =="
BUILD_DIR=$root/build-portable "$root/scripts/build.sh" "${strict[@]}" -DKVX_PORTABLE=ON \
  -DKVX_BUILD_BENCH=OFF
ctest --test-dir "$root/build-portable" --output-on-failure -j "$jobs"

echo "== fuzz targets, a short run each =="
"$root/scripts/fuzz.sh" "" "${KVX_FUZZ_SECONDS:-30}"
