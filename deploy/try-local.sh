#!/usr/bin/env bash
# Scale-out on one machine: three cangtou-poemd instances on loopback behind
# Debian's nginx (deploy/nginx/cangtou.conf, in a temporary prefix), loaded
# with wrk; halfway through, one instance is stopped with SIGTERM. Reports
# requests/s of one instance alone and through nginx, and every failed request.
# usage: deploy/try-local.sh [BUILD_DIR]     (default: build)
# env:   DURATION=20 CONNECTIONS=64 WRK_THREADS=2 INSTANCE_THREADS=1 INDEX=BUILD_DIR/bin/verse.idx
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/.."
build=${1:-build}
poemd=$build/bin/cangtou-poemd
index=${INDEX:-$build/bin/verse.idx}
duration=${DURATION:-20}
connections=${CONNECTIONS:-64}
wrk_threads=${WRK_THREADS:-2}
instance_threads=${INSTANCE_THREADS:-1}
lua=bench/service/load/program_request.lua

# shellcheck source-path=SCRIPTDIR source=../bench/service/load/setup.sh
. bench/service/load/setup.sh
load_setup "$poemd" "$index" "bash scripts/build first" cangtou-try

# Four free loopback ports: three instances and nginx.
read -r p1 p2 p3 pn < <(python3 -c '
import socket
socks = [socket.socket() for _ in range(4)]
for s in socks: s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in socks])')

declare -A instance_pid
for port in "$p1" "$p2" "$p3"; do
  "$poemd" --index "$index" --port "$port" --threads "$instance_threads" 2>"$tmp/poemd-$port.log" &
  instance_pid[$port]=$!
  pids+=("$!")
done
for port in "$p1" "$p2" "$p3"; do wait_for "http://127.0.0.1:$port/readyz"; done

# The shipped configuration, with this run's ports.
sed -e "s/127\.0\.0\.1:8801/127.0.0.1:$p1/; s/127\.0\.0\.1:8802/127.0.0.1:$p2/" \
    -e "s/127\.0\.0\.1:8803/127.0.0.1:$p3/; s/listen 8080;/listen 127.0.0.1:$pn;/" \
    deploy/nginx/cangtou.conf >"$tmp/cangtou.conf"
start_nginx 1 "  access_log off;
  include $tmp/cangtou.conf;"
wait_for "http://127.0.0.1:$pn/readyz"

# wrk's summary as: requests/s, failed (socket errors plus answers of 4xx and
# 5xx, which wrk counts itself).
summarize() {  # wrk-output-file
  awk '
    /^Requests\/sec:/ { rps = $2 }
    /Socket errors:/ { gsub(",", ""); errors = $4 + $6 + $8 + $10 }
    /Non-2xx or 3xx responses:/ { bad = $5 }
    END { printf "%.0f %d\n", rps, errors + bad }' "$1"
}

echo "one instance alone ($instance_threads thread), wrk -t$wrk_threads -c$connections, $((duration / 2)) s:"
wrk -t"$wrk_threads" -c"$connections" -d"$((duration / 2))s" -s "$lua" "http://127.0.0.1:$p1" >"$tmp/one.txt"
read -r one_rps one_failed < <(summarize "$tmp/one.txt")
echo "  $one_rps requests/s, $one_failed failed"

echo "three instances through nginx, $duration s; instance on port $p2 gets SIGTERM after $((duration / 2)) s:"
wrk -t"$wrk_threads" -c"$connections" -d"${duration}s" -s "$lua" "http://127.0.0.1:$pn" >"$tmp/nginx.txt" &
wrk_pid=$!
pids+=("$wrk_pid")
sleep "$((duration / 2))"
stopped_at=$(date +%s%N)
kill -TERM "${instance_pid[$p2]}"
stop_code=0
wait "${instance_pid[$p2]}" || stop_code=$?
stop_ms=$((($(date +%s%N) - stopped_at) / 1000000))
wait "$wrk_pid"
read -r lb_rps lb_failed < <(summarize "$tmp/nginx.txt")
echo "  $lb_rps requests/s, $lb_failed failed"
echo "  the stopped instance exited with $stop_code after $stop_ms ms: $(tail -n 1 "$tmp/poemd-$p2.log")"
echo "  what nginx met (and retried on another instance):"
grep 'upstream' "$tmp/nginx-error.log" | sed -E 's/^.*\*[0-9]+ //; s/ while .*$//; s/, client:.*$//' |
  sort | uniq -c | sed 's/^/   /' || true
for port in "$p1" "$p3"; do
  echo "  instance on port $port: peak resident $(awk '/VmHWM/ { print $2 " " $3 }' "/proc/${instance_pid[$port]}/status")"
done
echo
echo "summary: one instance $one_rps req/s; through nginx $lb_rps req/s with $lb_failed failed requests while one of three stopped"
[ "$lb_failed" = 0 ]
