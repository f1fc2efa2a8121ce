#!/usr/bin/env bash
# Runs a test program on Qt's xcb platform against an Xvfb of its own, and ends the Xvfb after.
# Exits 77 (a skip, a failure under CI) where there is no Xvfb.
# Usage: on_xvfb.sh PROGRAM [ARGUMENT...]
set -euo pipefail
source "$(dirname "$0")/test_steps.sh"

command -v Xvfb >/dev/null || { echo "Xvfb not found (package xvfb)"; exit 77; }
work=$(mktemp -d)
xvfb_pid=
trap '[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb 640x480x24
status=0
QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY= "$@" || status=$?
exit "$status"
