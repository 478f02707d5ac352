/*
 * Checks the crosshair's rectangles by their place in the array, which is therefore part of the
 * contract, and checks through a recording callback that the system pointer is switched only when
 * its state changes.
 */
#include "frame/pointer.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qlm::app {
namespace {

TEST(Crosshair, GeometryFollowsTheScale) {
  struct Case {
    float scale;
    float gap, arm, thick, half;
  };
  // Below 0.75 the crosshair keeps the size of 0.75: round(5.25) = 5.
  for (const Case& c : std::vector<Case>{{0.5f, 3, 5, 2, 1}, {1, 4, 7, 2, 1}, {2, 8, 14, 4, 2}}) {
    // At scale 2 the left arm starts at 100 - 8 - 14 = 78 and is 14 by 4.
    const auto rects = crosshair_rects(100, 200, c.scale);
    // Index 5 is the first shape after the five shadows; right, upper and lower arm and the dot
    // follow.
    const CrosshairRect& left = rects[5];
    EXPECT_EQ(left, (CrosshairRect{100 - c.gap - c.arm, 200 - c.half, c.arm, c.thick, 0xFFFFFF, 0.95f}))
        << c.scale;
    EXPECT_EQ(rects[6].x, 100 + c.gap);
    EXPECT_EQ(rects[7], (CrosshairRect{100 - c.half, 200 - c.gap - c.arm, c.thick, c.arm, 0xFFFFFF, 0.95f}));
    EXPECT_EQ(rects[8].y, 200 + c.gap);
    EXPECT_EQ(rects[9], (CrosshairRect{100 - c.half, 200 - c.half, c.thick, c.thick, 0xFF7A3D, 1.0f}));
  }
}

TEST(Crosshair, ShadowsComeFirstOnePixelLarger) {
  const auto rects = crosshair_rects(10.5, 20.5, 1);
  // The pointer is rounded half away from zero to (11, 21); the left arm spans x - 11 .. x - 4.
  EXPECT_EQ(rects[5].x, 0);
  EXPECT_EQ(rects[5].x + rects[5].width, 7);
  // The left arm is 7 by 2 at (0, 20), so its shadow is 9 by 4 from (-1, 19).
  EXPECT_EQ(rects[0], (CrosshairRect{-1, 19, 9, 4, 0x000000, 0.75f}));
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rects[i].x, rects[i + 5].x - 1);
    EXPECT_EQ(rects[i].height, rects[i + 5].height + 2);
    EXPECT_EQ(rects[i].colour, 0x000000u);
  }
}

TEST(PointerHidden, ActsOnChangesOnly) {
  std::vector<bool> shown;
  auto window = std::make_shared<Window>();
  window->set_pointer_visible = [&](bool visible) { shown.push_back(visible); };
  bool hidden = false;
  set_pointer_hidden(window, hidden, false, "menu");
  set_pointer_hidden(window, hidden, true, "game");
  set_pointer_hidden(window, hidden, true, "game");
  set_pointer_hidden(window, hidden, false, "game");
  // Four calls hold two real changes, and the callback gets visible, the opposite of hidden.
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
  EXPECT_FALSE(hidden);
  // Without a window the state must still follow.
  set_pointer_hidden(nullptr, hidden, true, "game");
  EXPECT_TRUE(hidden);
}

}  // namespace
}  // namespace qlm::app
