#include "shell/window_fit.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qlm::app {
namespace {

// Physical pixels as window coordinates, rounded up so that the frame never spills over.
int32_t to_coordinates(int32_t pixels, double scale) {
  return static_cast<int32_t>(std::ceil(std::max(pixels, 0) / scale));
}

// One axis: the inner extent and its start, given the room from `start` over `room` coordinates
// with frame edges `before` and `after`.
std::pair<int32_t, int32_t> fit_axis(int32_t start, int32_t room, int32_t before, int32_t after,
                                     int32_t wanted, bool may_shrink) {
  const int32_t inner_room = std::max(room - before - after, 1);
  const int32_t extent = may_shrink ? std::clamp(wanted, 1, inner_room) : std::max(wanted, 1);
  const int32_t slack = std::max(inner_room - extent, 0);
  return {extent, start + before + slack / 2};
}

}  // namespace

ScreenRect fit_window(ScreenRect usable, double scale, FrameBorders borders, int32_t wanted_width,
                      int32_t wanted_height, bool may_shrink) {
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  const auto [width, x] = fit_axis(usable.x, usable.width, to_coordinates(borders.left, scale),
                                   to_coordinates(borders.right, scale), wanted_width, may_shrink);
  const auto [height, y] = fit_axis(usable.y, usable.height, to_coordinates(borders.top, scale),
                                    to_coordinates(borders.bottom, scale), wanted_height, may_shrink);
  return ScreenRect{x, y, width, height};
}

}  // namespace qlm::app
