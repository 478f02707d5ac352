/*
 * Derives the frame's pixel layout from the window size, then measures how far the visible world
 * reaches from the camera, using the panel edge in that layout.
 */
#include "view/frame_layout.hpp"

#include <algorithm>
#include <cmath>

namespace qlm::app {

FrameLayout frame_layout(uint32_t surface_width, uint32_t surface_height) {
  FrameLayout layout;
  layout.width = static_cast<float>(std::max(surface_width, 1u));
  layout.height = static_cast<float>(std::max(surface_height, 1u));
  layout.ui = interface_scale(surface_width, surface_height);
  layout.panel_x = side_panel_left(surface_width, surface_height);
  return layout;
}

double max_scaled_distance(std::span<const ScreenXY> points, double cx, double cy, double scale) {
  double largest = 0;
  for (const ScreenXY& p : points) {
    const double d = std::hypot(p.x - cx, p.y - cy) / scale;
    // With scale 0, a point on the centre gives 0 ÷ 0, a NaN, and is skipped; any other point
    // gives infinity, which is kept.
    if (!std::isnan(d)) largest = std::max(largest, d);
  }
  return largest;
}

double frame_view_radius(const FrameLayout& layout, const ViewCamera& camera, uint32_t surface_height) {
  const double right = layout.panel_x, bottom = surface_height;
  const ScreenXY corners[] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
  // The farthest point of a rectangle is always a corner, so four points suffice.
  return max_scaled_distance(corners, camera.screen_x, camera.screen_y, camera.tile_size);
}

}  // namespace qlm::app
