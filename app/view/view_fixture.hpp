#pragma once
// Test fixtures for the world view: small sheets made in code and a sprite store over them, with
// ground definitions from XML text.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/graphics.hpp"
#include "gfx/image_ops.hpp"
#include "gfx/redraw.hpp"
#include "gfx/sprites.hpp"
#include "render/null_renderer_fixture.hpp"
#include "view/ground_cache.hpp"
#include "view/ground_compose.hpp"
#include "view/object_draw.hpp"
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

// Adds a sheet whose one atlas tile is the whole sheet, placed at (0, 100 × sheet number) of
// page 0, so atlas rectangles can be told apart; returns its number.
inline uint32_t add_sheet(Sprites& sprites, Image sheet) {
  const auto index = static_cast<uint32_t>(sprites.sheets.size());
  Sheet s;
  s.tile_w = sheet.width, s.tile_h = sheet.height, s.tiles_per_row = 1;
  s.tiles.push_back(render::SpriteRect{0, 0, uint16_t(100 * index), uint16_t(sheet.width), uint16_t(sheet.height)});
  s.image = std::move(sheet);
  sprites.sheets.push_back(std::move(s));
  return index;
}

// Adds a sheet as one image set of w × h cells.
inline void add_image_set(Sprites& sprites, const std::string& name, Image sheet, uint32_t w, uint32_t h) {
  const uint32_t cols = w ? sheet.width / w : 0;
  const uint32_t count = w && h ? cols * (sheet.height / h) : 0;
  const uint32_t index = add_sheet(sprites, std::move(sheet));
  sprites.image_sets[name] = ImageSet{index, w, h, cols, count};
}

inline GroundMap grounds_from(const std::string& xml) {
  return world::testing::make_defs(xml, "").grounds;
}

// A plain 8 × 8 ground cell of one colour.
inline Image cell(uint32_t rgb) { return solid(8, 8, rgb); }

// Adds an animated-character sheet (and its mask sheet) of frame size w × h and blocks of
// block_w × block_h, `cols` blocks per row, `count` characters.
inline void add_animated(Sprites& sprites, const std::string& name, Image sheet, uint32_t w, uint32_t h,
                         uint32_t block_w, uint32_t block_h, uint32_t cols, uint32_t count,
                         std::optional<Image> mask = std::nullopt) {
  AnimatedSheet entry;
  entry.sheet = add_sheet(sprites, std::move(sheet));
  if (mask) entry.mask = add_sheet(sprites, std::move(*mask));
  entry.w = w, entry.h = h, entry.block_w = block_w, entry.block_h = block_h;
  entry.cols = cols, entry.count = count;
  sprites.animated[name] = entry;
}

// The stats 29 and 120 that carry a condition set.
inline void set_conditions(world::WorldObject& object, uint64_t conditions) {
  object.stats[29] = static_cast<int32_t>(static_cast<uint32_t>(conditions));
  object.stats[120] = static_cast<int32_t>(static_cast<uint32_t>(conditions >> 32));
}

// A sub-rectangle of an atlas rectangle in the page units an instance carries.
inline std::array<float, 4> page_uv(const render::Renderer& renderer, render::SpriteRect r,
                                    std::array<float, 4> sub = {0, 0, 1, 1}) {
  const auto page = static_cast<float>(renderer.page_size);
  const float x = r.x, y = r.y, w = r.w, h = r.h;
  return {(x + w * sub[0]) / page, (y + h * sub[1]) / page, (x + w * sub[2]) / page, (y + h * sub[3]) / page};
}

// Everything the world view draws with: a 16 × 16 map of unknown squares, definitions from XML
// text, sprites made in code, the effects and the caches, over a renderer on the null device.
// The camera looks at (8, 8) at angle 0 with T = 50; the centre lands on (400, 300).
struct ViewBench {
  render::testing::NullRenderer renderer;
  Sprites sprites;
  data::Definitions defs;
  world::World world = world::testing::make_world(16, 16);
  Effects effects;
  RedrawCache redraw;
  GroundTileCache ground_tiles;
  ViewCamera camera{8, 8, 0, 50, 400, 300, 0, 1};

  explicit ViewBench(const std::string& objects_xml, const std::string& grounds_xml = "")
      : defs(world::testing::make_defs(grounds_xml, objects_xml)) {}

  ViewParams view() const {
    return ViewParams{.camera = camera,
                      .sprites = sprites,
                      .definitions = defs,
                      .world = world,
                      .effects = effects,
                      .floating_texts = {},
                      .speech_balloons = {}};
  }
  ObjectScene scene(const ViewParams& view) { return ObjectScene{view, *renderer, redraw, ground_tiles}; }

  uint16_t type(std::string_view id) const {
    const auto t = defs.object_type(id);
    EXPECT_TRUE(t) << id;
    return t.value_or(0);
  }
  const data::ObjectDef& def(std::string_view id) const { return *defs.object(type(id)); }

  // Places an object as the server would have (static ones occupy their square).
  world::WorldObject& add(uint32_t id, std::string_view type_id, double x, double y,
                          world::StatTable stats = {}) {
    world::WorldObject o;
    o.id = id;
    o.type = type(type_id);
    o.x = o.target_x = x;
    o.y = o.target_y = y;
    o.stats = std::move(stats);
    world.objects[id] = std::move(o);
    world.move_object(id, x, y, defs);
    return world.objects.at(id);
  }
};

// The graphics state over the project's own assets (sheets, fonts, definitions) on the null
// device, started once per test program.
inline Graphics& asset_graphics() {
  static const std::unique_ptr<Graphics> graphics = [] {
    auto renderer = render::Renderer::create(std::make_unique<render::gpu::NullDevice>(), 800, 600);
    EXPECT_TRUE(renderer) << renderer.error().text;
    auto started = start_graphics(std::move(renderer).value(), [] {
      return base::Result<assets::AssetSource, assets::AssetError>(
          assets::AssetSource(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets"));
    });
    EXPECT_TRUE(started) << started.error().text;
    return std::move(started).value();
  }();
  return *graphics;
}

// The world view's caches that go with asset_graphics(), kept for the test program as a run keeps
// its own.
inline GroundTileCache& asset_view_caches() {
  static GroundTileCache caches;
  return caches;
}

}  // namespace qlm::app::testing
