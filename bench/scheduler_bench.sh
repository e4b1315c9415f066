#!/usr/bin/env bash
# 10,000 small pages from a local server: the request scheduler (120 slots) beside
# curl --parallel --parallel-max 120 on the same links, in the same run.
# Usage: bench/scheduler_bench.sh BUILD_DIR [COUNT]
set -euo pipefail

build_dir=${1:?build folder}
count=${2:-10000}
bench="$build_dir/bench/scheduler_bench"
work=$(mktemp -d)
trap 'kill "$server_pid" 2>/dev/null; rm -rf "$work"' EXIT

"$bench" serve > "$work/port" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -1 "$work/port")

"$bench" fetch "$port" "$count"

for i in $(seq 0 $((count - 1))); do
    printf 'url = "http://127.0.0.1:%s/page/%d"\noutput = "/dev/null"\n' "$port" "$i"
done > "$work/curl.cfg"
TIMEFORMAT="curl --parallel: $count pages in %R s wall, CPU %U user + %S sys s"
time curl --silent --no-progress-meter --fail --parallel --parallel-max 120 --config "$work/curl.cfg"
