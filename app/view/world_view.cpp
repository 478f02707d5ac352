/*
 * Paints one frame back to front, so each pass covers what the earlier ones drew. The item list,
 * built and sorted once, serves both the object passes and the label passes. The object passes
 * also return the anchors the labels hang on, so they must run before any label pass.
 */
#include "view/world_view.hpp"

#include <vector>

#include "base/prof.hpp"
#include "gfx/graphics.hpp"
#include "view/ground_cache.hpp"
#include "view/ground_pass.hpp"
#include "view/label_passes.hpp"
#include "view/object_passes.hpp"

namespace qlm::app {

void draw_world_view(const ViewParams& view, Graphics& graphics, GroundTileCache& caches) {
  render::Renderer& renderer = graphics.renderer;
  const uint32_t width = renderer.config.width, height = renderer.config.height;
  // Ground and draw list share this radius, so both cover the same area around the camera.
  const double radius = visible_radius(view.camera, width, height);

  draw_ground_pass(view.camera, width, height, radius, view.now, view.world, view.definitions.grounds,
                   view.sprites, caches, renderer);
  base::prof_lap("v.ground");

  WorldViewScratch& scratch = caches.scratch;
  std::vector<DrawItem>& items = scratch.items;
  build_draw_list(view.camera, radius, view.world, view.definitions, view.shots, items);
  sort_draw_list(items, scratch.sort);
  base::prof_lap("v.sort");

  const ObjectScene scene{view, renderer, graphics.redraw, caches};
  const std::span<const AnchoredObject> anchors = draw_object_passes(scene, items, graphics.shadow);
  base::prof_lap("v.objects");

  draw_particles(view.camera, renderer, view.effects.particles);
  base::prof_lap("v.particles");

  // The scale is relative to a tile size of 50: 50 gives 1, 75 gives 1.5.
  const LabelPainter painter{renderer,       graphics.sprites, graphics.fonts, graphics.glyphs,
                             graphics.redraw, static_cast<float>(view.camera.tile_size / 50), view.now};
  const LabelInputs labels{anchors, items};
  draw_condition_icon_pass(painter, labels);
  base::prof_lap("v.icons");
  draw_health_bar_pass(scene, painter, labels);
  base::prof_lap("v.hp");
  draw_text_pass(scene, painter, labels);
  base::prof_lap("v.text");
}

}  // namespace qlm::app
