#!/usr/bin/env bash
# Start-up of cangtou beside a minimal Qt 6 window built the same way, in the
# same run, under one Xvfb: time from exec to the window mapped, and peak
# resident memory (/usr/bin/time -v), median of RUNS runs each (default 9),
# alternating the two. Builds the release preset first.
# Usage: bench/app/startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-9}
build=build-release
cmake --preset release >/dev/null
cmake --build "$build" --target cangtou minimal_window time_to_window | grep -E "error|FAILED" || true

xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
display=:$((500 + RANDOM % 400))
Xvfb "$display" -screen 0 1024x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
sleep 1

measure() {  # program [args] -> "ms kib"
  local log
  log=$(mktemp)
  /usr/bin/time -v "$build/bench/app/time_to_window" "$@" >"$log" 2>&1 || true
  local ms kib
  ms=$(awk '/^shown_ms/ {print $2}' "$log")
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  rm -f "$log"
  echo "$ms $kib"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

declare -a app_ms app_kib min_ms min_kib zh_ms zh_kib
for ((i = 0; i < runs; i++)); do
  read -r ms kib < <(measure "$build/bench/app/minimal_window")
  min_ms+=("$ms"); min_kib+=("$kib")
  read -r ms kib < <(measure "$build/bench/app/minimal_window" chinese)
  zh_ms+=("$ms"); zh_kib+=("$kib")
  read -r ms kib < <(measure "$build/bin/cangtou")
  app_ms+=("$ms"); app_kib+=("$kib")
done

a_ms=$(printf '%s\n' "${app_ms[@]}" | median)
m_ms=$(printf '%s\n' "${min_ms[@]}" | median)
a_kib=$(printf '%s\n' "${app_kib[@]}" | median)
m_kib=$(printf '%s\n' "${min_kib[@]}" | median)
printf '%-16s %12s %14s\n' program "shown (ms)" "peak RSS (KiB)"
z_ms=$(printf '%s\n' "${zh_ms[@]}" | median)
z_kib=$(printf '%s\n' "${zh_kib[@]}" | median)
printf '%-16s %12s %14s\n' minimal_window "$m_ms" "$m_kib" "  + one 生成" "$z_ms" "$z_kib" \
  cangtou "$a_ms" "$a_kib"
awk -v a="$a_ms" -v m="$m_ms" -v ak="$a_kib" -v mk="$m_kib" \
  'BEGIN {printf "ratio            %12.2f %14.2f   (goal: within 1.25 for both)\n", a / m, ak / mk}'
