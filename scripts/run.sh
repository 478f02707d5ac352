#!/usr/bin/env bash
# Installs what is needed, builds the client, starts the local test account service and world
# server, and plays against them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"
exec "$build/app/shell/zarnhollow" "$@"
