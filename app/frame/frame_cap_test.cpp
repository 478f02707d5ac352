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
  EXPECT_GE(stamp - last, 4ms);
  const Clock::time_point capped = stamp;
  wait_for_frame_cap(stamp, 0);  // no cap: no sleep, the stamp stays
  EXPECT_EQ(stamp, capped);
}

}  // namespace
}  // namespace qlm::app
