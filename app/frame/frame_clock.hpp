#pragma once
// The frame clock: whole milliseconds since the start of the run, read once per frame, and the
// frame's step since the one before.

#include <chrono>
#include <cstdint>

#include "session/answer_clock.hpp"  // frame_clock_ms

namespace qlm::app {

inline constexpr int32_t kMaxFrameStepMs = 200;

struct FrameClock {
  uint32_t now_ms = 0;  // since the start; wraps after about 49.7 days
  int32_t dt_ms = 0;    // since the previous frame, 0 to 200
};

// The frame at `now_ms` after the one at `last_frame_ms`, which then becomes `now_ms`. The step
// is the wrapping difference, 0 when not positive and at most 200, so a stall moves the game at
// most 200 ms.
FrameClock step_frame_clock(uint32_t& last_frame_ms, uint32_t now_ms);

}  // namespace qlm::app
