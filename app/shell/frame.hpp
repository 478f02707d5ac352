#pragma once
// One frame of the whole application, run for every redraw request.

#include "shell/app.hpp"

namespace qlm::app {

inline constexpr uint32_t kMaxFrameStepMs = 200;

struct FrameClock {
  uint32_t now_ms = 0;   // ms since start
  uint32_t step_ms = 0;  // since the last frame, 0 to 200
};

// The frame's time, and its step since the last frame; the time becomes `last_frame_ms`.
FrameClock advance_frame_clock(App& app);

// Steps the frame clock, builds the frame's lists and ends the frame through the renderer.
void run_frame(App& app);

}  // namespace qlm::app
