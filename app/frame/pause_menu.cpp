/*
 * Turns the frame's queued clicks into one pause action, and later in the same frame draws the
 * menu if it is still open. The two halves meet in app.pause_regions: drawing stores the button
 * rectangles, and the next frame's clicks are tested against them, so a press is judged by what
 * was on screen. Actions that keep the session return false and the frame goes on; those that drop
 * it return true, and the caller must stop before it touches app.session again.
 */
#include "frame/pause_menu.hpp"

#include <algorithm>
#include <cmath>

#include "client/account_flows.hpp"
#include "client/app.hpp"
#include "client/world_entry.hpp"
#include "frame/options_and_changelog.hpp"
#include "gfx/text.hpp"
#include "render/renderer.hpp"

namespace qlm::app {
namespace {

// pause_menu_test looks for these colours and words in the drawn frame, so a change here needs one
// there.
constexpr uint32_t kTitleColour = 0xF1ECFF;
constexpr uint32_t kHintColour = 0x7A7096;
// The world is the server's and never stops for one player: the menu says so, so that no one
// leaves a character in danger behind it.
constexpr std::string_view kPauseTitle = "Menu";
constexpr std::string_view kPauseHint = "The world goes on. Esc to close";

// Centres the text across the panel only; top is a window coordinate, not an offset into the
// panel.
void centred_text(UiCtx& ui, std::string_view text, const UiRect& panel, float top, float size, uint8_t font,
                  uint32_t colour) {
  // The width is measured at the same rounded size that is drawn, or the text would sit off
  // centre. At scale 0.64 a size of 22 becomes 14.08 and is drawn at 14.
  const float px = std::round(size);
  const float width = text_advance(ui.glyphs, ui.fonts, ui.renderer, text, pixel_size(px), font);
  draw_shadowed_text(ui, text, panel.x + (panel.w - width) / 2, top, px, font, colour);
}

}  // namespace

bool run_pause_clicks(App& app) {
  const std::vector<QueuedClick> clicks = std::exchange(app.clicks, {});
  std::optional<PauseAction> chosen;
  for (const QueuedClick& click : clicks) {
    if (click.kind != QueuedClick::kPress) continue;
    const float x = static_cast<float>(click.x), y = static_cast<float>(click.y);
    // With no regions stored yet the search finds nothing, and the press is simply used up.
    const auto hit = std::find_if(app.pause_regions.begin(), app.pause_regions.end(),
                                  [&](const PauseHitRegion& region) { return region.contains(x, y); });
    if (hit != app.pause_regions.end()) {
      chosen = hit->action;
      // Later presses are already out of the queue, so they are lost and cannot undo the choice.
      break;
    }
  }
  app.left_down_on_world = false;  // a button held while paused never starts shooting
  if (!chosen) return false;
  switch (*chosen) {
    case PauseAction::PauseBack:
      app.paused = false;
      break;
    case PauseAction::PauseNexus:
      app.paused = false;
      if (app.session) app.session->escape();
      break;
    case PauseAction::PauseOptions:
      app.paused = false;
      // paused is cleared first, so the pause menu and the window it opens are not both up.
      open_options_in_game(app);
      break;
    case PauseAction::PauseChangelog:
      app.paused = false;
      app.changelog.open_window();
      break;
    case PauseAction::PauseReturnHome:
      leave_game(app, std::nullopt);
      return true;
    case PauseAction::PauseLogOut:
      // The order matters: leave_game ends on the character selection with the credentials kept,
      // and log_out then clears them and goes on to the main menu.
      leave_game(app, std::nullopt);
      log_out(app);
      return true;
  }
  return false;
}

void draw_pause_menu(App& app, UiCtx& ui, float width, float height) {
  const PauseMenuLayout layout = pause_menu_layout(width, height);
  const float p = layout.scale;
  render::Renderer& renderer = ui.renderer;
  // One white sprite is stretched over the whole window and multiplied to black at half opacity.
  // It goes first, so that it dims the game and not the panel.
  renderer.push_sprite(renderer.white, {0, 0, 1, 1}, render::QuadTransform{{0, 0}, {width, 0, 0, height}},
                       render::ColourTransform{{0, 0, 0, 0.5f}, {0, 0, 0}}, render::SpriteFilter::None);
  draw_window_panel(renderer, layout.panel, p);
  centred_text(ui, kPauseTitle, layout.panel, layout.panel.y + 20 * p, 22 * p, 1, kTitleColour);
  centred_text(ui, kPauseHint, layout.panel, layout.panel.y + 50 * p, 12 * p, 0, kHintColour);
  const float px = static_cast<float>(app.pointer.x), py = static_cast<float>(app.pointer.y);
  std::vector<PauseHitRegion> regions;
  regions.reserve(kPauseButtons.size());
  for (size_t k = 0; k < kPauseButtons.size(); ++k) {
    // Layout and labels are paired by index alone, so both arrays must keep the same order.
    const PauseHitRegion& button = layout.buttons[k];
    draw_button(ui, {button.x, button.y, button.w, button.h}, kPauseButtons[k].label, kPauseButtons[k].style,
                button.contains(px, py), p);
    regions.push_back(button);
  }
  app.pause_regions = std::move(regions);
}

}  // namespace qlm::app
