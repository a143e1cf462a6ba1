#!/usr/bin/env bash
# Load benchmarks of cangtou-poemd on loopback, beside nginx serving a static
# page of the same size in the same run:
#   1. wrk with the program's request against each;
#   2. the same while 1,000 idle connections are held open against each;
#   3. start-up: time to the first answer and resident memory then.
# usage: bench/service/load/run.sh [BUILD_DIR]   (default: build-release when it
#        holds cangtou-poemd, as scripts/bench makes it, else build)
# env:   DURATION=10 CONNECTIONS=64 WRK_THREADS=2 IDLE=1000 ROUNDS=2 INDEX=BUILD_DIR/bin/verse.idx
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../../.."
default_build=build
[ -x build-release/bin/cangtou-poemd ] && default_build=build-release
build=${1:-$default_build}
poemd=$build/bin/cangtou-poemd
index=${INDEX:-$build/bin/verse.idx}
duration=${DURATION:-10}
connections=${CONNECTIONS:-64}
wrk_threads=${WRK_THREADS:-2}
idle=${IDLE:-1000}
rounds=${ROUNDS:-2}
poemd_port=${POEMD_PORT:-18765}
nginx_port=${NGINX_PORT:-18766}

# shellcheck source-path=SCRIPTDIR source=setup.sh
. "$here/setup.sh"
load_setup "$poemd" "$index" "build first (cmake --build $build --target cangtou-poemd)" cangtou-load

target='/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3'

"$poemd" --index "$index" --port "$poemd_port" 2>"$tmp/poemd.log" &
poemd_pid=$!
pids+=("$poemd_pid")
wait_for "http://127.0.0.1:$poemd_port/"

# nginx serves the very page the service gives, as a static file under the same path.
mkdir -p "$tmp/www"
curl -sf -o "$tmp/www/fasong.php" "http://127.0.0.1:$poemd_port$target"
page_bytes=$(stat -c %s "$tmp/www/fasong.php")
chmod 644 "$tmp/www/fasong.php"
start_nginx "$(nproc)" "  access_log $tmp/nginx-access.log;
  keepalive_requests 1000000;
  keepalive_timeout 10s;
  client_header_timeout 10s;
  server {
    listen 127.0.0.1:$nginx_port;
    root $tmp/www;
    default_type \"text/html; charset=GBK\";
    location / { }
  }"
wait_for "http://127.0.0.1:$nginx_port$target"

rps() {  # port -> requests per second, with wrk's non-200 count on stderr
  local out
  out=$(wrk -t"$wrk_threads" -c"$connections" -d"${duration}s" --latency -s "$here/program_request.lua" \
    "http://127.0.0.1:$1")
  echo "$out" >"$tmp/wrk-$1-$(date +%s%N).txt"
  local bad; bad=$(echo "$out" | sed -n 's/^non-200 answers: //p')
  local p99; p99=$(echo "$out" | awk '$1 == "99%" {print $2}')
  printf '%s req/s (p99 %s, non-200 %s)' "$(echo "$out" | awk '/Requests\/sec/ {print $2}')" "$p99" "$bad"
}

with_idle() {  # port
  python3 "$here/idle_connections.py" --port "$1" --count "$idle" --seconds $((duration + 4)) >"$tmp/idle-$1.txt" &
  local holder=$!
  sleep 3
  local r; r=$(rps "$1")
  wait "$holder" || true
  printf '%s; %s' "$r" "$(tail -n 1 "$tmp/idle-$1.txt")"
}

echo "page: $page_bytes bytes; wrk -t$wrk_threads -c$connections -d${duration}s; $(nproc) cores; $rounds round(s)"
# Alternating rounds, so a neighbour's burst on a shared machine hits both sides.
for round in $(seq "$rounds"); do
  echo "round $round"
  echo "  cangtou-poemd:               $(rps "$poemd_port")"
  echo "  nginx (static, same size):   $(rps "$nginx_port")"
  echo "  cangtou-poemd, $idle idle:   $(with_idle "$poemd_port")"
  echo "  nginx, $idle idle:           $(with_idle "$nginx_port")"
done
echo "cangtou-poemd resident after the load: $(awk '/VmRSS/ {printf "%.1f MiB", $2 / 1024}' /proc/$poemd_pid/status)"
kill "$poemd_pid"
python3 "$here/startup.py" "$poemd" "$index" "$poemd_port" 5
