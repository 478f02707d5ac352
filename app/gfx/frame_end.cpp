/*
 * Closes a frame in a fixed order: ask for a due screenshot, present, add to the benchmark, save
 * the captured picture, refresh the window title. What must last between frames lives in
 * FrameEndState, while time comes from the clock in FrameEndParts, which a test can replace.
 * Failures are logged and recorded in the state's flags instead of being returned.
 */
#include "gfx/frame_end.hpp"

#include "base/log.hpp"
#include "base/prof.hpp"
#include "gfx/screenshot.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace qlm::app {
namespace {

spdlog::logger& app_log() { return base::log("quillmoor"); }

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::max(0.0, std::chrono::duration<double>(to - from).count());
}

void request_due_shot(FrameEndState& state, render::Renderer& renderer, uint32_t now_ms) {
  // With the default of 5 seconds the first due frame is the one at 5000 ms or later. A run that
  // can't capture ends at once and is marked as failed.
  if (!state.shot_path || static_cast<float>(now_ms) < state.shot_after_s * 1000.0f) return;
  if (!renderer.request_capture()) {
    app_log().error("--shot: this surface can't be read back");
    state.quit = true;
    state.shot_failed = true;
  }
}

void count_bench_frame(BenchStats& bench, const render::Renderer& renderer, double build_s, double frame_s,
                       size_t quads, size_t tri_verts, Clock::time_point now) {
  bench.frames += 1;
  // Build time is contained in frame time, so the report gets the present time from their
  // difference.
  bench.build_s += build_s;
  bench.frame_s += frame_s;
  const double elapsed = seconds_between(bench.interval_start, now);
  // The interval closes on the first frame at or past 2 seconds, and rates divide by the real
  // length: 4 frames in 2.0 s are 2 fps. Quads and vertices are those of this last frame, not
  // sums.
  if (elapsed < 2.0) return;
  // Without info lines the buckets are kept and go on growing.
  if (app_log().should_log(spdlog::level::info)) {
    app_log().info("bench: {:.0f} fps, build {:.3f} ms, present {:.3f} ms, {} quads, {} tri verts, {} draws",
                   bench.frames / elapsed, bench.build_s / bench.frames * 1000,
                   (bench.frame_s - bench.build_s) / bench.frames * 1000, quads, tri_verts,
                   renderer.last_draws);
    app_log().info("bench: {}", base::prof_report(bench.frames));
  }
  bench = BenchStats{now};
}

void save_captured_shot(FrameEndState& state, render::Renderer& renderer) {
  auto image = renderer.take_capture();
  // Without a picture the path stays set, so the next frame asks again.
  if (!image || !state.shot_path) return;
  // Taking the path out makes this a single attempt: a failed save also ends the run and isn't
  // repeated.
  const std::string path = *std::exchange(state.shot_path, std::nullopt);
  if (const auto saved = save_screenshot(path, *image)) {
    app_log().info("saved {}", path);
  } else {
    app_log().error("{}: {}", path, saved.error().text);
    state.shot_failed = true;
  }
  state.quit = true;
}

// At most twice a second, and the window's title changes only when its text does.
void update_title(FrameEndState& state, const FrameEndParts& parts, const std::string& status, uint32_t draws,
                  Clock::time_point now) {
  state.title_frames += 1;
  const float since = std::chrono::duration<float>(now - state.title_stamp).count();
  if (since < 0.5f) return;
  state.fps = static_cast<float>(state.title_frames) / since;
  std::string title = fmt::format("{} - {:.0f} fps, {} draws", kGameTitle, state.fps, draws);
  if (!status.empty()) title += fmt::format(" - {}", status);
  state.title_frames = 0;
  state.title_stamp = now;
  // The frame count and stamp have already restarted, so an unchanged title still begins a new
  // half second.
  if (title == state.window_title) return;
  if (parts.set_title) parts.set_title(title);
  // Compared with the previous title before it is replaced, so a change of frame rate alone
  // doesn't log the same status again.
  if (!status.empty() && !state.window_title.ends_with(status))
    app_log().info("{}", base::escape_for_log(status));
  state.window_title = std::move(title);
}

}  // namespace

void finish_frame(FrameEndState& state, const FrameEndParts& parts, uint32_t now_ms) {
  const std::string status(parts.status);
  if (!parts.renderer) return;
  render::Renderer& renderer = *parts.renderer;

  // The request has to come before render, which makes the picture that save_captured_shot
  // collects.
  request_due_shot(state, renderer, now_ms);
  base::prof_lap("rest");

  const double build_s = seconds_between(state.present_stamp, parts.now());
  const size_t quads = renderer.instance_count(), tri_verts = renderer.vertex_count();
  // A failed present is only a warning; the steps below still run and the next frame tries again.
  if (const auto presented = renderer.render(0); presented != render::gpu::SurfaceStatus::Success) {
    app_log().warn("present: {}", render::gpu::to_text(presented));
  }
  base::prof_lap("present");

  const Clock::time_point now = parts.now();
  if (state.bench) {
    count_bench_frame(*state.bench, renderer, build_s, seconds_between(state.present_stamp, now), quads,
                      tri_verts, now);
  }
  // Set after the benchmark has used the old stamp and before saving, so the time spent on the
  // file counts towards the next frame's build time.
  state.present_stamp = now;

  save_captured_shot(state, renderer);
  update_title(state, parts, status, renderer.last_draws, now);
}

}  // namespace qlm::app
