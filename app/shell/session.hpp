#pragma once
// The game session with one world server, as far as the shell creates, reads and closes it. The
// session's own subsystem gives it its connection, protocol state and world rules.

#include "shell/game_start.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::app {

struct WorldObject {
  uint32_t id = 0;
  uint16_t type = 0;
  double x = 0;
  double y = 0;
};

struct World {
  std::map<uint32_t, WorldObject> objects;
  std::optional<uint32_t> player_id;

  // The player's object, or none while its id or its object is not known.
  const WorldObject* player() const;
};

// The open connection of a session. Closing shuts the socket; the connection's threads notice.
struct Connection {
  bool open = true;
  void close() { open = false; }
};

// A trade window with another player.
struct TradeState {};

struct ChatLine {
  std::string name;
  std::string recipient;
  std::string text;
  uint32_t name_color = 0;
  uint32_t text_color = 0;
  int32_t stars = 0;
  int32_t time = 0;  // ms since the run's start
};

struct Game {
  // Opens the connection to the world server and greets it with the start's Hello.
  static Game open(GameStart start);

  GameStart start;  // the target, the greeting sent and the character choice
  int32_t char_id = -1;
  Connection connection;
  std::optional<World> world;
  std::optional<TradeState> trade;
  std::vector<std::string> whisper_partners;  // oldest first
  bool ended = false;
  std::string end_message;
  std::map<std::string, uint32_t, std::less<>> sent_counts;  // per packet kind, by name
  std::string status_text;
  std::vector<ChatLine> chat_lines;
  double camera_angle = 0;
  std::vector<std::string> said;  // chat lines handed to the connection, in order

  // Logs the sent-packet counters (when any) and closes the connection; the session stays.
  void close();
  // Takes the trade out; an open trade is cancelled with the server.
  void cancel_trade();
  // Sends the trimmed text as player chat; nothing when it is blank.
  void say(std::string_view text);
};

// "{"Hello": 1, "Move": 20}" in ascending order of kind name.
std::string format_sent_counts(const std::map<std::string, uint32_t, std::less<>>& counts);

}  // namespace qlm::app
