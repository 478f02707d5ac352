// The frame cap on the real clock: how far apart frames start when the frame itself takes 2 ms and
// the cap asks for 60, 144 or 240 frames a second, and how late the precise sleep wakes for a
// short wait. Median and 99th percentile beside the asked figure. A plain program rather than a
// Google Benchmark one, so that it builds for Windows too (its library prefix has no benchmark
// library) and runs under Wine: this is where the high-resolution waitable timer is measured.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "frame/frame_cap.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

void busy_for(Clock::duration work) {
  const Clock::time_point end = Clock::now() + work;
  while (Clock::now() < end) {
  }
}

struct Spread {
  double median, p99, longest;
};

// Nearest-rank percentiles of a sample that is not empty.
Spread spread_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto rank = [&](double fraction) {
    const size_t at = static_cast<size_t>(fraction * static_cast<double>(values.size()) + 0.999999);
    return values[std::clamp<size_t>(at, 1, values.size()) - 1];
  };
  return {rank(0.5), rank(0.99), values.back()};
}

// Frame starts under the cap, each frame 2 ms of work: about three seconds a cap.
void frame_intervals(uint32_t max_fps) {
  const double asked = 1000.0 / max_fps;
  const size_t frames = 3 * max_fps;
  std::vector<double> intervals;
  intervals.reserve(frames);
  Clock::time_point stamp = Clock::now();
  Clock::time_point last_start = stamp;
  for (size_t i = 0; i < frames; ++i) {
    busy_for(std::chrono::milliseconds(2));
    qlm::app::wait_for_frame_cap(stamp, max_fps);
    const Clock::time_point start = Clock::now();
    intervals.push_back(Ms(start - last_start).count());
    last_start = start;
  }
  const Spread s = spread_of(intervals);
  std::printf(
      "cap %3u fps  asked %7.3f ms  median %7.3f (%+.3f)  p99 %7.3f (%+.3f)  longest %7.3f  frames %zu\n",
      max_fps, asked, s.median, s.median - asked, s.p99, s.p99 - asked, s.longest, frames);
}

// Lateness of the precise sleep itself: the frame cap's last wait of a frame is this short.
void sleep_lateness(Clock::duration wait) {
  const double asked = Ms(wait).count();
  std::vector<double> slept;
  for (int i = 0; i < 500; ++i) {
    const Clock::time_point from = Clock::now();
    qlm::app::sleep_until_precise(from + wait);
    slept.push_back(Ms(Clock::now() - from).count());
  }
  const Spread s = spread_of(slept);
  std::printf(
      "sleep        asked %7.3f ms  median %7.3f (%+.3f)  p99 %7.3f (%+.3f)  longest %7.3f  sleeps 500\n",
      asked, s.median, s.median - asked, s.p99, s.p99 - asked, s.longest);
}

}  // namespace

int main() {
#ifdef _WIN32
  // The cap's sleep takes the plain millisecond sleep where the system refuses this timer.
  constexpr DWORD kHighResolution = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
  std::printf("high-resolution waitable timer: %s\n", timer ? "yes" : "refused (millisecond sleeps)");
  if (timer) CloseHandle(timer);
#else
  std::printf("absolute monotonic sleep (clock_nanosleep)\n");
#endif
  for (const uint32_t fps : {60u, 144u, 240u}) frame_intervals(fps);
  using namespace std::chrono_literals;
  for (const Clock::duration wait : {Clock::duration(500us), Clock::duration(1ms), Clock::duration(3ms)}) {
    sleep_lateness(wait);
  }
  return 0;
}
