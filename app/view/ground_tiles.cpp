/*
 * Turns world squares into cached ground tiles: a base atlas cell picked by position, plus an
 * optional overlay that depends on the eight neighbours. A sync first replaces the tiles for a new
 * world, or marks edited squares and their neighbours dirty; a dirty tile is rebuilt when it is
 * next asked for. Rebuilding takes one of three overlay routes (composite, edge or blend), and the
 * packed pictures are shared between squares through maps. The sync has to come before a lookup,
 * because lookups index the tile array directly.
 */
#include "view/ground_tiles.hpp"

#include <algorithm>

#include "base/numbers.hpp"
#include "gfx/image_ops.hpp"
#include "gfx/lookups.hpp"

namespace qlm::app {
namespace {

constexpr std::array<uint64_t, 7> kVariantMultipliers{26171, 44789, 20333, 70429, 98257, 59393, 33961};
// Bits 0 to 8 without bit 4, the square itself, which edge_connection_mask leaves clear.
constexpr uint16_t kAllJoined = 0x1EF;

// The type of a square that exists and is known, else none.
std::optional<uint16_t> known_type(const world::World& world, int32_t col, int32_t row) {
  // Existence is tested first because the index is meaningful only for a square on the map.
  if (!world.square_exists(col, row)) return std::nullopt;
  const size_t index = world.square_index(col, row);
  if (!world.known[index]) return std::nullopt;
  return world.ground_types[index];
}

const data::GroundDef* ground_def(const GroundMap& grounds, uint16_t type) {
  const auto it = grounds.find(type);
  return it == grounds.end() ? nullptr : &it->second;
}

// Neighbour n of (col, row): n = (dy + 1) × 3 + (dx + 1).
std::pair<int32_t, int32_t> neighbour(int32_t col, int32_t row, int n) {
  // For example n = 5 gives dx = 1 and dy = 0. The result may lie off the map, so callers pass it
  // through known_type.
  return {base::wrap_add(col, n % 3 - 1), base::wrap_add(row, n / 3 - 1)};
}

void reset_for_world(GroundTileCache& cache, const world::World& world, size_t count) {
  cache.serial = world.serial;
  cache.tiles.assign(count, StoredGroundTile{});
  // Counting restarts because the change list now belongs to another world. The overlay maps and
  // motions stay: their keys hold no square positions.
  cache.applied = 0;
  cache.meshes.clear();
}

// Dirties the 3 × 3 block around each edit, since masks, blends and quadrants all read the
// neighbours. With width 10, entry 23 is column 3, row 2, and dirties columns 2 to 4 of rows 1 to
// 3.
void mark_changed_squares(GroundTileCache& cache, const world::World& world) {
  const size_t end = world.changed_squares.size();
  // With no tiles the loop is skipped, which also avoids dividing by a zero width.
  for (size_t k = cache.tiles.empty() ? end : cache.applied; k < end; ++k) {
    const int32_t e = world.changed_squares[k];
    if (e < 0) continue;
    const int32_t row = e / world.width, col = e % world.width;
    for (int32_t dy = -1; dy <= 1; ++dy) {
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const int32_t c = col + dx, r = row + dy;
        if (world.square_exists(c, r)) cache.tiles[world.square_index(c, r)].state = GroundTileState::Dirty;
      }
    }
  }
  cache.applied = end;
}

// The stored value for a key, composing and packing it the first time.
template <class Map, class Key, class Compose>
std::optional<render::SpriteRect> overlay_for(Map& map, const Key& key, render::Renderer& renderer,
                                              Compose&& compose) {
  if (const auto it = map.find(key); it != map.end()) return it->second;
  std::optional<render::SpriteRect> rect;
  if (std::optional<Image> image = compose()) rect = pack(renderer, std::move(*image));
  // An empty result is stored too, so a picture that could not be composed is not tried again for
  // every square. No iterator is held across compose(), which for blends receives this same cache.
  map.emplace(key, rect);
  return rect;
}

// Equal (dx, dy) pairs share one index, and with it one scroll per frame and kind. Tiles and the
// pass memo store these indices, so entries must not be removed or reordered while they are in
// use.
uint16_t motion_index(GroundTileCache& cache, double dx, double dy) {
  const auto it = std::find(cache.motions.begin(), cache.motions.end(), std::pair{dx, dy});
  if (it != cache.motions.end()) return static_cast<uint16_t>(it - cache.motions.begin());
  // Each ground type has one animation, so there are never more than 2^16 of them.
  cache.motions.emplace_back(dx, dy);
  return static_cast<uint16_t>(cache.motions.size() - 1);
}

std::optional<render::SpriteRect> variant_base(const Sprites& sprites, const data::GroundDef& def, int32_t col,
                                               int32_t row) {
  const data::TextureRef& variant = def.texture.resolve(ground_variant_seed(col, row));
  // A negative index has to be caught before the cast below makes it a huge unsigned one.
  if (variant.kind != data::TextureKind::Texture || variant.cell.index < 0) return std::nullopt;
  const auto region = image_set_cell_region(sprites, variant.cell.file, static_cast<uint32_t>(variant.cell.index));
  if (!region) return std::nullopt;
  return sheet_atlas_rect(sprites.sheets, *region);
}

StoredGroundTile build_ground_tile(GroundTileCache& cache, const world::World& world, const GroundMap& grounds,
                                   const Sprites& sprites, render::Renderer& renderer, int32_t col, int32_t row) {
  StoredGroundTile tile;
  // Empty is not Dirty, so a square without a usable type stays as it is until a change marks it
  // again.
  tile.state = GroundTileState::Empty;
  const auto type = known_type(world, col, row);
  if (!type || grounds.empty()) return tile;
  const data::GroundDef* def = ground_def(grounds, *type);
  if (!def) return tile;
  const uint16_t t = *type;
  const bool is_static = def->animate.kind == data::GroundAnimateKind::NoAnimation;

  const auto base = variant_base(sprites, *def, col, row);
  std::optional<render::SpriteRect> overlay;
  // The composite type is tested first, so it takes this route even if its definition has an edge.
  if (t == kCompositeGround) {
    const CompositeKey key = composite_quadrants(world, grounds, col, row);
    overlay = overlay_for(cache.composite_tiles, key, renderer,
                          [&] { return std::optional{compose_composite_tile(grounds, sprites, key)}; });
  } else if (def->edge) {
    const uint16_t mask = edge_connection_mask(world, col, row, t, def->same_type_edge_mode);
    if (mask != kAllJoined) {
      overlay = overlay_for(cache.edge_tiles, EdgeKey{t, edge_code(mask)}, renderer,
                            [&] { return compose_edge_tile(grounds, sprites, t, *def, mask); });
    }
  } else {
    const auto s = blend_neighbours(world, grounds, col, row, t);
    // Entry 4 is always t, so a difference means that a neighbour of higher priority spreads onto
    // this square.
    if (std::any_of(s.begin(), s.end(), [t](uint16_t u) { return u != t; })) {
      overlay = overlay_for(cache.blend_tiles, BlendKey{s, is_static}, renderer,
                            [&] { return compose_blend_tile(cache, grounds, sprites, t, s, is_static); });
    }
  }

  tile.state = GroundTileState::Built;
  // A composition that gave nothing counts as no overlay here, so such a sinking square gets 12.
  tile.sink = !def->sink ? 0 : overlay ? 6 : 12;
  tile.has_overlay = overlay.has_value();
  if (overlay) tile.overlay = *overlay;
  if (base) tile.base = *base;
  if (is_static) {
    // The ground pass draws no base for Composed, so a static square's overlay has to show the
    // whole square. Animated squares keep their base and scroll it beneath the overlay.
    tile.kind = (!overlay && base) ? GroundTileKind::Plain : GroundTileKind::Composed;
  } else if (base) {
    // The cast relies on both enums giving the animated kinds the same values.
    tile.kind = static_cast<GroundTileKind>(def->animate.kind);
    tile.motion = motion_index(cache, def->animate.dx, def->animate.dy);
  } else {
    tile.kind = GroundTileKind::Composed;
  }
  return tile;
}

GroundTile expand(const GroundTileCache& cache, const StoredGroundTile& stored) {
  GroundTile tile;
  tile.state = stored.state;
  tile.kind = stored.kind;
  tile.sink = stored.sink;
  // Tiles without animation are looked up too, with their default motion, so that entry must
  // exist.
  std::tie(tile.dx, tile.dy) = cache.motions[stored.motion];
  tile.base = stored.base;
  if (stored.has_overlay) tile.overlay = stored.overlay;
  return tile;
}

}  // namespace

// The same square always gets the same seed, so its variant survives rebuilds. For column 1, row 2
// the key is 0x4DB072C, the sum 3 picks multiplier 70429, and the remainder is 61111.
int32_t ground_variant_seed(int32_t col, int32_t row) {
  const auto key = static_cast<int32_t>(((static_cast<uint32_t>(col) << 16) | static_cast<uint32_t>(row)) ^
                                        0x4DA072Eu);
  // The Euclidean remainder keeps the index in 0 to 6 even for a negative sum.
  const uint64_t m = kVariantMultipliers[base::euclid_rem(base::wrap_add(col, row), 7)];
  // The product needs 64 bits. It takes the key's sign, so the seed can be negative, down to
  // −65534.
  const int64_t p = int64_t{key} * static_cast<int64_t>(m);
  return static_cast<int32_t>(p % 65535);
}

// Sets bit n when neighbour n joins this square. Unknown and off-map neighbours count as joined,
// so no edge is drawn towards them. If only the west neighbour (n = 3) differs, the mask is 0x1E7.
uint16_t edge_connection_mask(const world::World& world, int32_t col, int32_t row, uint16_t type,
                              bool same_type_edge_mode) {
  uint16_t mask = 0;
  for (int n = 0; n < 9; ++n) {
    if (n == 4) continue;
    const auto [c, r] = neighbour(col, row, n);
    const auto other = known_type(world, c, r);
    const bool alike = !other || (same_type_edge_mode ? *other == type : *other != kEmptyGround);
    if (alike) mask |= uint16_t(1u << n);
  }
  return mask;
}

// Closes the gap at bit 4 so that eight neighbours fit one byte without loss: 0x1E7 becomes 0xF7.
uint8_t edge_code(uint16_t mask) { return static_cast<uint8_t>((mask & 0x0F) | ((mask >> 1) & 0xF0)); }

// Each quadrant takes the type of the stronger of its two adjoining sides; a tie goes to the first
// one passed to pick. With priorities 2 above and 5 to the left, the upper left quadrant takes the
// left type. The diagonal neighbour counts only when both sides have negative priority.
CompositeKey composite_quadrants(const world::World& world, const GroundMap& grounds, int32_t col, int32_t row) {
  struct Side {
    uint16_t type = kEmptyGround;
    int32_t priority = -1;
  };
  const auto side = [&](int n) {
    const auto [c, r] = neighbour(col, row, n);
    Side s;
    if (const auto type = known_type(world, c, r)) {
      s.type = *type;
      if (const data::GroundDef* def = ground_def(grounds, *type)) s.priority = def->composite_priority;
    }
    return s;
  };
  const auto diagonal = [&](int n) -> uint16_t {
    const auto [c, r] = neighbour(col, row, n);
    const auto type = known_type(world, c, r);
    if (!type) return kEmptyGround;
    const data::GroundDef* def = ground_def(grounds, *type);
    return def && def->composite_priority >= 0 ? *type : kEmptyGround;
  };
  const auto pick = [&](const Side& s1, const Side& s2, int g) -> uint16_t {
    if (s1.priority < 0 && s2.priority < 0) return diagonal(g);
    return s1.priority < s2.priority ? s2.type : s1.type;
  };
  const Side up = side(1), left = side(3), right = side(5), down = side(7);
  return {pick(up, left, 0), pick(up, right, 2), pick(left, down, 6), pick(right, down, 8)};
}

// Replaces the own type only where a neighbour's priority is strictly higher, so of two adjacent
// squares at most one blends over their border. With priorities 1 and 5, the square with 1 gets
// the overlay.
std::array<uint16_t, 9> blend_neighbours(const world::World& world, const GroundMap& grounds, int32_t col,
                                         int32_t row, uint16_t type) {
  const data::GroundDef* own_def = ground_def(grounds, type);
  const int32_t own = own_def ? own_def->blend_priority : -1;
  std::array<uint16_t, 9> s;
  s.fill(type);
  for (int n = 0; n < 9; ++n) {
    if (n == 4) continue;
    const auto [c, r] = neighbour(col, row, n);
    const auto other = known_type(world, c, r);
    if (!other) continue;
    const data::GroundDef* def = ground_def(grounds, *other);
    if ((def ? def->blend_priority : -1) > own) s[n] = *other;
  }
  return s;
}

void sync_ground_tile_cache(GroundTileCache& cache, const world::World& world) {
  const size_t count = world.width > 0 && world.height > 0 ? size_t(world.width) * size_t(world.height) : 0;
  // The reset comes first: changed entries are indices into the current map, and marking them
  // needs tiles of that size.
  if (world.serial != cache.serial || count != cache.tiles.size()) reset_for_world(cache, world, count);
  if (cache.applied < world.changed_squares.size()) mark_changed_squares(cache, world);
}

// Requires a synced cache and an existing square. The reference points into cache.tiles, so it
// must not be kept past a sync that resets them.
const StoredGroundTile& stored_ground_tile(GroundTileCache& cache, const world::World& world, const GroundMap& grounds,
                                           const Sprites& sprites, render::Renderer& renderer, int32_t col,
                                           int32_t row) {
  StoredGroundTile& stored = cache.tiles[world.square_index(col, row)];
  if (stored.state == GroundTileState::Dirty) {
    stored = build_ground_tile(cache, world, grounds, sprites, renderer, col, row);
  }
  return stored;
}

// Syncs on each call and accepts squares off the map. The result is a copy, so later cache changes
// do not affect it.
GroundTile ground_tile_cache(GroundTileCache& cache, const world::World& world, const GroundMap& grounds,
                             const Sprites& sprites, render::Renderer& renderer, int32_t col, int32_t row) {
  sync_ground_tile_cache(cache, world);
  if (!world.square_exists(col, row)) {
    GroundTile empty;
    empty.state = GroundTileState::Empty;
    return empty;
  }
  return expand(cache, stored_ground_tile(cache, world, grounds, sprites, renderer, col, row));
}

}  // namespace qlm::app
