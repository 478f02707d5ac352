#include "menu/sky.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "render/null_renderer_fixture.hpp"

namespace qlm::app {
namespace {

// What a build produces, for comparing two builds.
struct Scenery {
  std::vector<SkyStar> stars;
  std::vector<SkyRect> rects;
  std::vector<uint32_t> colours;
  std::vector<SkyLight> lights;
  bool operator==(const Scenery&) const = default;
};
Scenery scenery(const Sky& sky) { return {sky.stars, sky.rects, sky.rect_colours, sky.lights}; }

TEST(MenuRandom, FollowsTheLinearCongruentialSequence) {
  MenuRandom rng{7};
  const float u = rng.next();
  EXPECT_EQ(rng.state, 7u * 1664525u + 1013904223u);
  EXPECT_FLOAT_EQ(u, static_cast<float>(rng.state / 4294967296.0));
  // A state that lands just below 2^32 still draws a number below 1.
  MenuRandom high{0x26F5B720};  // the state before 0xFFFFFFFF
  const float top = high.next();
  EXPECT_EQ(high.state, 0xFFFFFFFFu);
  EXPECT_LT(top, 1.0f);
}

TEST(MenuScale, SizesOfTheGrid) {
  EXPECT_FLOAT_EQ(menu_scale(1000, 720), 1);
  EXPECT_FLOAT_EQ(menu_scale(800, 720), 0.8f);
  EXPECT_FLOAT_EQ(menu_scale(1920, 1080), 1.5f);
  EXPECT_FLOAT_EQ(menu_scale(400, 300), 0.5f);
  EXPECT_FLOAT_EQ(menu_scale(8000, 4000), 3);

  Sky sky;
  sky.fit(1000, 720, 1);
  EXPECT_FLOAT_EQ(sky.pixel, 3);
  EXPECT_FLOAT_EQ(sky.grid_width, 334);
  EXPECT_FLOAT_EQ(sky.grid_height, 240);
  EXPECT_EQ(sky.stars.size(), 891u);  // round(334 × 240 / 90)
  EXPECT_EQ(sky.embers.size(), 24u);  // round(334 / 14)
  sky.fit(400, 300, menu_scale(400, 300));
  EXPECT_FLOAT_EQ(sky.pixel, 2);  // round(1.5) but never below 2
  EXPECT_FLOAT_EQ(sky.grid_width, 200);
}

TEST(SkyBuild, TheSameSizeGivesTheSameScenery) {
  Sky a, b;
  a.fit(1000, 720, 1);
  b.fit(1000, 720, 1);
  EXPECT_EQ(scenery(a), scenery(b));
  EXPECT_FALSE(a.rects.empty());
  EXPECT_FALSE(a.lights.empty());
  ASSERT_EQ(a.rects.size(), a.rect_colours.size());
  EXPECT_TRUE(a.lights.back().gate);

  // A draw does not touch the scenery; a fit at the same size does not rebuild it.
  const Scenery built = scenery(a);
  render::testing::NullRenderer renderer;
  a.draw(*renderer, 1000, 720, 16, 1.5f);
  a.fit(1000.7f, 720.2f, 1);  // the same whole-pixel size
  EXPECT_EQ(scenery(a), built);

  // After a resize and back the scenery is as it was; the embers' generator ran on.
  const std::optional<uint32_t> sparks = a.random;
  a.fit(1280, 720, 1);
  EXPECT_NE(scenery(a), built);
  a.fit(1000, 720, 1);
  EXPECT_EQ(scenery(a), built);
  EXPECT_NE(a.random, sparks);
  EXPECT_NE(a.embers, b.embers);
}

TEST(SkyDraw, TheFirstFrameStandsStillAndLongPausesAreCapped) {
  Sky sky;
  sky.fit(1000, 720, 1);
  render::testing::NullRenderer renderer;
  EXPECT_EQ(sky.step(5000), 0);  // the first draw has no step
  const std::vector<SkyEmber> embers = sky.embers;
  sky.draw(*renderer, 1000, 720, 0, 5);
  EXPECT_FALSE(sky.meteor);
  for (size_t i = 0; i < embers.size(); ++i) EXPECT_EQ(sky.embers[i].y, embers[i].y);

  EXPECT_EQ(sky.step(5016), 16);
  EXPECT_EQ(sky.step(9000), 64);
  EXPECT_EQ(sky.step(100), 0);  // a clock going back counts as no time
  sky.draw(*renderer, 1000, 720, 64, 9);
  for (size_t i = 0; i < embers.size(); ++i) {
    if (sky.embers[i].y <= embers[i].y) {
      EXPECT_NEAR(embers[i].y - sky.embers[i].y, embers[i].speed * 4, 1e-3);
    }
  }
}

TEST(SkyDraw, EveryShapeIsOneSolidQuadInOneBatch) {
  Sky sky;
  sky.fit(640, 480, menu_scale(640, 480));
  render::testing::NullRenderer renderer;
  renderer->begin_frame();
  sky.draw(*renderer, 640, 480, 0, 0);
  EXPECT_TRUE(renderer->vertices.empty());
  ASSERT_EQ(renderer->batches.size(), 1u);
  EXPECT_GT(renderer->instances.size(), sky.rects.size() + sky.stars.size());
  // The first ten quads, the opaque bands, cover every row of the window from edge to edge, so
  // nothing is drawn under them in the night colour.
  for (int y = 0; y < 480; ++y) {
    const float centre = static_cast<float>(y) + 0.5f;
    EXPECT_TRUE(std::any_of(renderer->instances.begin(), renderer->instances.begin() + 10,
                            [&](const auto& q) {
                              return q.mul[3] == 1 && q.origin[0] <= 0 && q.origin[0] + q.axes[0] >= 640 &&
                                     q.origin[1] <= centre && centre < q.origin[1] + q.axes[3];
                            }))
        << "row " << y;
  }
  EXPECT_NE(renderer->instances.front().mul, render::colour_rgba(0x0C0915));
  // A window wider than the sky was fitted to gets the night behind the bands first.
  renderer->begin_frame();
  sky.draw(*renderer, 700, 480, 0, 0);
  const render::Instance& first = renderer->instances.front();
  EXPECT_EQ(first.axes, (std::array<float, 4>{700, 0, 0, 480}));
  EXPECT_EQ(first.mul, render::colour_rgba(0x0C0915));
}

TEST(SkyDraw, AMeteorCrossesAndGoesAway) {
  Sky sky;
  sky.fit(1000, 720, 1);
  sky.meteor = SkyMeteor{100, 20, 12.5f, 0};
  render::testing::NullRenderer renderer;
  renderer->begin_frame();
  sky.draw(*renderer, 1000, 720, 64, 1);
  ASSERT_TRUE(sky.meteor);
  EXPECT_FLOAT_EQ(sky.meteor->age, 0.064f);
  for (int i = 0; i < 11 && sky.meteor; ++i) sky.draw(*renderer, 1000, 720, 64, 1);
  EXPECT_FALSE(sky.meteor);  // past 0.75 s
}

}  // namespace
}  // namespace qlm::app
