#include "view/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace qlm::app {
namespace {

ViewCamera camera_at(double cx, double cy, double angle, double tile = 50, double sx = 400, double sy = 300) {
  return ViewCamera{cx, cy, angle, tile, sx, sy, std::sin(angle), std::cos(angle)};
}

TEST(WorldToScreen, EastAndSouthFollowTheAngle) {
  const ViewCamera flat = camera_at(10, 20, 0);
  const ScreenPoint east = world_to_screen(flat, 11, 20), south = world_to_screen(flat, 10, 21);
  EXPECT_DOUBLE_EQ(east.x, 450);
  EXPECT_DOUBLE_EQ(east.y, 300);
  EXPECT_DOUBLE_EQ(south.x, 400);
  EXPECT_DOUBLE_EQ(south.y, 350);
  EXPECT_DOUBLE_EQ(world_to_screen(flat, 10, 20, 1).y, 250);  // one unit up

  const ScreenPoint turned = world_to_screen(camera_at(10, 20, std::numbers::pi / 2), 11, 20);
  EXPECT_NEAR(turned.x, 400, 1e-9);
  EXPECT_NEAR(turned.y, 250, 1e-9);
}

TEST(SnapCamera, PutsTheWorldOriginOnWholePixelsAndMovesTheCentreByLessThanHalfAPixel) {
  for (double angle : {0.0, 0.3, -2.1, std::numbers::pi}) {
    for (double tile : {45.0, 50.0, 62.5}) {
      const ViewCamera c = camera_at(123.4567, 89.0123, angle, tile, 526, 433);
      const ViewCamera s = snap_camera(c);
      const ScreenPoint o = world_origin_on_screen(s);
      EXPECT_NEAR(o.x, std::round(o.x), 1e-6);
      EXPECT_NEAR(o.y, std::round(o.y), 1e-6);
      // The centre's move, seen on screen, is the origin's rounding: at most half a pixel each way.
      const double dx = s.centre_x - c.centre_x, dy = s.centre_y - c.centre_y;
      EXPECT_LE(std::fabs(c.cos * dx + c.sin * dy), 0.5 / tile + 1e-12);
      EXPECT_LE(std::fabs(c.cos * dy - c.sin * dx), 0.5 / tile + 1e-12);
      EXPECT_EQ(s.angle, c.angle);
      EXPECT_EQ(s.screen_x, c.screen_x);
      EXPECT_EQ(s.tile_size, c.tile_size);
    }
  }
}

TEST(FrameCamera, SurfaceNumbers) {
  struct Case {
    uint32_t w, h;
    double zoom;
    bool centred;
    double tile, sx, sy;
  } cases[] = {
      {1280, 800, 1.0, true, 50, 526, 433},
      {1280, 800, 1.0, false, 50, 526, 600},
      {1280, 800, 1.3, true, 65, 526, 433},
      {2880, 1800, 1.0, true, 62.5, 1183, 975},  // u = 2.5714…, panel at 2366
      {0, 0, 0.9, false, 45, -45, 1},            // sides count as 1; u = 0.45, panel at −89
  };
  for (const Case& c : cases) {
    const ViewCamera cam = frame_camera(c.w, c.h, c.zoom, c.centred, 0.5, 7.25, 3.5);
    EXPECT_DOUBLE_EQ(cam.tile_size, c.tile) << c.w << "x" << c.h;
    EXPECT_EQ(cam.screen_x, c.sx) << c.w << "x" << c.h;
    EXPECT_EQ(cam.screen_y, c.sy) << c.w << "x" << c.h;
    EXPECT_DOUBLE_EQ(cam.sin, std::sin(0.5));
    EXPECT_NEAR(cam.centre_x, 7.25, 0.5 / c.tile * 1.5);
  }
  EXPECT_FLOAT_EQ(interface_scale(1280, 800), 800.0f / 700.0f);
  EXPECT_EQ(interface_scale(100000, 100000), 4.0f);
}

TEST(CameraShake, GrowsToHalfASquare) {
  EXPECT_EQ(camera_shake_amplitude(1000, 1000), 0.0);
  EXPECT_DOUBLE_EQ(camera_shake_amplitude(6000, 1000), 0.25);
  EXPECT_EQ(camera_shake_amplitude(100000, 1000), 0.5);
  EXPECT_DOUBLE_EQ(camera_shake_amplitude(INT32_MIN + 999, INT32_MAX), 0.5 * 1000 / 10000);  // wraps
}

TEST(VisibleRange, CoversTheSurfaceAndClampsToTheMap) {
  const ViewCamera c = camera_at(10.5, 10.5, 0, 50, 526, 433);
  const double r = visible_radius(c, 1280, 800);
  EXPECT_DOUBLE_EQ(r, std::sqrt(754.0 * 754.0 + 533.0 * 533.0) / 50 + 1);
  const SquareRange range = candidate_squares(c, r, 12, 100);
  EXPECT_EQ(range.col_first, 0);
  EXPECT_EQ(range.col_last, 11);
  EXPECT_EQ(range.row_first, 0);
  EXPECT_EQ(range.row_last, int32_t(std::ceil(10.5 + r)));
  const SquareRange none = candidate_squares(c, r, 0, 0);
  EXPECT_GT(none.col_first, none.col_last);
  EXPECT_GT(none.row_first, none.row_last);
  const SquareRange nan = candidate_squares(camera_at(NAN, NAN, 0), NAN, 5, 5);
  EXPECT_EQ(nan.col_first, 0);
  EXPECT_EQ(nan.col_last, 0);
}

}  // namespace
}  // namespace qlm::app
