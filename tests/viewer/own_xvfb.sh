#!/usr/bin/env bash
# Runs a command on a virtual X server of its own:  own_xvfb.sh WxHxD COMMAND [ARGS...]
# The server picks a free display itself (-displayfd) and holds its sockets while it runs,
# so tests started side by side never race for one display number the way
# `xvfb-run -a` can (two runs picking :99, one client then connecting to nothing).
# -noreset: a short-lived client (a probe that looks for a window) is often the only one
# connected, and the server would otherwise reset itself each time that client leaves.
set -u
screen=$1; shift
work=$(mktemp -d)
xpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$work/display" 2>"$work/log" &
xpid=$!
# The number is written once the server accepts clients.
for _ in $(seq 1 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xpid" 2>/dev/null || break
  sleep 0.05
done
if ! [ -s "$work/display" ]; then
  echo "own_xvfb.sh: the virtual X server did not start" >&2
  cat "$work/log" >&2
  exit 1
fi
DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
export DISPLAY
# Wait until the server answers before the command starts.
for _ in $(seq 1 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
"$@"
status=$?
if [ "$status" -ne 0 ] && ! kill -0 "$xpid" 2>/dev/null; then
  echo "own_xvfb.sh: the virtual X server on $DISPLAY ended while the command ran" >&2
  cat "$work/log" >&2
fi
exit "$status"
