#include "view/camera.hpp"

#include <algorithm>
#include <cmath>

#include "base/numbers.hpp"

namespace qlm::app {

ScreenPoint world_origin_on_screen(const ViewCamera& c) {
  return {c.screen_x - c.tile_size * (c.cos * c.centre_x + c.sin * c.centre_y),
          c.screen_y - c.tile_size * (c.cos * c.centre_y - c.sin * c.centre_x)};
}

ViewCamera snap_camera(const ViewCamera& c) {
  const ScreenPoint o = world_origin_on_screen(c);
  const double u = (c.screen_x - base::round_half_away(o.x)) / c.tile_size;
  const double v = (c.screen_y - base::round_half_away(o.y)) / c.tile_size;
  ViewCamera snapped = c;
  snapped.centre_x = u * c.cos - v * c.sin;
  snapped.centre_y = u * c.sin + v * c.cos;
  return snapped;
}

float interface_scale(uint32_t width, uint32_t height) {
  const auto w = static_cast<float>(std::max(width, 1u)), h = static_cast<float>(std::max(height, 1u));
  return std::clamp(std::min(h / 700.0f, w * 0.28f / 200.0f), 0.45f, 4.0f);
}

float side_panel_left(uint32_t width, uint32_t height) {
  return std::round(static_cast<float>(std::max(width, 1u)) - 200.0f * interface_scale(width, height));
}

ViewCamera frame_camera(uint32_t width, uint32_t height, double world_zoom, bool camera_centered, double angle,
                        double centre_x, double centre_y) {
  const double h = std::max(height, 1u);
  ViewCamera c;
  c.tile_size = 50.0 * world_zoom * std::max(h / 1440.0, 1.0);
  const double panel_left = side_panel_left(width, height);
  c.screen_x = base::round_half_away(panel_left * 0.5);
  c.screen_y = base::round_half_away(h * (camera_centered ? 0.5416666666666666 : 0.75));
  c.angle = angle;
  c.sin = std::sin(angle);
  c.cos = std::cos(angle);
  c.centre_x = centre_x;
  c.centre_y = centre_y;
  return snap_camera(c);
}

double camera_shake_amplitude(int32_t now, int32_t start) {
  return std::min(double(base::wrap_sub(now, start)) * 0.5 / 10000.0, 0.5);
}

double visible_radius(const ViewCamera& c, uint32_t width, uint32_t height) {
  const auto larger = [](double a, double b) {
    const double m = std::max(a, b);
    return std::isnan(m) ? a : m;
  };
  const double mx = larger(c.screen_x, double(width) - c.screen_x);
  const double my = larger(c.screen_y, double(height) - c.screen_y);
  return std::sqrt(mx * mx + (my + 2.0 * c.tile_size) * (my + 2.0 * c.tile_size)) / c.tile_size + 1.0;
}

SquareRange candidate_squares(const ViewCamera& c, double radius, int32_t map_width, int32_t map_height) {
  SquareRange r;
  r.row_first = std::max(base::sat_i32(std::floor(c.centre_y - radius)), 0);
  r.row_last = std::min(base::sat_i32(std::ceil(c.centre_y + radius)), base::sat_sub(map_height, 1));
  r.col_first = std::max(base::sat_i32(std::floor(c.centre_x - radius)), 0);
  r.col_last = std::min(base::sat_i32(std::ceil(c.centre_x + radius)), base::sat_sub(map_width, 1));
  return r;
}

}  // namespace qlm::app
