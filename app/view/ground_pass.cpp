#include "view/ground_pass.hpp"

#include <algorithm>
#include <cmath>
#include <span>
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

namespace {

constexpr GroundGrowth kSeamGrowth{};

// A square's growth: 0.3 pixel towards every neighbour that has ground of its own, to close the
// seam between the two; none past the map's edge or towards an unknown square, where a wall's
// black side ends exactly on the square's edge and a grown rim would show beyond it as a line.
GroundGrowth square_growth(const world::World& world, int32_t col, int32_t row) {
  const auto seam = [&](int32_t c, int32_t r) {
    return world.square_exists(c, r) && world.known[world.square_index(c, r)] ? kSeamGrowth.west : 0.0;
  };
  return {seam(col - 1, row), seam(col, row - 1), seam(col + 1, row), seam(col, row + 1)};
}

// The screen steps of one column and one row, and the quads of squares and parts of squares.
struct GroundGeometry {
  Vec east, south;
  double east_len, south_len;

  explicit GroundGeometry(const ViewCamera& camera)
      : east{camera.cos * camera.tile_size, -camera.sin * camera.tile_size},
        south{camera.sin * camera.tile_size, camera.cos * camera.tile_size},
        east_len(length(east)),
        south_len(length(south)) {}

  // The quad of the part (w × h squares) at q, grown past its sides so that neighbouring quads
  // leave no seams.
  render::QuadTransform grown_quad(Vec q, double w, double h, const GroundGrowth& grow = kSeamGrowth) const {
    const Vec e1 = w * east, e2 = h * south;
    const double l1 = std::max(w * east_len, 0.001), l2 = std::max(h * south_len, 0.001);
    const Vec grown = q - (grow.west / l1) * e1 - (grow.north / l2) * e2;
    const Vec a1 = (1.0 + (grow.west + grow.east) / l1) * e1, a2 = (1.0 + (grow.north + grow.south) / l2) * e2;
    return render::QuadTransform{{float(grown.x), float(grown.y)}, {float(a1.x), float(a1.y), float(a2.x), float(a2.y)}};
  }
};

// The base of an animated square, scrolled: one sprite per pair of segments. The scroll of each
// animation is worked out once a frame, kept in `scrolls` (negative until then).
void draw_animated_square(const GroundGeometry& geometry, Vec corner, const GroundGrowth& grow, render::SpriteRect base,
                          GroundTileKind kind, uint16_t motion, int32_t now, const GroundTileCache& cache,
                          std::vector<std::array<float, 2>>& scrolls, render::Renderer& renderer) {
  if (scrolls.size() < cache.motions.size() * 2) scrolls.resize(cache.motions.size() * 2, {-1.0f, -1.0f});
  std::array<float, 2>& scroll = scrolls[size_t{motion} * 2 + (kind == GroundTileKind::Flow)];
  if (scroll[0] < 0) {
    const auto [dx, dy] = cache.motions[motion];
    scroll = ground_scroll(kind, dx, dy, now);
  }
  const ScrollSegments xs = scroll_segments(scroll[0]), ys = scroll_segments(scroll[1]);
  for (int a = 0; a < xs.count; ++a) {
    const ScrollSegment& sx = xs.segment[a];
    for (int b = 0; b < ys.count; ++b) {
      const ScrollSegment& sy = ys.segment[b];
      const Vec q = corner + double(sx.start) * geometry.east + double(sy.start) * geometry.south;
      // Segments meet inside the square; only its own sides take the square's growth.
      const double seam = kSeamGrowth.west;
      const GroundGrowth part{a == 0 ? grow.west : seam, b == 0 ? grow.north : seam,
                              a == xs.count - 1 ? grow.east : seam, b == ys.count - 1 ? grow.south : seam};
      renderer.push_sprite(base,
                           {sx.texture_start, sy.texture_start, sx.texture_start + (sx.end - sx.start),
                            sy.texture_start + (sy.end - sy.start)},
                           geometry.grown_quad(q, double(sx.end - sx.start), double(sy.end - sy.start), part),
                           kIdentity, render::SpriteFilter::None);
    }
  }
}

// Whether the memo was drawn for this very camera, surface and state of the squares.
bool memo_holds(const GroundPassMemo& memo, const ViewCamera& camera, uint32_t width, uint32_t height, double radius,
                const GroundTileCache& cache) {
  return memo.valid && memo.camera == camera && memo.width == width && memo.height == height &&
         memo.radius == radius && memo.serial == cache.serial && memo.applied == cache.applied;
}

// Keeps the record just pushed for a square that does not move with time.
void remember_still(GroundPassMemo& memo, const render::Renderer& renderer, uint16_t group) {
  const auto index = static_cast<uint32_t>(memo.still.size());
  memo.still.push_back(renderer.instances.back());
  if (!memo.steps.empty() && !memo.steps.back().animated && memo.steps.back().group == group) {
    ++memo.steps.back().count;
    return;
  }
  GroundPassStep step;
  step.group = group;
  step.first = index;
  step.count = 1;
  memo.steps.push_back(step);
}

void replay(const GroundPassMemo& memo, const GroundGeometry& geometry, int32_t now, const GroundTileCache& cache,
            std::vector<std::array<float, 2>>& scrolls, render::Renderer& renderer) {
  const std::span<const render::Instance> still(memo.still);
  for (const GroundPassStep& step : memo.steps) {
    if (step.animated) {
      draw_animated_square(geometry, {step.corner_x, step.corner_y}, step.grow,
                           step.base, step.kind, step.motion, now, cache, scrolls, renderer);
    } else {
      renderer.push_sprites(still.subspan(step.first, step.count), step.group);
    }
  }
}

}  // namespace

void draw_ground_pass(const ViewCamera& camera, uint32_t width, uint32_t height, double radius, int32_t now,
                      const world::World& world, const GroundMap& grounds, const Sprites& sprites,
                      GroundTileCache& cache, render::Renderer& renderer) {
  sync_ground_tile_cache(cache, world);
  const GroundGeometry geometry(camera);
  GroundPassMemo& memo = cache.last_pass;
  std::vector<std::array<float, 2>>& scrolls = memo.scrolls;
  scrolls.assign(cache.motions.size() * 2, {-1.0f, -1.0f});
  if (memo_holds(memo, camera, width, height, radius, cache)) {
    replay(memo, geometry, now, cache, scrolls, renderer);
    return;
  }

  memo.valid = false;
  memo.still.clear();
  memo.steps.clear();
  const Vec east = geometry.east, south = geometry.south;
  const ScreenPoint o = world_origin_on_screen(camera);
  const Vec origin{o.x, o.y};
  const double T = camera.tile_size;
  const double left = -T, right = double(width) + T, top = -T, bottom = double(height) + T;
  const SquareRange range = candidate_squares(camera, radius, world.width, world.height);
  // A square drawn whole is the same quad everywhere, only moved.
  const render::QuadTransform whole = geometry.grown_quad({0, 0}, 1, 1);

  std::vector<GroundPassMemo::QueuedOverlay>& overlays = memo.overlays;
  overlays.clear();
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
      const GroundGrowth grow = square_growth(world, i, j);
      const bool seams_only = grow.west > 0 && grow.north > 0 && grow.east > 0 && grow.south > 0;
      if (tile.kind == GroundTileKind::Plain) {
        render::QuadTransform quad = seams_only ? whole : geometry.grown_quad({0, 0}, 1, 1, grow);
        quad.origin = {float(corner.x + double(quad.origin[0])), float(corner.y + double(quad.origin[1]))};
        renderer.push_sprite(tile.base, {0, 0, 1, 1}, quad, kIdentity, render::SpriteFilter::None);
        remember_still(memo, renderer, static_cast<uint16_t>(tile.base.page >> 3));
      } else if (tile.kind != GroundTileKind::Composed) {
        draw_animated_square(geometry, corner, grow, tile.base, tile.kind, tile.motion, now, cache, scrolls, renderer);
        GroundPassStep step;
        step.grow = grow;
        step.animated = true;
        step.base = tile.base;
        step.kind = tile.kind;
        step.motion = tile.motion;
        step.corner_x = corner.x;
        step.corner_y = corner.y;
        memo.steps.push_back(step);
      }
      if (tile.has_overlay) overlays.push_back({tile.overlay, corner.x, corner.y});
    }
  }
  const std::array<float, 4> axes{float(east.x), float(east.y), float(south.x), float(south.y)};
  for (const GroundPassMemo::QueuedOverlay& overlay : overlays) {
    renderer.push_sprite(overlay.rect, {0, 0, 1, 1},
                         render::QuadTransform{{float(overlay.corner_x), float(overlay.corner_y)}, axes}, kIdentity,
                         render::SpriteFilter::None);
    remember_still(memo, renderer, static_cast<uint16_t>(overlay.rect.page >> 3));
  }
  memo.camera = camera;
  memo.width = width;
  memo.height = height;
  memo.radius = radius;
  memo.serial = cache.serial;
  memo.applied = cache.applied;
  memo.valid = true;
}

}  // namespace qlm::app
