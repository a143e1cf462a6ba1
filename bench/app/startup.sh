#!/usr/bin/env bash
# Start-up of cangtou beside minimal Qt 6 windows built the same way, in the
# same run, under one Xvfb: time from exec to the window mapped and to its
# first paint, and peak resident memory (/usr/bin/time -v), median of RUNS
# runs each (default 9), the programs taking turns. The yardstick is the
# floor: a window of the same size with five labels of Chinese in the
# labels' font, which any window like ours has to pay for. Builds the release
# preset first.
# Usage: bench/app/startup.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-9}
build=build-release
cmake --preset release >/dev/null
cmake --build "$build" --target cangtou minimal_window time_to_window | grep -E "error|FAILED" || true

xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true' EXIT
# shellcheck source=scripts/xvfb.sh
. scripts/xvfb.sh
start_xvfb

measure() {  # program [args] -> "shown_ms painted_ms kib"
  local log
  log=$(mktemp)
  /usr/bin/time -v "$build/bench/app/time_to_window" "$@" >"$log" 2>&1 || true
  local shown painted kib
  shown=$(awk '/^shown_ms/ {print $2}' "$log")
  painted=$(awk '/^painted_ms/ {print $2}' "$log")
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  rm -f "$log"
  echo "${shown:-nan} ${painted:-nan} ${kib:-nan}"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

names=(minimal_window "  + one 生成" "  + five labels" cangtou)
commands=("$build/bench/app/minimal_window" "$build/bench/app/minimal_window chinese"
          "$build/bench/app/minimal_window labels" "$build/bin/cangtou")
declare -A shown painted kib
for ((i = 0; i < runs; i++)); do
  for k in "${!commands[@]}"; do
    # shellcheck disable=SC2086  # the command's words are meant to split
    read -r s p m < <(measure ${commands[$k]})
    shown[$k]+="$s "; painted[$k]+="$p "; kib[$k]+="$m "
  done
done

printf '%-16s %11s %13s %15s\n' program "shown (ms)" "painted (ms)" "peak RSS (KiB)"
declare -a med_painted med_kib
for k in "${!commands[@]}"; do
  s=$(tr ' ' '\n' <<<"${shown[$k]}" | grep . | median)
  med_painted[$k]=$(tr ' ' '\n' <<<"${painted[$k]}" | grep . | median)
  med_kib[$k]=$(tr ' ' '\n' <<<"${kib[$k]}" | grep . | median)
  printf '%-16s %11s %13s %15s\n' "${names[$k]}" "$s" "${med_painted[$k]}" "${med_kib[$k]}"
done
awk -v a="${med_painted[3]}" -v f="${med_painted[2]}" -v ak="${med_kib[3]}" -v fk="${med_kib[2]}" \
  'BEGIN {printf "cangtou / floor  %25.2f %15.2f   (goal: within 1.15 for both)\n", a / f, ak / fk}'
