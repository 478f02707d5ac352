// The new window's size and place on the screens players have: its frame inside the usable area
// (the task bar left clear), the default size kept where it fits.
#include "shell/window_fit.hpp"

#include <gtest/gtest.h>

namespace qlm::app {
namespace {

struct FitCase {
  const char* screen;
  ScreenRect usable;
  double scale;
  FrameBorders borders;
  int32_t wanted_width, wanted_height;
  bool may_shrink;
  ScreenRect inner;
};

TEST(WindowFit, TheFrameStaysInsideTheUsableArea) {
  const FrameBorders windows_100{31, 8, 8, 8};  // title bar and sizing borders at 96 dpi
  const FrameBorders windows_150{45, 12, 12, 12};
  const FitCase cases[] = {
      // The default size cut to the height left by a 40-pixel task bar, centred across.
      {"1366x768", {0, 0, 1366, 728}, 1, windows_100, 1280, 800, true, {43, 31, 1280, 689}},
      // At 150%, 1920 by 1080 pixels are 1280 by 720 points, 680 of them above the task bar; the
      // borders' pixels become points too.
      {"1920x1080 at 150%", {0, 0, 1280, 680}, 1.5, windows_150, 1280, 800, true, {8, 30, 1264, 642}},
      // Where it fits, the size is kept and the window centred.
      {"1920x1080", {0, 0, 1920, 1040}, 1, windows_100, 1280, 800, true, {320, 131, 1280, 800}},
      {"2560x1440 at 125%",
       {0, 0, 2048, 1120},
       1.25,
       {39, 10, 10, 10},
       1280,
       800,
       true,
       {384, 172, 1280, 800}},
      // A second display to the right, and a task bar at the left of the first (the usable area
      // then starts past it).
      {"second display", {1920, 0, 1366, 728}, 1, windows_100, 1280, 800, true, {1963, 31, 1280, 689}},
      {"task bar at the left", {62, 0, 1304, 768}, 1, windows_100, 1280, 800, true, {74, 31, 1280, 729}},
      // No frame known (a window system without decorations): the whole usable area is room.
      {"no frame", {0, 0, 1024, 600}, 1, {}, 1280, 800, true, {0, 0, 1024, 600}},
      // A size asked for exactly is kept; too large, it starts at the top left, title bar shown.
      {"exact, fits", {0, 0, 1920, 1040}, 1, windows_100, 800, 600, false, {560, 231, 800, 600}},
      {"exact, too large", {0, 0, 1920, 1040}, 1, windows_100, 1920, 1080, false, {8, 31, 1920, 1080}},
      // A tiny or unknown display never gives an empty window, nor a scale of zero a division.
      {"tiny", {0, 0, 10, 10}, 1, windows_100, 1280, 800, true, {8, 31, 1, 1}},
      {"no scale", {0, 0, 1366, 728}, 0, windows_100, 1280, 800, true, {43, 31, 1280, 689}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.screen);
    const ScreenRect inner =
        fit_window(c.usable, c.scale, c.borders, c.wanted_width, c.wanted_height, c.may_shrink);
    EXPECT_EQ(inner, c.inner) << inner.x << "," << inner.y << " " << inner.width << "x" << inner.height;
    if (!c.may_shrink) continue;
    // The frame, in window coordinates, inside the usable area.
    const double s = c.scale > 0 ? c.scale : 1;
    EXPECT_GE(inner.x - c.borders.left / s, c.usable.x);
    EXPECT_GE(inner.y - c.borders.top / s, c.usable.y);
    if (c.usable.width > 100) {
      EXPECT_LE(inner.x + inner.width + c.borders.right / s, c.usable.x + c.usable.width);
      EXPECT_LE(inner.y + inner.height + c.borders.bottom / s, c.usable.y + c.usable.height);
    }
  }
}

}  // namespace
}  // namespace qlm::app
