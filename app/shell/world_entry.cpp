#include "shell/world_entry.hpp"

#include "base/log.hpp"
#include "net/credential_encryption.hpp"

namespace qlm::app {
namespace {

constexpr int32_t kNexusGameId = -2;
constexpr const char* kBuildVersion = "1.0.0";

void reset_in_game_state(App& app) {
  app.game_ui = GameUi{};
  app.chat_input.reset();
  app.paused = false;
  app.npc_panel = NpcPanel{};
  app.npc_request.reset();
  app.held_keys.clear();
}

}  // namespace

const net::ServerEntry* pick_world_server(const net::CharListReply& list, size_t chosen) {
  if (list.servers.empty()) return nullptr;
  return &list.servers[chosen < list.servers.size() ? chosen : 0];
}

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

void enter_world_server(App& app, CharacterChoice choice, GameKeyOverride game_key) {
  if (!app.service || !app.credentials || !app.menu.char_list) return;
  const net::ServerEntry* server = pick_world_server(*app.menu.char_list, app.menu.chosen_server);
  if (!server) {
    app.menu.notice = "The account server lists no world servers.";
    app.menu.notice_is_error = true;
    return;
  }
  base::log("quillmoor").info("{} on {} ({}:{})", choice_text(choice), base::escape_for_log(server->name),
                              base::escape_for_log(server->dns), server->port);

  auto hello = build_hello(*app.credentials, kNexusGameId, -1, {}, game_key);
  if (!hello) {
    // A build without the game server's key cannot greet it; say so instead of sending nothing.
    base::log("quillmoor").warn("cannot enter the world: {}", hello.error().text);
    app.menu.notice = "Can't enter the world: " + hello.error().text;
    app.menu.notice_is_error = true;
    return;
  }
  GameStart start{ConnectTarget{server->dns, app.service->relay_base, server->port}, std::move(*hello),
                  std::move(choice)};
  Game game = Game::open(std::move(start));
  if (app.settings.cameraAngle) game.camera_angle = *app.settings.cameraAngle;
  if (app.session) app.session->connection.close();
  app.session = std::move(game);
  reset_in_game_state(app);
}

}  // namespace qlm::app
