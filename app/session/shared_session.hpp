#pragma once
// The session's protocol state for one connection, shared by the connection's reader, which
// answers the server's packets the moment they arrive, and the game thread, which reports the
// player's moves and publishes its frame time. A small lock guards it; neither side holds it
// for longer than one packet's answer.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "proto/client_packet.hpp"
#include "proto/server_packet.hpp"
#include "world/session_state.hpp"

namespace qlm::app {

class SharedSession {
 public:
  using Clock = std::chrono::steady_clock;

  // `frame_now` at `frame_at`: where the clock stands until the game publishes its first frame.
  SharedSession(world::SessionState state, int32_t frame_now, Clock::time_point frame_at);

  // The game thread, once a frame: the frame's time and the moment it stands for.
  void publish_frame_time(int32_t now, Clock::time_point at);
  // The last published frame time.
  int32_t frame_time() const;
  // The application clock at `at`: the last frame time moved on by the milliseconds since.
  int32_t time_at(Clock::time_point at) const;

  // The automatic replies of one packet, in arrival order. The replies that depend on the world
  // (shot acknowledgements, whose time tells whether the shooter was known) go to `later` for
  // the game; every other one to `at_once`.
  void answer(const proto::ServerPacket& packet, int32_t now, std::vector<proto::ClientPacket>& at_once,
              std::vector<proto::ClientPacket>& later);

  // The player's object moved (see world::SessionState::record_position).
  void record_position(float x, float y, int32_t now);
  std::optional<int32_t> last_move_time() const;
  // A copy of the state, for a new connection or a look.
  world::SessionState state() const;

 private:
  mutable std::mutex mutex_;
  world::SessionState state_;
  int32_t frame_now_;
  Clock::time_point frame_at_;
};

// The game thread's hold on the session state of its current connection.
struct SessionHold {
  std::shared_ptr<SharedSession> shared;
  // The last map information the game has acted on, in the order of the packets.
  std::optional<proto::server::MapInfo> map_info;

  void record_position(float x, float y, int32_t now) { shared->record_position(x, y, now); }
};

}  // namespace qlm::app
