// The frame cap's sleep on the real clock: a high-resolution waitable timer on Windows, an
// absolute monotonic sleep elsewhere. Only the order of instants is checked: how closely the
// sleeps meet their deadlines is the frame cap benchmark's business.
#include "frame/frame_cap.hpp"

#include <gtest/gtest.h>

namespace qlm::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An early wake-up would let frames come faster than the cap.
TEST(FrameCap, SleepsNeverWakeBeforeTheirDeadline) {
  for (const Clock::duration wait : {Clock::duration(250us), Clock::duration(1300us), Clock::duration(4ms)}) {
    const Clock::time_point deadline = Clock::now() + wait;
    sleep_until_precise(deadline);
    EXPECT_GE(Clock::now(), deadline)
        << std::chrono::duration_cast<std::chrono::microseconds>(wait).count() << " µs";
  }
  sleep_until_precise(Clock::now() - 1s);  // a deadline passed: no sleep at all
}

TEST(FrameCap, AFrameStartsNoSoonerThanAPeriodAfterTheLast) {
  Clock::time_point stamp = Clock::now();
  const Clock::time_point last = stamp;
  wait_for_frame_cap(stamp, 250);
  EXPECT_GE(Clock::now() - last, 4ms);
  const Clock::time_point capped = stamp;
  wait_for_frame_cap(stamp, 0);  // no cap: no sleep, the stamp stays
  EXPECT_EQ(stamp, capped);
}

// The stamp moves on by whole periods, so a late wake-up or a slow frame shortens the next wait
// instead of slowing the rate; only a frame a period or more behind starts the count again.
TEST(FrameCap, LateFramesAreMadeUpByTheNextWait) {
  // The last frame took 15 of its 20 ms; the wait makes up the rest (however late it wakes, up to
  // a period: a loaded machine may well wake a few milliseconds late).
  Clock::time_point stamp = Clock::now() - 15ms;
  const Clock::time_point slow = stamp;
  wait_for_frame_cap(stamp, 50);
  EXPECT_EQ(stamp, slow + 20ms);

  stamp = Clock::now() - 1s;  // far behind: no sleep, and no run of frames to catch up
  const Clock::time_point before = Clock::now();
  wait_for_frame_cap(stamp, 250);
  EXPECT_GE(stamp, before);
}

TEST(FrameCap, WhereVsyncIsRefusedFramesComeAtTheDisplaysRate) {
  struct Case {
    uint32_t max_fps;
    bool wanted, refused;
    uint32_t refresh, paced;
  };
  for (const Case c : {Case{0, true, false, 60, 0}, Case{30, true, false, 60, 30},  // vsync paces
                       Case{0, true, true, 75, 75}, Case{0, true, true, 0, 60},     // the display's rate
                       Case{30, true, true, 60, 30}, Case{144, true, true, 60, 60},  // the lower of the two
                       Case{0, false, true, 60, 0}, Case{144, false, true, 60, 144}}) {  // unlockFps
    EXPECT_EQ(paced_fps(c.max_fps, c.wanted, c.refused, c.refresh), c.paced)
        << c.max_fps << " " << c.wanted << c.refused << " " << c.refresh;
  }
}

// A minimised window draws a few frames a second whatever the settings, and a lower cap still holds.
TEST(FrameCap, AHiddenWindowDrawsAFewFramesASecond) {
  EXPECT_EQ(frame_cap_fps(0, false), 0u);
  EXPECT_EQ(frame_cap_fps(144, false), 144u);
  EXPECT_EQ(frame_cap_fps(0, true), kHiddenWindowFps);
  EXPECT_EQ(frame_cap_fps(144, true), kHiddenWindowFps);
  EXPECT_EQ(frame_cap_fps(5, true), 5u);
}

}  // namespace
}  // namespace qlm::app
