/*
 * Takes a signed-in account from the menu into a game and back. Entering picks a server from the
 * character list, greets it with encrypted credentials and puts a new session in place of the old.
 * open_early_game can make that connection beforehand for the character it expects, holding back
 * the character request; enter_world_server adopts it if target, account and choice still agree,
 * and otherwise closes it and connects afresh. leave_game ends the session and returns to the
 * menu, by way of the fame count after a death.
 */
#include "client/world_entry.hpp"

#include "base/log.hpp"
#include "client/account_flows.hpp"
#include "net/credential_encryption.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace qlm::app {
namespace {

// Used for both the early and the normal greeting, so an adopted connection has asked for the same
// game as a fresh one.
constexpr int32_t kNexusGameId = -2;
constexpr const char* kBuildVersion = "1.0.0";
// The class a new character gets when a sign-in that plays at once finds no living one.
constexpr uint16_t kAutoPlayClass = 782;

net::ConnectTarget target_of(const net::ServerEntry& server, const Service& service) {
  return net::ConnectTarget{server.dns, service.relay_base, server.port};
}

// The early connection when it is the one this entry would open; none otherwise, and an unused
// one is closed.
std::optional<EarlyGame> take_matching_early_game(App& app, const net::ConnectTarget& target,
                                                  const world::CharacterChoice& choice,
                                                  GameKeyOverride game_key) {
  // Taken out before the checks, so an early connection gets one chance and is not found again by
  // a later entry.
  std::optional<EarlyGame> early = app.early_game.take();
  if (!early) return std::nullopt;
  // The early greeting was encrypted without an override, so one rules the connection out. The
  // credentials are read unchecked here: enter_world_server has made sure of them.
  if (!game_key && early->target == target && early->account == *app.credentials && early->choice == choice)
    return early;
  // Reached, for example, when the player picks another character than the first living one the
  // early game had assumed.
  early->link.close();
  return std::nullopt;
}

// Drops input and panels left from the previous game, so that a held key, a half-done drag or an
// open market does not act on the new one.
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

// The old session, if any, closes its connection as the new one takes its place.
void replace_session(App& app, Game game) {
  // The old session must finish before set_session puts the new one in its place. The camera angle
  // comes after, as it is written into the new session; with no saved angle the session keeps its
  // own.
  if (app.session) app.session->finish();
  app.set_session(std::move(game));
  if (app.settings.cameraAngle) app.session->camera_angle = *app.settings.cameraAngle;
  reset_in_game_state(app);
}

}  // namespace

const net::ServerEntry* pick_world_server(const net::CharListReply& list, size_t chosen) {
  // Null means an empty list and nothing else; an index past the end falls back to the first
  // server. The pointer leads into `list`, so it must not outlive it.
  if (list.servers.empty()) return nullptr;
  return &list.servers[chosen < list.servers.size() ? chosen : 0];
}

size_t chosen_server_index(const net::CharListReply& list, std::string_view preferred, size_t current) {
  const auto named = std::find_if(list.servers.begin(), list.servers.end(),
                                  [&](const net::ServerEntry& server) { return server.name == preferred; });
  if (named != list.servers.end()) current = static_cast<size_t>(named - list.servers.begin());
  // The inner max keeps the unsigned subtraction from wrapping on an empty list, which gives 0.
  // With three servers and a current index of 5 the result is 2.
  return std::min(current, std::max<size_t>(list.servers.size(), 1) - 1);
}

world::CharacterChoice auto_play_choice(const net::CharListReply& list) {
  const auto living =
      std::find_if(list.chars.begin(), list.chars.end(), [](const net::CharEntry& c) { return !c.dead; });
  if (living != list.chars.end()) return world::CharacterChoice{world::CharacterChoice::Load{living->id}};
  return world::CharacterChoice{world::CharacterChoice::Create{kAutoPlayClass, 0}};
}

base::Result<proto::client::Hello> build_hello(const Credentials& credentials, int32_t game_id,
                                               int32_t key_time, proto::Bytes key, GameKeyOverride game_key) {
  // Both fields go through this one choice of key, so they cannot end up encrypted with different
  // ones. If either fails, its error is returned and no greeting is built.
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
  // Without a service, credentials and a character list nothing happens, not even a notice.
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

  const net::ConnectTarget target = target_of(*server, *app.service);
  if (std::optional<EarlyGame> early = take_matching_early_game(app, target, choice, game_key)) {
    // Only now does the world hear which character plays.
    early->session->take_character_request(early->link.send);
    // Moving `early` comes last, because the character request above still needs its session and
    // link.
    return replace_session(app, Game::adopt(std::move(*early), app.open_game_link));
  }
  // Built before the old session is touched, so a failure here leaves that session as it was.
  auto hello = build_hello(*app.credentials, kNexusGameId, -1, {}, game_key);
  if (!hello) {
    // A build without the game server's key cannot greet it; say so instead of sending nothing.
    base::log("quillmoor").warn("cannot enter the world: {}", hello.error().text);
    app.menu.notice = "Can't enter the world: " + hello.error().text;
    app.menu.notice_is_error = true;
    return;
  }
  replace_session(app, Game::create(target, *hello, choice, app.open_game_link));
}

std::optional<EarlyGame> open_early_game(const net::CharListReply& list, const Credentials& account,
                                         const Service& service, std::string_view preferred,
                                         const LinkOpener& open) {
  // As the character list's answer decides at the start-up: no entry for an unknown account.
  if (list.account_id < 1 || !open) return std::nullopt;
  // Nothing is chosen yet, so the index starts at 0: the preferred server if listed, else the
  // first.
  const net::ServerEntry* server = pick_world_server(list, chosen_server_index(list, preferred, 0));
  if (!server) return std::nullopt;
  auto hello = build_hello(account, kNexusGameId, -1, {});
  // Fails silently because this is only a head start; enter_world_server builds the greeting again
  // and reports the error.
  if (!hello) return std::nullopt;
  EarlyGame early{.target = target_of(*server, service),
                  .account = account,
                  .choice = auto_play_choice(list),
                  .hello = {}};
  early.hello = std::move(*hello);
  early.hello.extra_data.clear();
  // The player has chosen nothing yet: the world hears of the character only once the game takes
  // the connection.
  world::SessionState state(early.choice);
  // Set before the state is shared and the link opened, so nothing arriving on the link can meet a
  // session without the hold.
  state.character_request_held = true;
  early.session = std::make_shared<SharedSession>(std::move(state));
  early.link = open(early.target, early.session);
  early.link.send(early.hello);
  return early;
}

void leave_game(App& app, std::optional<std::string> message) {
  FinishedGame finished;
  if (app.session) {
    // The result is kept because it tells whether the character died and which one it was, and the
    // session is gone after the next line.
    finished = app.session->finish();
    app.end_session();
  }
  app.paused = false;
  app.left_down_on_world = false;
  close_npc_panel(app.npc_panel);
  app.npc_request = {};
  // An open market would hold the next game's keys and clicks, with this account's offers.
  app.market.open = false;

  MenuState& menu = app.menu;
  // Passing no message clears whatever notice was there.
  menu.notice = std::move(message);
  menu.notice_is_error = true;
  menu.screen = Screen::CharSelect;
  menu.pending_confirm.reset();
  menu.memorial_from_graveyard = false;
  menu.memorial_from_legends = false;

  // Without the list there is no account id to ask the fame with, so even a death leads to a plain
  // refresh.
  if (!menu.char_list) return refresh_char_list(app);
  // After a death the busy screen replaces the character select set above and the notice is
  // dropped. This path returns without refreshing the character list.
  if (finished.died && app.service) {
    start_char_fame(app, menu.char_list->account_id, finished.character_id);
    menu.busy_text = "Counting your fame…";
    menu.notice.reset();
    menu.screen = Screen::Busy;
    return;
  }
  refresh_char_list(app);
}

}  // namespace qlm::app
