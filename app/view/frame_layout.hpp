#pragma once
// The geometry of one frame: the window size, the interface scale, the side panel's edge and how far
// the view reaches. The world's camera is the view's `frame_camera`, set on the same panel edge.

#include <cstdint>
#include <span>

#include "view/camera.hpp"

namespace qlm::app {

// Window size (each side at least 1), the interface scale and the side panel's left edge, in
// window pixels. Every interface drawing of the game path takes this record.
struct FrameLayout {
  float width = 1;
  float height = 1;
  float ui = 1;
  float panel_x = 0;
};

// ui = clamp(min(h ÷ 700, w × 0.28 ÷ 200), 0.45, 4.0); the panel is 200 design pixels wide at
// the right edge.
FrameLayout frame_layout(uint32_t surface_width, uint32_t surface_height);

struct ScreenXY {
  double x = 0, y = 0;
};

// The largest hypot(x − cx, y − cy) ÷ scale over the points; 0 for none; NaN values are skipped.
double max_scaled_distance(std::span<const ScreenXY> points, double cx, double cy, double scale);

// The radius of the visible world in world units: the farthest corner of the world area (left of
// the panel, `surface_height` pixels tall) from the camera's screen point.
double frame_view_radius(const FrameLayout& layout, const ViewCamera& camera, uint32_t surface_height);

}  // namespace qlm::app
