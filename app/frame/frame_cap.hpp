#pragma once
// Frame pacing: vertical sync or none, and the frame-rate cap that sleeps the main thread until
// one period has passed since the previous frame.

#include <chrono>
#include <cstdint>

namespace qlm::app {

// No vertical sync under --bench or with the unlockFps setting.
inline bool wants_vsync(bool bench, bool unlock_fps) { return !bench && !unlock_fps; }

// The rate the frame cap holds: the `max_fps` setting (0: none), or where vertical sync was wanted
// and the display refused it, the display's refresh rate (60 when unknown) when that is lower, so
// that frames come no faster than the display can show them.
uint32_t paced_fps(uint32_t max_fps, bool vsync_wanted, bool vsync_refused, uint32_t refresh_rate);

// A window that cannot be seen (minimised or hidden) draws at most this many frames a second; the
// game goes on at that rate, and the session's answers leave from their own threads meanwhile.
inline constexpr uint32_t kHiddenWindowFps = 10;

// The cap a frame waits for: `paced` (0: none), held to kHiddenWindowFps while the window is hidden.
uint32_t frame_cap_fps(uint32_t paced, bool window_hidden);

// With a cap of `max_fps` (0: none): sleeps until 1 ÷ max_fps seconds have passed since
// `cap_stamp`, then moves `cap_stamp` on by that period, so that a late wake-up or a slow frame
// is made up by the next wait being shorter and the cap holds its rate; a frame a whole period or
// more behind starts the count again from now. Nothing without a cap.
void wait_for_frame_cap(std::chrono::steady_clock::time_point& cap_stamp, uint32_t max_fps);

// Sleeps until `deadline` of the steady clock with sub-millisecond precision where the system
// has a high-resolution timer, else in whole milliseconds rounded up.
void sleep_until_precise(std::chrono::steady_clock::time_point deadline);

}  // namespace qlm::app
