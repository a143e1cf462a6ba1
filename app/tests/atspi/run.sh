#!/usr/bin/env bash
# Runs the real program on a display of its own with the accessibility bus
# up, then accessible_names.py against it. Usage: run.sh PROGRAM
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
pids=()
home=$(mktemp -d)
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$home"
}
trap cleanup EXIT

# shellcheck source=scripts/xvfb.sh
. "$here/../../../scripts/xvfb.sh"
start_xvfb
pids+=("$xvfb_pid")
export QT_QPA_PLATFORM=xcb

# A session bus of our own, the accessibility bus on it, the program and
# the reader (Debian's Python, which has pyatspi); everything ends with
# the session. The program runs in a home of its own (its settings and
# history stay there) with the language unset, so Qt's own words are Chinese.
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share LANG=C.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES
dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  sleep 1
  QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" 2>/dev/null &
  app=$!
  /usr/bin/python3 "$2"; status=$?
  kill $app 2>/dev/null
  exit $status' _ "$program" "$here/accessible_names.py"
