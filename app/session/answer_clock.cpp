/*
 * Turns steady-clock instants into the wrapping millisecond count and keeps the frame's reading,
 * under the lock, from begin_frame to end_frame.
 */
#include "session/answer_clock.hpp"

namespace qlm::app {

uint32_t frame_clock_ms(std::chrono::steady_clock::time_point start,
                        std::chrono::steady_clock::time_point now) {
  if (now <= start) return 0;
  const auto elapsed = now - start;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  // Less than a second is left here: 2.0075 s gives 2 * 1000 + 7'500'000 / 1'000'000 = 2007, the
  // started millisecond dropped.
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - seconds);
  // Unsigned arithmetic: the count wraps instead of overflowing.
  return static_cast<uint32_t>(static_cast<uint64_t>(seconds.count()) * 1000u +
                               static_cast<uint64_t>(nanos.count()) / 1'000'000u);
}

uint32_t AnswerClock::begin_frame(Clock::time_point start) {
  std::lock_guard lock(mutex_);
  start_ = start;
  frame_ = frame_clock_ms(start_, Clock::now());
  return *frame_;
}

void AnswerClock::end_frame() {
  std::lock_guard lock(mutex_);
  frame_.reset();
}

}  // namespace qlm::app
