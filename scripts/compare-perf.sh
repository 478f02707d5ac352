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
# client runs in a 1280x800 window with its own empty per-user folder, pinned to the same cores
# (taskset) with the software renderer's thread count fixed (LP_NUM_THREADS), so that the two see
# the same machine; the local peers run on the other cores. Each pair of frame-rate readings (one
# run of each client, right after one another) gives a ratio, printed with the median of the ratios.
#
#   --base COMMIT   the earlier commit (default fa12277)
#   --runs N        runs a client and measure (default 3)
#   --stay SECONDS  time in the town before the resident set is read (default 60)
#   --cpu SECONDS   length of each CPU reading (default 10)
#   --fps SECONDS   length of each frame-rate reading, a frame rate every 2 s (default 20)
#   --cores LIST    the clients' cores, as taskset takes them (default: the last four)
#   --threads N     the software renderer's threads (default: as many as --cores names)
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
fps=20
cores=$(($(nproc) - 4))-$(($(nproc) - 1))
threads=
build=yes
while [ $# -gt 0 ]; do
  case $1 in
    --base) base=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --stay) stay=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --fps) fps=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --no-build) build=no; shift ;;
    *)
      echo "usage: $0 [--base COMMIT] [--runs N] [--stay SECONDS] [--cpu SECONDS] [--fps SECONDS]" \
        "[--cores LIST] [--threads N] [--no-build]" >&2
      exit 2
      ;;
  esac
done
log() { echo "compare-perf: $*" >&2; }
source scripts/client-probe.sh
[ "$stay" -gt "$cpu" ] || { log "--stay must be longer than --cpu"; exit 2; }
[ "$fps" -ge 10 ] || { log "--fps must be at least 10 seconds: the first two frame rates of a run are left out"; exit 2; }
# The cores as numbers (the clients', then the others for the peers), which also tells a list
# that taskset would refuse.
mapfile -t core_sets < <(python3 -c '
import os, sys
cores = set()
for part in sys.argv[1].split(","):
    first, _, last = part.partition("-")
    cores.update(range(int(first), int(last or first) + 1))
usable = os.sched_getaffinity(0)
if not cores or not cores <= usable:
    sys.exit(1)
print(" ".join(map(str, sorted(cores))))
print(",".join(map(str, sorted(usable - cores))))
' "$cores" 2>/dev/null)
[ "${#core_sets[@]}" -eq 2 ] || { log "--cores $cores names cores this machine does not offer"; exit 2; }
read -r -a client_cores <<< "${core_sets[0]}"
peer_cores=${core_sets[1]:-$cores}
threads=${threads:-${#client_cores[@]}}
log "clients on cores $cores with LP_NUM_THREADS=$threads, local peers on cores $peer_cores"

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
  taskset -c "$peer_cores" "${service[$1]}" --world-game-key "${key[$1]}" --lifetime 600 \
    > "$work/peers.out" 2> "$work/peers.err" &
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
  APPDATA=$work/home LP_NUM_THREADS=$threads taskset -c "$cores" \
    "${client[$kind]}" --size 1280x800 --account "$account_url" "$@" > "$work/client.out" 2> "$work/client.err" &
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
  log "$kind: round done"
}

# A frame rate under --bench: the town, or the town with the options window open.
fps_reading() {
  local kind=$1 how=$2 hold=()
  [ "$how" = options ] && hold=(--hold o:100 --hold -:600000)
  start_peers "$kind"
  start_client "$kind" --credentials "$work/credentials.txt" --bench "${hold[@]}"
  wait_for_log "first world frame" 60 > /dev/null
  sleep $((fps + 1))
  add "$kind" "${how}_fps" "$(bench_fps 2)"
  stop_client
  stop_peers
}

# The two readings of a pair come one right after the other, the earlier commit first in odd
# rounds and this tree first in even ones, so that the load of the machine falls alike on both.
for i in $(seq "$runs"); do
  log "round $i of $runs"
  one_round old
  one_round new
  order=(old new)
  [ $((i % 2)) -eq 0 ] && order=(new old)
  for how in town options; do
    for kind in "${order[@]}"; do fps_reading "$kind" "$how"; done
  done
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

# Ratios of the frame rates, one a run: this tree over the earlier commit, and the options window
# over the town of the same client.
ratios() {
  paste <(tr ' ' '\n' <<< "$1" | grep .) <(tr ' ' '\n' <<< "$2" | grep .) |
    awk '$1 + 0 > 0 && $2 + 0 > 0 { printf "%.2f\n", $2 / $1 }'
}
ratio_row() {
  local label=$1 list
  list=$(ratios "$2" "$3")
  printf '%-44s %12s   %s\n' "$label" "$(median <<< "$list")" "$(tr '\n' ' ' <<< "$list")"
}
printf '\n%-44s %12s   %s\n' "frame-rate ratio (median of $runs)" "ratio" "runs"
ratio_row "town, this tree / $base" "${samples[old,town_fps]}" "${samples[new,town_fps]}"
ratio_row "options window, this tree / $base" "${samples[old,options_fps]}" "${samples[new,options_fps]}"
ratio_row "options window / town, $base" "${samples[old,town_fps]}" "${samples[old,options_fps]}"
ratio_row "options window / town, this tree" "${samples[new,town_fps]}" "${samples[new,options_fps]}"
