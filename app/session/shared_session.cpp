#include "session/shared_session.hpp"

#include <vector>

namespace qlm::app {

void SharedSession::answer(const proto::ServerPacket& packet, int32_t now, const net::AnswerQueue& send) {
  std::lock_guard lock(mutex_);
  if (retired_) return;
  std::vector<proto::ClientPacket> replies;
  world::session_answer(state_, packet, now, replies);
  for (const proto::ClientPacket& reply : replies) {
    if (std::holds_alternative<proto::client::ShootAck>(reply)) continue;
    if (std::holds_alternative<proto::client::Move>(reply)) ++moves_sent_;
    send(reply);
  }
  // The server sends the client elsewhere: whatever still comes on this connection is late.
  if (std::holds_alternative<proto::server::Reconnect>(packet)) retired_ = true;
}

void SharedSession::retire() {
  std::lock_guard lock(mutex_);
  retired_ = true;
}

void SharedSession::take_character_request(const net::AnswerQueue& send) {
  std::lock_guard lock(mutex_);
  if (retired_) return;
  if (std::optional<proto::ClientPacket> request = world::take_character_request(state_)) send(*request);
}

void SharedSession::record_position(float x, float y, int32_t now, int32_t gotos_applied) {
  std::lock_guard lock(mutex_);
  state_.record_position(x, y, now, gotos_applied);
}

std::optional<int32_t> SharedSession::last_move_time() const {
  std::lock_guard lock(mutex_);
  return state_.last_move_time;
}

uint32_t SharedSession::moves_sent() const {
  std::lock_guard lock(mutex_);
  return moves_sent_;
}

world::SessionState SharedSession::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

}  // namespace qlm::app
