#pragma once
// The geometry of one frame: the window size, the interface scale and the side panel's edge, the
// world's camera on the area left of the panel, and how far the view reaches.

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

// Screen pixels per world unit: worldZoom × 50, larger on windows taller than 1440 pixels.
double frame_tile_px(const FrameLayout& layout, double world_zoom);

// The world's camera for the frame, snapped to whole pixels: centred horizontally left of the
// panel, at 13/24 of the height (cameraCentered) or at 3/4.
ViewCamera frame_world_camera(const FrameLayout& layout, double world_zoom, bool camera_centered,
                              double angle, double centre_x, double centre_y);

struct ScreenXY {
  double x = 0, y = 0;
};

// The largest hypot(x − cx, y − cy) ÷ scale over the points; 0 for none; NaN values are skipped.
double max_scaled_distance(std::span<const ScreenXY> points, double cx, double cy, double scale);

// The radius of the visible world in world units: the farthest corner of the world area (left of
// the panel, `surface_height` pixels tall) from the camera's screen point.
double frame_view_radius(const FrameLayout& layout, const ViewCamera& camera, uint32_t surface_height);

}  // namespace qlm::app
