// The frame's geometry and clock: the interface scale, the panel edge, the camera's screen point,
// the tile size and the view radius for windows small and large; the clock's step; the aim and
// the screen filter.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "frame/frame_aim.hpp"
#include "frame/frame_clock.hpp"
#include "view/frame_layout.hpp"

namespace qlm::app {
namespace {

// Checks the layout, both camera heights and the view radius against worked values, from ordinary
// windows down to degenerate ones.
TEST(FrameGeometry, LayoutCameraAndViewRadiusByWindowSize) {
  struct Case {
    uint32_t w, h;
    float ui, panel_x;
    double screen_x, screen_y_centred, screen_y_low, tile_px;
    double radius;  // at worldZoom 1 with cameraCentered on; < 0: not checked
  };
  // The panel edges fit width - 200 × ui, rounded: 1280 - 228.57 gives 1051 and 3840 - 617.14
  // gives 3223. The camera's x is half of that, rounded up from 525.5 to 526. The two smallest
  // heights expect 0.45, well above height / 700, so the scale has a lower bound.
  const Case cases[] = {
      {1280, 800, 800.0f / 700.0f, 1051, 526, 433, 600, 50, 13.63},
      {1920, 1080, 1080.0f / 700.0f, 1611, 806, 585, 810, 50, 19.92},
      {3840, 2160, 2160.0f / 700.0f, 3223, 1612, 1170, 1620, 75, -1},
      {100, 100, 0.45f, 10, 5, 54, 75, 50, -1},
      // A surface of height 0 counts as 1 pixel for the layout; the radius spans the zero height.
      {800, 0, 0.45f, 710, 355, 1, 1, 50, std::hypot(355.0, 1.0) / 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const FrameLayout layout = frame_layout(c.w, c.h);
    EXPECT_FLOAT_EQ(layout.ui, c.ui);
    EXPECT_EQ(layout.panel_x, c.panel_x);
    EXPECT_EQ(layout.height, std::max(c.h, 1u));
    const ViewCamera centred = frame_camera(c.w, c.h, 1.0, true, 0.3, 12.25, 7.5);
    const ViewCamera low = frame_camera(c.w, c.h, 1.0, false, 0.3, 12.25, 7.5);
    EXPECT_EQ(centred.screen_x, c.screen_x);
    EXPECT_EQ(centred.screen_y, c.screen_y_centred);
    EXPECT_EQ(low.screen_y, c.screen_y_low);
    EXPECT_EQ(centred.tile_size, c.tile_px);
    // Zoom multiplies the tile size and nothing else enters it, so the comparison can be exact.
    EXPECT_EQ(frame_camera(c.w, c.h, 1.3, true, 0, 0, 0).tile_size, c.tile_px * 1.3);
    if (c.radius >= 0) {
      // The radius reaches from the camera's point to the farthest corner, the top left, in tiles:
      // hypot(526, 433) / 50 is about 13.63.
      EXPECT_NEAR(frame_view_radius(layout, centred, c.h), c.radius, 0.005);
    }
  }
}

// The world's origin, not just the centre, has to land on a whole pixel, also with the camera
// turned and zoomed. Snapping may move the centre by at most one pixel, which is 1 / tile_size in
// world units.
TEST(FrameGeometry, TheCameraIsSnappedToWholePixels) {
  const ViewCamera camera = frame_camera(1280, 800, 1.1, true, 0.7, 12.3456, 7.891);
  const ScreenPoint origin = world_origin_on_screen(camera);
  EXPECT_NEAR(origin.x, std::round(origin.x), 1e-6);
  EXPECT_NEAR(origin.y, std::round(origin.y), 1e-6);
  EXPECT_NEAR(camera.centre_x, 12.3456, 1.0 / camera.tile_size);
}

TEST(FrameGeometry, MaxScaledDistanceSkipsNotANumber) {
  const ScreenXY points[] = {{3, 4}, {NAN, 0}, {0, 10}};
  // The lengths 5 and 10 are divided by the scale of 2, so the greatest is 5. An empty list gives
  // 0.
  EXPECT_EQ(max_scaled_distance(points, 0, 0, 2), 5);
  EXPECT_EQ(max_scaled_distance({}, 0, 0, 2), 0);
}

// Each call also moves `last`, so the expectations depend on their order. Even the clamped step
// leaves it at 5016, the time read.
TEST(FrameClock, StepsAreClampedToTwoHundredMilliseconds) {
  uint32_t last = 0;
  EXPECT_EQ(step_frame_clock(last, 16).dt_ms, 16) << "the first frame steps from 0";
  EXPECT_EQ(step_frame_clock(last, 16).dt_ms, 0) << "two frames in the same millisecond";
  EXPECT_EQ(step_frame_clock(last, 5016).dt_ms, 200) << "a 5 s stall";
  EXPECT_EQ(last, 5016u);
  last = 0;
  EXPECT_EQ(step_frame_clock(last, 150).dt_ms, 150);
  // 100 - 150 wraps to a huge unsigned number, which reads as -50 once signed and is clamped to 0.
  EXPECT_EQ(step_frame_clock(last, 100).dt_ms, 0) << "a clock that went back";
  // 16 ms remain before the wrap and 16 follow it.
  last = 0xFFFF'FFF0u;
  EXPECT_EQ(step_frame_clock(last, 0x10).dt_ms, 32) << "across the wrap of the 32-bit count";
}

TEST(FrameClock, MillisecondsWrapAfterTwoToTheThirtyTwo) {
  using namespace std::chrono;
  const steady_clock::time_point start{};
  // Part milliseconds are cut off, not rounded: 1234.999 counts as 1234.
  EXPECT_EQ(frame_clock_ms(start, start + milliseconds(1234) + microseconds(999)), 1234u);
  EXPECT_EQ(frame_clock_ms(start, start - seconds(1)), 0u) << "before the start counts as 0";
  // Past the signed 32-bit range but still below the wrap, so the count must stay unsigned.
  EXPECT_EQ(frame_clock_ms(start, start + milliseconds((int64_t{1} << 31) + 5)), (uint32_t{1} << 31) + 5);
  EXPECT_EQ(frame_clock_ms(start, start + milliseconds((int64_t{1} << 32) + 7)), 7u);
}

// One input is changed step by step, so each check builds on the settings before it.
TEST(FrameAimTest, PointerScriptAndUnstable) {
  const FrameLayout layout = frame_layout(1280, 800);
  const ViewCamera camera = frame_camera(1280, 800, 1.0, true, 0.5, 10, 10);
  AimInput in;
  in.wants_to_shoot = true;
  in.height = layout.height;
  in.panel_x = layout.panel_x;
  // Level with the camera's point, the pointer's own angle is 0, which leaves only the camera's
  // 0.5.
  in.pointer_x = camera.screen_x + 100;
  in.pointer_y = camera.screen_y;
  FrameAim aim = frame_aim(in, camera);
  EXPECT_TRUE(aim.shoot);
  EXPECT_NEAR(aim.shoot_angle, 0.5, 1e-12) << "pointing right of the centre shoots along the camera angle";

  // The edge itself already belongs to the panel. The pointer stays there for the rest of the
  // test, so later shots cannot come from it.
  in.pointer_x = layout.panel_x;  // over the side panel: no shot from the pointer
  EXPECT_FALSE(frame_aim(in, camera).shoot);
  in.scripted_fire = true;  // a scripted fire step shoots wherever the pointer is
  in.aim_angle = std::numbers::pi / 2;
  aim = frame_aim(in, camera);
  EXPECT_TRUE(aim.shoot);
  EXPECT_NEAR(aim.shoot_angle, std::numbers::pi / 2 + 0.5, 1e-12);
  in.aim_auto = true;
  EXPECT_FALSE(frame_aim(in, camera).shoot) << "--aim auto without an enemy";
  // The automatic angle is already a world angle and comes back as it is, without the camera's 0.5
  // that the fixed angle gets.
  in.auto_aim = 2.0;
  EXPECT_EQ(frame_aim(in, camera).shoot_angle, 2.0);

  in.conditions = condition_bit::kUnstable;
  in.now_ms = 1234;
  aim = frame_aim(in, camera);
  // Unstable overrides even the automatic aim of 2.0. The expected value repeats the same
  // arithmetic, so exact equality is fair.
  EXPECT_EQ(aim.shoot_angle, unstable_unit(1234, 0x9E37) * 2 * std::numbers::pi);
  EXPECT_NE(unstable_unit(1234, 0x9E37), unstable_unit(1235, 0x9E37));
  // Samples the range over 2 s of clock values; the upper end must stay excluded.
  for (uint32_t t = 0; t < 2000; t += 7) {
    const double u = unstable_unit(t, 0x13C6E);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

TEST(FrameAimTest, TheAbilityLandsWhereThePointerIsInTheTurnedWorld) {
  // At a quarter turn the cosine is 0 and the sine 1, so a screen offset of (2, 0) tiles becomes
  // (0, 2) in the world.
  const ViewCamera camera = frame_camera(1280, 800, 1.0, true, std::numbers::pi / 2, 10, 10);
  AimInput in;
  in.ability_pressed = true;
  in.pointer_x = camera.screen_x + 2 * camera.tile_size;  // two tiles right on screen
  in.pointer_y = camera.screen_y;
  const FrameAim aim = frame_aim(in, camera);
  ASSERT_TRUE(aim.ability);
  EXPECT_NEAR(aim.ability_x, camera.centre_x, 1e-9);
  EXPECT_NEAR(aim.ability_y, camera.centre_y + 2, 1e-9) << "with the camera turned a quarter, right is south";
  EXPECT_NEAR(aim.ability_angle, std::numbers::pi / 2, 1e-12);

  // From here the pointer no longer matters: the target is drawn around the camera's point.
  in.conditions = condition_bit::kUnstable;
  for (uint32_t t = 0; t < 500; t += 13) {
    in.now_ms = t;
    const FrameAim shaky = frame_aim(in, camera);
    const double dx = (shaky.ability_x - camera.centre_x) * camera.tile_size;
    const double dy = (shaky.ability_y - camera.centre_y) * camera.tile_size;
    // Turned back to the screen: inside the 600 × 600 square from 300 left and 325 above.
    const double sx = dy, sy = -dx;
    // The draws lie in [0, 1), so 600 × u - 300 stays in [-300, 300) and 600 × u - 325 in [-325,
    // 275). The small margin covers rounding on the way to world units and back.
    ASSERT_GE(sx, -300 - 1e-6);
    ASSERT_LT(sx, 300 + 1e-6);
    ASSERT_GE(sy, -325 - 1e-6);
    ASSERT_LT(sy, 275 + 1e-6);
  }
}

// Two conditions at once show the priority: Paused beats Blind, and Blind beats Drunk.
TEST(FramePostEffect, ConditionsPickTheFilterInOrder) {
  EXPECT_EQ(post_effect_for(0, 0, 50).filter, render::PostFilter::None);
  EXPECT_EQ(post_effect_for(condition_bit::kPaused | condition_bit::kBlind, 0, 50).filter,
            render::PostFilter::Grey);
  EXPECT_EQ(post_effect_for(condition_bit::kBlind | condition_bit::kDrunk, 0, 50).filter,
            render::PostFilter::Blind);
  const PostEffect drunk = post_effect_for(condition_bit::kDrunk, 0, 50);
  EXPECT_EQ(drunk.filter, render::PostFilter::Blur);
  // The sine is 0 at time 0, which leaves 20 × 0.25 = 5.
  EXPECT_FLOAT_EQ(drunk.radius, 5.0f) << "at the base tile size and time 0";
  // 1571 ms is close to π/2 seconds, where the sine peaks: 30 × 0.25 = 7.5. Twice the tile size
  // doubles the radius to 15, and the tolerance with it.
  EXPECT_NEAR(post_effect_for(condition_bit::kDrunk, 1571, 50).radius, 7.5f, 1e-3);
  EXPECT_NEAR(post_effect_for(condition_bit::kDrunk, 1571, 100).radius, 15.0f, 2e-3);
}

}  // namespace
}  // namespace qlm::app
