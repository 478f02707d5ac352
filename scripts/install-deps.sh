#!/usr/bin/env bash
# Installs the Debian 12 packages the client, its tests and benchmarks need; with --windows also
# those that build the Windows program and run it under Wine (scripts/build-windows.sh,
# scripts/compare-windows.sh).
set -euo pipefail
packages=(
  cmake ninja-build pkg-config g++ clang ccache
  libsdl2-dev libsdl2-mixer-dev libepoxy-dev libgl1-mesa-dri libfreetype-dev libspng-dev libturbojpeg0-dev libpugixml-dev
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev zlib1g-dev libspdlog-dev libfmt-dev
  libboost-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool xclip fonts-dejavu-core ca-certificates openssl lame
  lld g++-mingw-w64-x86-64
)
if [ "${1:-}" = --windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev meson nasm zip wine64 python3)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
