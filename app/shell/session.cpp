#include "shell/session.hpp"

#include "base/log.hpp"
#include "base/unicode.hpp"

#include <fmt/format.h>

namespace qlm::app {

const WorldObject* World::player() const {
  if (!player_id) return nullptr;
  const auto it = objects.find(*player_id);
  return it == objects.end() ? nullptr : &it->second;
}

std::string format_sent_counts(const std::map<std::string, uint32_t, std::less<>>& counts) {
  std::string text = "{";
  for (const auto& [kind, count] : counts) {
    if (text.size() > 1) text += ", ";
    text += fmt::format("\"{}\": {}", kind, count);
  }
  return text + "}";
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
