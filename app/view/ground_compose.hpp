#pragma once
// The overlay images of ground squares, made from the keys of the ground tile cache: composite
// squares, ground edges and corners, and neighbouring grounds that spill over a square's quadrants
// through small masks. Also the pixel operations they use. Pure functions of the key, the ground
// definitions and the loaded sheets; the turned mask set is kept in the cache once made.
//
// Ground cells are 8 × 8; the quadrants are numbered 0 up-left, 1 up-right, 2 down-left,
// 3 down-right, and neighbours 0 to 8 row by row around the square (4 is the square itself).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/ground_def.hpp"
#include "gfx/sprites.hpp"
#include "view/ground_cache.hpp"

namespace qlm::app {

using GroundMap = std::unordered_map<uint16_t, data::GroundDef>;

inline constexpr uint16_t kEmptyGround = 0xFF;
inline constexpr uint16_t kCompositeGround = 0xFD;

// Clockwise quarter turns, k taken modulo 4 (so −1 is three turns). The result is n × n for a
// source n pixels wide; a source that is not square gives a transparent n × n image, since the
// turn would need pixels it does not have.
Image rotate_quarter_turns(const Image& src, int32_t k);

// Source-over of the block at (x0, y0), at most 4 × 4, through the mask's alpha (read relative to
// the block); pixels outside dst or src are left alone.
void blend_block_with_mask(Image& dst, const Image& src, const Image& mask, uint32_t x0, uint32_t y0);
// Source-over of all of src over dst, block by block.
void blend_image_over(Image& dst, const Image& src);

// The pixels of a plain sheet cell (random lists lead to their first entry); none for any other
// kind, an unknown image set, one without a sheet, or an index beyond its cells.
std::optional<Image> texture_cell_image(const Sprites& sprites, const data::TextureRef& texture);
// The cell of the type's own texture (always its first variant).
std::optional<Image> ground_cell_image(const GroundMap& grounds, const Sprites& sprites, uint16_t type);
// Every cell of the image set, in index order; empty when the set is missing or has no sheet.
std::vector<Image> load_ground_masks(const Sprites& sprites, std::string_view name);
std::array<QuadrantMasks, 4> build_quadrant_masks(const Sprites& sprites);

// An opaque 8 × 8 image: each quadrant shows its type's cell, black where the type is
// kEmptyGround or has no cell.
Image compose_composite_tile(const GroundMap& grounds, const Sprites& sprites, const CompositeKey& quadrant_types);
// The ground's own cell with edges on the sides whose bit of the 9-bit connection mask is clear,
// corners where both sides of a clear corner bit are set, and inner corners where two adjacent
// sides are clear. None without the cell or the edge image.
std::optional<Image> compose_edge_tile(const GroundMap& grounds, const Sprites& sprites, uint16_t type,
                                       const data::GroundDef& def, uint16_t mask);
// The square's cell (transparent for an animated ground, which is drawn underneath) with the
// effective neighbour types s[0..8] laid over the quadrants they affect. Builds cache.masks on
// first need.
std::optional<Image> compose_blend_tile(GroundTileCache& cache, const GroundMap& grounds, const Sprites& sprites,
                                        uint16_t type, const std::array<uint16_t, 9>& s, bool is_static);

// The seed that picks a quadrant's mask variant (exposed for tests).
uint32_t blend_quadrant_seed(const std::array<uint16_t, 9>& s, uint32_t quadrant);

}  // namespace qlm::app
