#pragma once
// The world view's per-map cache of ground squares: what each square of the current map shows,
// the composed overlay images, which are shared by every map with the same neighbourhood for the
// rest of the run, and the meshes of the map's connected walls. Only data here; ground_tiles.hpp
// fills it, and whoever draws the world view keeps it from frame to frame (App, for the run).

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/image.hpp"
#include "render/frame_lists.hpp"
#include "view/camera.hpp"
#include "view/connected_mesh.hpp"
#include "view/draw_item.hpp"
#include "view/kept_pass.hpp"
#include "view/kept_pictures.hpp"
#include "view/name_labels.hpp"

namespace qlm::app {

// The six mask lists of one quadrant, already turned for it.
struct QuadrantMasks {
  std::vector<assets::RgbaImage> inner;
  std::vector<assets::RgbaImage> sides_a;  // an edge that comes from side A
  std::vector<assets::RgbaImage> sides_b;  // an edge that comes from side B
  std::vector<assets::RgbaImage> outer;
  std::vector<assets::RgbaImage> inner_p1;
  std::vector<assets::RgbaImage> inner_p2;
};

enum class GroundTileKind : uint8_t {
  Plain = 0,     // base, unscrolled
  Wave = 1,      // base, scrolled by sin(d × t)
  Flow = 2,      // base, scrolled by d × t
  Composed = 3,  // only the overlay
};

enum class GroundTileState : uint8_t { Dirty = 0, Empty = 1, Built = 2 };

// What one square shows.
struct GroundTile {
  GroundTileState state = GroundTileState::Dirty;
  GroundTileKind kind = GroundTileKind::Plain;
  uint32_t sink = 0;  // 0, 6 or 12 pixels of the object's drawn image
  double dx = 0, dy = 0;  // the ground's animation; 0 unless Wave or Flow
  render::SpriteRect base;  // meaningful for Plain, Wave and Flow
  std::optional<render::SpriteRect> overlay;
};

using CompositeKey = std::array<uint16_t, 4>;
struct EdgeKey {
  uint16_t type = 0;
  uint8_t code = 0;
  friend bool operator==(const EdgeKey&, const EdgeKey&) = default;
};
struct BlendKey {
  std::array<uint16_t, 9> types{};
  bool is_static = false;
  friend bool operator==(const BlendKey&, const BlendKey&) = default;
};

// Multiply-and-fold hashes: the keys are ground types, few and small.
struct GroundKeyHash {
  static constexpr uint64_t mix(uint64_t state, uint64_t value) {
    state ^= value + 0x9E3779B97F4A7C15ull + (state << 6) + (state >> 2);
    state *= 0xBF58476D1CE4E5B9ull;
    return state ^ (state >> 31);
  }
  size_t operator()(const CompositeKey& k) const {
    return static_cast<size_t>(mix(0, uint64_t{k[0]} | uint64_t{k[1]} << 16 | uint64_t{k[2]} << 32 |
                                          uint64_t{k[3]} << 48));
  }
  size_t operator()(const EdgeKey& k) const { return static_cast<size_t>(mix(1, uint64_t{k.type} << 8 | k.code)); }
  size_t operator()(const BlendKey& k) const {
    uint64_t state = mix(2, k.is_static);
    for (uint16_t t : k.types) state = mix(state, t);
    return static_cast<size_t>(state);
  }
};

// One square as the cache keeps it: the built tile without its animation, which is held once per
// distinct (dx, dy) in `motions` so that a large map costs 24 bytes a square.
struct StoredGroundTile {
  render::SpriteRect base;
  render::SpriteRect overlay;
  uint16_t motion = 0;  // index into GroundTileCache::motions
  GroundTileState state = GroundTileState::Dirty;
  GroundTileKind kind = GroundTileKind::Plain;
  uint8_t sink = 0;
  bool has_overlay = false;
};

// How far a ground quad grows past each of its sides, in pixels, to close the seams between
// neighbouring quads.
struct GroundGrowth {
  double west = 0.3, north = 0.3, east = 0.3, south = 0.3;
};

// One step of a recorded ground pass: a run of records that do not move with time (plain bases
// and overlays, all of one page group), or an animated square, whose records change every frame.
struct GroundPassStep {
  bool animated = false;
  uint16_t group = 0;               // still: the page group of the run
  uint32_t first = 0, count = 0;    // still: the run's records in GroundPassMemo::still
  render::SpriteRect base;          // animated: the square's base cell,
  GroundTileKind kind = GroundTileKind::Wave;
  uint16_t motion = 0;              // its animation
  double corner_x = 0, corner_y = 0;  // and its corner on screen,
  GroundGrowth grow;                  // and how far it grows past its sides
};

// The last ground pass, kept so that the next one drawn for the same camera, surface and squares
// copies the still records instead of working them out again; `now` only moves the animated ones.
struct GroundPassMemo {
  bool valid = false;
  ViewCamera camera;
  uint32_t width = 0, height = 0;
  double radius = 0;
  uint64_t serial = 0;  // of the World,
  size_t applied = 0;   // and how many of its changed squares the tiles had taken in
  std::vector<render::Instance> still;
  std::vector<GroundPassStep> steps;
  // Scratch of the pass, kept for its storage: the scroll of each animation this frame, and the
  // overlays, which go on top of every base.
  std::vector<std::array<float, 2>> scrolls;
  struct QueuedOverlay {
    render::SpriteRect rect;
    double corner_x = 0, corner_y = 0;
  };
  std::vector<QueuedOverlay> overlays;
};

struct GroundTileCache {
  // The current map's squares, in square-index order (column + row × width).
  std::vector<StoredGroundTile> tiles;
  uint64_t serial = 0;  // of the World the tiles belong to
  size_t applied = 0;   // entries of that World's changed-square list already marked Dirty
  // The distinct animations met so far; entry 0 is (0, 0).
  std::vector<std::pair<double, double>> motions{{0.0, 0.0}};

  // Kept for the whole run: composed images depend only on the key, the ground definitions and
  // the sheets. A stored none means composing or packing gave nothing; it is not tried again.
  std::optional<std::array<QuadrantMasks, 4>> masks;
  std::unordered_map<CompositeKey, std::optional<render::SpriteRect>, GroundKeyHash> composite_tiles;
  std::unordered_map<EdgeKey, std::optional<render::SpriteRect>, GroundKeyHash> edge_tiles;
  std::unordered_map<BlendKey, std::optional<render::SpriteRect>, GroundKeyHash> blend_tiles;
  // The connected-object meshes of the current map; emptied with the tiles whenever the map
  // changes.
  ConnectedMeshCache meshes;
  GroundPassMemo last_pass;
  // The storage of the world view's per-frame lists, kept here with the rest of its caches.
  WorldViewScratch scratch;
  // The names over the objects, made once per change of an object's stats.
  NameLabelCache names;
  // The pictures of standing objects, kept from the last frame.
  KeptPictures pictures;
  // The last health bar pass, and the last frame's shadows.
  KeptPass<HealthBarInput> health_bars;
  KeptPass<PendingShadow> shadows;
};

}  // namespace qlm::app
