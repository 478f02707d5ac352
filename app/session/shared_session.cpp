#include "session/shared_session.hpp"

#include <algorithm>

#include "base/numbers.hpp"

namespace qlm::app {

SharedSession::SharedSession(world::SessionState state, int32_t frame_now, Clock::time_point frame_at)
    : state_(std::move(state)), frame_now_(frame_now), frame_at_(frame_at) {}

void SharedSession::publish_frame_time(int32_t now, Clock::time_point at) {
  std::lock_guard lock(mutex_);
  frame_now_ = now;
  frame_at_ = at;
}

int32_t SharedSession::frame_time() const {
  std::lock_guard lock(mutex_);
  return frame_now_;
}

int32_t SharedSession::time_at(Clock::time_point at) const {
  std::lock_guard lock(mutex_);
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(at - frame_at_).count();
  // A moment before the frame's (the reader raced the publication) counts as the frame's.
  return base::wrap_add(frame_now_, static_cast<int32_t>(std::clamp<int64_t>(since, 0, INT32_MAX)));
}

void SharedSession::answer(const proto::ServerPacket& packet, int32_t now,
                           std::vector<proto::ClientPacket>& at_once,
                           std::vector<proto::ClientPacket>& later) {
  std::vector<proto::ClientPacket> replies;
  {
    std::lock_guard lock(mutex_);
    world::session_auto_reply(state_, packet, now, replies);
  }
  for (proto::ClientPacket& reply : replies) {
    (std::holds_alternative<proto::client::ShootAck>(reply) ? later : at_once).push_back(std::move(reply));
  }
}

void SharedSession::record_position(float x, float y, int32_t now) {
  std::lock_guard lock(mutex_);
  state_.record_position(x, y, now);
}

std::optional<int32_t> SharedSession::last_move_time() const {
  std::lock_guard lock(mutex_);
  return state_.last_move_time;
}

world::SessionState SharedSession::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

}  // namespace qlm::app
