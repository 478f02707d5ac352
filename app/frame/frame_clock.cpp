/*
 * Turns two clock readings into one clamped step; stall time beyond the limit is dropped, not
 * carried over.
 */
#include "frame/frame_clock.hpp"

#include <algorithm>

namespace qlm::app {

FrameClock step_frame_clock(uint32_t& last_frame_ms, uint32_t now_ms) {
  const auto step = static_cast<int32_t>(now_ms - last_frame_ms);
  last_frame_ms = now_ms;
  return {now_ms, std::clamp(step, 0, kMaxFrameStepMs)};
}

}  // namespace qlm::app
