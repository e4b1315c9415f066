#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, when any is missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config clang-format ca-certificates
    libcurl4-openssl-dev libboost1.81-dev libxml2-dev libturbojpeg0-dev libexiv2-dev
    nlohmann-json3-dev libstb-dev libwebp-dev libgtest-dev libgmock-dev libbenchmark-dev
    openssl curl iproute2 util-linux python3 python3-pexpect python3-pytest python3-pil
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Instalando dependências: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
