#pragma once
// The frame's aim for shooting and the ability, the condition-driven screen filter, and the
// pseudo-random numbers that Unstable draws from the frame clock.

#include <cstdint>
#include <optional>

#include "render/frame_lists.hpp"
#include "view/camera.hpp"

namespace qlm::app {

// Condition bits of `WorldObject::conditions` that the frame reads.
namespace condition_bit {
inline constexpr uint64_t kBlind = uint64_t{1} << 7;          // condition 8
inline constexpr uint64_t kHallucinating = uint64_t{1} << 8;  // condition 9
inline constexpr uint64_t kDrunk = uint64_t{1} << 9;          // condition 10
inline constexpr uint64_t kPaused = uint64_t{1} << 20;        // condition 21
inline constexpr uint64_t kUnstable = uint64_t{1} << 29;      // condition 30
}  // namespace condition_bit

struct FrameAim {
  bool shoot = false;
  double shoot_angle = 0;  // world radians
  bool ability = false;
  double ability_x = 0, ability_y = 0;  // world units
  double ability_angle = 0;
};

// A number in [0, 1) that changes every millisecond: ((now × 0x9E3779B1) ^ seed) × 0x85EBCA77 in
// wrapping 32-bit arithmetic, shifted right by 8 and divided by 2^24.
double unstable_unit(uint32_t now_ms, uint32_t seed);

// What the aim is computed from. The camera is the snapped one of the frame.
struct AimInput {
  bool wants_to_shoot = false;     // the button held on the world (no drag) or fire_held
  bool scripted_fire = false;      // the --hold fire step
  bool aim_auto = false;           // --aim auto
  double aim_angle = 0;            // --aim's fixed angle (radians)
  std::optional<double> auto_aim;  // the angle to the nearest enemy, when there is one
  bool ability_pressed = false;    // useSpecial was pressed this frame
  double pointer_x = 0, pointer_y = 0;
  float height = 1, panel_x = 0;  // of the frame layout
  uint64_t conditions = 0;        // the player's
  uint32_t now_ms = 0;
};

FrameAim frame_aim(const AimInput& input, const ViewCamera& camera);

struct PostEffect {
  render::PostFilter filter = render::PostFilter::None;
  float radius = 0;  // used only by the blur
};

// First match: Paused turns the world grey, Blind near black, Drunk blurs it with a radius that
// sways between 2.5 and 7.5 pixels at the base tile size.
PostEffect post_effect_for(uint64_t conditions, uint32_t now_ms, double tile_px);

// Whether the pointer is over the side panel: above the window's bottom and right of its edge.
inline bool over_side_panel(double x, double y, float height, float panel_x) {
  return static_cast<float>(y) < height && static_cast<float>(x) >= panel_x;
}

}  // namespace qlm::app
