#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest: wine_run.sh WINE PROGRAM [ARGUMENTS...].
# Wine's own processes (its server, services.exe, the desktop) start with the first program that
# needs them and keep the standard streams it had. Had that program CTest's pipes, CTest would
# wait for them to close until the test's time-out, long after the test ended. So the program
# writes to a file, which is copied to the pipe as it grows (and so still shown when CTest stops a
# test that hangs), and the server starts with its output in a log; it stays a minute after the
# last program, so the next tests start at once.
set -u
wine=$1
shift
export WINEDEBUG=${WINEDEBUG:--all}
log=${TMPDIR:-/tmp}/qlm-wine-$(id -u).log
"$(dirname "$wine")/wineserver" -p60 < /dev/null >> "$log" 2>&1

output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$wine" "$@" < /dev/null > "$output" 2>&1 &
program=$!
tail -n +1 -s 0.2 -f --pid="$program" "$output" &
printer=$!
wait "$program"
status=$?
wait "$printer"
exit "$status"
