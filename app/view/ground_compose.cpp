/*
 * Builds small RGBA images in plain memory by stacking pieces on a canvas. A ground type is
 * resolved to its texture, the texture to a cell cut from a sheet, and the blend functions then
 * lay cells or edge pieces over the canvas. Edge pieces and masks are drawn for one direction and
 * turned for the others; kQuadrants ties each quadrant to its neighbours and its turn. A failed
 * lookup comes back as an empty optional or a null mask, which skips that layer or, for the base
 * cell or the edge, the whole tile.
 */
#include "view/ground_compose.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/numbers.hpp"
#include "gfx/image_ops.hpp"

namespace qlm::app {
namespace {

// side_a, diagonal and side_b are neighbour indices, with side B a clockwise quarter turn on from
// side A. In quadrant 0, A is 3 (left) and B is 1 (up), so the up-right drawing needs -1 turns.
struct Quadrant {
  uint32_t x0, y0;
  int side_a, diagonal, side_b;
  int32_t turns;
};

// Mask cells are drawn for the up-right quadrant (side A up, side B right) and turned for the others.
constexpr std::array<Quadrant, 4> kQuadrants{{
    {0, 0, 3, 0, 1, -1},
    {4, 0, 1, 2, 5, 0},
    {0, 4, 7, 6, 3, 2},
    {4, 4, 5, 8, 7, 1},
}};

uint8_t* pixel(Image& image, uint32_t x, uint32_t y) { return &image.pixels[(size_t{y} * image.width + x) * 4]; }
const uint8_t* pixel(const Image& image, uint32_t x, uint32_t y) {
  return &image.pixels[(size_t{y} * image.width + x) * 4];
}

// The clamp must come before the cast, since converting a float outside the byte range is
// undefined. Halves round up: 127.5 gives 128.
uint8_t nearest_byte(float v) { return static_cast<uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f)); }

const Image& opaque_block() {
  static const Image block{4, 4, std::vector<uint8_t>(64, 255)};
  return block;
}

std::vector<Image> turned(const std::vector<Image>& cells, int32_t k) {
  std::vector<Image> out;
  out.reserve(cells.size());
  for (const Image& cell : cells) out.push_back(rotate_quarter_turns(cell, k));
  return out;
}

// The pointer refers into the list and lasts only as long as it does. Seed 7919 in a list of three
// gives index 2.
const Image* pick(const std::vector<Image>& list, uint32_t seed) {
  if (list.empty()) return nullptr;
  return &list[seed % list.size()];
}

}  // namespace

Image rotate_quarter_turns(const Image& src, int32_t k) {
  const uint32_t n = src.width;
  Image out = blank_image(n, n);
  if (src.height != n) return out;
  // In C++ -1 % 4 is -1, which would match no case and leave the image unturned; the Euclidean
  // remainder gives 3.
  const int32_t turns = base::euclid_rem(k, 4);
  for (uint32_t y = 0; y < n; ++y) {
    for (uint32_t x = 0; x < n; ++x) {
      // Each output pixel looks up its source, so these formulas are the inverse of the turn. With
      // n = 4 and one turn, output (3, 0) reads source (0, 0): up-left moves to up-right.
      uint32_t sx = x, sy = y;
      switch (turns) {
        case 1: sx = y, sy = n - 1 - x; break;
        case 2: sx = n - 1 - x, sy = n - 1 - y; break;
        case 3: sx = n - 1 - y, sy = x; break;
        default: break;
      }
      std::memcpy(pixel(out, x, y), pixel(src, sx, sy), 4);
    }
  }
  return out;
}

void blend_block_with_mask(Image& dst, const Image& src, const Image& mask, uint32_t x0, uint32_t y0) {
  const uint32_t rows = std::min(mask.height, 4u), cols = std::min(mask.width, 4u);
  const uint32_t x_end = std::min(src.width, dst.width);
  for (uint32_t i = 0; i < rows; ++i) {
    // Summed in 64 bits, because near UINT32_MAX a 32-bit sum would wrap to a small coordinate and
    // pass the bounds test.
    const uint64_t y = uint64_t{y0} + i;
    if (y >= dst.height || y >= src.height) continue;
    for (uint32_t j = 0; j < cols; ++j) {
      const uint64_t x = uint64_t{x0} + j;
      if (x >= x_end) continue;
      const uint8_t* m = pixel(mask, j, i);
      // The source is read at the target's own coordinates, so a neighbour's cell contributes its
      // matching quadrant.
      const uint8_t* s = pixel(src, uint32_t(x), uint32_t(y));
      uint8_t* d = pixel(dst, uint32_t(x), uint32_t(y));
      // u is the source's weight after the mask. Mask alpha 64 with an opaque source red of 200
      // over opaque black gives u = 0.251, a = 1 and red 50.
      const float u = (m[3] / 255.0f) * (s[3] / 255.0f);
      const float t = d[3] / 255.0f;
      const float a = (1.0f - u) * t + u;
      // When both alphas are zero the division would be 0 / 0, so the old colour is kept.
      if (a > 0.0f) {
        for (int c = 0; c < 3; ++c) d[c] = nearest_byte((d[c] * t * (1.0f - u) + s[c] * u) / a);
      }
      d[3] = nearest_byte(a * 255.0f);
    }
  }
}

void blend_image_over(Image& dst, const Image& src) {
  const uint32_t h = std::min(src.height, dst.height), w = std::min(src.width, dst.width);
  for (uint32_t y0 = 0; y0 < h; y0 += 4) {
    for (uint32_t x0 = 0; x0 < w; x0 += 4) blend_block_with_mask(dst, src, opaque_block(), x0, y0);
  }
}

std::optional<Image> texture_cell_image(const Sprites& sprites, const data::TextureRef& texture) {
  const data::TextureRef* ref = &texture;
  while (ref->kind == data::TextureKind::RandomTexture) {
    if (ref->choices.empty()) return std::nullopt;
    ref = &ref->choices.front();
  }
  if (ref->kind != data::TextureKind::Texture) return std::nullopt;
  const auto it = sprites.image_sets.find(ref->cell.file);
  // Each test guards the next: the iterator, then the optional sheet, then its index.
  if (it == sprites.image_sets.end() || !it->second.sheet || *it->second.sheet >= sprites.sheets.size()) {
    return std::nullopt;
  }
  const ImageSet& set = it->second;
  const auto i = static_cast<uint32_t>(ref->cell.index);
  if (ref->cell.index < 0 || i >= set.count || set.cols == 0) return std::nullopt;
  const Image& sheet = sprites.sheets[*set.sheet].image;
  // Cells run row by row: with 4 columns, index 6 is column 2 of row 1. Capping the 64-bit
  // products at the sheet's size lets them fit the 32-bit casts.
  const uint64_t x = std::min<uint64_t>(sheet.width, uint64_t{set.w} * (i % set.cols));
  const uint64_t y = std::min<uint64_t>(sheet.height, uint64_t{set.h} * (i / set.cols));
  return crop_clamped(sheet, uint32_t(x), uint32_t(y), set.w, set.h);
}

std::optional<Image> ground_cell_image(const GroundMap& grounds, const Sprites& sprites, uint16_t type) {
  const auto it = grounds.find(type);
  if (it == grounds.end()) return std::nullopt;
  return texture_cell_image(sprites, it->second.texture);
}

std::vector<Image> load_ground_masks(const Sprites& sprites, std::string_view name) {
  std::vector<Image> cells;
  const auto it = sprites.image_sets.find(name);
  if (it == sprites.image_sets.end() || !it->second.sheet || *it->second.sheet >= sprites.sheets.size()) {
    return cells;
  }
  data::TextureRef cell;
  cell.kind = data::TextureKind::Texture;
  cell.cell.file = std::string(name);
  for (uint32_t i = 0; i < it->second.count; ++i) {
    cell.cell.index = static_cast<int32_t>(i);
    if (auto image = texture_cell_image(sprites, cell)) cells.push_back(std::move(*image));
  }
  return cells;
}

std::array<QuadrantMasks, 4> build_quadrant_masks(const Sprites& sprites) {
  const auto inner = load_ground_masks(sprites, "inner_mask");
  const auto sides = load_ground_masks(sprites, "sides_mask");
  const auto outer = load_ground_masks(sprites, "outer_mask");
  const auto inner_p1 = load_ground_masks(sprites, "innerP1_mask");
  const auto inner_p2 = load_ground_masks(sprites, "innerP2_mask");
  std::array<QuadrantMasks, 4> masks;
  for (size_t q = 0; q < 4; ++q) {
    const int32_t t = kQuadrants[q].turns;
    // The sides mask is drawn for side B, and side A lies a quarter turn before it, hence t - 1.
    // In quadrant 1 (t = 0) it serves the right side as it is and the upper side after -1 turns.
    masks[q] = QuadrantMasks{turned(inner, t),    turned(sides, t - 1),   turned(sides, t),
                             turned(outer, t),    turned(inner_p1, t),    turned(inner_p2, t)};
  }
  return masks;
}

Image compose_composite_tile(const GroundMap& grounds, const Sprites& sprites, const CompositeKey& quadrant_types) {
  Image tile{8, 8, std::vector<uint8_t>(8 * 8 * 4, 0)};
  for (size_t i = 3; i < tile.pixels.size(); i += 4) tile.pixels[i] = 255;
  for (size_t q = 0; q < 4; ++q) {
    if (quadrant_types[q] == kEmptyGround) continue;
    const auto cell = ground_cell_image(grounds, sprites, quadrant_types[q]);
    if (!cell) continue;
    const uint32_t x0 = kQuadrants[q].x0, y0 = kQuadrants[q].y0;
    for (uint32_t y = y0; y < std::min(y0 + 4, cell->height); ++y) {
      for (uint32_t x = x0; x < std::min(x0 + 4, cell->width); ++x) {
        uint8_t* d = pixel(tile, x, y);
        // Only colour is copied, so a transparent texel turns opaque with whatever colour it
        // stores.
        std::memcpy(d, pixel(*cell, x, y), 3);
        d[3] = 255;
      }
    }
  }
  return tile;
}

std::optional<Image> compose_edge_tile(const GroundMap& grounds, const Sprites& sprites, uint16_t type,
                                       const data::GroundDef& def, uint16_t mask) {
  auto canvas = ground_cell_image(grounds, sprites, type);
  if (!canvas || !def.edge) return std::nullopt;
  const auto edge = texture_cell_image(sprites, *def.edge);
  if (!edge) return std::nullopt;
  const auto clear = [mask](int n) { return (mask >> n & 1) == 0; };

  // The Edge cell is a left edge; turned, it serves the other sides.
  std::array<Image, 9> piece;
  // Indices are neighbour numbers; each clockwise turn moves the left edge on to up, right and
  // down.
  piece[3] = *edge;
  piece[1] = rotate_quarter_turns(*edge, 1);
  piece[5] = rotate_quarter_turns(*edge, 2);
  piece[7] = rotate_quarter_turns(*edge, 3);
  for (int side : {1, 3, 5, 7}) {
    if (clear(side)) blend_image_over(*canvas, piece[side]);
  }

  // The Corner cell is an up-left corner: it closes a corner whose two sides both join.
  if (def.corner) {
    if (const auto corner = texture_cell_image(sprites, *def.corner)) {
      piece[0] = *corner;
      piece[2] = rotate_quarter_turns(*corner, 1);
      piece[8] = rotate_quarter_turns(*corner, 2);
      piece[6] = rotate_quarter_turns(*corner, 3);
      constexpr std::array<std::array<int, 3>, 4> kCorners{{{0, 3, 1}, {2, 1, 5}, {8, 5, 7}, {6, 7, 3}}};
      for (const auto& [c, s1, s2] : kCorners) {
        if (!clear(s1) && !clear(s2) && clear(c)) blend_image_over(*canvas, piece[c]);
      }
    }
  }

  // The InnerCorner cell fills the up-left corner where two open sides meet.
  if (def.inner_corner) {
    if (const auto inner = texture_cell_image(sprites, *def.inner_corner)) {
      // The pairs run clockwise from up-left, so k is also the number of turns. This step follows
      // the edges because the piece must cover the pixels where they cross.
      constexpr std::array<std::array<int, 2>, 4> kSides{{{1, 3}, {1, 5}, {5, 7}, {3, 7}}};
      for (int32_t k = 0; k < 4; ++k) {
        if (clear(kSides[k][0]) && clear(kSides[k][1])) blend_image_over(*canvas, rotate_quarter_turns(*inner, k));
      }
    }
  }
  return canvas;
}

uint32_t blend_quadrant_seed(const std::array<uint16_t, 9>& s, uint32_t quadrant) {
  uint64_t h = s[0];
  // The factor 31 makes the order of the neighbours count; overflow simply wraps.
  for (size_t k = 1; k < 9; ++k) h = h * 31 + s[k];
  return static_cast<uint32_t>(uint64_t{quadrant} * 7919 + h);
}

std::optional<Image> compose_blend_tile(GroundTileCache& cache, const GroundMap& grounds, const Sprites& sprites,
                                        uint16_t type, const std::array<uint16_t, 9>& s, bool is_static) {
  const auto base = ground_cell_image(grounds, sprites, type);
  if (!base) return std::nullopt;
  // The base cell is needed even for an animated ground, since it sets the canvas size.
  Image canvas = is_static ? *base : blank_image(base->width, base->height);

  for (uint32_t q = 0; q < 4; ++q) {
    const Quadrant& quad = kQuadrants[q];
    const uint16_t a = s[quad.side_a], g = s[quad.diagonal], b = s[quad.side_b];
    if (a == type && g == type && b == type) continue;
    // An existing set is reused without comparing sprites, so a cache that moves to other sheets
    // needs its masks reset first.
    if (!cache.masks) cache.masks = build_quadrant_masks(sprites);
    const QuadrantMasks& m = (*cache.masks)[q];
    const uint32_t seed = blend_quadrant_seed(s, q);
    const auto lay = [&](uint16_t ground, const Image* mask) {
      if (!mask) return;
      if (const auto cell = ground_cell_image(grounds, sprites, ground)) {
        blend_block_with_mask(canvas, *cell, *mask, quad.x0, quad.y0);
      }
    };
    // The diagonal counts only when both sides are the square's own type; once a side differs, the
    // sides alone decide.
    if (a == type && b == type) {
      lay(g, pick(m.outer, seed));
    } else if (a == type) {
      lay(b, pick(m.sides_b, seed));
    } else if (b == type) {
      lay(a, pick(m.sides_a, seed));
    } else if (a == b) {
      lay(a, pick(m.inner, seed));
    } else {
      // One seed serves both lists, so lists of equal length give variants with the same index.
      // Side B lies on top where the masks overlap.
      lay(a, pick(m.inner_p1, seed));
      lay(b, pick(m.inner_p2, seed));
    }
  }
  return canvas;
}

}  // namespace qlm::app
