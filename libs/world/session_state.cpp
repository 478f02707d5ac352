/*
 * Keeps the client's side of a server session: each incoming packet updates a SessionState and
 * appends the replies it calls for. The entry point session_auto_reply lets session_answer do
 * both, then returns the packet itself as an event if it is a failure or marks a stage of joining.
 * Positions come from the first Update that shows the player, from Gotos and from record_position,
 * and are reported in the Move that answers a Tick. The join stage ensures that Create or Load is
 * requested once per server.
 */
#include "world/session_state.hpp"

#include <fmt/format.h>

#include "base/numbers.hpp"
#include "world/map_bounds.hpp"

namespace qlm::world {

namespace server = proto::server;
namespace client = proto::client;

namespace {

constexpr int32_t kMinMoveGapMs = 125;   // a Move reports records only after more than this
constexpr int32_t kRecordSettleMs = 25;  // records this recent wait for the next Move

client::Move move_for_tick(SessionState& state, const server::Tick& tick, int32_t now) {
  client::Move move;
  move.tick_id = tick.tick_id;
  move.time = now;
  // Until a position is known, the Move keeps its default coordinates.
  if (state.position) std::tie(move.x, move.y) = *state.position;
  // The first Move after a reset has no predecessor and so carries no records. The wrapping
  // subtraction keeps the gap right when the 32-bit clock overflows.
  if (state.last_move_time && base::wrap_sub(now, *state.last_move_time) > kMinMoveGapMs) {
    const int32_t settled_before = base::wrap_sub(now, kRecordSettleMs);
    for (const proto::MoveRecord& record : state.move_records) {
      // Stopping at the first record that is too recent relies on the list being in time order, as
      // record_position appends it. For a tick at 1200 the limit is 1175: a record from 1174 is
      // reported, one from 1175 is not.
      if (move.records.size() == kMaxMoveRecords || !(record.time < settled_before)) break;
      move.records.push_back(record);
    }
  }
  state.move_records.clear();
  state.last_move_time = now;
  state.last_tick_id = tick.tick_id;
  return move;
}

// Create or Load, once per server: after the first map information, unless the game holds it back.
std::optional<proto::ClientPacket> character_request(SessionState& state) {
  if (state.character_request_held || !state.map_info || state.join_stage != JoinStage::Nothing)
    return std::nullopt;
  // Set before the request is returned, so a further MapInfo from the same server finds the stage
  // changed and asks for nothing.
  state.join_stage = JoinStage::Requested;
  if (const auto* create = std::get_if<CharacterChoice::Create>(&state.character_choice.choice))
    return client::Create{create->class_type, create->skin_type};
  return client::Load{std::get<CharacterChoice::Load>(state.character_choice.choice).char_id};
}

}  // namespace

std::string CharacterChoice::debug_text() const {
  if (const Create* create = std::get_if<Create>(&choice)) {
    return fmt::format("Create {{ class_type: {}, skin_type: {} }}", create->class_type, create->skin_type);
  }
  return fmt::format("Load {{ char_id: {} }}", std::get<Load>(choice).char_id);
}

// The game passes how many Gotos it has applied. If that differs from the number answered here,
// the position belongs to the other side of a teleport and is ignored: with 2 answered and 1
// applied, it still dates from before the second.
void SessionState::record_position(float x, float y, int32_t now, int32_t gotos_applied) {
  if (gotos_applied != gotos_answered) return;
  position = {x, y};
  // Once the list is full, further records are dropped, but the position above stays current.
  if (move_records.size() < kMaxMoveRecords) move_records.push_back({now, x, y});
}

// Clearing the position lets the next Update set it again, and stage Nothing lets the next MapInfo
// trigger a Load of char_id. The Goto count restarts at 0, so the caller's count of applied Gotos
// has to restart too, or record_position would refuse its positions.
void SessionState::reset_for_new_server(int32_t char_id) {
  move_records.clear();
  map_info.reset();
  player_id.reset();
  last_tick_id.reset();
  last_move_time.reset();
  position.reset();
  join_stage = JoinStage::Nothing;
  gotos_answered = 0;
  character_request_held = false;  // the game itself goes to the new server
  character_choice = CharacterChoice{CharacterChoice::Load{char_id}};
}

// Ends the hold. If the map information is already there, the request is returned at once; if not,
// the result is empty and the later MapInfo sends it.
std::optional<proto::ClientPacket> take_character_request(SessionState& state) {
  state.character_request_held = false;
  return character_request(state);
}

bool player_goto_takes(const proto::server::MapInfo& map, float x, float y) {
  return inside_map(static_cast<int16_t>(map.width), static_cast<int16_t>(map.height), x, y);
}

void session_answer(SessionState& state, const proto::ServerPacket& packet, int32_t now,
                    std::vector<proto::ClientPacket>& replies) {
  std::visit(
      [&](const auto& p) {
        using Kind = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<Kind, server::Joined>) {
          state.player_id = p.object_id;
          state.join_stage = JoinStage::Joined;
        } else if constexpr (std::is_same_v<Kind, server::ServerShoot>) {
          // A ServerShoot is acknowledged only when the player owns it, while every EnemyShoot is.
          if (state.player_id && *state.player_id == p.owner_id) replies.push_back(client::ShootAck{now});
        } else if constexpr (std::is_same_v<Kind, server::EnemyShoot>) {
          replies.push_back(client::ShootAck{now});
        } else if constexpr (std::is_same_v<Kind, server::Update>) {
          // Runs only until a position is known, so later updates cannot overwrite what the game
          // has recorded. It needs the player id, and thus Joined, first.
          if (state.player_id && !state.position) {
            for (const server::NewObject& added : p.new_objects) {
              if (added.status.object_id != *state.player_id) continue;
              state.position = {added.status.x, added.status.y};
              break;
            }
          }
          replies.push_back(client::UpdateAck{});
        } else if constexpr (std::is_same_v<Kind, server::Tick>) {
          replies.push_back(move_for_tick(state, p, now));
        } else if constexpr (std::is_same_v<Kind, server::Goto>) {
          // The teleport and its acknowledgement are one step: nothing queued from before it is
          // reported after it.
          if (state.player_id && *state.player_id == p.object_id && state.map_info &&
              player_goto_takes(*state.map_info, p.x, p.y)) {
            state.position = {p.x, p.y};
            state.move_records.clear();
            state.gotos_answered = base::wrap_add(state.gotos_answered, 1);
          }
          // Sent for every Goto, including those for other objects or outside the map, which leave
          // the position and the count alone.
          replies.push_back(client::GotoAck{now});
        } else if constexpr (std::is_same_v<Kind, server::Reconnect>) {
          state.join_stage = JoinStage::Reconnect;
        } else if constexpr (std::is_same_v<Kind, server::Ping>) {
          replies.push_back(client::Pong{p.serial, now});
        } else if constexpr (std::is_same_v<Kind, server::MapInfo>) {
          // Must be stored before the call below, which refuses to make a request without map
          // information.
          state.map_info = p;
          if (std::optional<proto::ClientPacket> request = character_request(state))
            replies.push_back(std::move(*request));
        } else if constexpr (std::is_same_v<Kind, server::Aoe>) {
          // Without a known position, the acknowledgement falls back to the coordinates in the
          // packet itself.
          const auto [x, y] = state.position.value_or(std::pair{p.x, p.y});
          replies.push_back(client::AoeAck{now, x, y});
        }
      },
      packet);
}

SessionEvent session_auto_reply(SessionState& state, const proto::ServerPacket& packet, int32_t now,
                                std::vector<proto::ClientPacket>& replies) {
  // Runs first, so the state already reflects the packet when the caller handles the returned
  // event.
  session_answer(state, packet, now, replies);
  return std::visit(
      [](const auto& p) -> SessionEvent {
        using Kind = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<Kind, server::Failure> || std::is_same_v<Kind, server::Joined> ||
                      std::is_same_v<Kind, server::Reconnect> || std::is_same_v<Kind, server::MapInfo>) {
          return p;
        } else {
          return std::monostate{};
        }
      },
      packet);
}

}  // namespace qlm::world
