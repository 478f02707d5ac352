#!/usr/bin/env bash
# An earlier commit's client (built the same way, from `git archive`, in a folder of its own) beside
# this tree's, on one virtual display (Mesa's software renderer), against fresh local peers each
# run, printed side by side as medians of --runs runs:
#   - start-up: from the command's launch to the client's "first world frame" log line, signed in
#     from a credentials file;
#   - CPU (cores busy) at the default settings in the town, over the --cpu seconds before
#     --stay, and on the main menu, over --cpu seconds after a settling second;
#   - the resident set after --stay seconds in the town;
#   - frame rates under --bench (no vertical sync, no cap): in the town, and with the options
#     window open over it (the options key pressed once the player is in the world).
# The runs of the two clients alternate, so that a busy spell of the machine falls on both. Every
# client runs in a 1280x800 window with its own empty per-user folder.
#
#   --base COMMIT   the earlier commit (default fa12277)
#   --runs N        runs a client and measure (default 3)
#   --stay SECONDS  time in the town before the resident set is read (default 60)
#   --cpu SECONDS   length of each CPU and frame-rate reading (default 10)
#   --no-build      use the builds as they are (build/release here, the earlier one in its folder)
#   QLM_JOBS        parallel compile jobs for the builds (default 3)
#   QLM_COMPARE_DIR where the earlier commit is built (default ~/.cache/zarnhollow/compare-COMMIT)
set -euo pipefail
cd "$(dirname "$0")/.."
# Every run shares one virtual display of its own, which stops with the script.
if [ -z "${QLM_COMPARE_DISPLAY:-}" ]; then
  QLM_COMPARE_DISPLAY=1 exec tests/support/own_display.sh "$PWD/scripts/compare-perf.sh" "$@"
fi
base=fa12277
runs=3
stay=60
cpu=10
build=yes
while [ $# -gt 0 ]; do
  case $1 in
    --base) base=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --stay) stay=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --no-build) build=no; shift ;;
    *) echo "usage: $0 [--base COMMIT] [--runs N] [--stay SECONDS] [--cpu SECONDS] [--no-build]" >&2; exit 2 ;;
  esac
done
log() { echo "compare-perf: $*" >&2; }
source scripts/client-probe.sh
[ "$stay" -gt "$cpu" ] || { log "--stay must be longer than --cpu"; exit 2; }

old_tree=${QLM_COMPARE_DIR:-$HOME/.cache/zarnhollow/compare-$base}
jobs=${QLM_JOBS:-3}
release_build() {
  cmake -S "$1" -B "$1/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQLM_TESTS=OFF -DQLM_DEMO_GAME_KEY=ON \
    -DCMAKE_UNITY_BUILD=ON > /dev/null
  cmake --build "$1/build/release" -j "$jobs" --target zarnhollow zarnhollow-account-service > /dev/null
}
if [ $build = yes ]; then
  if [ ! -f "$old_tree/CMakeLists.txt" ]; then
    mkdir -p "$old_tree"
    git archive "$base" | tar -x -C "$old_tree"
  fi
  log "building $base in $old_tree"
  release_build "$old_tree"
  log "building this tree"
  release_build .
fi
declare -A client service key
for kind in old new; do
  folder=.
  [ $kind = old ] && folder=$old_tree
  client[$kind]=$folder/build/release/app/shell/zarnhollow
  service[$kind]=$folder/build/release/tools/account_service/zarnhollow-account-service
  # Each build carries the public half of its own demo game key; its peers get the private half.
  key[$kind]=$folder/build/release/demo-game-key/private.pem
  for f in "${client[$kind]}" "${service[$kind]}" "${key[$kind]}"; do
    [ -e "$f" ] || { log "$f is missing: run without --no-build"; exit 1; }
  done
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

export SDL_AUDIODRIVER=dummy
printf 'email:tester@zarnhollow.test\npassword:lantern\n' > "$work/credentials.txt"


peers_pid=
start_peers() {
  "${service[$1]}" --world-game-key "${key[$1]}" --lifetime 600 > "$work/peers.out" 2> "$work/peers.err" &
  peers_pid=$!
  pids+=("$peers_pid")
  for _ in $(seq 300); do [ -s "$work/peers.out" ] && break; sleep 0.1; done
  account_url=$(sed -n 1p "$work/peers.out")
  [ -n "$account_url" ] || { log "the local peers did not start: $(cat "$work/peers.err")"; exit 1; }
}
stop_peers() { kill "$peers_pid" 2>/dev/null || true; wait "$peers_pid" 2>/dev/null || true; }

# Starts client $1 with the arguments after it, in a fresh per-user folder; sets client_pid and
# started (the launch time).
start_client() {
  local kind=$1
  shift
  rm -rf "$work/home"
  mkdir -p "$work/home"
  started=$(now_s)
  APPDATA=$work/home "${client[$kind]}" --size 1280x800 --account "$account_url" "$@" \
    > "$work/client.out" 2> "$work/client.err" &
  client_pid=$!
  pids+=("$client_pid")
}
stop_client() { kill "$client_pid" 2>/dev/null || true; wait "$client_pid" 2>/dev/null || true; }

# CPU time of a process so far, in clock ticks (user and system).
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Cores the client keeps busy over the next $1 seconds.
cpu_cores() {
  local t0 c0 t1 c1
  t0=$(now_s) c0=$(cpu_ticks "$client_pid")
  sleep "$1"
  t1=$(now_s) c1=$(cpu_ticks "$client_pid")
  awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v t="$t0" -v u="$t1" 'BEGIN { printf "%.2f", c / hz / (u - t) }'
}
resident_mb() { awk '/^VmRSS:/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }
# The median of the bench lines' frame rates logged after the first $1 of them.
bench_fps() {
  grep -o 'bench: [0-9.]* fps' "$work/client.err" | awk '{ print $2 }' | tail -n +"$(($1 + 1))" | median
}

declare -A samples
add() { samples[$1,$2]+="$3 "; }

one_round() {
  local kind=$1 line
  # The town at the default settings: start-up, CPU, then the resident set.
  start_peers "$kind"
  start_client "$kind" --credentials "$work/credentials.txt"
  line=$(wait_for_log "first world frame" 60)
  add "$kind" startup "$(awk -v a="$(log_time_s "$line")" -v b="$started" 'BEGIN { printf "%.2f", a - b }')"
  sleep $((stay - cpu))
  add "$kind" town_cpu "$(cpu_cores "$cpu")"
  add "$kind" rss "$(resident_mb "$client_pid")"
  stop_client
  stop_peers
  # The main menu at the default settings.
  start_peers "$kind"
  start_client "$kind"
  sleep 1
  add "$kind" menu_cpu "$(cpu_cores "$cpu")"
  stop_client
  stop_peers
  # Frame rates under --bench: the town, then the town with the options window open.
  local how
  for how in town options; do
    local hold=()
    [ $how = options ] && hold=(--hold o:100 --hold -:600000)
    start_peers "$kind"
    start_client "$kind" --credentials "$work/credentials.txt" --bench "${hold[@]}"
    wait_for_log "first world frame" 60 > /dev/null
    sleep $((cpu + 3))
    add "$kind" "${how}_fps" "$(bench_fps 2)"
    stop_client
    stop_peers
  done
  log "$kind: round done"
}

for i in $(seq "$runs"); do
  log "round $i of $runs"
  one_round old
  one_round new
done

printf '%-44s %12s %12s   %s\n' "measure (median of $runs)" "$base" "this tree" "runs (old | new)"
row() {
  local name=$1 label=$2
  printf '%-44s %12s %12s   %s| %s\n' "$label" \
    "$(tr ' ' '\n' <<< "${samples[old,$name]}" | grep . | median)" \
    "$(tr ' ' '\n' <<< "${samples[new,$name]}" | grep . | median)" \
    "${samples[old,$name]}" "${samples[new,$name]}"
}
row startup "exec to the first world frame (s)"
row rss "resident set after ${stay} s in the town (MB)"
row menu_cpu "CPU on the main menu (cores)"
row town_cpu "CPU in the town (cores)"
row town_fps "town frame rate, --bench (fps)"
row options_fps "options window frame rate, --bench (fps)"
