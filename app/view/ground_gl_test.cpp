// Renders a small world's ground with the real renderer and the project's own sheets, saves the
// frame as ground_view.png in the build folder for a person to look at, and checks a few pixels.
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/graphics.hpp"
#include "gfx/lookups.hpp"
#include "render/gl_test_window.hpp"
#include "shell/screenshot.hpp"
#include "view/ground_pass.hpp"
#include "view/ground_tiles.hpp"
#include "world/test_world.hpp"

namespace qlm::app {
namespace {

using render::testing::DriverAllocations;

constexpr uint32_t kWidth = 640, kHeight = 480;
constexpr uint32_t kClear = 0x101018;
constexpr double kTile = 40;

// Ground type numbers of assets/xml/grounds.xml.
constexpr uint16_t kGrass = 0, kDarkGrass = 1, kDirt = 2, kSand = 3, kWater = 5, kCurrent = 6, kLava = 7,
                   kStone = 9, kPlanks = 0xA, kRock = 0xB;

// A 12 × 9 island (with a gap of known empty squares above the rock shelf) of known squares inside a 20 × 15 map; everything around it stays unknown.
// Rows top to bottom, one letter a square.
constexpr const char* kIsland[] = {
    "ggggGGGggggg",
    "ggddddGGssss",
    "geeeedgssWWs",
    "gRRRRdgsWWWs",
    "gRRRRdgsWWWs",
    "gRRRRddsssss",
    "ggggdddcccccc",
    "sspppdddLLLL",
    "ssppptttLLLL",
};
constexpr int32_t kLeft = 4, kTop = 3;

uint16_t ground_of(char c) {
  switch (c) {
    case 'G': return kDarkGrass;
    case 'd': return kDirt;
    case 's': return kSand;
    case 'W': return kWater;
    case 'c': return kCurrent;
    case 'L': return kLava;
    case 't': return kStone;
    case 'p': return kPlanks;
    case 'R': return kRock;
    case 'e': return kEmptyGround;  // known, but nothing there: the rock shelf's border shows
    default: return kGrass;
  }
}

struct Rgb {
  int r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
Rgb pixel(const render::RgbaImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.pixels.at((size_t{y} * image.width + x) * 4);
  return {p[0], p[1], p[2]};
}
Rgb rgb(uint32_t c) { return {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)}; }

TEST(GroundView, RendersASmallWorld) {
  render::testing::GlTestWindow window(kWidth, kHeight);
  auto renderer = window.make_renderer();
  ASSERT_TRUE(renderer);
  const assets::AssetSource source(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets");
  StartupResult started = start_graphics(std::move(*renderer), [&] { return source; });
  ASSERT_TRUE(started) << started.error().text;
  Graphics& g = **started;

  world::World world = world::testing::make_world(20, 15);
  for (int32_t r = 0; r < int32_t(std::size(kIsland)); ++r)
    for (int32_t c = 0; kIsland[r][c]; ++c) world.set_tile(kLeft + c, kTop + r, ground_of(kIsland[r][c]));

  // The island's middle at the centre of the window, turned a little as a player may turn it.
  const ViewCamera straight = snap_camera(ViewCamera{10, 8.5, 0, kTile, 320, 240, 0, 1});
  const auto frame = [&](const ViewCamera& camera, int32_t now) {
    const DriverAllocations driver;
    g.renderer.begin_frame();
    draw_ground_pass(camera, kWidth, kHeight, visible_radius(camera, kWidth, kHeight), now, world,
                     g.definitions.grounds, g.sprites, g.ground_tiles, g.renderer);
    g.renderer.end_world(render::PostFilter::None, 0);
    EXPECT_TRUE(g.renderer.request_capture());
    EXPECT_EQ(g.renderer.render(kClear), render::gpu::SurfaceStatus::Success);
    auto image = g.renderer.take_capture();
    EXPECT_TRUE(image);
    return image ? std::move(*image) : render::RgbaImage{};
  };
  const render::RgbaImage shot = frame(straight, 0);
  ASSERT_EQ(shot.width, kWidth);
  EXPECT_TRUE(save_screenshot(QLM_BINARY_DIR "/ground_view.png", shot));

  // Screen pixel of a point inside square (col, row), at fractions (fx, fy) of it.
  const ScreenPoint o = world_origin_on_screen(straight);
  const auto at = [&](const render::RgbaImage& image, int32_t col, int32_t row, double fx = 0.5, double fy = 0.5) {
    return pixel(image, uint32_t(o.x + (col + fx) * kTile), uint32_t(o.y + (row + fy) * kTile));
  };
  // Unknown squares show the clear colour.
  EXPECT_EQ(at(shot, 2, 5), rgb(kClear));
  EXPECT_EQ(at(shot, 8, 12), rgb(kClear));
  EXPECT_EQ(at(shot, kLeft + 2, kTop + 2), rgb(kClear));  // known but empty
  // A dirt square inside dirt shows its own cell: the texel under the centre of the square.
  const auto texel = [&](uint16_t type, int32_t col, int32_t row, double fx, double fy) {
    const auto region = texture_region(g.sprites, g.definitions.grounds.at(type).texture, ground_variant_seed(col, row));
    const Image& sheet = g.sprites.sheets[region->sheet].image;
    const uint8_t* p = &sheet.pixels[(size_t(region->y + uint32_t(fy * 8)) * sheet.width + region->x + uint32_t(fx * 8)) * 4];
    return Rgb{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(shot, kLeft + 5, kTop + 6, 0.3, 0.6), texel(kDirt, kLeft + 5, kTop + 6, 0.3, 0.6));
  // The rock shelf's upper border comes from its edge cell, not its own cell.
  const GroundTile border = ground_tile_cache(g.ground_tiles, world, g.definitions.grounds, g.sprites, g.renderer,
                                             kLeft + 2, kTop + 3);
  EXPECT_EQ(border.kind, GroundTileKind::Composed);
  EXPECT_TRUE(border.overlay);
  EXPECT_EQ(at(shot, kLeft + 2, kTop + 4, 0.5, 0.5), texel(kRock, kLeft + 2, kTop + 4, 0.5, 0.5));

  // Water and lava move; the dirt stays where it is.
  const render::RgbaImage later = frame(straight, 1300);
  int water_changed = 0;
  for (double f = 0.1; f < 1; f += 0.2) water_changed += at(shot, kLeft + 9, kTop + 3, f, 0.5) != at(later, kLeft + 9, kTop + 3, f, 0.5);
  EXPECT_GT(water_changed, 0);
  EXPECT_EQ(at(later, kLeft + 5, kTop + 6, 0.3, 0.6), at(shot, kLeft + 5, kTop + 6, 0.3, 0.6));

  const double a = 0.35;
  const render::RgbaImage turned = frame(snap_camera(ViewCamera{10, 8.5, a, kTile, 320, 240, std::sin(a), std::cos(a)}), 0);
  EXPECT_TRUE(save_screenshot(QLM_BINARY_DIR "/ground_view_turned.png", turned));
  EXPECT_NE(turned.pixels, shot.pixels);
}

}  // namespace
}  // namespace qlm::app
