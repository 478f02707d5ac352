// The local simulation of a game frame: the camera turns, the world moves the player and the
// other objects, and its projectiles and ground damage take their step.

#include "frame/phases.hpp"

namespace qlm::app {

void run_world_step(App& app, FrameValues& frame) {
  Game& game = *app.session;
  if (frame.move.reset_camera) game.camera_angle = kDefaultCameraAngle;
  game.camera_angle += frame.move.rotation * frame.clock.dt_ms * 0.003;
  if (!game.world) return;

  const auto now = static_cast<int32_t>(frame.clock.now_ms);
  const data::Definitions& defs = app.graphics->definitions;
  const world::MoveInput input{frame.move.move_x, frame.move.move_y, game.camera_angle};
  if (const auto moved = game.world->update(now, frame.clock.dt_ms, input, defs)) {
    game.session.record_position(static_cast<float>(moved->first), static_cast<float>(moved->second), now);
  }
  game.world->tick(now, defs);
}

}  // namespace qlm::app
