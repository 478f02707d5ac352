// Renders a small world's ground with the real renderer and the project's own sheets, saves the
// frame as ground_view.png in the build folder for a person to look at, and checks a few pixels.
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/graphics.hpp"
#include "gfx/lookups.hpp"
#include "gfx/screenshot.hpp"
#include "render/gl_test_window.hpp"
#include "view/ground_pass.hpp"
#include "view/ground_tiles.hpp"
#include "view/world_view.hpp"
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

// A window and the graphics over the project's own assets, started as the game starts them.
struct GroundView : ::testing::Test {
  render::testing::GlTestWindow window{kWidth, kHeight};
  std::unique_ptr<Graphics> graphics;
  GroundTileCache caches;

  void SetUp() override {
    auto renderer = window.make_renderer();
    ASSERT_TRUE(renderer);
    const assets::AssetSource source(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets");
    StartupResult started = start_graphics(std::move(*renderer), [&] { return source; });
    ASSERT_TRUE(started) << started.error().text;
    graphics = std::move(*started);
  }
};

TEST_F(GroundView, RendersASmallWorld) {
  Graphics& g = *graphics;

  world::World world = world::testing::make_world(20, 15);
  for (int32_t r = 0; r < int32_t(std::size(kIsland)); ++r)
    for (int32_t c = 0; kIsland[r][c]; ++c) world.set_tile(kLeft + c, kTop + r, ground_of(kIsland[r][c]));

  // The island's middle at the centre of the window, turned a little as a player may turn it.
  const ViewCamera straight = snap_camera(ViewCamera{10, 8.5, 0, kTile, 320, 240, 0, 1});
  const auto frame = [&](const ViewCamera& camera, int32_t now) {
    const DriverAllocations driver;
    g.renderer.begin_frame();
    draw_ground_pass(camera, kWidth, kHeight, visible_radius(camera, kWidth, kHeight), now, world,
                     g.definitions.grounds, g.sprites, caches, g.renderer);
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
  const GroundTile border =
      ground_tile_cache(caches, world, g.definitions.grounds, g.sprites, g.renderer, kLeft + 2, kTop + 3);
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

// A walled field seen at the game's first camera angle: its walls' outer sides are black against
// the unknown beyond the map, and no sliver of the ground peeks out below them.
TEST_F(GroundView, NothingOfTheGroundShowsBeyondTheWalledMapEdge) {
  Graphics& g = *graphics;

  constexpr int32_t kSide = 10;
  world::World world = world::testing::make_world(kSide, kSide);
  world::testing::fill(world, kGrass);
  const uint16_t wall = g.definitions.object_type("Stone Wall").value_or(0);
  std::vector<proto::server::NewObject> walls;
  for (int32_t k = 0; k < kSide; ++k) {
    const float at = float(k) + 0.5f, far = float(kSide) - 0.5f;
    for (const auto& [x, y] : {std::pair{at, 0.5f}, {at, far}, {0.5f, at}, {far, at}})
      walls.push_back(world::testing::new_object(1000 + int32_t(walls.size()), wall, x, y));
  }
  world::testing::add_objects(world, g.definitions, std::move(walls));

  // Near the south-west corner, as the game first turns its camera (seven eighths of a turn), at
  // a few zooms and player positions.
  const Effects effects;
  const struct {
    double zoom, x, y;
  } cameras[] = {{0.7, 3, kSide - 3}, {0.8, 3, kSide - 3}, {0.8, 3.3, kSide - 2.7}, {1.0, 3, kSide - 3},
                 {1.1, 3, kSide - 3}, {1.3, 3.71, kSide - 3.4}};
  for (const auto& at : cameras) {
    SCOPED_TRACE(std::to_string(at.zoom) + " at " + std::to_string(at.x) + ", " + std::to_string(at.y));
    const ViewCamera camera = frame_camera(kWidth, kHeight, at.zoom, true, 5.497787143782138, at.x, at.y);
    const ViewParams view{.camera = camera,
                          .sprites = g.sprites,
                          .definitions = g.definitions,
                          .world = world,
                          .effects = effects,
                          .floating_texts = {},
                          .speech_balloons = {},
                          .now = 0};
    const DriverAllocations driver;
    g.renderer.begin_frame();
    draw_world_view(view, g, caches);
    g.renderer.end_world(render::PostFilter::None, 0);
    ASSERT_TRUE(g.renderer.request_capture());
    ASSERT_EQ(g.renderer.render(kClear), render::gpu::SurfaceStatus::Success);
    const auto image = g.renderer.take_capture();
    ASSERT_TRUE(image);
    if (&at == &cameras[1]) {
      EXPECT_TRUE(save_screenshot(QLM_BINARY_DIR "/ground_map_edge.png", *image));
    }

    // Every pixel whose ground point lies on the map's south edge or up to half a square beyond
    // it, between the corners: never the grass.
    int beyond = 0, green = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        const double u = (x + 0.5 - camera.screen_x) / camera.tile_size, v = (y + 0.5 - camera.screen_y) / camera.tile_size;
        const double wx = camera.centre_x + camera.cos * u - camera.sin * v;
        const double wy = camera.centre_y + camera.sin * u + camera.cos * v;
        if (wx < 1 || wx > kSide - 1 || wy < kSide - 1e-6 || wy > kSide + 0.5) continue;
        ++beyond;
        const Rgb c = pixel(*image, x, y);
        green += c.g > c.r + 10 && c.g > c.b + 10;
      }
    }
    EXPECT_GT(beyond, 100);
    EXPECT_EQ(green, 0) << "of " << beyond << " pixels beyond the edge";
  }
}

}  // namespace
}  // namespace qlm::app
