#include "frame/frame_clock.hpp"

#include <algorithm>

namespace qlm::app {

uint32_t frame_clock_ms(std::chrono::steady_clock::time_point start,
                        std::chrono::steady_clock::time_point now) {
  if (now <= start) return 0;
  const auto elapsed = now - start;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
  // Unsigned arithmetic: the count wraps instead of overflowing.
  return static_cast<uint32_t>(static_cast<uint64_t>(seconds.count()) * 1000u +
                               static_cast<uint64_t>(nanos.count()) / 1'000'000u);
}

FrameClock step_frame_clock(uint32_t& last_frame_ms, uint32_t now_ms) {
  const auto step = static_cast<int32_t>(now_ms - last_frame_ms);
  last_frame_ms = now_ms;
  return {now_ms, std::clamp(step, 0, kMaxFrameStepMs)};
}

}  // namespace qlm::app
