#pragma once
// Test fixtures for the world view: small sheets made in code and a sprite store over them, with
// ground definitions from XML text.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "gfx/image_ops.hpp"
#include "gfx/sprites.hpp"
#include "view/ground_compose.hpp"
#include "world/test_world.hpp"

namespace qlm::app::testing {

inline Image solid(uint32_t w, uint32_t h, uint32_t rgb, uint8_t alpha = 255) {
  Image image = blank_image(w, h);
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = uint8_t(rgb >> 16), image.pixels[i + 1] = uint8_t(rgb >> 8);
    image.pixels[i + 2] = uint8_t(rgb), image.pixels[i + 3] = alpha;
  }
  return image;
}
inline uint8_t* at(Image& image, uint32_t x, uint32_t y) { return &image.pixels[(size_t{y} * image.width + x) * 4]; }
inline uint32_t rgba(const Image& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline void put(Image& image, uint32_t x, uint32_t y, uint32_t rgba_value) {
  uint8_t* p = at(image, x, y);
  p[0] = uint8_t(rgba_value >> 24), p[1] = uint8_t(rgba_value >> 16), p[2] = uint8_t(rgba_value >> 8);
  p[3] = uint8_t(rgba_value);
}

// Cells side by side in one row.
inline Image strip(const std::vector<Image>& cells) {
  const uint32_t w = cells.empty() ? 0 : cells[0].width, h = cells.empty() ? 0 : cells[0].height;
  Image sheet = blank_image(w * uint32_t(cells.size()), h);
  for (uint32_t k = 0; k < cells.size(); ++k)
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) put(sheet, k * w + x, y, rgba(cells[k], x, y));
  return sheet;
}

// Adds a sheet as one image set of w × h cells. Its one atlas tile is the whole sheet, placed at
// (0, 100 × sheet number) of page 0, so atlas rectangles can be told apart.
inline void add_image_set(Sprites& sprites, const std::string& name, Image sheet, uint32_t w, uint32_t h) {
  const auto index = static_cast<uint32_t>(sprites.sheets.size());
  Sheet s;
  s.tile_w = sheet.width, s.tile_h = sheet.height, s.tiles_per_row = 1;
  s.tiles.push_back(render::SpriteRect{0, 0, uint16_t(100 * index), uint16_t(sheet.width), uint16_t(sheet.height)});
  const uint32_t cols = w ? sheet.width / w : 0;
  const uint32_t count = w && h ? cols * (sheet.height / h) : 0;
  s.image = std::move(sheet);
  sprites.sheets.push_back(std::move(s));
  sprites.image_sets[name] = ImageSet{index, w, h, cols, count};
}

inline GroundMap grounds_from(const std::string& xml) {
  return world::testing::make_defs(xml, "").grounds;
}

// A plain 8 × 8 ground cell of one colour.
inline Image cell(uint32_t rgb) { return solid(8, 8, rgb); }

}  // namespace qlm::app::testing
