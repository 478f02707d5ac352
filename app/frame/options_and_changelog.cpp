// The options window and the changelog window in the frame: they take the pointer before the menu
// or the game, and they are drawn over everything else, the toast between the two.

#include "frame/options_and_changelog.hpp"

#include "frame/phases.hpp"
#include "menu/sky.hpp"

#include <algorithm>

namespace qlm::app {

// A drag starts with a press and may end much later, so the two kinds of click take separate
// paths, and settings are written once at the end of a drag, not on each step of it.
bool offer_click_to_options(App& app, const QueuedClick& click) {
  OptionsWindow& options = app.options;
  if (click.kind != QueuedClick::kPress) {
    // This comes before the open check, so a release ends a drag even when the window has closed
    // in the meantime.
    if (options.release()) save_settings(app.settings);
    return false;  // a release also ends the menu's own drags
  }
  if (!options.open) return false;
  // The result decides only whether the settings are written; a press that changes nothing is
  // still taken, or it would act on what lies under the window.
  if (options.click(click.x, click.y, app.settings)) save_settings(app.settings);
  return true;
}

void route_changelog_clicks(App& app) {
  ChangelogWindow& changelog = app.changelog;
  if (changelog.open) {
    // The exchange empties the queue before the loop, so releases are dropped with the presses.
    for (const QueuedClick& click : std::exchange(app.clicks, {})) {
      if (click.kind == QueuedClick::kPress) changelog.click(click.x, click.y);
    }
    // draw_world reads this flag as a wish to shoot, so emptying the queue alone would not stop
    // the shots.
    app.left_down_on_world = false;
    return;
  }
  // The test has a side effect, as click may open the window; what it does not take stays queued
  // in its old order.
  std::erase_if(app.clicks, [&](const QueuedClick& click) {
    return click.kind == QueuedClick::kPress && changelog.click(click.x, click.y);
  });
}

void open_options_in_game(App& app) {
  app.options.open_window();
  app.held_keys.clear();
}

void run_options_window_in_game(App& app) {
  for (const QueuedClick& click : std::exchange(app.clicks, {})) offer_click_to_options(app, click);
  // Runs after the clicks, so a slider grabbed in this frame already follows this frame's pointer.
  // Nothing is saved here; that waits for the release.
  app.options.drag_slider(app.pointer.x, app.settings);
  app.left_down_on_world = false;
}

void draw_options_window(App& app, FrameValues& frame, UiCtx& ui) {
  const FrameLayout& layout = frame.layout;
  app.options.in_game = app.session.has_value();
  app.options.draw(ui, layout.width, layout.height, layout.ui, app.settings, app.pointer.x, app.pointer.y);
}

void draw_toast_and_changelog(App& app, FrameValues& frame, UiCtx& ui) {
  const FrameLayout& layout = frame.layout;
  const bool in_game = app.session.has_value();
  const float toast_scale = in_game ? layout.ui : menu_scale(layout.width, layout.height);
  ToastCorner corner{12 * toast_scale, 12 * toast_scale};
  // The text is measured to place the toast among the menu's hit regions, so it must be present
  // before it is dereferenced. In a game the corner stays at 12 scaled units, 18 pixels at scale
  // 1.5.
  if (!in_game && app.changelog.toast_text) {
    corner =
        menu_toast_corner(app.menu.screen, layout.width, layout.height, toast_scale,
                          toast_width(ui, *app.changelog.toast_text, toast_scale, app.changelog.toast_advice),
                          toast_height(toast_scale), app.menu.hit_regions);
  }
  app.changelog.draw_toast(ui, corner.x, corner.y, toast_scale, app.pointer.x, app.pointer.y, frame.clock.now_ms);
  app.changelog.draw(ui, layout.width, layout.height, frame.changelog_entries, frame.ready_version, app.pointer.x,
                     app.pointer.y);
}

}  // namespace qlm::app
