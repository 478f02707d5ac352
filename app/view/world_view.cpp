#include "view/world_view.hpp"

#include <vector>

#include "gfx/graphics.hpp"
#include "shell/prof.hpp"
#include "view/ground_pass.hpp"
#include "view/label_passes.hpp"
#include "view/object_passes.hpp"

namespace qlm::app {

void draw_world_view(const ViewParams& view, Graphics& graphics) {
  render::Renderer& renderer = graphics.renderer;
  const uint32_t width = renderer.config.width, height = renderer.config.height;
  const double radius = visible_radius(view.camera, width, height);

  draw_ground_pass(view.camera, width, height, radius, view.now, view.world, view.definitions.grounds, view.sprites,
                   graphics.ground_tiles, renderer);
  prof_lap("v.ground");

  WorldViewScratch& scratch = graphics.ground_tiles.scratch;
  std::vector<DrawItem>& items = scratch.items;
  build_draw_list(view.camera, radius, view.world, view.definitions, view.shots, items);
  sort_draw_list(items, scratch.sort);
  prof_lap("v.sort");

  const ObjectScene scene{view, renderer, graphics.redraw, graphics.ground_tiles};
  const std::span<const AnchoredObject> anchors = draw_object_passes(scene, items, graphics.shadow);
  prof_lap("v.objects");

  draw_particles(view.camera, renderer, view.effects.particles);
  prof_lap("v.particles");

  const LabelPainter painter{renderer,       graphics.sprites, graphics.fonts, graphics.glyphs,
                             graphics.redraw, static_cast<float>(view.camera.tile_size / 50), view.now};
  const LabelInputs labels{anchors, items};
  draw_condition_icon_pass(painter, labels);
  prof_lap("v.icons");
  draw_health_bar_pass(scene, painter, labels);
  prof_lap("v.hp");
  draw_text_pass(scene, painter, labels);
  prof_lap("v.text");
}

}  // namespace qlm::app
