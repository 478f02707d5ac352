/*
 * Holds the frame rate by sleeping to a deadline one period after the previous stamp. `paced_fps`
 * settles the rate from the settings and the display, `frame_cap_fps` lowers it for a hidden
 * window, and `wait_for_frame_cap` sleeps and moves the stamp on. A rate of 0 means no cap
 * throughout, so comparisons test for it before taking the lower value.
 */
#include "frame/frame_cap.hpp"

#include <algorithm>
#include <thread>

#ifdef _WIN32
#include <windows.h>
// Windows 10 1803 and later; older headers lack the name, older systems refuse the flag (and
// the plain sleep serves).
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#else
#include <cerrno>
#include <ctime>
#endif

namespace qlm::app {
namespace {

using Clock = std::chrono::steady_clock;

void sleep_whole_ms(Clock::duration wait) {
  // Rounding down would wake before the deadline: 1.3 ms has to become 2 ms.
  std::this_thread::sleep_for(std::chrono::ceil<std::chrono::milliseconds>(wait));
}

}  // namespace

void sleep_until_precise(Clock::time_point deadline) {
  const Clock::duration wait = deadline - Clock::now();
  if (wait <= Clock::duration::zero()) return;
#ifdef _WIN32
  // A high-resolution waitable timer, relative to now in 100 ns units.
  HANDLE timer =
      CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (!timer) return sleep_whole_ms(wait);
  LARGE_INTEGER due;
  // Negative marks a relative time: 250 µs becomes -2500.
  due.QuadPart =
      -static_cast<LONGLONG>(std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count() / 100);
  if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer, INFINITE);
  } else {
    sleep_whole_ms(wait);
  }
  CloseHandle(timer);
#else
  // The steady clock is CLOCK_MONOTONIC here, so its instants are absolute deadlines for it.
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
  timespec at{};
  at.tv_sec = static_cast<time_t>(since_epoch.count() / 1'000'000'000);
  at.tv_nsec = static_cast<long>(since_epoch.count() % 1'000'000'000);
  int rc;
  // The deadline is absolute, so a sleep cut short by a signal resumes without adding time.
  while ((rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr)) == EINTR) {
  }
  if (rc != 0) sleep_whole_ms(deadline - Clock::now());
#endif
}

uint32_t paced_fps(uint32_t max_fps, bool vsync_wanted, bool vsync_refused, uint32_t refresh_rate) {
  if (!vsync_wanted || !vsync_refused) return max_fps;
  const uint32_t display = refresh_rate != 0 ? refresh_rate : 60;
  return max_fps != 0 && max_fps < display ? max_fps : display;
}

uint32_t frame_cap_fps(uint32_t paced, bool window_hidden) {
  if (!window_hidden) return paced;
  return paced != 0 && paced < kHiddenWindowFps ? paced : kHiddenWindowFps;
}

void wait_for_frame_cap(Clock::time_point& cap_stamp, uint32_t max_fps) {
  if (max_fps == 0) return;
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / max_fps));
  // The minimum keeps a stamp in the future from stretching the wait beyond one period.
  const Clock::time_point deadline = std::min(cap_stamp, Clock::now()) + period;
  sleep_until_precise(deadline);
  const Clock::time_point now = Clock::now();
  // At 50 fps with the deadline at 20 ms, waking at 23 leaves the stamp at 20 and the next wait
  // shorter; waking at 45 restarts from 45.
  cap_stamp = now - deadline < period ? deadline : now;
}

}  // namespace qlm::app
