# shellcheck shell=bash
# start_xvfb: starts Xvfb (1024 x 900, no TCP) on a display number it finds
# free itself (-displayfd), so a number another user holds is never taken
# nor driven; Xvfb writes the number once it accepts clients. Exports
# DISPLAY and sets xvfb_pid; stops the caller when no display comes within
# 30 s. Sourced by the scripts and tests that need a screen.
start_xvfb() {
  local fifo
  fifo=$(mktemp -u /tmp/xvfb-display.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x900x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  local number=
  read -r -t 30 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then
    echo "Xvfb gave no display" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    exit 1
  fi
  export DISPLAY=:$number
}
