#pragma once
// Where a new window goes: its inner size and position, so that its frame (title bar and borders
// included) lies inside the usable area of its display, clear of the task bar, at any scaling.

#include <cstdint>

namespace qlm::app {

// A rectangle in window coordinates (points on a scaled Windows display, pixels elsewhere).
struct ScreenRect {
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The frame's thickness on each side, in physical pixels (0 where the system does not say).
struct FrameBorders {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
};

// The window's inner area for a wanted inner size of `wanted_width` by `wanted_height` window
// coordinates, on a display whose usable area is `usable` and which has `scale` physical pixels
// per window coordinate. With `may_shrink` the size is cut to what fits; the window is centred in
// the usable area. A window that does not fit (a size asked for exactly) is put at the usable
// area's top-left corner, so that its title bar stays on the screen.
ScreenRect fit_window(ScreenRect usable, double scale, FrameBorders borders, int32_t wanted_width,
                      int32_t wanted_height, bool may_shrink);

}  // namespace qlm::app
