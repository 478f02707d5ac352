// The effects phase of a game frame: hit sparks, the emitters near the player, the screen shake
// that the view centre takes, and the merchants' labels.

#include "frame/effects_phase.hpp"

#include "frame/phases.hpp"

namespace qlm::app {

void run_effects(App& app, FrameValues& frame) {
  Game& game = *app.session;
  Graphics& graphics = *app.graphics;
  const data::Definitions& defs = graphics.definitions;
  const auto now = static_cast<int32_t>(frame.clock.now_ms);
  burst_hit_sparks(app.effects, graphics.sprites, defs);
  if (game.world) {
    if (const world::WorldObject* player = game.world->player()) {
      run_emitters(app.effects, *game.world, defs, graphics.sprites, frame.clock.dt_ms, player->x, player->y);
    }
  }
  std::tie(frame.shake_x, frame.shake_y) = app.effects.shake_offset(now);
  if (game.world) show_merchant_labels(game, defs, now);
}

}  // namespace qlm::app
