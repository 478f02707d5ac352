/*
 * Turns the frame's input into world angles and a world position, and the player's conditions into
 * a screen filter. Screen directions become world ones by adding the camera's angle. Unstable
 * replaces the results with numbers hashed from the frame clock, so the same millisecond gives the
 * same aim.
 */
#include "frame/frame_aim.hpp"

#include <cmath>
#include <numbers>

namespace qlm::app {

double unstable_unit(uint32_t now_ms, uint32_t seed) {
  const uint32_t mixed = ((now_ms * 0x9E3779B1u) ^ seed) * 0x85EBCA77u;
  return double(mixed >> 8) / double(1u << 24);
}

FrameAim frame_aim(const AimInput& in, const ViewCamera& camera) {
  FrameAim aim;
  const double cx = camera.screen_x, cy = camera.screen_y;
  if (in.wants_to_shoot) {
    if (in.scripted_fire) {
      if (in.aim_auto) {
        aim.shoot = in.auto_aim.has_value();
        aim.shoot_angle = in.auto_aim.value_or(0);
      } else {
        aim.shoot = true;
        aim.shoot_angle = in.aim_angle + camera.angle;
      }
    } else if (!over_side_panel(in.pointer_x, in.pointer_y, in.height, in.panel_x)) {
      aim.shoot = true;
      aim.shoot_angle = camera.angle + std::atan2(in.pointer_y - cy, in.pointer_x - cx);
    }
  }
  const bool unstable = (in.conditions & condition_bit::kUnstable) != 0;
  // Changes only the direction, and only of a shot already decided on; scripted shots are
  // scattered too.
  if (aim.shoot && unstable) aim.shoot_angle = unstable_unit(in.now_ms, 0x9E37) * 2 * std::numbers::pi;

  if (in.ability_pressed) {
    double tx = in.pointer_x, ty = in.pointer_y;
    if (unstable) {
      tx = unstable_unit(in.now_ms, 0x13C6E) * 600 + cx - 300;
      // Spans 325 above to 275 below the camera's point, while x spans 300 either way.
      ty = unstable_unit(in.now_ms, 0x1DAA5) * 600 + cy - 325;
    }
    const double dx = (tx - cx) / camera.tile_size, dy = (ty - cy) / camera.tile_size;
    aim.ability = true;
    // Rotates the screen offset, in tiles, by the camera's angle.
    aim.ability_x = camera.centre_x + camera.cos * dx - camera.sin * dy;
    aim.ability_y = camera.centre_y + camera.sin * dx + camera.cos * dy;
    aim.ability_angle = camera.angle + std::atan2(ty - cy, tx - cx);
  }
  return aim;
}

PostEffect post_effect_for(uint64_t conditions, uint32_t now_ms, double tile_px) {
  if (conditions & condition_bit::kPaused) return {render::PostFilter::Grey, 0};
  if (conditions & condition_bit::kBlind) return {render::PostFilter::Blind, 0};
  if (conditions & condition_bit::kDrunk) {
    // Sways between 10 and 30; the quarter below brings that to 2.5 to 7.5.
    const float sway = std::sin(float(now_ms) / 1000.0f) * 10.0f + 20.0f;
    return {render::PostFilter::Blur, sway * 0.25f * (float(tile_px) / 50.0f)};
  }
  return {};
}

}  // namespace qlm::app
