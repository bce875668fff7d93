#!/usr/bin/env bash
# Starts the viewer on a model on a virtual X server and waits for its top-level window titled
# "KVX Viewer - [MODEL]".
set -u
exe=$1 model=$2
unset QT_QPA_PLATFORM
# The viewer remembers recent files: keep them away from the user's own settings.
XDG_CONFIG_HOME=$(mktemp -d) && export XDG_CONFIG_HOME
log=$(mktemp)
trap 'rm -rf "$XDG_CONFIG_HOME" "$log"' EXIT
attempt() {
  "$(dirname "$0")/own_xvfb.sh" 1024x768x24 bash -c '
    "$0" "$1" 2>"$2" &
    pid=$!
    for i in $(seq 1 300); do
      if xwininfo -root -tree 2>/dev/null | grep -qF "\"KVX Viewer - [$1]\""; then
        echo "window found: KVX Viewer - [$1]"
        kill $pid; wait $pid 2>/dev/null; exit 0
      fi
      # A viewer that has ended will not show its window: say so now, not after the wait.
      if ! kill -0 $pid 2>/dev/null; then
        wait $pid; echo "the viewer ended (status $?) before its window appeared"
        cat "$2"; exit 1
      fi
      sleep 0.1
    done
    echo "no window titled KVX Viewer - [$1]"; xwininfo -root -tree | head -20
    cat "$2"; kill $pid; exit 1' "$exe" "$model" "$log"
}
attempt && exit 0
# The program cannot be blamed for a display it could not reach; a fresh server decides.
if grep -q "could not connect to display" "$log"; then
  echo "the viewer could not reach its virtual X server; once more on a new one"
  attempt && exit 0
fi
exit 1
