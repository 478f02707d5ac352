#pragma once
// The bookkeeping behind the answers a world server expects without any action of the player:
// pongs, acknowledgements, the movement report of every tick and, after the first map
// information, the request to create or load the character.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "proto/client_packet.hpp"
#include "proto/server_packet.hpp"

namespace qlm::world {

// What the greeting of a world server leads to.
struct CharacterChoice {
  struct Create {
    uint16_t class_type = 0;
    uint16_t skin_type = 0;
    bool operator==(const Create&) const = default;
  };
  struct Load {
    int32_t char_id = 0;
    bool operator==(const Load&) const = default;
  };
  std::variant<Create, Load> choice;

  // "Create { class_type: 782, skin_type: 0 }", "Load { char_id: 7 }", for log lines.
  std::string debug_text() const;
  bool operator==(const CharacterChoice&) const = default;
};

enum class JoinStage : uint8_t {
  Nothing = 0,    // nothing requested yet
  Requested = 1,  // Create or Load sent
  Joined = 2,     // Joined received
  Reconnect = 3,  // Reconnect received
};

// What session_auto_reply hands to the session: nothing, or a copy of the packet to act on.
using SessionEvent = std::variant<std::monostate, proto::server::MapInfo, proto::server::Joined,
                                  proto::server::Failure, proto::server::Reconnect>;

inline constexpr size_t kMaxMoveRecords = 10;

struct SessionState {
  std::vector<proto::MoveRecord> move_records;  // oldest first, at most kMaxMoveRecords
  std::optional<proto::server::MapInfo> map_info;
  std::optional<int32_t> player_id;
  std::optional<int32_t> last_tick_id;
  std::optional<int32_t> last_move_time;
  CharacterChoice character_choice;
  std::optional<std::pair<float, float>> position;
  JoinStage join_stage = JoinStage::Nothing;
  // The player's Gotos that moved the position; the World counts those it has applied the same way.
  int32_t gotos_answered = 0;
  // A connection opened before the game chose to play on it: the character is neither created nor
  // loaded until the game takes the connection (take_character_request).
  bool character_request_held = false;

  explicit SessionState(CharacterChoice choice) : character_choice(choice) {}

  // The player's object moved in a World that has applied `gotos_applied` of the player's Gotos:
  // remember the position and queue a record while there is room. A World still behind a Goto
  // that was answered reports a place from before it, which changes nothing.
  void record_position(float x, float y, int32_t now, int32_t gotos_applied);

  // A change of server: everything but the character is forgotten, and the next map information
  // loads the character the session is playing.
  void reset_for_new_server(int32_t char_id);
};

// Updates the state for one server packet and appends its automatic reply, if any, to `replies`.
void session_answer(SessionState& state, const proto::ServerPacket& packet, int32_t now,
                    std::vector<proto::ClientPacket>& replies);
// The same, and the copy of the packet the session must act on.
SessionEvent session_auto_reply(SessionState& state, const proto::ServerPacket& packet, int32_t now,
                                std::vector<proto::ClientPacket>& replies);

// The game has taken a connection whose character request was held: the request, when the map
// information has come and nothing was requested yet; it is no longer held either way.
std::optional<proto::ClientPacket> take_character_request(SessionState& state);

// Whether a Goto of the player to (x, y) takes on a map of these sides (the signed sides of the
// wire, as the World holds them).
bool player_goto_takes(const proto::server::MapInfo& map, float x, float y);

}  // namespace qlm::world
