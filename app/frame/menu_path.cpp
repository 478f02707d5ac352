// The menu path: the queued keys and clicks reach the menu, the menu is drawn, and after the frame
// is presented the commands it raised are carried out.

#include "frame/options_and_changelog.hpp"
#include "frame/phases.hpp"
#include "menu/menu_input.hpp"
#include "shell/account_requests.hpp"
#include "shell/world_entry.hpp"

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
  menu.draw(ui, frame.layout.width, frame.layout.height, app.pointer.x, app.pointer.y, frame.clock.now_ms);
  draw_options_and_changelog(app, frame, ui);
}

void run_menu_commands(App& app, FrameValues& frame) {
  for (const MenuCommand& command : std::exchange(frame.menu_commands, {})) {
    switch (command.kind) {
      case MenuCommand::Kind::LogIn: log_in(app, false); break;
      case MenuCommand::Kind::PlayChar:
        enter_world_server(app, world::CharacterChoice{world::CharacterChoice::Load{command.char_id}});
        break;
      case MenuCommand::Kind::CreateChar:
        enter_world_server(
            app, world::CharacterChoice{world::CharacterChoice::Create{command.class_type, command.skin_type}});
        break;
      case MenuCommand::Kind::LogOut: log_out(app); break;
      case MenuCommand::Kind::Quit: app.quit = true; break;
      case MenuCommand::Kind::OpenOptions: app.options.open_window(); break;
      case MenuCommand::Kind::OpenChangelog: app.changelog.open_window(); break;
      default: break;  // the account flows and the windows that come with the other screens
    }
  }
}

}  // namespace qlm::app
