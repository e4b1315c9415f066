#!/usr/bin/env bash
# End-to-end tests: the real executable against the local album site, inside a private network
# namespace where every host of the tests resolves to the loopback interface.
# Usage: tests/e2e/run_e2e.sh PATH/TO/fotos-yupoo [pytest arguments...]
set -euo pipefail

die() { echo "run_e2e.sh: $*" >&2; exit 2; }

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -ge 1 ] || die "usage: $0 PATH/TO/fotos-yupoo [pytest arguments...]"
exe=$(realpath -e "$1") || die "no executable at $1"
shift
[ -x "$exe" ] || die "$exe is not executable"

if [ "${FY_E2E_IN_NS:-}" != 1 ]; then
    [ "$(id -u)" = 0 ] || die "must run as root (it makes a private network and mount namespace)"
    unshare --net --mount true || die "unshare --net --mount failed"
    export FY_E2E_IN_NS=1 FY_E2E_OUTER_NET
    FY_E2E_OUTER_NET=$(readlink /proc/self/ns/net)
    exec unshare --net --mount --propagation private -- "$0" "$exe" "$@"
fi

# From here on: inside the namespaces.
[ "$(readlink /proc/self/ns/net)" != "${FY_E2E_OUTER_NET:-}" ] || die "not in a private network namespace"
ip link set lo up || die "cannot bring the loopback interface up"

hosts=$(mktemp /tmp/fy-e2e-hosts.XXXXXX)
trap 'rm -f "$hosts"' EXIT
{
    echo "127.0.0.1 localhost"
    echo "::1 localhost"
    PYTHONPATH="$here/.." /usr/bin/python3 -B -m e2e.site hosts
} >"$hosts" || die "cannot write the hosts file"
mount --bind "$hosts" /etc/hosts || die "cannot bind-mount the hosts file over /etc/hosts"

cd "$here/../.."
export FY_EXE="$exe" PYTHONDONTWRITEBYTECODE=1
# The whole folder unless the arguments already name test files or folders.
targets=(tests/e2e)
for arg in "$@"; do
    [ -e "${arg%%::*}" ] && targets=()
done
status=0
/usr/bin/python3 -m pytest -q -p no:cacheprovider "${targets[@]}" "$@" || status=$?
exit "$status"
