#include "gfx/ui.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "assets/image.hpp"
#include "gfx/text.hpp"
#include "render/renderer.hpp"

namespace qlm::app {
namespace {

using Rgba = std::array<float, 4>;
constexpr float kPi = std::numbers::pi_v<float>;

template <class Step>
uint32_t per_channel(uint32_t colour, Step step) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const float c = static_cast<float>((colour >> shift) & 0xFF) / 255.0f;
    out |= static_cast<uint32_t>(std::round(step(c) * 255.0f)) << shift;
  }
  return out;
}

// Cosines and sines of the angles the shapes below step through, worked out once: each shape
// would otherwise take dozens of them per call. Each entry is the very value of the expression
// it replaces.
struct Turn {
  float cos, sin;
};

// The turns of the angles angle(0) to angle(N - 1).
template <size_t N, class Angle>
std::array<Turn, N> turns_of(Angle angle) {
  std::array<Turn, N> out;
  for (size_t k = 0; k < N; ++k) {
    const float a = angle(static_cast<int>(k));
    out[k] = {std::cos(a), std::sin(a)};
  }
  return out;
}

// The six steps of each rounded corner, starting at the left, top, right and bottom corners' start.
const std::array<std::array<Turn, 6>, 4>& corner_turns() {
  static const auto turns = [] {
    const std::array<float, 4> starts{kPi, -kPi / 2, 0, kPi / 2};
    std::array<std::array<Turn, 6>, 4> out;
    for (size_t c = 0; c < 4; ++c)
      out[c] = turns_of<6>([&](int k) { return static_cast<float>(k) * (kPi / 2) / 5 + starts[c]; });
    return out;
  }();
  return turns;
}

// The ten points of a star, from the top clockwise.
const std::array<Turn, 10>& star_turns() {
  static const auto turns = turns_of<10>([](int k) { return static_cast<float>(k) * kPi / 5 - kPi / 2; });
  return turns;
}

// The sixteen points of a star badge's disc.
const std::array<Turn, 16>& disc_turns() {
  static const auto turns = turns_of<16>([](int i) { return static_cast<float>(i) * 0.0625f * 2 * kPi; });
  return turns;
}

// A star's corners around (cx, cy): its points at `radius`, the notches between at 0.4 of it.
std::array<render::Point, 10> star_corners(float cx, float cy, float radius) {
  const auto& turns = star_turns();
  std::array<render::Point, 10> points;
  for (size_t k = 0; k < points.size(); ++k) {
    const float rho = k % 2 == 0 ? radius : 0.4f * radius;
    points[k] = {cx + rho * turns[k].cos, cy + rho * turns[k].sin};
  }
  return points;
}

// The rim of a star badge's disc around (cx, cy), at scale s.
std::array<render::Point, 16> badge_disc_corners(float cx, float cy, float s) {
  const auto& turns = disc_turns();
  std::array<render::Point, 16> points;
  for (size_t i = 0; i < points.size(); ++i) points[i] = {cx + 8 * s * turns[i].cos, cy + 8 * s * turns[i].sin};
  return points;
}

UiRect inset(UiRect rect, float b) { return {rect.x + b, rect.y + b, rect.w - 2 * b, rect.h - 2 * b}; }

struct ButtonStyle {
  uint32_t body, label;
};
constexpr std::array<ButtonStyle, 3> kButtonStyles{{{0xFF7A3D, 0x1F0A02}, {0x2E2448, 0xF1ECFF}, {0xFF3D5A, 0xFFFFFF}}};

}  // namespace

namespace {

// The rim of a rounded rectangle whose radius is already clamped to its sides.
std::array<render::Point, 24> rounded_rim(UiRect rect, float r) {
  const std::array<render::Point, 4> centres{{{rect.x + r, rect.y + r},
                                              {rect.x + rect.w - r, rect.y + r},
                                              {rect.x + rect.w - r, rect.y + rect.h - r},
                                              {rect.x + r, rect.y + rect.h - r}}};
  const auto& turns = corner_turns();
  std::array<render::Point, 24> points;
  size_t n = 0;
  for (size_t c = 0; c < 4; ++c) {
    for (const Turn& t : turns[c]) points[n++] = {centres[c].x + r * t.cos, centres[c].y + r * t.sin};
  }
  return points;
}

float clamped_radius(UiRect rect, float radius) {
  return std::fmax(std::fmin(std::fmin(radius, rect.w / 2), rect.h / 2), 0.0f);
}

using Polygon = std::vector<render::Point>;

// The part of a convex polygon on one side of the line x = v (`vertical`) or y = v. A crossing is
// worked out from its edge alone, so pieces that meet there share their corners exactly.
Polygon clip_side(const Polygon& in, bool vertical, float v, bool keep_below) {
  const auto coord = [vertical](render::Point p) { return vertical ? p.x : p.y; };
  const auto inside = [&](render::Point p) { return keep_below ? coord(p) <= v : coord(p) >= v; };
  Polygon out;
  for (size_t i = 0; i < in.size(); ++i) {
    const render::Point a = in[i], b = in[(i + 1) % in.size()];
    if (inside(a)) out.push_back(a);
    if (inside(a) != inside(b)) {
      const float t = (v - coord(a)) / (coord(b) - coord(a));
      render::Point c{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
      (vertical ? c.x : c.y) = v;
      out.push_back(c);
    }
  }
  return out;
}

void push_convex(render::Renderer& renderer, const Polygon& piece, const Rgba& colour) {
  if (piece.size() < 3) return;
  render::Point centre{0, 0};
  for (const render::Point& p : piece) centre = {centre.x + p.x, centre.y + p.y};
  const auto n = static_cast<float>(piece.size());
  const std::vector<Rgba> colours(piece.size(), colour);
  renderer.push_flat_fan({centre.x / n, centre.y / n}, colour, piece, colours);
}

// A convex polygon of one colour without `hole`: the parts above, below, left and right of it.
void push_convex_around(render::Renderer& renderer, const Polygon& shape, UiRect hole, const Rgba& colour) {
  const float top = hole.y, bottom = hole.y + hole.h, left = hole.x, right = hole.x + hole.w;
  push_convex(renderer, clip_side(shape, false, top, true), colour);
  push_convex(renderer, clip_side(shape, false, bottom, false), colour);
  const Polygon band = clip_side(clip_side(shape, false, top, false), false, bottom, true);
  push_convex(renderer, clip_side(band, true, left, true), colour);
  push_convex(renderer, clip_side(band, true, right, false), colour);
}

}  // namespace

void draw_soft_shadow(render::Renderer& renderer, UiRect rect, float radius, float spread, float alpha,
                      std::optional<UiRect> covered) {
  for (int m = 6; m >= 1; --m) {
    const float o = spread * static_cast<float>(m) / 6.0f;
    const UiRect layer{rect.x - o, rect.y - o + 0.35f * spread, rect.w + 2 * o, rect.h + 2 * o};
    if (!covered || !(covered->w > 0) || !(covered->h > 0)) {
      draw_rounded_rect(renderer, layer, radius + o, 0x000000, alpha, 0x000000, alpha);
    } else if (layer.w > 0 && layer.h > 0) {
      const auto rim = rounded_rim(layer, clamped_radius(layer, radius + o));
      push_convex_around(renderer, Polygon(rim.begin(), rim.end()), *covered, render::colour_rgba(0x000000, alpha));
    }
  }
}

bool PressChain::admits(bool repeat, const std::optional<PressTarget>& target) {
  if (!repeat) {
    first = target;
    return true;
  }
  return target && first && *target == *first && target->repeatable;
}

uint32_t toward_white(uint32_t colour, float k) {
  return per_channel(colour, [k](float c) { return std::clamp(c + (1 - c) * k, 0.0f, 1.0f); });
}

uint32_t scaled(uint32_t colour, float k) {
  return per_channel(colour, [k](float c) { return std::min(c * k, 1.0f); });
}

void draw_rounded_rect(render::Renderer& renderer, UiRect rect, float radius, uint32_t top, float top_alpha,
                       uint32_t bottom, float bottom_alpha) {
  if (!(rect.w > 0) || !(rect.h > 0)) return;
  const Rgba top_colour = render::colour_rgba(top, top_alpha);
  const Rgba bottom_colour = render::colour_rgba(bottom, bottom_alpha);
  const auto colour_at = [&](float t) {
    Rgba c;
    for (size_t i = 0; i < 4; ++i) c[i] = top_colour[i] + t * (bottom_colour[i] - top_colour[i]);
    return c;
  };
  const std::array<render::Point, 24> points = rounded_rim(rect, clamped_radius(rect, radius));
  std::array<Rgba, 24> colours;
  for (size_t n = 0; n < points.size(); ++n) {
    colours[n] = colour_at(std::clamp((points[n].y - rect.y) / rect.h, 0.0f, 1.0f));
  }
  const render::Point centre{rect.x + rect.w / 2, rect.y + rect.h / 2};
  renderer.push_flat_fan(centre, colour_at(0.5f), points, colours);
}

// The panel's body and its inner body together let through under 1 % of what lies beneath: the
// rectangle inside both (clear of their rounded corners) hides it.
UiRect window_panel_cover(UiRect rect, float s) {
  const float b = std::max(s, 1.0f), corner = 10 * s;
  return inset(rect, b + 0.3f * corner);
}

// A corner's six points leave the arc's inside by under 0.302 of the radius along the diagonal.
UiRect rounded_rect_cover(UiRect rect, float radius) {
  return inset(rect, 0.35f * clamped_radius(rect, radius));
}

void draw_window_panel(render::Renderer& renderer, UiRect rect, float s) {
  const float radius = 10 * s;
  draw_soft_shadow(renderer, rect, radius, 16 * s, 0.105f, window_panel_cover(rect, s));
  draw_rounded_rect(renderer, rect, radius, 0x44365F, 0.9f, 0x332947, 0.9f);
  const float b = std::max(s, 1.0f);
  draw_rounded_rect(renderer, inset(rect, b), std::max(radius - b, 0.0f), 0x1F1733, 0.93f, 0x161025, 0.96f);
  draw_rounded_rect(renderer, {rect.x + radius, rect.y + b, rect.w - 2 * radius, b}, 0, 0xFFFFFF, 0.08f, 0xFFFFFF,
                    0.08f);
}

// Its pieces are filled triangles rather than sprites: they join the panel's shapes drawn next and
// take the program without a texel.
void fill_rect_around(render::Renderer& renderer, UiRect rect, UiRect hole, uint32_t colour, float alpha) {
  const Rgba c = render::colour_rgba(colour, alpha);
  const std::array<Rgba, 4> colours{c, c, c, c};
  const auto fill = [&](float x, float y, float w, float h) {
    const std::array<render::Point, 4> corners{{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}};
    renderer.push_flat_fan({x + w / 2, y + h / 2}, c, corners, colours);
  };
  const float x1 = rect.x + rect.w, y1 = rect.y + rect.h;
  const float top = std::clamp(hole.y, rect.y, y1), bottom = std::clamp(hole.y + hole.h, top, y1);
  const float left = std::clamp(hole.x, rect.x, x1), right = std::clamp(hole.x + hole.w, left, x1);
  if (top > rect.y) fill(rect.x, rect.y, rect.w, top - rect.y);
  if (y1 > bottom) fill(rect.x, bottom, rect.w, y1 - bottom);
  if (left > rect.x && bottom > top) fill(rect.x, top, left - rect.x, bottom - top);
  if (x1 > right && bottom > top) fill(right, top, x1 - right, bottom - top);
}

void draw_button(UiCtx& ui, UiRect rect, std::string_view label, uint8_t style, bool hovered, float s) {
  const ButtonStyle& colours = kButtonStyles[std::min<size_t>(style, kButtonStyles.size() - 1)];
  const uint32_t body = hovered ? toward_white(colours.body, 0.15f) : colours.body;
  const float radius = 6 * s;
  draw_soft_shadow(ui.renderer, rect, radius, 4 * s, 0.49f / 6.0f, rounded_rect_cover(rect, radius));
  draw_rounded_rect(ui.renderer, rect, radius, toward_white(body, 0.18f), 1, scaled(body, 0.82f), 1);
  const float t = std::max(s, 1.0f);
  draw_rounded_rect(ui.renderer, {rect.x + 0.6f * radius, rect.y + t, rect.w - 1.2f * radius, t}, 0, 0xFFFFFF,
                    0.25f, 0xFFFFFF, 0.25f);
  float size = std::max(std::round(15 * s), 10.0f);
  float width = text_advance(ui.glyphs, ui.fonts, ui.renderer, label, pixel_size(size), 1);
  // A label wider than the button is set smaller rather than cut off at its rims.
  if (const float room = rect.w - 2 * radius; width > room && width > 0) {
    size = std::max(std::floor(size * room / width), 8.0f);
    width = text_advance(ui.glyphs, ui.fonts, ui.renderer, label, pixel_size(size), 1);
  }
  draw_shadowed_text(ui, label, rect.x + (rect.w - width) * 0.5f, rect.y + (rect.h - 1.22f * size) * 0.5f, size, 1,
                     colours.label);
}

void draw_slot(render::Renderer& renderer, UiRect rect, std::optional<uint32_t> tint, bool highlighted, float s) {
  const float radius = 5 * s;
  const uint32_t rim = tint.value_or(0x2C2244);
  const float rim_alpha = tint ? 0.85f : 1.0f;
  draw_rounded_rect(renderer, rect, radius, rim, rim_alpha, scaled(rim, 0.75f), rim_alpha);
  const float b = std::max(s, 1.0f);
  if (highlighted) {
    draw_rounded_rect(renderer, inset(rect, b), std::max(radius - b, 0.0f), 0x443B59, 1, 0x352F43, 1);
  } else {
    draw_rounded_rect(renderer, inset(rect, b), std::max(radius - b, 0.0f), 0x2A2042, 1, 0x1A1329, 1);
  }
  if (tint) {
    draw_rounded_rect(renderer, {rect.x + s, rect.y + 0.45f * rect.h, rect.w - 2 * s, 0.55f * rect.h - s}, radius,
                      *tint, 0, *tint, 0.16f);
  }
}

void draw_field_frame(render::Renderer& renderer, UiRect rect, bool focused, float s) {
  const float radius = 5 * s;
  uint32_t rim = 0x2C2244;
  if (focused) {
    draw_rounded_rect(renderer, {rect.x - 3 * s, rect.y - 3 * s, rect.w + 6 * s, rect.h + 6 * s}, radius + 3 * s,
                      0xFF7A3D, 0.18f, 0xFF7A3D, 0.18f);
    rim = 0xFF7A3D;
  }
  draw_rounded_rect(renderer, rect, radius, rim, 1, scaled(rim, 0.75f), 1);
  const float b = std::max(s, 1.0f);
  draw_rounded_rect(renderer, inset(rect, b), std::max(radius - b, 0.0f), 0x0C0915, 0.95f, 0x1B1823, 0.95f);
}

void draw_star(render::Renderer& renderer, float cx, float cy, float radius, uint32_t colour) {
  const Rgba c = render::colour_rgba(colour, 1);
  std::array<Rgba, 10> colours;
  colours.fill(c);
  renderer.push_flat_fan({cx, cy}, c, star_corners(cx, cy, radius), colours);
}

namespace {

// Whether q lies in the fan of triangles (centre, points[k], points[k + 1]) closing the ring.
template <size_t N>
bool in_fan(render::Point centre, const std::array<render::Point, N>& points, render::Point q) {
  const auto cross = [](render::Point a, render::Point b, render::Point c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  for (size_t k = 0; k < N; ++k) {
    const render::Point a = points[k], b = points[(k + 1) % N];
    const float d1 = cross(centre, a, q), d2 = cross(a, b, q), d3 = cross(b, centre, q);
    if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
  }
  return false;
}

}  // namespace

assets::RgbaImage star_badge_mask(float s, bool star) {
  const uint32_t side = static_cast<uint32_t>(std::ceil(16 * std::max(s, 0.0f))) + 2;
  assets::RgbaImage mask{side, side, std::vector<uint8_t>(size_t{side} * side * 4, 0)};
  const float c = static_cast<float>(side) / 2;
  // The corners of the fans draw_star_badge pushes.
  const std::array<render::Point, 16> disc = badge_disc_corners(c, c, s);
  const std::array<render::Point, 10> points = star_corners(c, c, 6.5f * s);
  for (uint32_t y = 0; y < side; ++y) {
    for (uint32_t x = 0; x < side; ++x) {
      const render::Point q{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      if (!(star ? in_fan({c, c}, points, q) : in_fan({c, c}, disc, q))) continue;
      std::fill_n(mask.pixels.begin() + std::ptrdiff_t((size_t{y} * side + x) * 4), 4, uint8_t{255});
    }
  }
  return mask;
}

void draw_star_badge(render::Renderer& renderer, float cx, float cy, float s, uint32_t colour) {
  const Rgba shade = render::colour_rgba(0x000000, 0.4f);
  std::array<Rgba, 16> shades;
  shades.fill(shade);
  renderer.push_flat_fan({cx, cy}, shade, badge_disc_corners(cx, cy, s), shades);
  draw_star(renderer, cx, cy, 6.5f * s, colour);
}

}  // namespace qlm::app
