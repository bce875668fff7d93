#!/usr/bin/env bash
# Runs a widget test program on a virtual X server (the real xcb platform, not
# offscreen), with settings in a folder of its own:  under_xvfb.sh PROGRAM [ARGS...]
set -u
unset QT_QPA_PLATFORM
XDG_CONFIG_HOME=$(mktemp -d) && export XDG_CONFIG_HOME
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
QT_QPA_PLATFORM=xcb "$(dirname "$0")/own_xvfb.sh" 2048x1536x24 "$@"
