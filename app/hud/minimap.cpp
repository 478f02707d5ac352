/*
 * Works out which part of the map the minimap shows and draws it: ground and square-filling
 * objects as coloured bands, dots for other objects, the player's marker, the map's name and the
 * zoom buttons. minimap_view turns the player's place and the zoom index into a view, and the
 * later steps place things by that view. MinimapColourCache carries state from frame to frame:
 * colours by type, the sprites of the last tile picture and the dots. objects_of has to run before
 * the grid is filled and before the dots are drawn, because it leaves the fills and the dots in
 * that cache.
 */
#include "hud/minimap.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "base/numbers.hpp"
#include "data/definitions.hpp"
#include "gfx/lookups.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "hud/side_panel_model.hpp"
#include "hud/type_lookup.hpp"
#include "render/renderer.hpp"
#include "view/kept_pass_draw.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

// Side of the square view in pixels at interface scale 1.
constexpr float kViewSize = 186;
constexpr uint32_t kNameColour = 0xF1ECFF;

// The most frequent opaque colour of a sheet region, clipped to its sheet; none without the sheet.
std::optional<uint32_t> region_colour(const Sprites& sprites, const std::optional<SheetRegion>& region) {
  // A region may name a sheet that is not loaded; the index is checked before the sheet is
  // touched.
  if (!region || region->sheet >= sprites.sheets.size()) return std::nullopt;
  const Image& sheet = sprites.sheets[region->sheet].image;
  return dominant_colour(crop_clamped(sheet, region->x, region->y, region->w, region->h));
}

// The classes whose minimap colour comes from the top texture when they have one.
bool is_wall_class(data::ObjectClass c) {
  using data::ObjectClass;
  return c == ObjectClass::Wall || c == ObjectClass::ConnectedWall || c == ObjectClass::CaveWall ||
         c == ObjectClass::DoubleWall;
}

// Floor division for a positive divisor.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// Pixels per tile at interface scale 1, closest first: 4, halved while it stays above the fitting
// level, then the fitting level itself. A map of 2048 by 2048 fits at about 0.09, which gives 4,
// 2, 1, 0.5, 0.25, 0.125 and 0.09. The list is never empty, which minimap_view relies on.
std::vector<float> minimap_zoom_levels(int32_t map_width, int32_t map_height) {
  // A side of zero or less counts as 1, so the division below stays finite.
  const float w = map_width < 2 ? 1.0f : static_cast<float>(map_width);
  const float h = map_height < 2 ? 1.0f : static_cast<float>(map_height);
  // The larger ratio wins, so the shorter side of the map fills the view: 100 by 200 tiles give
  // 1.86, and the longer side reaches beyond it.
  const float fit = std::max(kViewSize / w, kViewSize / h);
  std::vector<float> levels;
  for (float level = 4; level > fit && levels.size() < 8; level /= 2) levels.push_back(level);
  // A small map would fit at more than 4, say 6.2 for 30 tiles; the limit makes 4 its single
  // level.
  levels.push_back(std::min(fit, 4.0f));
  return levels;
}

// The view follows the player but stops at the map's edges. On a side of 256 tiles at level 1 the
// view spans 186, so its centre stays between 93 and 163: a player at 10 gets 93 and one at 250
// gets 163.
MinimapView minimap_view(float ui, float panel_x, int32_t map_width, int32_t map_height, double player_x,
                         double player_y, uint32_t zoom_index) {
  const std::vector<float> levels = minimap_zoom_levels(map_width, map_height);
  // The zoom index may come from a larger map with more levels; beyond the end it means the last
  // level.
  const float level = levels[std::min<size_t>(zoom_index, levels.size() - 1)];
  const double span = kViewSize / level, half = span / 2;
  const auto centre = [&](int32_t side, double player) {
    // A side that fits whole is centred. The test also keeps the clamp below valid, since its
    // lower bound would exceed the upper one when the span is larger than the side.
    if (span >= side) return side / 2.0;
    return std::clamp(player, half, side - half);
  };
  MinimapView view;
  view.centre_x = centre(map_width, player_x);
  view.centre_y = centre(map_height, player_y);
  view.x = panel_x + 7 * ui;
  view.y = 7 * ui;
  view.w = view.h = kViewSize * ui;
  // Screen pixels per tile, with the interface scale included.
  view.scale = level * ui;
  return view;
}

// Map position to screen position. The result is not limited to the view: draw_dots pins what lies
// outside.
MinimapPoint minimap_point(const MinimapView& view, double x, double y) {
  const double cx = view.x + view.w / 2.0, cy = view.y + view.h / 2.0;
  return {static_cast<float>(cx + view.scale * (x - view.centre_x)),
          static_cast<float>(cy + view.scale * (y - view.centre_y))};
}

// A colour given in the definition comes before one taken from the texture; an unknown type or a
// missing texture gives black.
uint32_t minimap_object_colour(MinimapColourCache& cache, const Sprites& sprites,
                               const data::Definitions& definitions, uint16_t type) {
  if (const auto it = cache.objects.find(type); it != cache.objects.end()) return it->second;
  uint32_t colour = 0;
  if (const data::ObjectDef* def = definitions.object(type)) {
    if (def->color) {
      colour = *def->color;
    } else {
      // A wall without a top texture falls back on its ordinary one.
      const data::TextureRef& texture =
          is_wall_class(def->object_class) && def->top ? *def->top : def->texture;
      colour = region_colour(sprites, first_texture_region(sprites, texture)).value_or(0);
    }
  }
  // Black for an unknown type is remembered too. Entries are not refreshed here, so a cache must
  // not outlive the sprites and definitions it was filled from.
  cache.objects.emplace(type, colour);
  return colour;
}

// Called for sampled tiles by the thousand, so the answer comes from a flat table with one entry
// for each 16-bit type. The grounds map behind it is asked before the definitions, so a colour
// already there wins over the definition's.
uint32_t minimap_ground_colour(MinimapColourCache& cache, const Sprites& sprites,
                               const data::Definitions& definitions, uint16_t type) {
  // Made on first use; -1 marks a type not worked out yet.
  if (cache.ground_table.empty()) cache.ground_table.assign(65536, -1);
  if (const int32_t known = cache.ground_table[type]; known != -1) return static_cast<uint32_t>(known);
  uint32_t colour = 0;
  if (const auto it = cache.grounds.find(type); it != cache.grounds.end()) {
    colour = it->second;
  } else if (const data::GroundDef* def = definitions.ground(type)) {
    colour = def->color ? *def->color
                        : region_colour(sprites, first_texture_region(sprites, def->texture)).value_or(0);
  }
  cache.grounds[type] = colour;
  // Cut to 24 bits, so a stored colour can never be -1. The return value is cut the same way, so
  // the first call and later ones agree.
  cache.ground_table[type] = static_cast<int32_t>(colour & 0xFFFFFF);
  return colour & 0xFFFFFF;
}

namespace {

// The sampled tiles around the view's centre, with the colours of the square-filling objects on
// them (-1 where there is none).
struct SampleGrid {
  // Sampling starts reach tiles before the base tile and takes n tiles in each direction, step
  // tiles apart.
  int64_t step = 1, reach = 0, base_x = 0, base_y = 0, n = 0;
  float cell = 0;
  // Row by row, n to a row. The wider type holds any 32-bit colour beside the -1.
  std::vector<int64_t> objects;

  // At 0.5 pixels per tile and a view of 186 pixels, step is 4, a cell is 2 pixels wide, reach is
  // 186 + 4 = 190 and n is 380 / 4 + 1 = 96.
  explicit SampleGrid(const MinimapView& view) {
    // Skips tiles so that a cell is at least about two pixels wide, which bounds the number of
    // cells when zoomed far out.
    step = std::max<int64_t>(static_cast<int64_t>(std::ceil(2.0f / view.scale)), 1);
    cell = static_cast<float>(step) * view.scale;
    // The extra step makes up for the base being rounded down by up to step - 1 tiles, which would
    // leave a gap at the far edge.
    reach = static_cast<int64_t>(std::ceil((view.w / 2) / view.scale)) + step;
    // Rounding to a multiple of step keeps the same tiles sampled while the view moves. Sampling
    // from the exact centre would pick other tiles at each move, and the picture would flicker.
    // Plain division would round a negative centre towards zero; floor_div gives -2 for -5 / 4.
    base_x = step * floor_div(base::sat_i64(std::floor(view.centre_x)), step);
    base_y = step * floor_div(base::sat_i64(std::floor(view.centre_y)), step);
    n = (2 * reach) / step + 1;
  }

  // The cell that a square-filling object colours, when it stands on a sampled tile of the grid.
  // The object stands inside the map (see objects_of).
  std::optional<size_t> cell_of(const world::WorldObject& object) const {
    // Counted from the first sampled tile, so a multiple of step means a sampled one.
    const int64_t ox = static_cast<int64_t>(std::floor(object.x)) + reach - base_x;
    const int64_t oy = static_cast<int64_t>(std::floor(object.y)) + reach - base_y;
    // An object between two sampled tiles colours nothing here, even though its cell covers that
    // spot on the screen.
    if (ox < 0 || oy < 0 || ox % step != 0 || oy % step != 0 || ox / step >= n || oy / step >= n) {
      return std::nullopt;
    }
    return static_cast<size_t>(oy / step * n + ox / step);
  }

  // A later object on the same cell wins.
  void fill(std::span<const MinimapGridFill> fills) {
    // Resets the whole grid as well, so no colour from an earlier fill stays behind.
    objects.assign(static_cast<size_t>(n * n), -1);
    for (const MinimapGridFill& f : fills) objects[f.cell] = f.colour;
  }
};

// What the minimap draws for objects of one type: the colour a square-filling one gives its
// grid cell, and the colour of the dot of any other object than the player.
struct TypeFacts {
  // Both may be set: a portal that is static and fills its square colours its cell and gets a dot.
  std::optional<uint32_t> fill;
  std::optional<uint32_t> dot;
};

// An unknown type, or one marked to stay off the minimap, yields neither colour.
TypeFacts type_facts(const data::ObjectDef* def, uint16_t type, MinimapColourCache& cache, const Sprites& sprites,
                     const data::Definitions& definitions) {
  TypeFacts facts;
  if (!def || def->no_mini_map) return facts;
  if (def->static_object && def->occupy_square) facts.fill = minimap_object_colour(cache, sprites, definitions, type);
  // The first match decides: players yellow, portals blue, then characters, red for enemies and
  // their own colour otherwise. Objects of other kinds get no dot.
  if (def->player)
    facts.dot = 0xFFFF00;
  else if (def->object_class == data::ObjectClass::Portal || def->object_class == data::ObjectClass::GuildHallPortal)
    facts.dot = 0x0000FF;
  else if (def->object_class == data::ObjectClass::Character)
    facts.dot = def->enemy ? 0xFF0000 : minimap_object_colour(cache, sprites, definitions, type);
  return facts;
}

// The facts of the types met in one pass over the objects, each worked out once.
auto type_facts_lookup(MinimapColourCache& cache, const Sprites& sprites, const data::Definitions& definitions) {
  return TypeMemo([&cache, &sprites, &definitions](uint16_t type) {
    return type_facts(definitions.object(type), type, cache, sprites, definitions);
  });
}

// Joins neighbouring cells of one colour in a row into a single band, which saves rectangles. A
// row of A, A, B, unknown, B gives three bands: the unknown tile parts the two B cells.
std::vector<MinimapRun> runs_of(const SampleGrid& grid, const MinimapView& view, const world::World& world,
                                MinimapColourCache& cache, const Sprites& sprites,
                                const data::Definitions& definitions) {
  const float scale = view.scale, cell = grid.cell;
  const int64_t step = grid.step, reach = grid.reach, base_x = grid.base_x, base_y = grid.base_y, n = grid.n;
  const std::vector<int64_t>& objects = grid.objects;
  std::vector<MinimapRun> runs;
  const double centre_x = view.x + view.w / 2.0, centre_y = view.y + view.w / 2.0;
  for (int64_t row = 0; row < n; ++row) {
    const int64_t ty = base_y - reach + row * step;
    const float top = static_cast<float>(centre_y + static_cast<double>(ty - view.centre_y) * scale);
    // Cuts the row's band to the view, as the columns are cut below.
    const float y0 = std::max(top, view.y), y1 = std::min(top + cell, view.y + view.h);
    // The sampled rows reach past the view; a band outside it would turn into a rectangle of
    // negative height drawn over the panel beside the map.
    if (!(y1 > y0)) continue;
    std::optional<MinimapRun> run;
    // Harmless when no band is open, so it can be called at each break.
    const auto end_run = [&] {
      if (run) runs.push_back(*run);
      run.reset();
    };
    for (int64_t col = 0; col < n; ++col) {
      const int64_t tx = base_x - reach + col * step;
      const float left = static_cast<float>(centre_x + static_cast<double>(tx - view.centre_x) * scale);
      const float x0 = std::max(left, view.x), x1 = std::min(left + cell, view.x + view.w);
      const bool inside = tx >= 0 && ty >= 0 && tx < world.width && ty < world.height;
      // Index 0 is a filler for a tile off the map; the test below looks at inside first, so it is
      // never read.
      const size_t index =
          inside ? world.square_index(static_cast<int32_t>(tx), static_cast<int32_t>(ty)) : 0;
      // Nothing is drawn for unknown tiles, so the dark backdrop shows through.
      if (!inside || !world.known[index] || !(x1 > x0)) {
        end_run();
        continue;
      }
      // The colour of a square-filling object hides the ground under it.
      const int64_t object = objects[static_cast<size_t>(row * n + col)];
      const uint32_t colour =
          object >= 0 ? static_cast<uint32_t>(object)
                      : minimap_ground_colour(cache, sprites, definitions, world.ground_types[index]);
      // The edges are compared exactly. Where rounding makes them differ, a new band starts at its
      // own edge, which costs one more rectangle.
      if (run && run->colour == colour && run->x1 == x0) {
        run->x1 = x1;
        continue;
      }
      end_run();
      run = MinimapRun{x0, y0, x1, y1, colour};
    }
    // Closes the last band of the row, which would be lost otherwise; no band runs on into the
    // next row.
    end_run();
  }
  return runs;
}

// One pass over the objects finds the tile grid's square-filling objects (into the memo's next
// fills) and the dots. An object the server placed off the map, or at no number, shows nowhere.
void objects_of(const SampleGrid& grid, const MinimapView& view, const world::World& world,
                MinimapColourCache& cache, const Sprites& sprites, const data::Definitions& definitions) {
  std::vector<MinimapGridFill>& fills = cache.tiles.next_fills;
  // Clearing keeps the memory from the last frame, for the dots below as well.
  fills.clear();
  std::vector<MinimapDot>& dots = cache.dots;
  dots.clear();
  auto facts_of = type_facts_lookup(cache, sprites, definitions);
  for (const auto& [id, object] : world.objects) {
    if (!world.on_map(object.x, object.y)) continue;
    const TypeFacts& facts = facts_of(object.type);
    if (facts.fill)
      if (const std::optional<size_t> cell = grid.cell_of(object)) fills.push_back({*cell, *facts.fill});
    // The player gets a marker of its own in draw_minimap. Its cell colour, if it has one, has
    // been added above.
    if (!facts.dot || id == world.player_id) continue;
    const MinimapPoint p = minimap_point(view, object.x, object.y);
    dots.push_back({p.x, p.y, *facts.dot});
  }
}

// Dots beyond the view are pinned to its border.
void draw_dots(render::Renderer& renderer, const MinimapView& view, float s, MinimapColourCache& cache) {
  // The pinned dots are the inputs the kept pass is held by, so they are put together anew on each
  // call.
  KeptPass<MinimapDot>& kept = cache.kept_dots;
  std::vector<MinimapDot>& pinned = kept.inputs;
  pinned.clear();
  // Two units is half a dot's side, so a pinned dot lies wholly inside the view.
  const float left = view.x + 2 * s, right = view.x + view.w - 2 * s;
  const float top = view.y + 2 * s, bottom = view.y + view.h - 2 * s;
  for (const MinimapDot& dot : cache.dots)
    pinned.push_back({std::clamp(dot.x, left, right), std::clamp(dot.y, top, bottom), dot.colour});
  const render::SpriteRect& w = renderer.white;  // a block of two by two texels
  // Packs the white block's place into one number, so that a block at another place in the atlas
  // gives another value: page 1, x 2, y 3 and a size of 2 by 2 give 0x0001000200030202.
  const uint64_t white = uint64_t{w.page} << 48 | uint64_t{w.x} << 32 | uint64_t{w.y} << 16 |
                         uint64_t{w.w & 0xFFu} << 8 | (w.h & 0xFFu);
  draw_kept_pass(kept, renderer, s, white, [&] {
    for (const MinimapDot& dot : pinned)
      renderer.fill_rect(dot.x - 2 * s, dot.y - 2 * s, 4 * s, 4 * s, dot.colour, 1);
  });
}

}  // namespace

// The same steps as in draw_minimap, but always worked out afresh. It overwrites the cache's next
// fills and dots and leaves the kept tile picture alone.
std::vector<MinimapRun> minimap_tile_runs(const MinimapView& view, const world::World& world,
                                          MinimapColourCache& cache, const Sprites& sprites,
                                          const data::Definitions& definitions) {
  SampleGrid grid(view);
  objects_of(grid, view, world, cache, sprites, definitions);
  grid.fill(cache.tiles.next_fills);
  return runs_of(grid, view, world, cache, sprites, definitions);
}

// A negative step goes towards index 0, the closest level; any other goes towards the last. With
// three levels, index 2 allows zooming in but not out. A count of zero allows no step out.
bool minimap_zoom_enabled(int32_t step, uint32_t zoom_index, size_t level_count) {
  if (step < 0) return zoom_index != 0;
  return size_t{zoom_index} + 1 < level_count;
}

// Later parts cover earlier ones, so the order of drawing matters: frame, tiles, dots, player,
// name, buttons.
void draw_minimap(UiCtx& ui, const MinimapDrawInput& in, MinimapColourCache& cache) {
  const MinimapView& view = in.view;
  const world::World& world = in.world;
  render::Renderer& renderer = ui.renderer;
  // Border width, at least one pixel so that it does not vanish at small scales.
  const float s = in.ui, lw = std::max(s, 1.0f);
  const UiRect box{view.x, view.y, view.w, view.h};

  const UiRect frame{box.x - 3 * s, box.y - 3 * s, box.w + 6 * s, box.h + 6 * s};
  draw_soft_shadow(renderer, box, 6 * s, 6 * s, 0.0816667f, rounded_rect_cover(frame, 7 * s));
  draw_rounded_rect(renderer, frame, 7 * s, 0x44365F, 1, 0x332947, 1);
  // Inset by the border width, so a rim of the frame stays visible. This dark fill is also what
  // unknown tiles look like.
  draw_rounded_rect(renderer,
                    {box.x - 3 * s + lw, box.y - 3 * s + lw, box.w + 6 * s - 2 * lw, box.h + 6 * s - 2 * lw},
                    std::max(7 * s - lw, 0.0f), 0x1B1B1B, 1, 0x1B1B1B, 1);

  // The tiles go first.
  SampleGrid grid(view);
  MinimapTileMemo& memo = cache.tiles;
  // Runs each frame even when the tiles are reused: the dots move, and the fills are needed to
  // tell whether the kept picture still holds.
  objects_of(grid, view, world, cache, ui.sprites, ui.definitions);
  std::vector<MinimapGridFill>& fills = memo.next_fills;
  // What the tile picture depends on besides the fills. The place of the white block and the page
  // size belong to it because the kept sprites refer to the atlas. Changed squares enter by their
  // number, so a change to the ground has to alter that count to be noticed.
  const MinimapTileMemo::Key key{view, world.serial, world.changed_squares.size(), world.width, world.height,
                                 renderer.white, renderer.page_size};
  if (memo.valid && memo.key == key && memo.fills == fills) {
    renderer.push_sprites(memo.records, memo.group);
  } else {
    grid.fill(fills);
    // Marks where the tile sprites begin, so that the frame's sprites before them are not copied
    // into the memo.
    const size_t first = renderer.instance_count();
    for (const MinimapRun& run : runs_of(grid, view, world, cache, ui.sprites, ui.definitions))
      renderer.fill_rect(run.x0, run.y0, run.x1 - run.x0, run.y1 - run.y0, run.colour, 1);
    memo.records.assign(renderer.instances.begin() + first, renderer.instances.end());
    // Eight pages make a group: page 10 gives group 1.
    memo.group = static_cast<uint16_t>(renderer.white.page >> 3);
    memo.key = key;
    // The swap hands the old buffer back for the next frame's fills; objects_of clears it before
    // use.
    memo.fills.swap(fills);
    memo.valid = true;
  }
  draw_dots(renderer, view, s, cache);

  if (const world::WorldObject* player = world.player()) {
    const MinimapPoint p = minimap_point(view, player->x, player->y);
    // The marker's picture; without it, or its sheet, the player becomes a small blue square.
    const auto cell = image_set_cell_region(ui.sprites, "lofiInterface", 54);
    const auto rect = cell ? sheet_atlas_rect(ui.sprites.sheets, *cell) : std::nullopt;
    // Multiplies red and green by zero, so the marker keeps its shape and shows in blue.
    const render::ColourTransform blue_only{{0, 0, 1, 1}, {0, 0, 0}};
    if (rect) {
      const float c = static_cast<float>(std::cos(in.camera_angle)),
                  sn = static_cast<float>(std::sin(in.camera_angle));
      // The sprite's width and height as vectors turned by the camera angle, 8 by 32 units; at
      // angle 0 they are (8, 0) and (0, 32) times the scale.
      const std::array<float, 4> axes{8 * s * c, 8 * s * sn, -32 * s * sn, 32 * s * c};
      // The quad starts at a corner, so half of both axes is taken off to put its middle on the
      // player. At angle 0 and scale 1 that is 4 to the left and 16 up.
      const render::QuadTransform quad{{p.x - (axes[0] + axes[2]) / 2, p.y - (axes[1] + axes[3]) / 2}, axes};
      renderer.push_sprite(*rect, {0, 0, 1, 1}, quad, blue_only, render::SpriteFilter::None);
    } else {
      renderer.fill_rect(p.x - 2 * s, p.y - 2 * s, 4 * s, 4 * s, 0x0000FF, 1);
    }
  }

  if (!world.name.empty()) {
    const float size = ui_text_px(11, s);
    draw_shadowed_text(ui, world.name, view.x + 5 * s, view.y + view.h - 1.3f * size - 2 * s, size, 1,
                       kNameColour);
  }

  // Must come from the same map size as the view, or a button could look usable at the last level.
  const size_t level_count = minimap_zoom_levels(world.width, world.height).size();
  const float label_size = ui_text_px(13, s);
  // The regions may hold other panel actions too; those are passed over.
  for (const PanelHitRegion& region : in.regions) {
    if (region.action.tag != PanelActionTag::MinimapZoom) continue;
    const bool enabled = minimap_zoom_enabled(region.action.step, in.zoom_index, level_count);
    const bool hovered = rect_contains(region.rect, in.pointer_x, in.pointer_y);
    // A button that can do nothing does not light up under the pointer.
    const uint32_t body = enabled && hovered ? 0x4A3A6A : 0x221A36;
    const float alpha = enabled ? 0.9f : 0.45f;
    draw_rounded_rect(renderer, region.rect, 4 * s, body, alpha, body, alpha);
    // A negative step leads to a closer level, hence the plus sign.
    const std::string_view label = region.action.step < 0 ? "+" : "-";
    // Measured with the same size and weight as the label is drawn with, so that it sits in the
    // middle of the button.
    const float width = text_advance(ui.glyphs, ui.fonts, renderer, label, pixel_size(label_size), 1);
    draw_shadowed_text(ui, label, region.rect.x + (region.rect.w - width) / 2,
                       region.rect.y + (region.rect.h - 1.22f * label_size) / 2, label_size, 1,
                       enabled ? kNameColour : 0x7A7096);
  }
}

}  // namespace qlm::app
