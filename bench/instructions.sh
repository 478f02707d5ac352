#!/bin/sh
# The frame-path benchmarks' instructions per frame beside their time. Each run of each benchmark
# is timed once as usual (with the arguments given after the build folder, for example
# --benchmark_repetitions=3; the median when there are repetitions), then run again under callgrind,
# which counts the instructions of its last timed loop (bench/counted_loop.hpp); the count over
# that loop's iterations is one frame's. Instruction counts do not move with the machine's load.
# Under callgrind a frame is some fifty times slower: the warm-up fills the caches, so that the
# counted loop is not one cold first frame, and the counted loop runs many frames.
#
#   bench/instructions.sh build/bench [benchmark arguments...]
#
# QLM_BENCH_FILTER narrows the runs (a Google Benchmark filter, "." by default); QLM_BENCHES the
# benchmarks (default: render_bench view_bench objectview_bench world_bench hudframe_bench).
# Runs over the GL device are timed but not counted (the driver's threads are not the frame's), nor
# are runs without a counted loop.
set -eu

build=${1:?usage: bench/instructions.sh BUILD_FOLDER [benchmark arguments...]}
shift
filter=${QLM_BENCH_FILTER:-.}
benches=${QLM_BENCHES:-render_bench view_bench objectview_bench world_bench hudframe_bench}
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name, then the figure of each run: "median" aggregates stand for repeated runs.
times_of() {
  python3 - "$1" <<'EOF'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
repeated = {r["run_name"] for r in runs if r.get("run_type") == "aggregate"}
for r in runs:
    if r.get("error_occurred"):
        continue
    name = r["run_name"]
    if name in repeated and r.get("aggregate_name") != "median":
        continue
    print(f'{name}\t{r["cpu_time"]:.6g} {r["time_unit"]}')
EOF
}

for bench in $benches; do
  binary=$(find "$build/bench" -type f -name "$bench" -perm -u+x | head -n 1)
  [ -n "$binary" ] || { echo "instructions.sh: no $bench under $build/bench" >&2; exit 1; }
  "$binary" --benchmark_filter="$filter" --benchmark_out="$work/times.json" --benchmark_out_format=json "$@" \
    >/dev/null 2>"$work/timed.log" || { cat "$work/timed.log" >&2; exit 1; }
  times_of "$work/times.json" >"$work/times.txt"
  while IFS="$(printf '\t')" read -r run time; do
    case "$run" in
      *gl:1*)
        echo "$run: $time (not counted: GL device)"
        continue
        ;;
    esac
    pattern=$(printf '%s' "$run" | sed 's/[][\.*^$+?(){}|]/\\&/g')
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$work/callgrind.out" \
      "$binary" --benchmark_filter="^$pattern\$" --benchmark_min_warmup_time=0.2 --benchmark_min_time=0.5 \
      --benchmark_out="$work/counted.json" --benchmark_out_format=json >/dev/null 2>"$work/valgrind.log" || { cat "$work/valgrind.log" >&2; exit 1; }
    instructions=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$work/callgrind.out")
    # A benchmark without a counted loop (a one-off such as the crowd's arrival) leaves callgrind
    # nothing: no figure for it, rather than a count of zero.
    if [ "${instructions:-0}" -eq 0 ]; then
      echo "$run: $time (not counted: no counted loop)"
      continue
    fi
    iterations=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["benchmarks"][-1]["iterations"])' \
      "$work/counted.json")
    echo "$run: $time, $((instructions / iterations)) instructions per frame ($iterations frames counted)"
  done <"$work/times.txt"
done
