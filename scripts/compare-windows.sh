#!/usr/bin/env bash
# The Windows client under Wine beside the Linux client run natively, against the local peers of
# the Linux build on a virtual display, printed side by side:
#   - start-up: from the command's launch to the client's "first world frame" log line, signed in
#     from a credentials file (the median of --runs runs; under Wine once with no wineserver
#     running, as a player's first start has it, and once with one kept alive);
#   - the resident set after 60 s in the world (--stay): the client's process, under Wine the
#     process that runs the exe (the wineserver and Wine's own services beside it not counted);
#   - the exit status of every run, each ended by closing its window the way a window manager
#     does (WM_DELETE_WINDOW).
# Each run gets fresh peers (the same program, its world just started), so that every client
# finds the same world. With --shots FOLDER each client also walks (--hold) and saves a --shot in a
# small and a large window, straight to the world server and through the WebSocket relay.
#
#   --runs N        start-up runs a client and way (default 3)
#   --stay SECONDS  time in the world before the resident set is read (default 60)
#   --shots FOLDER  also save the walk's pictures there
#   --no-build      use the builds as they are (build/release and build/windows/Zarnhollow)
#   QLM_JOBS        parallel compile jobs for the builds (default 3)
#   WINEPREFIX      the Wine prefix (default ~/.cache/zarnhollow/wine-compare, made on first use)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
stay=60
shots=
build=yes
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --stay) stay=$2; shift 2 ;;
    --shots) shots=$(readlink -f "$2"); shift 2 ;;
    --no-build) build=no; shift ;;
    *) echo "usage: $0 [--runs N] [--stay SECONDS] [--shots FOLDER] [--no-build]" >&2; exit 2 ;;
  esac
done
log() { echo "compare-windows: $*" >&2; }
source scripts/client-probe.sh

linux_build=build/release
windows_folder=build/windows/Zarnhollow
if [ $build = yes ]; then
  scripts/install-deps.sh --windows >&2
  jobs=${QLM_JOBS:-3}
  QLM_JOBS=$jobs scripts/build-windows.sh -DQLM_DEMO_GAME_KEY=ON >&2
  cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQLM_TESTS=OFF -DQLM_DEMO_GAME_KEY=ON > /dev/null
  cmake --build "$linux_build" -j "$jobs" --target zarnhollow zarnhollow-account-service > /dev/null
fi
linux_client=$linux_build/app/shell/zarnhollow
account_service=$linux_build/tools/account_service/zarnhollow-account-service
for f in "$linux_client" "$account_service" "$windows_folder/zarnhollow.exe"; do
  [ -x "$f" ] || { log "$f is missing: run without --no-build"; exit 1; }
done
# Each build carries the public half of its own demo game key; its peers are given the private half.
linux_key=$linux_build/demo-game-key/private.pem
windows_key=build/windows/demo-game-key/private.pem
for f in "$linux_key" "$windows_key"; do
  [ -f "$f" ] || { log "$f is missing: both builds need -DQLM_DEMO_GAME_KEY=ON"; exit 1; }
done

work=$(mktemp -d)
export WINEPREFIX=${WINEPREFIX:-$HOME/.cache/zarnhollow/wine-compare}
export WINEDEBUG=-all SDL_AUDIODRIVER=dummy
wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # Only this prefix's wineserver, which this script started.
  [ -z "${kept_wineserver:-}" ] || "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One virtual display for every run; Xvfb writes the number it took.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { log "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")

# Wine's services inherit standard output and error: they go to a file, never to a pipe.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  log "making the Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init > "$work/wineboot.log" 2>&1
fi
"$wineserver" -w
printf 'email:tester@zarnhollow.test\npassword:lantern\n' > "$work/credentials.txt"

# Z:\… is how a Windows program under Wine names a file of this machine.
wine_path() { printf 'Z:%s' "${1//\//\\}"; }

# Starts fresh peers with the key file $1; sets account_url and relay_url.
peers_pid=
start_peers() {
  "$account_service" --world-game-key "$1" --relay --lifetime 600 > "$work/peers.out" 2> "$work/peers.err" &
  peers_pid=$!
  pids+=("$peers_pid")
  for _ in $(seq 100); do [ "$(wc -l < "$work/peers.out")" -ge 2 ] && break; sleep 0.1; done
  account_url=$(sed -n 1p "$work/peers.out")
  relay_url=$(sed -n 2p "$work/peers.out")
  [ -n "$relay_url" ] || { log "the local peers did not start: $(cat "$work/peers.err")"; exit 1; }
}
stop_peers() { kill "$peers_pid" 2>/dev/null || true; wait "$peers_pid" 2>/dev/null || true; }

# Asks a window to close as a window manager does when its close button is clicked.
close_window() {
  python3 - "$1" <<'EOF'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
event = ClientMessage(type=33, window=int(sys.argv[1]), format=32)  # 33: ClientMessage
event.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
sent = x.XSendEvent(display, event.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
x.XCloseDisplay(display)
sys.exit(0 if sent else 1)
EOF
}

# The client's window, by its title; under Wine the exe's window is the only one so named.
window_of_client() {
  for _ in $(seq 100); do
    local id
    id=$(xdotool search --onlyvisible --name '^Zarnhollow' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# The resident set in MB of the process that runs the client. Debian's Wine has no separate
# wine64-preloader program: the wine64 command's own process becomes the exe's ("zarnhollow.exe").
resident_mb() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"; }

# Runs a client ($1: linux or windows) with the arguments after $1 and waits for the first world
# frame; sets startup_s, first_line_s (to its first log line: the program's and the system's
# own start, before the client's work) and client_pid. The caller ends the client.
start_client() {
  local kind=$1
  shift
  local started
  started=$(now_s)
  if [ "$kind" = linux ]; then
    "$linux_client" "$@" > "$work/client.out" 2> "$work/client.err" &
  else
    "$wine" "$windows_folder/zarnhollow.exe" "$@" > "$work/client.out" 2> "$work/client.err" &
  fi
  client_pid=$!
  pids+=("$client_pid")
  local line
  line=$(wait_for_log "first world frame" 60) || { log "$kind: no world frame"; exit 1; }
  startup_s=$(awk -v a="$(log_time_s "$line")" -v b="$started" 'BEGIN { printf "%.2f", a - b }')
  first_line_s=$(awk -v a="$(log_time_s "$(head -n 1 "$work/client.err")")" -v b="$started" \
    'BEGIN { printf "%.2f", a - b }')
}

# Closes the client's window, waits for it to end and sets exit_code.
finish_client() {
  local id
  id=$(window_of_client) || { log "no window of the client"; exit 1; }
  close_window "$id"
  exit_code=0
  wait "$client_pid" || exit_code=$?
}

declare -A startup first_line exits rss
# Start-up runs, then one run that stays in the world.
measure() {
  local kind=$1 way=$2 key=$3
  local credentials=$work/credentials.txt
  [ "$kind" = windows ] && credentials=$(wine_path "$credentials")
  local times=() firsts=()
  for i in $(seq "$runs"); do
    start_peers "$key"
    [ "$way" = cold ] && "$wineserver" -w
    start_client "$kind" --account "$account_url" --credentials "$credentials"
    times+=("$startup_s")
    firsts+=("$first_line_s")
    finish_client
    exits[$kind]+="$exit_code "
    stop_peers
  done
  startup[$kind,$way]=$(printf '%s\n' "${times[@]}" | median)
  first_line[$kind,$way]=$(printf '%s\n' "${firsts[@]}" | median)
  log "$kind ($way): start-up ${times[*]} s"
  [ "$way" = cold ] || return 0
  start_peers "$key"
  "$wineserver" -w
  start_client "$kind" --account "$account_url" --credentials "$credentials"
  sleep "$stay"
  rss[$kind]=$(resident_mb "$client_pid")
  finish_client
  exits[$kind]+="$exit_code "
  stop_peers
  log "$kind: ${rss[$kind]} MB after $stay s"
}

measure linux cold "$linux_key"
measure windows cold "$windows_key"
# The same with a wineserver kept alive: what of the start-up is Wine's own.
"$wineserver" -w
"$wineserver" -p > "$work/wineserver.log" 2>&1
kept_wineserver=yes
measure windows warm "$windows_key"
"$wineserver" -k
kept_wineserver=
startup[linux,warm]=- first_line[linux,warm]=-

shot_runs=
if [ -n "$shots" ]; then
  mkdir -p "$shots"
  for kind in linux windows; do
    key=$linux_key
    [ "$kind" = windows ] && key=$windows_key
    for way in tcp relay; do
      for size in 800x600 1920x1080; do
        start_peers "$key"
        url=$account_url
        [ "$way" = relay ] && url=$relay_url
        shot=$shots/$kind-$way-$size.png
        target=$shot credentials=$work/credentials.txt
        [ "$kind" = windows ] && { target=$(wine_path "$shot"); credentials=$(wine_path "$credentials"); }
        rm -f "$shot"
        # The pointer at the same place for both: Wine reports another starting position than X.
        start_client "$kind" --account "$url" --credentials "$credentials" --size "$size" --mouse 300,200 \
          --hold w:800 --hold a:500 --shot "$target"
        exit_code=0
        wait "$client_pid" || exit_code=$?
        stop_peers
        [ -s "$shot" ] || { log "$kind $way $size: no picture: $(tail -n 3 "$work/client.err")"; exit 1; }
        # The sign-in line names the game's way: "game over TCP" or "game ws://…".
        relayed=tcp
        grep -q "game ws://" "$work/client.err" && relayed=relay
        [ "$relayed" = "$way" ] || { log "$kind $way $size: the game went the other way ($relayed)"; exit 1; }
        walked=$(grep -o "player at ([^)]*)" "$work/client.err" | tail -n 1)
        shot_runs+="$kind $way $size: $shot, exit $exit_code, $walked"$'\n'
      done
    done
  done
fi

printf '\n%-44s %18s %18s\n' "" "Linux (native)" "Windows (Wine 8)"
printf '%-44s %16s s %16s s\n' "start-up to the first world frame, median" "${startup[linux,cold]}" "${startup[windows,cold]}"
printf '%-44s %16s s %16s s\n' "  of it, to the client's first log line" "${first_line[linux,cold]}" \
  "${first_line[windows,cold]}"
printf '%-44s %18s %16s s\n' "the same with a wineserver kept alive" "${startup[linux,warm]}" "${startup[windows,warm]}"
printf '%-44s %18s %16s s\n' "  of it, to the client's first log line" "${first_line[linux,warm]}" \
  "${first_line[windows,warm]}"
printf '%-44s %15s MB %15s MB\n' "resident set after $stay s in the world" "${rss[linux]}" "${rss[windows]}"
printf '%-44s %18s %18s\n' "exit status after the window was closed" "${exits[linux]% }" "${exits[windows]% }"
printf '(%s start-up runs each, from the launch of the command; fresh local peers for each run)\n' "$runs"
[ -z "$shot_runs" ] || printf '\n%s' "$shot_runs"
