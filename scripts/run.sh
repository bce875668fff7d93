#!/usr/bin/env bash
# Sets up, builds, and opens the viewer on the shipped sample model.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
BUILD_DIR=$root/build "$root/scripts/build.sh"
sample=$root/examples/sample-terrain.kvx
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display available (neither DISPLAY nor WAYLAND_DISPLAY is set), so the viewer cannot open."
  echo "Built: $root/build/viewer/KVXViewer and $root/build/converter/CoordsToKVX."
  echo "On a desktop, run: $root/build/viewer/KVXViewer $sample"
  echo "Without one: xvfb-run -a $root/build/viewer/KVXViewer $sample"
  exit 1
fi
exec "$root/build/viewer/KVXViewer" "$sample"
