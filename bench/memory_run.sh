#!/usr/bin/env bash
# Peak memory of whole runs over the large catalog (1,000 albums, 20,000 photos): runs the large
# end-to-end test and samples VmHWM of every fotos-yupoo process it starts. Must run as root.
# Usage: bench/memory_run.sh [PATH/TO/fotos-yupoo]   (default: build/fotos-yupoo)
set -euo pipefail
cd "$(dirname "$0")/.."
exe=${1:-build/fotos-yupoo}
samples=$(mktemp /tmp/fy-memory.XXXXXX)
trap 'rm -f "$samples"' EXIT

tests/e2e/run_e2e.sh "$exe" tests/e2e/test_large.py -m large -k saved_once -q &
runner=$!

# VmHWM only grows, so the last sample of a process is its peak (it waits at the last question).
/usr/bin/python3 - "$runner" >"$samples" <<'EOF'
import os, sys, time
runner = int(sys.argv[1])
peaks = {}
PROGRAM = "/programa/fotos-yupoo"
while os.path.exists(f"/proc/{runner}"):
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if not os.readlink(f"/proc/{pid}/exe").endswith(PROGRAM):
                continue
            with open(f"/proc/{pid}/status") as status:
                fields = dict(line.split(":", 1) for line in status)
            # A child forked to start a helper program is not a run of its own.
            if os.readlink(f"/proc/{fields['PPid'].strip()}/exe").endswith(PROGRAM):
                continue
            peaks[pid] = int(fields["VmHWM"].split()[0])
        except (OSError, KeyError):
            pass
    time.sleep(0.1)
for pid, kb in peaks.items():
    print(pid, kb)
EOF
status=0
wait "$runner" || status=$?

echo "fotos-yupoo runs over 20,000 photos: peak resident memory (VmHWM) per process"
n=0
while read -r pid kb; do
    n=$((n + 1))
    echo "  run $n (pid $pid): $((kb / 1024)) MiB"
done <"$samples"
[ "$n" -gt 0 ] || echo "  no fotos-yupoo process was seen"
exit "$status"
