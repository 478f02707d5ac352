#!/usr/bin/env bash
# Remakes the golden frames' references (tests/golden/frames/) from this tree's frames. Run it only
# after looking at every frame that changed (a failing run keeps them, with pictures of where they
# differ, in the build folder's tests/golden/golden-out), and commit the new references in a
# commit that says why each frame changed.
#
#   remake-golden.sh [BUILD]   the build folder to build the test in (default: build/golden, a
#                              plain build); any configuration of this tree draws the same frames
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/golden}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DQLM_DEMO_GAME_KEY=ON -DQLM_DEMO_RELEASE_KEY=ON >/dev/null
fi
cmake --build "$build" --target golden_frames_test
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/zarnhollow-tests-bus}"
QLM_GOLDEN_REMAKE=1 xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$build/tests/golden/golden_frames_test"
git status --short tests/golden/frames
