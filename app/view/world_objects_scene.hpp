#pragma once
// Test and benchmark support: a small world on the sample assets with players, monsters, walls,
// connected walls, rocks, shots, particles and labels, and the calls that draw one frame of it.

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/graphics.hpp"
#include "render/gpu_null.hpp"
#include "session/world_texts.hpp"
#include "view/effects.hpp"
#include "view/ground_cache.hpp"
#include "world/world.hpp"

namespace qlm::app::testing {

#ifdef QLM_SOURCE_DIR
// The graphics state over the project's own assets on the null GPU device; none when its start-up
// fails. For the programs that are built with the source folder's path.
inline std::unique_ptr<Graphics> null_device_graphics(uint32_t width, uint32_t height) {
  auto renderer = render::Renderer::create(std::make_unique<render::gpu::NullDevice>(), width, height);
  if (!renderer) return nullptr;
  auto started = start_graphics(std::move(renderer).value(), [] {
    return base::Result<assets::AssetSource, assets::AssetError>(
        assets::AssetSource(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets"));
  });
  if (!started) return nullptr;
  return std::move(started).value();
}
#endif

struct ObjectScenery {
  world::World world;
  Effects effects;  // its particles
  std::vector<FloatingText> floating_texts;
  std::vector<SpeechBalloon> speech_balloons;
};

// A 24 × 24 map of the first ground type with a walled yard, a keep wall, a rock pile, players,
// monsters, shots and labels around the player at (12.5, 12.5).
ObjectScenery make_object_scenery(const data::Definitions& defs);
// A 64 × 64 map with `objects` objects (a tenth each of stone walls, keep walls and rock piles),
// `shots` shots and `particles` particles spread around the player at its centre.
ObjectScenery make_crowd(const data::Definitions& defs, uint32_t objects, uint32_t shots, uint32_t particles);

// Draws the whole world frame (ground, objects, particles, labels) into the renderer's lists.
void draw_scene_frame(Graphics& graphics, GroundTileCache& caches, const ObjectScenery& scenery,
                      uint32_t width, uint32_t height, int32_t now);

}  // namespace qlm::app::testing
