// The indicators over the world view after the chat box: the stat counters, the wave panel or the
// star rank, the frame-rate line and the session's status text.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/numbers.hpp"
#include "frame/phases.hpp"
#include "frame/status_texts.hpp"
#include "gfx/text.hpp"
#include "gfx/ui_colours.hpp"
#include "hud/quest_board.hpp"
#include "hud/text_wrap.hpp"

namespace qlm::app {
namespace {

void draw_wave_panel(UiCtx& ui, float s, int32_t wave, int32_t seconds) {
  draw_window_panel(ui.renderer, {10 * s, 10 * s, 170 * s, 58 * s}, s);
  const std::string values[] = {std::to_string(wave), wave_time_text(seconds)};
  static constexpr const char* kLabels[] = {"WAVE", "TIME"};
  static constexpr uint32_t kValueColours[] = {0xFFA36B, 0xF1ECFF};
  const float label_px = ui_text_px(10.5f, s), value_px = ui_text_px(19, s);
  for (size_t i = 0; i < 2; ++i) {
    const float centre = 10 * s + 85 * s * (static_cast<float>(i) + 0.5f);
    const auto centred = [&](std::string_view text, float top, float px, uint32_t colour) {
      const float w = text_advance(ui.glyphs, ui.fonts, ui.renderer, text, pixel_size(px), 1);
      draw_shadowed_text(ui, text, centre - w / 2, top, px, 1, colour);
    };
    centred(kLabels[i], 18 * s, label_px, 0x7A7096);
    centred(values[i], 34 * s, value_px, kValueColours[i]);
  }
}

// While a dropped connection is being tried again, the screen says so, counts down to the next try
// and names the way back to the menus; it stands in the middle of the window, as no world or side
// panel is drawn then.
void draw_connection_lost(UiCtx& ui, const FrameLayout& layout, const Game& game, int32_t now) {
  const float s = layout.ui;
  const float w = std::min(440 * s, layout.width - 20), h = 150 * s;
  const UiRect panel{std::round((layout.width - w) / 2), std::round((layout.height - h) / 2), w, h};
  draw_window_panel(ui.renderer, panel, s);
  const auto centred = [&](std::string_view text, float top, float n, uint8_t font, uint32_t colour) {
    const float px = ui_text_px(n, s);
    const float width = text_advance(ui.glyphs, ui.fonts, ui.renderer, text, pixel_size(px), font);
    draw_shadowed_text(ui, text, panel.x + (panel.w - width) / 2, panel.y + top * s, px, font, colour);
  };
  centred("Connection lost", 20, 20, 1, ui_colour::kMainText);
  centred("Getting you back in…", 52, 14, 0, ui_colour::kSecondaryText);
  centred(reconnect_line(game.retry == RetryState::Waiting, game.retry_due, now, game.retry_count,
                         std::size(kRetryDelays)),
          76, 14, 1, ui_colour::kAccentHover);
  centred("Esc opens the menu: Return home goes back to your characters.", 112, 12, 0, ui_colour::kHint);
}

}  // namespace

std::string reconnect_line(bool waiting, int32_t due, int32_t now, int32_t count, size_t tries) {
  if (!waiting) return fmt::format("Trying now  ·  try {} of {}", count, tries);
  const int32_t left_ms = std::max(base::wrap_sub(due, now), 0);
  return fmt::format("Next try in {} s  ·  try {} of {}", (left_ms + 999) / 1000, count, tries);
}

std::string wave_time_text(int32_t seconds) { return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60); }

std::string frame_rate_text(float fps, std::optional<int32_t> ping_ms) {
  if (ping_ms) return fmt::format("{:.0f} fps  ·  {} ms", fps, *ping_ms);
  return fmt::format("{:.0f} fps", fps);
}

void draw_counters_and_wave(App& app, FrameValues& frame, UiCtx& ui) {
  if (!app.session) return;
  const Game& game = *app.session;
  const float s = frame.layout.ui;
  const world::WorldObject* player = game.world ? game.world->player() : nullptr;
  frame.counters_height = player ? draw_stat_counters(ui, s, frame.layout.panel_x, *player) : 0;
  if (const std::optional<int32_t> seconds =
          game.wave.shown_seconds(static_cast<int32_t>(frame.clock.now_ms))) {
    draw_wave_panel(ui, s, game.wave.wave, *seconds);
  } else if (game.show_star_rank && player) {
    if (const std::optional<int32_t> stars = player->stat_int(world::stat::kStars))
      draw_star_rank(ui, s, *stars);
  }
}

void draw_frame_rate_and_status(App& app, FrameValues& frame, UiCtx& ui) {
  if (!app.session) return;
  const Game& game = *app.session;
  const FrameLayout& layout = frame.layout;
  if (app.settings.showStatistics) {
    const std::string line = frame_rate_text(app.fps, game.latency);
    const float px = std::max(std::round(13 * layout.ui), 10.0f);
    const float w = text_advance(ui.glyphs, ui.fonts, ui.renderer, line, pixel_size(px), 1);
    draw_text_run(ui.glyphs, ui.fonts, ui.renderer, line, layout.panel_x - w - 10 * layout.ui,
                  frame.counters_height + 4 * layout.ui, TextStyle{px, 0xB0FFB0, 1});
  }
  if (game.retry != RetryState::Idle && !game.world) {
    draw_connection_lost(ui, layout, game, static_cast<int32_t>(frame.clock.now_ms));
  } else if (!game.status.empty()) {
    // A status wider than the world view (a server's reason, the silent-server advice) wraps.
    // Without a world no side panel is drawn, so the status stands in the middle of the window.
    constexpr float kPx = 18;
    const float area = game.world ? layout.panel_x : layout.width;
    const std::vector<std::string> lines = wrap_text_lines(ui, game.status, kPx, std::max(area - 80, kPx));
    for (size_t n = 0; n < lines.size(); ++n) {
      draw_text_centered(ui.glyphs, ui.fonts, ui.renderer, lines[n], area / 2,
                         layout.height / 2 + 40 + static_cast<float>(n) * 1.3f * kPx,
                         TextStyle{kPx, 0xFFFFFF, 1});
    }
  }
}

}  // namespace qlm::app
