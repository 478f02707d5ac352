#pragma once
// The session's protocol state for one connection, shared by the connection's reader, which
// answers the server's packets the moment they arrive, and the game thread, which reports the
// player's moves. A small lock guards it; neither side holds it for longer than one packet's
// answer.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "net/connection.hpp"
#include "proto/client_packet.hpp"
#include "proto/server_packet.hpp"
#include "world/session_state.hpp"

namespace qlm::app {

class SharedSession {
 public:
  explicit SharedSession(world::SessionState state) : state_(std::move(state)) {}

  // The automatic replies of one packet at `now`, queued through `send` in arrival order under
  // the lock. Shot acknowledgements are left to the game, which starts the shot in its World and
  // stamps the acknowledgement with that time. After a Reconnect, or once retired, nothing is
  // answered any more.
  void answer(const proto::ServerPacket& packet, int32_t now, const net::AnswerQueue& send);
  // The connection is left behind (a change of world, the end of the session): its late packets
  // are never answered.
  void retire();
  // The game takes a connection opened before it chose to play on it: the character request held
  // back till now is queued through `send`, or leaves with the map information still to come.
  void take_character_request(const net::AnswerQueue& send);

  // The player's object moved (see world::SessionState::record_position).
  void record_position(float x, float y, int32_t now, int32_t gotos_applied);
  std::optional<int32_t> last_move_time() const;
  // How many Moves went out so far.
  uint32_t moves_sent() const;
  // A copy of the state, for a new connection or a look.
  world::SessionState state() const;

 private:
  mutable std::mutex mutex_;
  world::SessionState state_;
  uint32_t moves_sent_ = 0;
  bool retired_ = false;
};

// The game thread's hold on the session state of its current connection, and what the game has
// acted on, in the order of the packets.
struct SessionHold {
  explicit SessionHold(std::shared_ptr<SharedSession> state) : shared(std::move(state)) {}

  std::shared_ptr<SharedSession> shared;
  // The last map information.
  std::optional<proto::server::MapInfo> map_info;
  // The player's object id, from Joined.
  std::optional<int32_t> player_id;
  // The player's Gotos the World has applied; counted as the shared state counts those it answered.
  int32_t gotos_applied = 0;
  // The Moves the game has taken account of.
  uint32_t moves_seen = 0;

  void record_position(float x, float y, int32_t now) { shared->record_position(x, y, now, gotos_applied); }
};

}  // namespace qlm::app
