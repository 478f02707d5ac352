#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own. The client tests find their client's
# window by its title and drive it with synthetic keys and clicks: each on its own display, they
# can run beside each other and beside the other tests.
#
#   own_display.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2; exit 2; }

folder=$(mktemp -d)
# Xvfb picks a free display number itself and writes it to the given descriptor once it takes
# connections, so two tests started at once never race for one number.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3> "$folder/display" > "$folder/xvfb.log" 2>&1 &
server=$!
stop() {
  kill "$server" 2> /dev/null || true
  wait "$server" 2> /dev/null || true
  rm -rf "$folder"
}
trap stop EXIT

for _ in $(seq 300); do
  [ -s "$folder/display" ] && break
  kill -0 "$server" 2> /dev/null || { cat "$folder/xvfb.log" >&2; echo "own_display: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
number=$(tr -dc 0-9 < "$folder/display")
[ -n "$number" ] || { cat "$folder/xvfb.log" >&2; echo "own_display: Xvfb named no display within 30 s" >&2; exit 1; }

export DISPLAY=:$number
unset XAUTHORITY WAYLAND_DISPLAY
# Its status is the script's (set -e), and the display stops on the way out.
"$@"
