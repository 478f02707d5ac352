// The frame cap: how far apart frames start when the frame itself takes 2 ms and the cap is 60
// or 144 frames a second. Each iteration is one frame; its real time is the start interval.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "frame/frame_cap.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void busy_for(Clock::duration work) {
  const Clock::time_point end = Clock::now() + work;
  while (Clock::now() < end) {
  }
}

void BM_FrameStartInterval(benchmark::State& state) {
  const auto max_fps = static_cast<uint32_t>(state.range(0));
  const double period_ms = 1000.0 / max_fps;
  Clock::time_point stamp = Clock::now();
  Clock::time_point last_start = stamp;
  double longest_ms = 0, shortest_ms = 1e9;
  for (auto _ : state) {
    busy_for(std::chrono::milliseconds(2));  // the frame's own work
    qlm::app::wait_for_frame_cap(stamp, max_fps);
    const Clock::time_point start = Clock::now();
    const double interval = std::chrono::duration<double, std::milli>(start - last_start).count();
    last_start = start;
    longest_ms = std::max(longest_ms, interval);
    shortest_ms = std::min(shortest_ms, interval);
  }
  state.counters["period_ms"] = period_ms;
  state.counters["shortest_ms"] = shortest_ms;
  state.counters["longest_ms"] = longest_ms;
  std::printf("frame starts at a cap of %u fps: %.3f to %.3f ms apart (period %.3f ms)\n", max_fps, shortest_ms,
              longest_ms, period_ms);
}
BENCHMARK(BM_FrameStartInterval)->Arg(60)->Arg(144)->Iterations(240)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
