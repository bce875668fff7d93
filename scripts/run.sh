#!/usr/bin/env bash
# Sets up, builds and runs the main job on the shipped sample.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
BUILD_DIR=$root/build "$root/scripts/build.sh"
mkdir -p "$root/build/sample"
"$root/build/converter/CoordsToKVX" "$root/examples/sample-terrain.txt" "$root/build/sample/sample-terrain.kvx"
