#pragma once
// Test and benchmark support: a small world on the sample assets with players, monsters, walls,
// connected walls, rocks, shots, particles and labels, and the calls that draw one frame of it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/graphics.hpp"
#include "view/label_passes.hpp"
#include "view/object_passes.hpp"

namespace qlm::app::testing {

// The field names the visual effects use for a particle.
struct SceneParticleFrame {
  render::SpriteRect rect;
  float width = 0, height = 0;
  int32_t duration = 0;
};
struct SceneParticleAnimation {
  std::vector<SceneParticleFrame> frames;
  bool bottom_anchor = false;
};
struct SceneParticle {
  std::optional<SceneParticleAnimation> animation;
  uint32_t kind = 0;
  double x = 0, y = 0, z = 0;
  double size = 0;
  uint32_t colour = 0;
  int32_t life = 0, remaining = 0;
  float alpha = 1;
};

struct ObjectScenery {
  world::World world;
  std::vector<SceneParticle> particles;
  std::vector<std::string> texts;
  std::vector<FloatingLabel> floating;
  std::vector<BalloonLabel> balloons;
  uint32_t player_id = 1;
};

// A 24 × 24 map of the first ground type with a walled yard, a keep wall, a rock pile, players,
// monsters, shots and labels around the player at (12.5, 12.5).
ObjectScenery make_object_scenery(const data::Definitions& defs);
// `scale` copies of every movable thing (objects, shots, particles) spread over a larger map.
ObjectScenery make_crowd(const data::Definitions& defs, uint32_t objects, uint32_t shots, uint32_t particles);

// Draws the whole world frame (ground, objects, particles, labels) into the renderer's lists.
void draw_scene_frame(Graphics& graphics, const ObjectScenery& scenery, ObjectPassState& state, uint32_t width,
                      uint32_t height, int32_t now);

}  // namespace qlm::app::testing
