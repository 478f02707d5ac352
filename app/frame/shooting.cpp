/*
 * Runs the frame's server-bound actions on one clock reading: the view radius report first, then
 * the shot and the ability the aim asks for.
 */
#include "frame/shooting.hpp"

#include <cmath>

#include "base/numbers.hpp"
#include "frame/phases.hpp"

namespace qlm::app {

int32_t reported_view_radius(double view_radius) {
  const int32_t r = base::sat_i32(std::ceil(view_radius));
  if (r < 16) return 15;
  return r > 40 ? 40 : r;
}

void report_view_radius(Game& game, double view_radius, int32_t now) {
  const int32_t r = reported_view_radius(view_radius);
  // The wrapping difference keeps the one-second gap right across the clock's wrap. A change
  // refused here is compared again on the next call, so it is delayed rather than lost.
  if (r == game.view_radius || base::wrap_sub(now, game.view_radius_time) < 1000) return;
  game.connection.send(proto::client::ViewRadius{r});
  game.view_radius = r;
  game.view_radius_time = now;
}

void send_view_radius_shots_and_ability(App& app, FrameValues& frame) {
  if (!app.session || !app.session->world || !app.session->world->player()) return;
  Game& game = *app.session;
  const data::Definitions& defs = app.graphics->definitions;
  const auto now = static_cast<int32_t>(frame.clock.now_ms);
  report_view_radius(game, frame.view_radius, now);
  const FrameAim& aim = frame.aim;
  if (aim.shoot) game.shoot(now, aim.shoot_angle, defs);
  if (aim.ability) game.use_ability(now, aim.ability_x, aim.ability_y, aim.ability_angle, defs);
}

}  // namespace qlm::app
