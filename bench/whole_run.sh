#!/usr/bin/env bash
# Whole-run benchmark: fotos-yupoo beside curl, aria2c and a Python pipeline over a generated
# catalog served by nginx, inside a private network and mount namespace where the album site's
# host names resolve to the loopback interface. Writes bench/results.md.
# Usage: bench/whole_run.sh PATH/TO/fotos-yupoo [--photos 2000] [--rounds 3] [--scale 500,2000,8000]
#        (bench/whole_run.py --help lists every flag)
set -euo pipefail

die() { echo "whole_run.sh: $*" >&2; exit 2; }

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -ge 1 ] || die "usage: $0 PATH/TO/fotos-yupoo [flags...]"
exe=$(realpath -e "$1") || die "no executable at $1"
shift
[ -x "$exe" ] || die "$exe is not executable"

if [ "${FY_BENCH_IN_NS:-}" != 1 ]; then
    [ "$(id -u)" = 0 ] || die "must run as root (namespaces, port 443, apt-get)"
    missing=()
    command -v nginx >/dev/null || missing+=(nginx)
    command -v aria2c >/dev/null || missing+=(aria2)
    [ -x /usr/bin/time ] || missing+=(time)
    /usr/bin/python3 -c 'import aiohttp' 2>/dev/null || missing+=(python3-aiohttp)
    /usr/bin/python3 -c 'import numpy' 2>/dev/null || missing+=(python3-numpy)
    /usr/bin/python3 -c 'import PIL' 2>/dev/null || missing+=(python3-pil)
    /usr/bin/python3 -c 'import pexpect' 2>/dev/null || missing+=(python3-pexpect)
    if [ ${#missing[@]} -gt 0 ]; then
        echo "installing ${missing[*]}"
        apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null || die "apt-get install failed"
    fi
    export FY_BENCH_IN_NS=1 FY_BENCH_OUTER_NET
    FY_BENCH_OUTER_NET=$(readlink /proc/self/ns/net)
    exec unshare --net --mount --propagation private -- "$0" "$exe" "$@"
fi

# From here on: inside the namespaces.
[ "$(readlink /proc/self/ns/net)" != "${FY_BENCH_OUTER_NET:-}" ] || die "not in a private network namespace"
ip link set lo up || die "cannot bring the loopback interface up"
export PYTHONDONTWRITEBYTECODE=1
exec /usr/bin/python3 "$here/whole_run.py" "$exe" "$@"
