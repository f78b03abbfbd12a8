#!/usr/bin/env bash
# Prints the upload server's figures, measured with curl on 127.0.0.2:
#  - throughput of one download to /dev/null from corvnode without a rate limit, against nginx
#    (sendfile on, one worker) serving the same 512 MB file in the same run, best of 3;
#  - the rate under the upload gate at limits 20, 200, 2000 and 20000 (KB/s), files of ~10 s.
# Usage: benchmarks/bench_uploads.sh [BUILD_DIR]   (a Release build with BUILD_TESTING=ON,
# for corvnode and corvdb; default build-release)
set -euo pipefail

build=${1:-build-release}
corvnode="$build/bin/corvnode"
[ -x "$corvnode" ] || { echo "no $corvnode: build Release with BUILD_TESTING=ON" >&2; exit 2; }
address=127.0.0.2
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until a line matching the pattern appears in the file; prints it.
wait_line() {
  local file=$1 pattern=$2
  for _ in $(seq 600); do
    if grep -m1 -E "$pattern" "$file" 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for '$pattern' in $file" >&2
  return 1
}

# Starts a node sharing folder $2 with MaximumUploadSpeed $3; sets node_port.
start_node() {
  local home=$1 shared=$2 limit=$3
  mkdir -p "$home"
  printf '[General GUI]\nGetHostnames=False\n[Network]\nLANEnvironment=True\n[Hosts]\nAutoConnect=False\n[Shared]\nShareAllFileTypes=True\n[Uploads]\nMaximumUploadSpeed=%s\nMaximumTotalUploads=8\nLogUploads=False\n' \
    "$limit" > "$home/corvalen.ini"
  "$corvnode" --home "$home" --bind "$address" --port 0 --share "$shared" > "$home/out.txt" 2>&1 &
  pids+=($!)
  node_port=$(wait_line "$home/out.txt" "^listening " | sed 's/.*://')
  wait_line "$home/out.txt" "^library scanned" > /dev/null
}

speed() { curl --http1.0 -s -o /dev/null -w '%{speed_download}' "$1"; }

best_of_3() {
  local best=0 s
  for _ in 1 2 3; do
    s=$(speed "$1")
    best=$(awk -v a="$best" -v b="$s" 'BEGIN { print (b > a) ? b : a }')
  done
  echo "$best"
}

# Throughput against nginx, whose worker may run as another user.
chmod 755 "$work"
mkdir -p "$work/big"
head -c $((512 * 1024 * 1024)) /dev/urandom > "$work/big/big.bin"
cat "$work/big/big.bin" > /dev/null
mkdir -p "$work/nginx/logs"
nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.2", 0)); print(s.getsockname()[1])')
cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server { listen $address:$nginx_port; root $work/big; }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
pids+=($!)
for _ in $(seq 100); do curl -s -o /dev/null "http://$address:$nginx_port/" && break; sleep 0.1; done

start_node "$work/home-fast" "$work/big" 2000000000
ours=$(best_of_3 "http://$address:$node_port/get/1/big.bin")
theirs=$(best_of_3 "http://$address:$nginx_port/big.bin")
awk -v o="$ours" -v t="$theirs" 'BEGIN {
  printf "512 MB to /dev/null, best of 3: corvnode %.0f MB/s, nginx %.0f MB/s, ratio %.3f\n",
         o / 1e6, t / 1e6, o / t }'
rm -f "$work/big/big.bin"

# The rate under the gate.
for limit in 20 200 2000 20000; do
  mkdir -p "$work/rate$limit"
  head -c $((limit * 1000 * 10)) /dev/urandom > "$work/rate$limit/rate.bin"
  start_node "$work/home$limit" "$work/rate$limit" "$limit"
  s=$(speed "http://$address:$node_port/get/1/rate.bin")
  awk -v s="$s" -v l="$limit" 'BEGIN {
    printf "limit %5d KB/s: %.1f KB/s, %.4f of the limit\n", l, s / 1000, s / (l * 1000) }'
  rm -f "$work/rate$limit/rate.bin"
done
