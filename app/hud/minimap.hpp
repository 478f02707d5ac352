#pragma once
// The minimap at the top of the side panel: its zoom levels, its placement and centre, the colours
// of grounds and objects with their run-long cache, and its drawing (tiles merged into runs, dots
// pinned to the border, the player's marker, the map name and the zoom buttons).

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "render/frame_lists.hpp"
#include "view/kept_pass.hpp"

namespace qlm::data {
struct Definitions;
}
namespace qlm::world {
class World;
struct WorldObject;
}  // namespace qlm::world

namespace qlm::app {

struct Sprites;
struct UiCtx;
struct PanelHitRegion;

struct MinimapView {
  float x = 0, y = 0, w = 0, h = 0;   // window pixels
  double centre_x = 0, centre_y = 0;  // the map point at the view's centre
  float scale = 1;                    // window pixels per map unit
  bool operator==(const MinimapView&) const = default;
};

// Pixels per map unit at interface scale 1, closest first.
std::vector<float> minimap_zoom_levels(int32_t map_width, int32_t map_height);

MinimapView minimap_view(float ui, float panel_x, int32_t map_width, int32_t map_height, double player_x,
                         double player_y, uint32_t zoom_index);

// Where a map position lies on the minimap, in window pixels (not clamped to the view).
struct MinimapPoint {
  float x = 0, y = 0;
};
MinimapPoint minimap_point(const MinimapView& view, double x, double y);

// A cell of the tile pass's object grid and the colour a square-filling object gives it.
struct MinimapGridFill {
  size_t cell = 0;
  uint32_t colour = 0;
  bool operator==(const MinimapGridFill&) const = default;
};

// The tile pass as last drawn, as sprite records: while the view, the world's squares, the
// square-filling objects and the atlas's white block stay the same, the next frame pushes them
// again instead of walking the grid. Squares change only through World::set_tile, which lists
// every change in changed_squares; a new world has a new serial.
struct MinimapTileMemo {
  struct Key {
    MinimapView view;
    uint64_t world_serial = 0;
    size_t changed_squares = 0;
    int32_t width = 0, height = 0;
    render::SpriteRect white;
    uint32_t page_size = 0;
    bool operator==(const Key&) const = default;
  };
  bool valid = false;
  Key key;
  std::vector<MinimapGridFill> fills;  // in the order the objects were met
  std::vector<render::Instance> records;
  uint16_t group = 0;
  std::vector<MinimapGridFill> next_fills;  // the frame's, reused so that it allocates nothing
};

// A dot's centre, where its object lies on the minimap.
struct MinimapDot {
  float x = 0, y = 0;
  uint32_t colour = 0;
  bool operator==(const MinimapDot&) const = default;
};

// Colours (0xRRGGBB) found for grounds and objects, kept for the whole run: definitions never
// change. The last tile pass and dots are kept beside them (a crowd that stands still gives the
// same dots frame after frame), and the frame's dots' list to reuse its memory.
struct MinimapColourCache {
  std::vector<int32_t> ground_table;  // by ground type, -1 unknown; made on first use
  std::unordered_map<uint16_t, uint32_t> grounds;
  std::unordered_map<uint16_t, uint32_t> objects;
  MinimapTileMemo tiles;
  KeptPass<MinimapDot> kept_dots;  // the dots where they are drawn, pinned to the border
  std::vector<MinimapDot> dots;
};

uint32_t minimap_object_colour(MinimapColourCache& cache, const Sprites& sprites,
                               const data::Definitions& definitions, uint16_t type);
uint32_t minimap_ground_colour(MinimapColourCache& cache, const Sprites& sprites,
                               const data::Definitions& definitions, uint16_t type);

// One solid rectangle of the tile pass.
struct MinimapRun {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  uint32_t colour = 0;
};
// The tile pass: known tiles and square-filling static objects around the view's centre, sampled
// every step tiles, equal neighbours of a row merged.
std::vector<MinimapRun> minimap_tile_runs(const MinimapView& view, const world::World& world,
                                          MinimapColourCache& cache, const Sprites& sprites,
                                          const data::Definitions& definitions);

// Whether a zoom button of `step` can do anything at the index.
bool minimap_zoom_enabled(int32_t step, uint32_t zoom_index, size_t level_count);

struct MinimapDrawInput {
  const MinimapView& view;
  const world::World& world;
  double camera_angle = 0;
  std::span<const PanelHitRegion> regions;  // its zoom buttons are drawn
  uint32_t zoom_index = 0;
  double pointer_x = 0, pointer_y = 0;
  float ui = 1;
};
void draw_minimap(UiCtx& ui, const MinimapDrawInput& in, MinimapColourCache& cache);

}  // namespace qlm::app
