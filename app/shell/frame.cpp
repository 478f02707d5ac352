/*
 * Advances the application's millisecond clock, empties the input queues that event handlers
 * filled since the previous frame, and passes renderer, status and title setter on to
 * finish_frame; renderer, session and window may each be absent.
 */
#include "shell/frame.hpp"

#include "shell/prof.hpp"

#include <algorithm>

namespace qlm::app {

FrameClock advance_frame_clock(App& app) {
  const auto now_ms = static_cast<uint32_t>(std::max(app.now_ms(), 0));
  // The inner min keeps the unsigned subtraction from wrapping when the clock has not advanced:
  // last 5000 and now 4990 give 0, now 5016 gives 16, now 5900 gives 200.
  const uint32_t step_ms = std::min(now_ms - std::min(now_ms, app.last_frame_ms), kMaxFrameStepMs);
  app.last_frame_ms = now_ms;
  return {now_ms, step_ms};
}

void run_frame(App& app) {
  prof_begin_frame();
  const uint32_t now_ms = advance_frame_clock(app).now_ms;

  // The menu and game paths take this frame's queued input; what they leave is not kept.
  app.pressed_keys.clear();
  app.menu_keys.clear();
  app.npc_keys.clear();
  app.chat_texts.clear();
  app.clicks.clear();
  app.right_clicks.clear();

  render::Renderer* renderer = app.graphics ? &app.graphics->renderer : nullptr;
  if (renderer) {
    renderer->set_vsync(!(app.bench || app.settings.unlockFps));
    renderer->begin_frame();
  }

  FrameEndParts parts;
  parts.renderer = renderer;
  if (app.session) parts.status = app.session->status_text;
  if (app.window) parts.set_title = app.window->set_title;
  finish_frame(app, parts, now_ms);
}

}  // namespace qlm::app
