#include "view/world_view.hpp"

#include "shell/prof.hpp"
#include "view/ground_pass.hpp"

namespace qlm::app {

std::vector<DrawItem> draw_world_view(const ViewParams& view, render::Renderer& renderer, GroundTileCache& ground_tiles) {
  const uint32_t width = renderer.config.width, height = renderer.config.height;
  const double radius = visible_radius(view.camera, width, height);

  draw_ground_pass(view.camera, width, height, radius, view.now, view.world, view.definitions.grounds, view.sprites,
                   ground_tiles, renderer);
  prof_lap("v.ground");

  std::vector<DrawItem> items = build_draw_list(view.camera, radius, view.world, view.definitions, view.shots);
  sort_draw_list(items);
  prof_lap("v.sort");
  return items;
}

}  // namespace qlm::app
