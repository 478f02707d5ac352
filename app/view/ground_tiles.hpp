#pragma once
// Keeps the ground tile cache in step with the World and answers, per square, what it shows: its
// texture variant's atlas cell and, where the neighbourhood calls for it, a composed overlay.
// Tiles are built lazily at the first request and rebuilt only around changed squares.

#include <cstdint>

#include "gfx/sprites.hpp"
#include "render/renderer.hpp"
#include "view/ground_cache.hpp"
#include "view/ground_compose.hpp"
#include "world/world.hpp"

namespace qlm::app {

// The tile of square (col, row); Empty outside the map, for an unknown square or an unknown
// ground. Composed images are packed into the renderer's atlas.
GroundTile ground_tile_cache(GroundTileCache& cache, const world::World& world, const GroundMap& grounds,
                             const Sprites& sprites, render::Renderer& renderer, int32_t col, int32_t row);

// The two halves of ground_tile_cache, for a pass over many squares: bring the cache in step with
// the World once, then read squares inside the map (built on first use).
void sync_ground_tile_cache(GroundTileCache& cache, const world::World& world);
const StoredGroundTile& stored_ground_tile(GroundTileCache& cache, const world::World& world, const GroundMap& grounds,
                                           const Sprites& sprites, render::Renderer& renderer, int32_t col,
                                           int32_t row);

// The seed of a square's texture variant.
int32_t ground_variant_seed(int32_t col, int32_t row);

// The 9-bit connection mask of an edged ground at a square and the edge code kept as its key.
uint16_t edge_connection_mask(const world::World& world, int32_t col, int32_t row, uint16_t type,
                              bool same_type_edge_mode);
uint8_t edge_code(uint16_t mask);

// The quadrant types of a composite square (kEmptyGround where nothing joins).
CompositeKey composite_quadrants(const world::World& world, const GroundMap& grounds, int32_t col, int32_t row);

// The effective neighbour types of a blended square: each neighbour of higher blend priority,
// the square's own type elsewhere.
std::array<uint16_t, 9> blend_neighbours(const world::World& world, const GroundMap& grounds, int32_t col,
                                         int32_t row, uint16_t type);

}  // namespace qlm::app
