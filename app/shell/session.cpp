/*
 * Builds a session from its start data, finds the player's object in the world, and handles chat,
 * trade and closing. Game::open derives the status line, the camera angle and the character id
 * before it stores the start; say queues text in `said`. Closing logs the counters first and
 * leaves the rest of the session readable.
 */
#include "shell/session.hpp"

#include "base/log.hpp"
#include "base/unicode.hpp"

#include <fmt/format.h>

#include <numbers>

namespace qlm::app {

const WorldObject* World::player() const {
  if (!player_id) return nullptr;
  // An id without a matching object gives null, just as a missing id does. The pointer refers into
  // the map, so it must not outlive that entry.
  const auto it = objects.find(*player_id);
  return it == objects.end() ? nullptr : &it->second;
}

std::string format_sent_counts(const std::map<std::string, uint32_t, std::less<>>& counts) {
  std::string text = "{";
  for (const auto& [kind, count] : counts) {
    // The opening brace already counts as one character, so only a longer text needs a separator;
    // empty counts give "{}".
    if (text.size() > 1) text += ", ";
    text += fmt::format("\"{}\": {}", kind, count);
  }
  return text + "}";
}

Game Game::open(GameStart start) {
  Game game;
  game.status_text = fmt::format("Connecting to {}:{}…", start.target.host, start.target.port);
  game.camera_angle = 7 * std::numbers::pi / 4;
  // What is derived from `start` has to be read before the move below.
  game.char_id = chosen_char_id(start.choice);
  game.start = std::move(start);
  return game;
}

std::string choice_text(const CharacterChoice& choice) {
  if (const auto* load = std::get_if<LoadCharacter>(&choice)) return fmt::format("Load {{ char_id: {} }}", load->char_id);
  const auto& create = std::get<CreateCharacter>(choice);
  return fmt::format("Create {{ class_type: {}, skin_type: {} }}", create.class_type, create.skin_type);
}

int32_t chosen_char_id(const CharacterChoice& choice) {
  const auto* load = std::get_if<LoadCharacter>(&choice);
  return load ? load->char_id : -1;
}

void Game::close() {
  if (!sent_counts.empty()) base::log("quillmoor::game").info("sent: {}", format_sent_counts(sent_counts));
  connection.close();
}

void Game::cancel_trade() {
  // The server learns of it through the CancelTrade packet once the connection carries packets.
  trade.reset();
}

void Game::say(std::string_view text) {
  const std::string_view trimmed = base::trim_white_space(text);
  if (!trimmed.empty()) said.emplace_back(trimmed);
}

}  // namespace qlm::app
