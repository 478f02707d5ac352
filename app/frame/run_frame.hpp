#pragma once
// One frame of the whole application, run by the event handler for every redraw request.

#include "client/app.hpp"

namespace qlm::app {

struct FrameTrace;

// Reads the clock, settles what other threads delivered, runs sound and movement, then the menu
// path (no game) or the game path, and presents the frame. With `trace`, the names of the phases
// that ran are appended to it.
void run_frame(App& app, FrameTrace* trace = nullptr);

// The same frame at a clock reading of `now_ms` given by the caller (the golden frames' fixed
// clock) instead of the application clock, and without the frame-rate cap's wait; the
// connections' readers keep their own time.
void run_frame_at(App& app, uint32_t now_ms, FrameTrace* trace = nullptr);

}  // namespace qlm::app
