#!/usr/bin/env bash
# Installs what is missing, builds, and starts fotos-yupoo.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install_deps.sh
scripts/build.sh
exec build/fotos-yupoo "$@"
