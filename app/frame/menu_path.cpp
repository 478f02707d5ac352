// The menu path: the queued keys and clicks reach the menu and the menu is drawn; the commands
// they raised run after the frame is presented (menu/menu_commands).

#include "client/account_flows.hpp"
#include "frame/options_and_changelog.hpp"
#include "frame/phases.hpp"
#include "menu/menu_input.hpp"

namespace qlm::app {

void run_menu_keys_clicks_and_drawing(App& app, FrameValues& frame) {
  MenuState& menu = app.menu;
  for (const QueuedKey& key : std::exchange(app.menu_keys, {})) {
    const std::optional<std::string_view> text =
        key.text ? std::optional<std::string_view>(*key.text) : std::nullopt;
    apply_menu_key(menu, key.key, text, key.ctrl, key.shift, app.clipboard, frame.menu_commands);
  }
  for (const QueuedClick& click : std::exchange(app.clicks, {})) {
    if (offer_click_to_options(app, click)) continue;
    if (click.kind == QueuedClick::kPress) {
      if (!app.press_chain.admits(click.repeat, menu_press_target(menu, click.x, click.y))) continue;
      apply_menu_press(menu, click.x, click.y, frame.menu_commands);
    } else {
      end_legends_drag(menu, click.y);
    }
  }
  app.options.drag_slider(app.pointer.x, app.settings);
  follow_legends_drag(menu, app.pointer.y);
  app.options.return_home = false;  // only the game path acts on it

  Graphics& graphics = *app.graphics;
  graphics.renderer.begin_frame();
  UiCtx ui = graphics.ui();
  menu.in_flight = changes_in_flight(app);
  menu.draw(ui, frame.layout.width, frame.layout.height, app.pointer.x, app.pointer.y, frame.clock.now_ms);
  draw_options_window(app, frame, ui);
  draw_toast_and_changelog(app, frame, ui);
}

}  // namespace qlm::app
