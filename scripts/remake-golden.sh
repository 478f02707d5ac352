#!/usr/bin/env bash
# Remakes the golden frames' references (tests/golden/frames/) from this tree's frames, in the
# sanitizer-free plain build folder build/golden. Run it only after looking at every frame that
# changed (the failing run keeps them in the build folder's golden-out), and commit the new
# references in a commit that says why each frame changed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/golden
cmake -S . -B "$build" -G Ninja -DQLM_DEMO_GAME_KEY=ON -DQLM_DEMO_RELEASE_KEY=ON >/dev/null
cmake --build "$build" --target golden_frames_test
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/zarnhollow-tests-bus}"
QLM_GOLDEN_REMAKE=1 xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$build/tests/golden/golden_frames_test"
git status --short tests/golden/frames
