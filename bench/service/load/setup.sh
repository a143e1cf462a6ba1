# shellcheck shell=bash
# The set-up a load run on loopback shares, sourced by run.sh here and by
# deploy/try-local.sh: the service and its index checked, the tools installed,
# a temporary folder that goes away with every process the run started, and
# nginx started in it.

# load_setup POEMD INDEX HINT NAME: stops with HINT when POEMD is missing;
# installs wrk, nginx, python3 and curl where missing (wrk and nginx are
# benchmark tools only, not in install-deps); raises the open-file limit;
# makes $tmp (/tmp/NAME.*) and $pids, both cleared on exit.
load_setup() {
  local poemd=$1 index=$2 hint=$3 name=$4
  [ -x "$poemd" ] || { echo "no $poemd: $hint"; exit 1; }
  [ -f "$index" ] || { echo "no verse index at $index"; exit 1; }

  local missing=()
  command -v wrk >/dev/null || missing+=(wrk)
  [ -x /usr/sbin/nginx ] || missing+=(nginx)
  command -v python3 >/dev/null || missing+=(python3)
  command -v curl >/dev/null || missing+=(curl)
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    # Keep the package from starting a system nginx on port 80.
    local blocker=
    if [ ! -e /usr/sbin/policy-rc.d ]; then
      printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d && chmod +x /usr/sbin/policy-rc.d
      blocker=/usr/sbin/policy-rc.d
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    [ -n "$blocker" ] && rm -f "$blocker"
  fi

  ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"
  tmp=$(mktemp -d "/tmp/$name.XXXXXX")
  # nginx's workers read what it serves from here.
  chmod 755 "$tmp"
  pids=()
  trap load_cleanup EXIT
}

load_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$tmp"
}

wait_for() {  # url
  for _ in $(seq 200); do curl -sf -o /dev/null "$1" && return 0; sleep 0.05; done
  echo "no answer from $1"; exit 1
}

# start_nginx WORKERS HTTP: nginx in the foreground, every file of its own
# under $tmp (errors in $tmp/nginx-error.log), HTTP the body of its http
# block; its pid joins $pids.
start_nginx() {
  # nginx opens logs/ under its prefix before it reads the configuration.
  mkdir -p "$tmp/logs"
  cat >"$tmp/nginx.conf" <<CONF
worker_processes $1;
worker_rlimit_nofile 65536;
daemon off;
pid $tmp/nginx.pid;
error_log $tmp/nginx-error.log warn;
events { worker_connections 8192; }
http {
  client_body_temp_path $tmp/body;
  proxy_temp_path $tmp/proxy;
  fastcgi_temp_path $tmp/fastcgi;
  uwsgi_temp_path $tmp/uwsgi;
  scgi_temp_path $tmp/scgi;
$2
}
CONF
  /usr/sbin/nginx -p "$tmp" -c "$tmp/nginx.conf" &
  pids+=("$!")
}
