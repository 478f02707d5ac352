// Renders a scene of the sample world through the real renderer and saves it for a person to look
// at (world_objects.png in the test's build folder); checks a few pixels a player would notice.

#include <gtest/gtest.h>

#include "gfx/screenshot.hpp"
#include "render/gl_test_window.hpp"
#include "view/camera.hpp"
#include "view/world_objects_scene.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kWidth = 800, kHeight = 600;

uint32_t rgb_at(const render::RgbaImage& image, float x, float y) {
  const size_t i = (static_cast<size_t>(y) * image.width + static_cast<size_t>(x)) * 4;
  return uint32_t{image.pixels[i]} << 16 | uint32_t{image.pixels[i + 1]} << 8 | image.pixels[i + 2];
}

TEST(WorldObjectsGl, SceneWithPlayersMonstersWallsShotsParticlesAndLabels) {
  render::testing::DriverAllocations driver;
  render::testing::GlTestWindow window(kWidth, kHeight);
  auto renderer = window.make_renderer();
  ASSERT_TRUE(renderer);
  auto started = start_graphics(std::move(*renderer), [] {
    return base::Result<assets::AssetSource, assets::AssetError>(
        assets::AssetSource(QLM_SOURCE_DIR "/assets/manifest.json", QLM_SOURCE_DIR "/assets"));
  });
  ASSERT_TRUE(started) << started.error().text;
  Graphics& graphics = **started;
  GroundTileCache caches;
  const testing::ObjectScenery scenery = testing::make_object_scenery(graphics.definitions);

  graphics.renderer.begin_frame();
  testing::draw_scene_frame(graphics, caches, scenery, kWidth, kHeight, 1000);
  graphics.renderer.end_world(render::PostFilter::None, 0);
  ASSERT_TRUE(graphics.renderer.request_capture());
  ASSERT_EQ(graphics.renderer.render(0x000000), render::gpu::SurfaceStatus::Success);
  const auto image = graphics.renderer.take_capture();
  ASSERT_TRUE(image);
  ASSERT_TRUE(save_screenshot(QLM_BINARY_DIR "/world_objects.png", *image));

  // The slime at 15 of 100 hit points: a red bar fill 5 design pixels below its foot.
  const ViewCamera camera = frame_camera(kWidth, kHeight, 1.0, true, 0.0, 12.5, 12.5);
  const ScreenPoint slime = world_to_screen(camera, 10.5, 14.5);
  EXPECT_EQ(rgb_at(*image, static_cast<float>(slime.x) - 18, static_cast<float>(slime.y) + 7), 0xE01010u);
  // The player's own bar at 80 %: green.
  const ScreenPoint me = world_to_screen(camera, 12.5, 12.5);
  EXPECT_EQ(rgb_at(*image, static_cast<float>(me.x), static_cast<float>(me.y) + 7), 0x10FF00u);
  // A stone wall's top is lit: not the black of a hidden side, not the ground.
  const ScreenPoint wall_top = world_to_screen(camera, 16.5, 10.5, 1);
  EXPECT_NE(rgb_at(*image, static_cast<float>(wall_top.x), static_cast<float>(wall_top.y)), 0u);
  // The stone wall at (16, 10) faces the viewer with its south side, but the wall at (16, 11)
  // stands there: that side is black, and it is hidden under the next wall's top anyway. The
  // south side of (17, 11) shows the lit side picture.
  const ScreenPoint side = world_to_screen(camera, 17.5, 12.0, 0.5);
  const uint32_t lit = rgb_at(*image, static_cast<float>(side.x), static_cast<float>(side.y));
  EXPECT_NE(lit, 0u);
}

}  // namespace
}  // namespace qlm::app
