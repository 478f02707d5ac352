#pragma once
// The application clock that every packet the client sends carries: milliseconds since the
// application started. The game thread takes one reading per frame and stamps its own packets
// with it. The connections' readers, which answer packets the moment they arrive, take the
// frame's reading while a frame runs and the clock itself between frames (the window's move
// loop, the frame driver idle), each under the clock's lock together with the queueing of their
// answers. So the times on the wire never go back, whichever thread sent them, and an answer's
// time is at most one frame behind the clock.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace qlm::app {

// The milliseconds from `start` to `now` as a wrapping 32-bit count; an instant before the start
// counts as 0.
uint32_t frame_clock_ms(std::chrono::steady_clock::time_point start,
                        std::chrono::steady_clock::time_point now);

class AnswerClock {
 public:
  using Clock = std::chrono::steady_clock;

  // The clock counts from `start`, the application's start; each frame opens with that start.
  explicit AnswerClock(Clock::time_point start = Clock::now()) : start_(start) {}

  // The game thread, first thing in a frame: the frame's time since `start`, which the readers
  // use too until `end_frame`.
  uint32_t begin_frame(Clock::time_point start);
  void end_frame();

  // Runs `answer` with the time an answer leaves with, holding the clock's lock.
  template <class Answer>
  void answer_now(Answer&& answer) {
    std::lock_guard lock(mutex_);
    answer(static_cast<int32_t>(frame_ ? *frame_ : frame_clock_ms(start_, Clock::now())));
  }

 private:
  std::mutex mutex_;
  Clock::time_point start_;
  std::optional<uint32_t> frame_;
};

// Holds a frame open on the clock for as long as it lives.
class AnswerClockFrame {
 public:
  AnswerClockFrame(AnswerClock& clock, AnswerClock::Clock::time_point start, uint32_t& now_ms)
      : clock_(clock) {
    now_ms = clock_.begin_frame(start);
  }
  ~AnswerClockFrame() { clock_.end_frame(); }
  AnswerClockFrame(const AnswerClockFrame&) = delete;
  AnswerClockFrame& operator=(const AnswerClockFrame&) = delete;

 private:
  AnswerClock& clock_;
};

}  // namespace qlm::app
