#include "view/ground_pass.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <numbers>

#include "render/null_renderer_fixture.hpp"
#include "view/ground_tiles.hpp"
#include "view/view_fixture.hpp"

namespace qlm::app {
namespace {

using namespace testing;
using world::testing::make_world;

TEST(GroundScroll, FlowAndWaveOffsetsWrapIntoOneSquare) {
  EXPECT_EQ(ground_scroll(GroundTileKind::Flow, 0.25, 0, 6000), (std::array<float, 2>{0.5f, 0.0f}));
  EXPECT_EQ(ground_scroll(GroundTileKind::Flow, -0.25, 0, 1000), (std::array<float, 2>{0.75f, 0.0f}));
  EXPECT_EQ(ground_scroll(GroundTileKind::Plain, 0.25, 0.5, 6000), (std::array<float, 2>{0.0f, 0.0f}));
  const auto wave = ground_scroll(GroundTileKind::Wave, 0.5, 0.25, 3000);
  EXPECT_FLOAT_EQ(wave[0], float(std::sin(1.5)));
  EXPECT_FLOAT_EQ(wave[1], float(std::sin(0.75)));

  const ScrollSegments two = scroll_segments(0.5f);
  ASSERT_EQ(two.count, 2);
  EXPECT_EQ(two.segment[0].end, 0.5f);
  EXPECT_EQ(two.segment[0].texture_start, 0.5f);
  EXPECT_EQ(two.segment[1].start, 0.5f);
  EXPECT_EQ(two.segment[1].texture_start, 0.0f);
  EXPECT_EQ(scroll_segments(0.0f).count, 1);
}

struct PassFixture : ::testing::Test {
  render::testing::NullRenderer renderer{{}, 800, 600};
  Sprites sprites;
  GroundMap grounds = grounds_from(R"(
    <Ground type="1"><Texture><File>ground</File><Index>0</Index></Texture><BlendPriority>1</BlendPriority></Ground>
    <Ground type="2"><Texture><File>ground</File><Index>1</Index></Texture><Animate dx="0.25" dy="0">Flow</Animate></Ground>
    <Ground type="3"><Texture><File>ground</File><Index>1</Index></Texture><BlendPriority>5</BlendPriority></Ground>
  )");
  GroundTileCache cache;
  void SetUp() override {
    add_image_set(sprites, "ground", strip({cell(0xC00000), cell(0x0000C0)}), 8, 8);
    add_image_set(sprites, "outer_mask", solid(4, 4, 0xFFFFFF), 4, 4);
  }
  size_t draw(const world::World& world, const ViewCamera& camera, int32_t now = 0) {
    renderer->begin_frame();
    draw_ground_pass(camera, 800, 600, visible_radius(camera, 800, 600), now, world, grounds, sprites, cache,
                     *renderer);
    return renderer->instances.size();
  }
  static ViewCamera flat(double cx, double cy) { return ViewCamera{cx, cy, 0, 50, 400, 300, 0, 1}; }
};

TEST_F(PassFixture, AFlowingSquareIsDrawnInTwoSegments) {
  world::World world = make_world(1, 1);
  world.set_tile(0, 0, 2);
  ASSERT_EQ(draw(world, flat(0.5, 0.5), 6000), 2u);
  const render::Instance& left = renderer->instances[0];
  const render::Instance& right = renderer->instances[1];
  // The left half shows the texture's right half. The halves grow by 0.3 pixel into each other;
  // the square is the whole map, so nothing grows past its sides.
  EXPECT_FLOAT_EQ(left.origin[0], 375);
  EXPECT_FLOAT_EQ(left.origin[1], 275);
  EXPECT_FLOAT_EQ(left.axes[0], 25.3f);
  EXPECT_FLOAT_EQ(left.axes[3], 50);
  EXPECT_FLOAT_EQ(right.origin[0], 400 - 0.3f);
  EXPECT_FLOAT_EQ(right.axes[0], 25.3f);
  const float page = float(renderer->page_size);
  EXPECT_FLOAT_EQ(left.uv[0], 8 * 1.5f / page);  // texture from 0.5 of cell 1
  EXPECT_FLOAT_EQ(right.uv[0], 8 * 1.0f / page);
}

TEST_F(PassFixture, PlainSquaresFirstThenOverlaysInVisitOrder) {
  world::World world = make_world(3, 1);
  world.set_tile(0, 0, 1);
  world.set_tile(1, 0, 1);
  world.set_tile(2, 0, 3);
  ASSERT_EQ(draw(world, flat(1.5, 0.5)), 3u);  // squares 0 and 2 plain; square 1 composed
  // Grown by 0.3 pixel towards their neighbours only, never past the map's edge.
  const render::Instance& first = renderer->instances[0];
  EXPECT_EQ(first.origin, (std::array<float, 2>{325, 275}));
  EXPECT_FLOAT_EQ(first.axes[0], 50.3f);
  EXPECT_FLOAT_EQ(first.axes[3], 50);
  EXPECT_FLOAT_EQ(renderer->instances[1].origin[0], 425 - 0.3f);
  const render::Instance& overlay = renderer->instances[2];
  EXPECT_FLOAT_EQ(overlay.origin[0], 375);
  EXPECT_FLOAT_EQ(overlay.origin[1], 275);
  EXPECT_EQ(overlay.axes, (std::array<float, 4>{50, 0, 0, 50}));
}

TEST_F(PassFixture, OnlySquaresNearTheSurfaceAreDrawn) {
  world::World world = make_world(100, 100);
  world::testing::fill(world, 1);
  // 800 × 600 with one tile of margin: centres from −50 to 850 and −50 to 650.
  EXPECT_EQ(draw(world, flat(50, 50)), 18u * 14u);
  // Turned by 45°, the squares are diamonds; the count still follows the centres.
  const double a = std::numbers::pi / 4;
  const ViewCamera turned{50, 50, a, 50, 400, 300, std::sin(a), std::cos(a)};
  const size_t n = draw(world, turned);
  size_t expected = 0;
  const ScreenPoint o = world_origin_on_screen(turned);
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < 100; ++i) {
      const double x = o.x + (i + 0.5) * turned.cos * 50 + (j + 0.5) * turned.sin * 50;
      const double y = o.y - (i + 0.5) * turned.sin * 50 + (j + 0.5) * turned.cos * 50;
      expected += x >= -50 && x <= 850 && y >= -50 && y <= 650;
    }
  EXPECT_EQ(n, expected);
  EXPECT_EQ(draw(world, flat(-100, -100)), 0u);
}

TEST_F(PassFixture, EmptyMapsAndUnknownSquaresDrawNothing) {
  EXPECT_EQ(draw(make_world(0, 0), flat(0, 0)), 0u);
  EXPECT_EQ(draw(make_world(5, 0), flat(0, 0)), 0u);
  EXPECT_EQ(draw(make_world(4, 4), flat(2, 2)), 0u);
  world::World one = make_world(1, 1);
  one.set_tile(0, 0, 1);
  EXPECT_EQ(draw(one, flat(0.5, 0.5)), 1u);
  EXPECT_EQ(draw(one, ViewCamera{NAN, NAN, 0, 50, 400, 300, 0, 1}), 0u);
}

// A pass drawn for the camera and squares of the last one copies its still records: it must give
// what the whole pass gives, at every time and after a square changes.
TEST_F(PassFixture, ARepeatedPassDrawsWhatAFreshOneDraws) {
  world::World world = make_world(6, 4);
  world::testing::fill(world, 1);
  world.set_tile(1, 1, 2);
  world.set_tile(4, 2, 3);
  world.set_tile(5, 3, 2);
  const ViewCamera camera = flat(3, 2);
  const auto drawn = [&] {
    return std::pair{std::vector<render::Instance>(renderer->instances), renderer->batches};
  };
  const auto fresh = [&](int32_t now) {  // the whole pass, on the same tiles and atlas
    cache.last_pass.valid = false;
    draw(world, camera, now);
    return drawn();
  };
  const auto same = [](const auto& a, const auto& b) {
    return a.first.size() == b.first.size() &&
           std::memcmp(a.first.data(), b.first.data(), a.first.size() * sizeof(render::Instance)) == 0 &&
           a.second == b.second;
  };
  draw(world, camera, 0);
  // 4000 ms puts the flow back at offset 0: one segment instead of two.
  for (int32_t now : {16, 1000, 4000, 4016}) {
    draw(world, camera, now);
    const auto repeated = drawn();
    EXPECT_TRUE(same(repeated, fresh(now))) << now;
  }
  world.set_tile(2, 2, 3);
  draw(world, camera, 32);
  const auto after_change = drawn();
  EXPECT_TRUE(same(after_change, fresh(32)));
  // Something drawn before the pass: its batch takes the still records in, as single pushes would.
  renderer->begin_frame();
  renderer->fill_rect(0, 0, 1, 1, 0xFFFFFF, 1);
  draw_ground_pass(camera, 800, 600, visible_radius(camera, 800, 600), 48, world, grounds, sprites, cache, *renderer);
  EXPECT_EQ(renderer->batches.size(), 1u);
  EXPECT_EQ(renderer->instances.size(), after_change.first.size() + 1);
}

}  // namespace
}  // namespace qlm::app
