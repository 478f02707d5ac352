#pragma once
// The end of every frame: present through the renderer, take the one --shot screenshot, keep and
// print the --bench figures, and keep the frame rate in the window title up to date.

#include "gfx/game_title.hpp"
#include "render/renderer.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

using Clock = std::chrono::steady_clock;

// Frame timing sums of the benchmark report, over one interval.
struct BenchStats {
  Clock::time_point interval_start;
  double build_s = 0;  // end of the previous present to just before this present
  double frame_s = 0;  // end of the previous present to just after this present
  uint32_t frames = 0;
};

// The application state that the frame end reads and writes.
struct FrameEndState {
  std::optional<std::string> shot_path;  // --shot; taken by the frame that saves it
  float shot_after_s = 5;                // --shot-after
  Clock::time_point present_stamp;
  Clock::time_point title_stamp;
  uint32_t title_frames = 0;
  float fps = 0;
  std::optional<BenchStats> bench;  // present with --bench
  std::string window_title;         // the title last set
  bool quit = false;                // the loop ends after this frame
  bool shot_failed = false;         // the run then exits with status 1
};

// What one frame end works with besides its state.
struct FrameEndParts {
  render::Renderer* renderer = nullptr;               // none until the graphics start-up has finished
  std::string_view status;                            // the game's status text; empty without a session
  std::function<void(const std::string&)> set_title;  // none without a window
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

// Runs the frame end for the frame at `now_ms` milliseconds since start: the screenshot request
// when due, present, the benchmark sums and report, the screenshot saving, the window title.
void finish_frame(FrameEndState& state, const FrameEndParts& parts, uint32_t now_ms);

}  // namespace qlm::app
