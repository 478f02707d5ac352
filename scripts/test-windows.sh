#!/usr/bin/env bash
# Builds the 64-bit Windows program, its folder and its tests in build/windows-tests
# (scripts/build-windows.sh --tests, whose outside libraries are cached) and runs the tests under
# Wine on a virtual display, through CTest. The test peers are built for Windows with the tests
# and run under Wine beside them, so nothing native is needed. The folder is not the players'
# build/windows: the tests are built at -O1, which compiles in about a sixth less time than the
# players' -O3, and the demo keys stay out of the players' build.
#
# Wine runs in a prefix of its own under the build folder, made anew on each run, so that a fresh
# machine works and no run sees what an earlier one left; its server is started first with its
# output in a file (Wine's background processes keep the streams they start with, and a pipe held
# open that way never ends) and is stopped at the end.
#
#   arguments           go to CTest, e.g. -R net_ or -L unit
#   QLM_JOBS            parallel compile jobs and tests (default: the number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows-tests
jobs=${QLM_JOBS:-$(nproc)}
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# The part under the virtual display: the Wine prefix, its server and CTest.
if [ "${1:-}" = --under-display ]; then
  shift
  export WINEPREFIX=$PWD/$build/wine-prefix WINEDEBUG=-all
  # No installers of Wine's .NET and HTML engines: nothing here uses them, and they would ask.
  export WINEDLLOVERRIDES="mscoree=d;mshtml=d"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  log=$PWD/$build/wineserver.log
  "$wineserver" -p < /dev/null > "$log" 2>&1
  trap '"$wineserver" -k < /dev/null >> "$log" 2>&1 || true' EXIT
  "$wine" wineboot --init < /dev/null >> "$log" 2>&1
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" "$@"
  exit
fi

for tool in x86_64-w64-mingw32-g++-posix "$wine" xvfb-run; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (scripts/install-deps.sh --windows)" >&2; exit 1; }
done

log() { echo "test-windows: $*" >&2; }
start=$SECONDS
# The README's build of the Windows folder, with the tests and the demo keys the local peers and
# the hand-over test need.
QLM_WINDOWS_BUILD=$build scripts/build-windows.sh --tests -DQLM_DEMO_GAME_KEY=ON -DQLM_DEMO_RELEASE_KEY=ON \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG"

step=$SECONDS
status=0
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$PWD/scripts/test-windows.sh" --under-display "$@" || status=$?
log "tests under Wine ($((SECONDS - step)) s)"
log "done in $((SECONDS - start)) s"
exit "$status"
