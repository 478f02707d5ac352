#include "view/ground_pass.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numbers.hpp"
#include "view/ground_tiles.hpp"

namespace qlm::app {
namespace {

struct Vec {
  double x = 0, y = 0;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double length(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// Narrows [first, last] to the columns whose centre coordinate c0 + k × step lies in [lo, hi];
// false when none can.
bool narrow_columns(double c0, double step, double lo, double hi, int32_t& first, int32_t& last) {
  if (std::fabs(step) < 1e-9) return c0 >= lo && c0 <= hi;
  const double t1 = (lo - c0) / step, t2 = (hi - c0) / step;
  first = std::max(first, base::sat_i32(std::floor(std::min(t1, t2))));
  last = std::min(last, base::sat_i32(std::ceil(std::max(t1, t2))));
  return true;
}

struct QueuedOverlay {
  render::SpriteRect rect;
  Vec corner;
};

const render::ColourTransform kIdentity{};

}  // namespace

std::array<float, 2> ground_scroll(GroundTileKind kind, double dx, double dy, int32_t now) {
  const double t = now / 1000.0;
  double u = 0, v = 0;
  if (kind == GroundTileKind::Wave) {
    u = std::sin(dx * t), v = std::sin(dy * t);
  } else if (kind == GroundTileKind::Flow) {
    u = dx * t, v = dy * t;
  }
  return {static_cast<float>(base::euclid_rem(u, 1.0)), static_cast<float>(base::euclid_rem(v, 1.0))};
}

ScrollSegments scroll_segments(float offset) {
  ScrollSegments s;
  if (offset == 0.0f) {
    s.segment[0] = {0.0f, 1.0f, 0.0f};
    return s;
  }
  s.segment[0] = {0.0f, 1.0f - offset, offset};
  s.segment[1] = {1.0f - offset, 1.0f, 0.0f};
  s.count = 2;
  return s;
}

void draw_ground_pass(const ViewCamera& camera, uint32_t width, uint32_t height, double radius, int32_t now,
                      const world::World& world, const GroundMap& grounds, const Sprites& sprites,
                      GroundTileCache& cache, render::Renderer& renderer) {
  const double T = camera.tile_size;
  const Vec east{camera.cos * T, -camera.sin * T}, south{camera.sin * T, camera.cos * T};
  const ScreenPoint o = world_origin_on_screen(camera);
  const Vec origin{o.x, o.y};
  const double left = -T, right = double(width) + T, top = -T, bottom = double(height) + T;
  const SquareRange range = candidate_squares(camera, radius, world.width, world.height);

  sync_ground_tile_cache(cache, world);
  // A square drawn whole is the same quad everywhere, only moved: grown by 0.3 pixel on every
  // side so that neighbouring quads leave no seams.
  const double east_len = length(east), south_len = length(south);
  const auto grown_quad = [&](Vec q, double w, double h) {
    const Vec e1 = w * east, e2 = h * south;
    const double l1 = std::max(w * east_len, 0.001), l2 = std::max(h * south_len, 0.001);
    const Vec grown = q - (0.3 / l1) * e1 - (0.3 / l2) * e2;
    const Vec a1 = (1.0 + 0.6 / l1) * e1, a2 = (1.0 + 0.6 / l2) * e2;
    return render::QuadTransform{{float(grown.x), float(grown.y)}, {float(a1.x), float(a1.y), float(a2.x), float(a2.y)}};
  };
  const render::QuadTransform whole = grown_quad({0, 0}, 1, 1);
  // The scroll of each animation, worked out once a frame.
  std::vector<std::array<float, 2>> scrolls(cache.motions.size() * 2, {-1.0f, -1.0f});

  std::vector<QueuedOverlay> overlays;
  for (int32_t j = range.row_first; j <= range.row_last; ++j) {
    const Vec row_start = origin + (double(j) + 0.5) * south + 0.5 * east;  // centre of column 0
    int32_t first = range.col_first, last = range.col_last;
    if (!narrow_columns(row_start.x, east.x, left, right, first, last)) continue;
    if (!narrow_columns(row_start.y, east.y, top, bottom, first, last)) continue;
    for (int32_t i = first; i <= last; ++i) {
      const Vec centre = row_start + double(i) * east;
      if (!(centre.x >= left && centre.x <= right && centre.y >= top && centre.y <= bottom)) continue;
      const StoredGroundTile& tile = stored_ground_tile(cache, world, grounds, sprites, renderer, i, j);
      if (tile.state != GroundTileState::Built) continue;
      const Vec corner = origin + double(i) * east + double(j) * south;
      if (tile.kind == GroundTileKind::Plain) {
        render::QuadTransform quad = whole;
        quad.origin = {float(corner.x + double(whole.origin[0])), float(corner.y + double(whole.origin[1]))};
        renderer.push_sprite(tile.base, {0, 0, 1, 1}, quad, kIdentity, render::SpriteFilter::None);
      } else if (tile.kind != GroundTileKind::Composed) {
        if (scrolls.size() < cache.motions.size() * 2) scrolls.resize(cache.motions.size() * 2, {-1.0f, -1.0f});
        std::array<float, 2>& scroll = scrolls[size_t{tile.motion} * 2 + (tile.kind == GroundTileKind::Flow)];
        if (scroll[0] < 0) {
          const auto [dx, dy] = cache.motions[tile.motion];
          scroll = ground_scroll(tile.kind, dx, dy, now);
        }
        const ScrollSegments xs = scroll_segments(scroll[0]), ys = scroll_segments(scroll[1]);
        for (int a = 0; a < xs.count; ++a) {
          const ScrollSegment& sx = xs.segment[a];
          for (int b = 0; b < ys.count; ++b) {
            const ScrollSegment& sy = ys.segment[b];
            const Vec q = corner + double(sx.start) * east + double(sy.start) * south;
            renderer.push_sprite(tile.base,
                                 {sx.texture_start, sy.texture_start, sx.texture_start + (sx.end - sx.start),
                                  sy.texture_start + (sy.end - sy.start)},
                                 grown_quad(q, double(sx.end - sx.start), double(sy.end - sy.start)), kIdentity,
                                 render::SpriteFilter::None);
          }
        }
      }
      if (tile.has_overlay) overlays.push_back({tile.overlay, corner});
    }
  }
  const std::array<float, 4> axes{float(east.x), float(east.y), float(south.x), float(south.y)};
  for (const QueuedOverlay& overlay : overlays) {
    renderer.push_sprite(overlay.rect, {0, 0, 1, 1},
                         render::QuadTransform{{float(overlay.corner.x), float(overlay.corner.y)}, axes}, kIdentity,
                         render::SpriteFilter::None);
  }
}

}  // namespace qlm::app
