#pragma once
// The world view's camera: the rotated, zoomed world-to-screen transform, the pixel snap of the
// view centre, how the frame sets the camera up for a surface, and the visible range of squares.
// Pure maths, 64-bit floats throughout.

#include <cstdint>

namespace qlm::app {

struct ViewCamera {
  double centre_x = 0, centre_y = 0;  // world units
  double angle = 0;                   // radians
  double tile_size = 50;              // T: screen pixels per world unit
  double screen_x = 0, screen_y = 0;  // where the centre lands on screen
  double sin = 0, cos = 1;            // of the angle
  friend bool operator==(const ViewCamera&, const ViewCamera&) = default;
};

struct ScreenPoint {
  double x = 0, y = 0;
};

// A world point at height z: one step east moves (C·T, −S·T), one step south (S·T, C·T), one unit
// of height lifts it by T. Inline: every drawn object and particle goes through it.
inline ScreenPoint world_to_screen(const ViewCamera& c, double x, double y, double z = 0) {
  const double dx = x - c.centre_x, dy = y - c.centre_y;
  return {(c.cos * dx + c.sin * dy) * c.tile_size + c.screen_x,
          (c.cos * dy - c.sin * dx - z) * c.tile_size + c.screen_y};
}
// The screen point of the world origin.
ScreenPoint world_origin_on_screen(const ViewCamera& camera);
// The camera moved so that the world origin falls on whole pixels (round half away from zero).
ViewCamera snap_camera(const ViewCamera& camera);

// The game path's interface scale of a surface (sides below 1 count as 1): clamp(min(H ÷ 700,
// W × 0.28 ÷ 200), 0.45, 4.0) in f32, and the left edge of the side panel, round(W − 200 × that).
// The frame's layout and the camera both take them from here.
float interface_scale(uint32_t width, uint32_t height);
float side_panel_left(uint32_t width, uint32_t height);
// The frame's camera for a surface (sides below 1 count as 1), the `worldZoom` setting, the
// `cameraCentered` setting, the camera angle and the centre (the player plus any shake), snapped.
ViewCamera frame_camera(uint32_t width, uint32_t height, double world_zoom, bool camera_centered, double angle,
                        double centre_x, double centre_y);
// How far the earthquake shakes the camera (world units) `now − start` ms after it began.
double camera_shake_amplitude(int32_t now, int32_t start);

// The radius R around the centre, in world units, beyond which nothing can reach the surface.
double visible_radius(const ViewCamera& camera, uint32_t width, uint32_t height);

// Inclusive ranges of columns and rows; empty when first > last.
struct SquareRange {
  int32_t col_first = 0, col_last = -1;
  int32_t row_first = 0, row_last = -1;
};
// The map squares within R of the centre, clamped to a map of the given size.
SquareRange candidate_squares(const ViewCamera& camera, double radius, int32_t map_width, int32_t map_height);

}  // namespace qlm::app
