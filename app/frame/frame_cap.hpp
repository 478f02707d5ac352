#pragma once
// Frame pacing: vertical sync or none, and the frame-rate cap that sleeps the main thread until
// one period has passed since the previous frame.

#include <chrono>
#include <cstdint>

namespace qlm::app {

// No vertical sync under --bench or with the unlockFps setting.
inline bool wants_vsync(bool bench, bool unlock_fps) { return !bench && !unlock_fps; }

// With a cap of `max_fps` (0: none): sleeps until 1 ÷ max_fps seconds have passed since
// `cap_stamp`, then sets `cap_stamp` to the time after the sleep. Nothing without a cap.
void wait_for_frame_cap(std::chrono::steady_clock::time_point& cap_stamp, uint32_t max_fps);

// Sleeps until `deadline` of the steady clock with sub-millisecond precision where the system
// has a high-resolution timer, else in whole milliseconds rounded up.
void sleep_until_precise(std::chrono::steady_clock::time_point deadline);

}  // namespace qlm::app
