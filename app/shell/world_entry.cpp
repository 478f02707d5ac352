/*
 * Takes the player from the menu into a world server's game and back. Entering picks the server
 * and builds the encrypted greeting before it touches the running session, so a failure in either
 * only sets a menu notice. Leaving finishes the session, clears what the game left in the app, and
 * goes on to the fame count after a death or to a fresh character list otherwise.
 */
#include "shell/world_entry.hpp"

#include "base/log.hpp"
#include "net/credential_encryption.hpp"
#include "menu/account_flows.hpp"

#include <fmt/format.h>

namespace qlm::app {
namespace {

constexpr int32_t kNexusGameId = -2;
constexpr const char* kBuildVersion = "1.0.0";

// These fields live in the app and not in the session, so replacing the session does not clear
// them; without this a dragged slot or a held key would carry over into the next game.
void reset_in_game_state(App& app) {
  app.inventory_tab = 0;
  app.minimap_zoom = 0;
  app.player_menu_state = {};
  app.dragged_slot.reset();
  app.pending_press.reset();
  app.last_click.reset();
  app.slot_actions.clear();
  app.chat_input.reset();
  app.paused = false;
  close_npc_panel(app.npc_panel);
  app.npc_request = {};
  app.market.open = false;
  app.held_keys.clear();
}

}  // namespace

// The pointer leads into `list` and is good only while that list stays unchanged. A choice past
// the end falls back to the first server: with three servers, a `chosen` of 5 gives the one at
// index 0.
const net::ServerEntry* pick_world_server(const net::CharListReply& list, size_t chosen) {
  if (list.servers.empty()) return nullptr;
  return &list.servers[chosen < list.servers.size() ? chosen : 0];
}

// Both credentials are encrypted before the message is filled, and the first failure is returned
// as it is, so a Hello never leaves here with a field missing.
base::Result<proto::client::Hello> build_hello(const Credentials& credentials, int32_t game_id, int32_t key_time,
                                               proto::Bytes key, GameKeyOverride game_key) {
  const auto encrypt = [&](std::string_view plain) {
    return game_key ? net::encrypt_login_field(plain, *game_key) : net::encrypt_login_field(plain);
  };
  auto guid = encrypt(credentials.first);
  if (!guid) return guid.take_error();
  auto password = encrypt(credentials.second);
  if (!password) return password.take_error();
  proto::client::Hello hello;
  hello.build_version = kBuildVersion;
  hello.game_id = game_id;
  hello.guid = std::move(*guid);
  hello.password = std::move(*password);
  hello.key_time = key_time;
  hello.key = std::move(key);
  return hello;
}

void enter_world_server(App& app, world::CharacterChoice choice, GameKeyOverride game_key) {
  // Without a service, credentials or a character list there is nothing to enter with, and the
  // call does nothing, not even set a notice.
  if (!app.service || !app.credentials || !app.menu.char_list) return;
  const net::ServerEntry* server = pick_world_server(*app.menu.char_list, app.menu.chosen_server);
  if (!server) {
    app.menu.notice = "The account server lists no world servers.";
    app.menu.notice_is_error = true;
    return;
  }
  base::log("quillmoor")
      .info("{} on {} ({}:{})", choice.debug_text(), base::escape_for_log(server->name),
            base::escape_for_log(server->dns), server->port);

  auto hello = build_hello(*app.credentials, kNexusGameId, -1, {}, game_key);
  if (!hello) {
    // A build without the game server's key cannot greet it; say so instead of sending nothing.
    base::log("quillmoor").warn("cannot enter the world: {}", hello.error().text);
    app.menu.notice = "Can't enter the world: " + hello.error().text;
    app.menu.notice_is_error = true;
    return;
  }
  const net::ConnectTarget target{server->dns, app.service->relay_base, server->port};
  // The old session, if any, closes its connection as it goes.
  if (app.session) app.session->finish();
  // Game::create runs before emplace would destroy the old value, so the reset comes first to keep
  // the old session from living on beside the new game.
  app.session.reset();
  app.session.emplace(Game::create(target, *hello, choice, app.open_game_link));
  if (app.settings.cameraAngle) app.session->camera_angle = *app.settings.cameraAngle;
  reset_in_game_state(app);
}

void leave_game(App& app, std::optional<std::string> message) {
  FinishedGame finished;
  if (app.session) {
    // The result is kept before the session is destroyed, since the death and the character's id
    // are needed further down.
    finished = app.session->finish();
    app.session.reset();
  }
  app.paused = false;
  app.left_down_on_world = false;
  close_npc_panel(app.npc_panel);
  app.npc_request = {};
  // An open market would hold the next game's keys and clicks, with this account's offers.
  app.market.open = false;

  MenuState& menu = app.menu;
  menu.notice = std::move(message);
  menu.notice_is_error = true;
  // The character screen is the default way out; only the death branch below replaces it.
  menu.screen = Screen::CharSelect;
  menu.pending_confirm.reset();
  menu.memorial_from_graveyard = false;
  menu.memorial_from_legends = false;

  // The fame count needs the account id from the list, so without a list even a death leads only
  // to a refresh.
  if (!menu.char_list) return refresh_char_list(app);
  if (finished.died && app.service) {
    start_char_fame(app, menu.char_list->account_id, finished.character_id);
    menu.busy_text = "Counting your fame…";
    // After a death the fame count takes the place of `message`, which was stored above and is
    // dropped here.
    menu.notice.reset();
    menu.screen = Screen::Busy;
    return;
  }
  refresh_char_list(app);
}

}  // namespace qlm::app
