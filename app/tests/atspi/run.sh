#!/usr/bin/env bash
# Runs the real program on a display of its own with the accessibility bus
# up, then accessible_names.py against it. Usage: run.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
pids=()
cleanup() { for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done; }
trap cleanup EXIT

display=:$((500 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# A session bus of our own, the accessibility bus on it, the program and
# the reader (Debian's Python, which has pyatspi); everything ends with
# the session.
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  sleep 1
  QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" 2>/dev/null &
  app=$!
  /usr/bin/python3 "$2"; status=$?
  kill $app 2>/dev/null
  exit $status' _ "$program" "$here/accessible_names.py"
