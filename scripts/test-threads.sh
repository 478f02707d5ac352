#!/usr/bin/env bash
# Builds the test programs that start threads (the network's, the game session's, the flood and
# agreement runs of the whole client, the start-up's, the shell's and the account flows', with the
# client program that some of them run) under ThreadSanitizer, and runs them: any report fails the
# run. Only reports from outside libraries are left out (scripts/tsan.supp says which, and why).
# Arguments go to CTest. Expects the packages of scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/threads
tests=(net_connection_test net_connection_unit_test net_http_client_test session_test session_loopback_test
  flood_loopback_test world_agreement_test startup_e2e_test shell_test account_requests_test client_accounts_test)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQLM_SANITIZE=thread -DQLM_DEMO_GAME_KEY=ON \
  -DQLM_DEMO_RELEASE_KEY=ON -DCMAKE_UNITY_BUILD=ON > /dev/null
cmake --build "$build" --target "${tests[@]}" zarnhollow
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$PWD/scripts/tsan.supp:second_deadlock_stack=1}"
# As in scripts/test.sh: no bus launcher is forked by the window system's start.
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/zarnhollow-tests-bus}"
only="^($(IFS='|'; echo "${tests[*]}"))\$"
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)" -R "$only" "$@"
