#pragma once
// One frame of the world view: the record the frame driver builds every frame and the phases that
// draw the world from it into the renderer's lists. Nothing here lives across frames except the
// caches it is handed.

#include <cstdint>
#include <vector>

#include "data/definitions.hpp"
#include "gfx/sprites.hpp"
#include "render/renderer.hpp"
#include "view/camera.hpp"
#include "view/draw_list.hpp"
#include "view/ground_cache.hpp"
#include "world/world.hpp"

namespace qlm::app {

struct ViewParams {
  ViewCamera camera;  // already snapped
  const Sprites& sprites;
  const data::Definitions& definitions;
  const world::World& world;
  int32_t now = 0;  // ms since the start of the run
  float player_opacity = 1;  // other players
  float pet_opacity = 1;     // other players' pets
  ShotFilter shots;
  bool shadows = true;
  bool health_bars = true;
  bool speech_balloons_on = true;
  bool damage_numbers = true;
  bool hallucinating = false;  // the player's own object is Hallucinating
};

// The ground pass, then the draw list built and sorted; returns the sorted list for the object
// passes that follow. Each phase ends with its profiler lap.
std::vector<DrawItem> draw_world_view(const ViewParams& view, render::Renderer& renderer, GroundTileCache& ground_tiles);

}  // namespace qlm::app
