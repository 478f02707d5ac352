// The update monitor: what the updater thread published, acted on once a frame on the main
// thread. A Ready version is announced and handed over to (at once on a calm menu screen, at the
// next portal in a game), a running hand-over is watched, and the menus' version label follows the
// updater's state.

#include "frame/phases.hpp"
#include "frame/update_monitor.hpp"
#include "release/version.hpp"
#include "update/hand_over_game.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace qlm::app {

bool menu_is_calm(const App& app) {
  const MenuState& menu = app.menu;
  if (menu.pending_confirm || app.account_request || app.changelog.open) return false;
  switch (menu.screen) {
    case Screen::MainMenu:
    case Screen::CharSelect:
      return true;
    case Screen::SignIn:
      return menu.fields[MenuState::kEmail].text.empty() && menu.fields[MenuState::kPassword].text.empty();
    default:
      return false;
  }
}

std::string version_label_text(const std::optional<UpdateState>& state) {
  const std::string base = fmt::format("v{} ({})", release::client_version(), release::build_identifier());
  if (state) {
    if (const auto* downloading = std::get_if<UpdateState::Downloading>(&state->kind)) {
      return fmt::format("{}  \u00b7  downloading {} ({}%)", base, downloading->version,
                         downloading->done * 100 / std::max<uint64_t>(downloading->total, 1));
    }
    if (const auto* ready = std::get_if<UpdateState::Ready>(&state->kind)) {
      return fmt::format("{}  \u00b7  {} is ready", base, ready->version);
    }
  }
  return fmt::format("{}  \u00b7  Changelog", base);
}

void run_update_monitor(App& app, FrameValues&) {
  std::optional<UpdateState> state;
  if (app.updater) {
    state = poll_update_state(*app.updater->shared);
    HandOverApp hand_over{app.hand_over, app.hand_over_failed, app.quit, app.session, app.now_ms()};
    NewVersionSource source;
    source.updater = &*app.updater;
    if (app.window) source.window = window_placement(*app.window);
    source.credentials = app.credentials;
    source.args = app.args;
    poll_hand_over(hand_over, source, *state, menu_is_calm(app), app.announced_version, HandOverClock::now());
  }
  app.menu.version_label = version_label_text(state);
}

}  // namespace qlm::app
