// The update monitor: what the updater thread published, acted on once a frame on the main
// thread. A Ready version is announced and handed over to (at once on a calm menu screen, at the
// next portal in a game), a running hand-over is watched, and the menus' version label follows the
// updater's state. Once a run the installed version is announced by a toast; while the changelog
// window is open its entries are gathered for the drawing.

#include "frame/phases.hpp"
#include "frame/update_monitor.hpp"
#include "release/changelog.hpp"
#include "release/version.hpp"
#include "update/hand_over_game.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace qlm::app {

bool menu_is_calm(const App& app) {
  const MenuState& menu = app.menu;
  if (menu.pending_confirm || app.account_request || !app.unanswered_changes.empty() || app.changelog.open)
    return false;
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

void decide_version_toast(App& app, uint32_t now_ms) {
  if (app.version_toast_done) return;
  const bool moment = app.session ? app.session->world && app.session->world->player()
                                  : app.menu.screen == Screen::MainMenu || app.menu.screen == Screen::CharSelect;
  if (!moment) return;
  app.version_toast_done = true;
  const std::string_view installed = release::client_version();
  std::string& seen = app.settings.seenVersion;
  if (seen == installed) return;
  std::string text = seen.empty() ? fmt::format("You're playing version {}", installed)
                                 : fmt::format("Updated to version {}", installed);
  seen = installed;
  save_settings(app.settings);
  app.changelog.toast_text = std::move(text);
  app.changelog.toast_advice.reset();
  app.changelog.toast_expiry_ms = static_cast<int32_t>(now_ms + 10000);
}

// Once a run, where the player looks: in a world as a chat line, in the menus as the toast once
// the version's own toast has come and gone.
void tell_updates_off(App& app, uint32_t now_ms) {
  if (app.updates_off_told || !app.updater) return;
  {
    std::lock_guard lock(app.updater->shared->mutex);
    if (!app.updater->shared->folder_not_writable) return;
  }
  if (app.session) {
    app.session->add_chat_line("", "", fmt::format("{} {}", kUpdatesOffText, kUpdatesOffAdvice), 0, 0, -1,
                               now_ms);
  } else if (app.version_toast_done && !app.changelog.toast_text) {
    app.changelog.toast_text = std::string(kUpdatesOffText);
    app.changelog.toast_advice = std::string(kUpdatesOffAdvice);
    app.changelog.toast_expiry_ms = static_cast<int32_t>(now_ms + 10000);
  } else {
    return;
  }
  app.updates_off_told = true;
}

void gather_changelog(App& app, FrameValues& frame) {
  if (!app.changelog.open) return;
  std::optional<release::Release> release;
  if (app.updater) {
    const UpdateState state = poll_update_state(*app.updater->shared);
    if (const auto* ready = std::get_if<UpdateState::Ready>(&state.kind)) frame.ready_version = ready->version;
    release = copy_release(*app.updater->shared);
  }
  if (release && !release->changelog.empty()) {
    frame.changelog_entries = std::move(release->changelog);
  } else {
    frame.changelog_entries = release::parse_changelog_markdown(release::builtin_changelog_text());
  }
}

void run_update_monitor(App& app, FrameValues& frame) {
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
  decide_version_toast(app, frame.clock.now_ms);
  tell_updates_off(app, frame.clock.now_ms);
  app.menu.version_label = version_label_text(state);
}

}  // namespace qlm::app
