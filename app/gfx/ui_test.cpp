#include "gfx/ui.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "data/definitions.hpp"
#include "gfx/redraw.hpp"
#include "gfx/text.hpp"
#include "render/null_renderer_fixture.hpp"
#include "gfx/test_fonts.hpp"

namespace qlm::app {
namespace {

using testing::read_font;

bool inside(render::Point a, render::Point b, render::Point c, render::Point q) {
  const auto cross = [](render::Point u, render::Point v, render::Point w) {
    return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x);
  };
  const float d1 = cross(a, b, q), d2 = cross(b, c, q), d3 = cross(c, a, q);
  return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

class Shapes : public ::testing::Test {
 protected:
  render::Renderer& r() { return *renderer; }
  size_t triangles() const { return renderer.renderer->vertices.size() / 3; }
  const render::Vertex& vertex(size_t i) const { return renderer.renderer->vertices.at(i); }
  render::Point corner(size_t i) const { return {vertex(i).pos[0], vertex(i).pos[1]}; }
  // Shadow triangles (black) and dimming triangles (black at 0.45) over a point.
  std::pair<size_t, size_t> layers_over(float x, float y) const {
    size_t shadows = 0, dims = 0;
    for (size_t i = 0; i + 2 < renderer.renderer->vertices.size(); i += 3) {
      if (vertex(i).mul[0] != 0 || vertex(i).mul[1] != 0 ||
          !inside(corner(i), corner(i + 1), corner(i + 2), {x, y}))
        continue;
      ++(vertex(i).mul[3] == 0.45f ? dims : shadows);
    }
    return {shadows, dims};
  }
  render::testing::NullRenderer renderer;
};

std::array<float, 4> rgba(uint32_t c, float a) {
  return {float((c >> 16) & 0xFF) / 255, float((c >> 8) & 0xFF) / 255, float(c & 0xFF) / 255, a};
}

TEST(ColourSteps, TowardWhiteAndScaled) {
  EXPECT_EQ(toward_white(0x000000, 0.5f), 0x808080u);
  EXPECT_EQ(toward_white(0xFF0000, 0.18f), 0xFF2E2Eu);
  EXPECT_EQ(scaled(0x808080, 0.5f), 0x404040u);
  EXPECT_EQ(scaled(0x2C2244, 0.75f), 0x211A33u);  // 25.5 rounds up
  EXPECT_EQ(scaled(0xC0C0C0, 2), 0xFFFFFFu);  // capped
}

TEST_F(Shapes, ARoundedRectIsAFanOf24TrianglesOnTheWhiteBlock) {
  draw_rounded_rect(r(), {10, 20, 40, 20}, 50, 0xFF0000, 1, 0x0000FF, 0.5f);
  ASSERT_EQ(triangles(), 24u);
  // The radius is cut to half the smaller side: the first point is the top-left corner's
  // leftmost point, at the height of its centre (y + 10).
  EXPECT_FLOAT_EQ(vertex(1).pos[0], 10);
  EXPECT_FLOAT_EQ(vertex(1).pos[1], 30);
  EXPECT_FLOAT_EQ(vertex(0).pos[0], 30);  // centre
  EXPECT_FLOAT_EQ(vertex(0).pos[1], 30);
  const auto mid = vertex(0).mul;
  EXPECT_FLOAT_EQ(mid[0], 0.5f);
  EXPECT_FLOAT_EQ(mid[2], 0.5f);
  EXPECT_FLOAT_EQ(mid[3], 0.75f);
  // The top-right corner's first point (point 6) is straight up from its centre: top colour.
  const auto& top = vertex(3 * 6 + 1);
  EXPECT_NEAR(top.pos[1], 20, 1e-4);
  EXPECT_NEAR(top.mul[0], 1, 1e-6);
  EXPECT_NEAR(top.mul[3], 1, 1e-6);
  // The bottom-right corner's first point (point 12) is at its centre's height, rightmost.
  EXPECT_NEAR(vertex(3 * 12 + 1).pos[0], 50, 1e-4);
  EXPECT_NEAR(vertex(3 * 12 + 1).mul[3], 1 - 0.5 * 0.5, 1e-6);
  EXPECT_EQ(vertex(0).uv, (std::array<float, 2>{0.5f, 0.5f}));
  EXPECT_EQ(vertex(0).wrap, 0.0f);
}

TEST_F(Shapes, EmptyRectsDrawNothing) {
  draw_rounded_rect(r(), {0, 0, 0, 10}, 2, 0, 1, 0, 1);
  draw_rounded_rect(r(), {0, 0, 10, -1}, 2, 0, 1, 0, 1);
  draw_rounded_rect(r(), {0, 0, NAN, 10}, 2, 0, 1, 0, 1);
  EXPECT_EQ(triangles(), 0u);
  // A negative radius gives sharp corners: repeated points, still 24 triangles.
  draw_rounded_rect(r(), {0, 0, 10, 10}, -5, 0, 1, 0, 1);
  EXPECT_EQ(triangles(), 24u);
  EXPECT_EQ(vertex(1).pos, vertex(2).pos);
}

TEST_F(Shapes, PanelsSlotsFramesAndStarsCountTheirShapes) {
  struct Case {
    const char* name;
    std::function<void(render::Renderer&)> draw;
    size_t triangles;
  };
  const Case cases[] = {
      {"panel: three bodies, and six shadow layers in pieces round what they hide",
       [](auto& r) { draw_window_panel(r, {0, 0, 200, 100}, 1); }, 3 * 24 + 214},
      {"tiny panel: no inside, no highlight", [](auto& r) { draw_window_panel(r, {0, 0, 2, 2}, 1); }, 7 * 24},
      {"slot", [](auto& r) { draw_slot(r, {0, 0, 40, 40}, std::nullopt, false, 1); }, 2 * 24},
      {"tinted slot", [](auto& r) { draw_slot(r, {0, 0, 40, 40}, 0x00FF00, true, 1); }, 3 * 24},
      {"field", [](auto& r) { draw_field_frame(r, {0, 0, 100, 20}, false, 1); }, 2 * 24},
      {"focused field", [](auto& r) { draw_field_frame(r, {0, 0, 100, 20}, true, 1); }, 3 * 24},
      {"star", [](auto& r) { draw_star(r, 0, 0, 10, 0xFFFFFF); }, 10},
      {"badge", [](auto& r) { draw_star_badge(r, 0, 0, 1, 0xFFFFFF); }, 26},
  };
  for (const Case& c : cases) {
    r().begin_frame();
    c.draw(r());
    EXPECT_EQ(triangles(), c.triangles) << c.name;
  }
}

// The panel's bodies let through under 1 % of what lies beneath: its shadow and a dimming fill
// leave that part out, and everywhere else they cover as before, once per layer.
TEST_F(Shapes, AWindowPanelsShadowAndDimLeaveOutWhatThePanelHides) {
  const UiRect panel{100, 50, 300, 200};
  const UiRect cover = window_panel_cover(panel, 1);
  EXPECT_EQ(cover, (UiRect{104, 54, 292, 192}));
  fill_rect_around(r(), {0, 0, 500, 400}, cover, 0x000000, 0.45f);
  draw_window_panel(r(), panel, 1);
  EXPECT_EQ(layers_over(250, 150), std::pair(size_t{0}, size_t{0}));   // the middle
  EXPECT_EQ(layers_over(110, 240), std::pair(size_t{0}, size_t{0}));   // a corner of what it hides
  EXPECT_EQ(layers_over(250, 252.5f), std::pair(size_t{6}, size_t{1})); // just below it
  EXPECT_EQ(layers_over(101, 150), std::pair(size_t{6}, size_t{1}));    // its rim
  EXPECT_EQ(layers_over(250, 262), std::pair(size_t{4}, size_t{1}));  // the four widest layers only
  EXPECT_EQ(layers_over(20, 20), std::pair(size_t{0}, size_t{1}));     // far away: dimmed only
}

// What an opaque rounded rectangle hides lies inside its outline, whose corners are six points
// each: a cover reaching into a corner's cut would leave the shadow out where it shows.
TEST_F(Shapes, ARoundedRectsCoverLiesInsideItsOutline) {
  for (const float radius : {0.0f, 1.0f, 6.0f, 10.0f, 40.0f, 500.0f}) {
    r().begin_frame();
    const UiRect rect{10, 20, 120, 80};
    draw_rounded_rect(r(), rect, radius, 0xFFFFFF, 1, 0xFFFFFF, 1);
    const UiRect cover = rounded_rect_cover(rect, radius);
    for (const render::Point q : {render::Point{cover.x, cover.y},
                                  {cover.x + cover.w, cover.y},
                                  {cover.x, cover.y + cover.h},
                                  {cover.x + cover.w, cover.y + cover.h}}) {
      bool covered = false;
      for (size_t i = 0; i + 2 < r().vertices.size() && !covered; i += 3) {
        // Closed triangles: a corner on a shared edge still counts.
        const auto cross = [](render::Point u, render::Point v, render::Point w) {
          return (v.x - u.x) * (w.y - u.y) - (v.y - u.y) * (w.x - u.x);
        };
        const float d1 = cross(corner(i), corner(i + 1), q), d2 = cross(corner(i + 1), corner(i + 2), q),
                    d3 = cross(corner(i + 2), corner(i), q);
        covered = (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
      }
      EXPECT_TRUE(covered) << "radius " << radius << " at " << q.x << ", " << q.y;
    }
  }
}

TEST_F(Shapes, SmallScalesKeepAOnePixelInset) {
  draw_slot(r(), {0, 0, 40, 40}, 0x00FF00, false, 0.45f);
  // Inside: inset by max(s, 1) = 1; its first point is at (1, 1 + radius).
  const float radius = std::max(5 * 0.45f - 1, 0.0f);
  EXPECT_NEAR(vertex(24 * 3 + 1).pos[0], 1, 1e-5);
  EXPECT_NEAR(vertex(24 * 3 + 1).pos[1], 1 + radius, 1e-5);
  // The tint band uses s itself: it starts at x = 0.45.
  EXPECT_NEAR(vertex(48 * 3 + 1).pos[0], 0.45f, 1e-5);
  // It fades in toward its bottom: its top point (point 5) is transparent.
  EXPECT_NEAR(vertex(48 * 3 + 5 * 3 + 1).mul[3], 0, 1e-6);
  EXPECT_NEAR(vertex(48 * 3 + 5 * 3 + 1).mul[1], 1, 1e-6);
}

TEST_F(Shapes, AStarStartsStraightUpWithInnerPointsAtFourTenths) {
  draw_star(r(), 50, 60, 10, 0xFFCC00);
  EXPECT_FLOAT_EQ(vertex(1).pos[0], 50);
  EXPECT_FLOAT_EQ(vertex(1).pos[1], 50);
  const auto inner = vertex(2).pos;
  EXPECT_NEAR(std::hypot(inner[0] - 50, inner[1] - 60), 4, 1e-5);
  EXPECT_EQ(vertex(0).mul, rgba(0xFFCC00, 1));
}

TEST_F(Shapes, ButtonsLightenWhenHoveredAndLabelAtLeastTenPixels) {
  const FontPair fonts = load_fonts(read_font("DejaVuSans.ttf"), read_font("DejaVuSans-Bold.ttf")).value();
  GlyphCache glyphs;
  Sprites sprites;
  data::Definitions definitions;
  RedrawCache redraw;
  UiCtx ui{r(), sprites, definitions, redraw, fonts, glyphs};

  draw_button(ui, {0, 0, 120, 30}, "Play", 1, false, 1);
  // Its shadow leaves out the middle that the opaque body hides, and shows all six layers beside it.
  EXPECT_EQ(layers_over(12, 15), std::pair(size_t{0}, size_t{0}));
  EXPECT_EQ(layers_over(3, 15), std::pair(size_t{0}, size_t{0}));
  EXPECT_EQ(layers_over(-0.5f, 15), std::pair(size_t{6}, size_t{0}));
  EXPECT_EQ(layers_over(60, 30.5f), std::pair(size_t{6}, size_t{0}));
  const size_t body = (triangles() - 2 * 24) * 3;       // the body and its highlight come last
  const auto plain_top = vertex(body + 5 * 3 + 1).mul;  // the body's first outline point
  EXPECT_EQ(plain_top, rgba(toward_white(0x2E2448, 0.18f), 1));
  EXPECT_EQ(r().instances.size(), 8u);  // four letters, each with its drop shadow
  EXPECT_NE(glyphs.glyphs.find(GlyphKey{'P', 15, 1}), glyphs.glyphs.end());

  r().begin_frame();
  draw_button(ui, {0, 0, 120, 30}, "Play", 1, true, 1);
  const auto hovered_top = vertex(body + 5 * 3 + 1).mul;
  EXPECT_EQ(hovered_top, rgba(toward_white(toward_white(0x2E2448, 0.15f), 0.18f), 1));
  EXPECT_GT(hovered_top[0], plain_top[0]);

  r().begin_frame();
  draw_button(ui, {0, 0, 120, 30}, "Go", 0, false, 0.5f);
  EXPECT_NE(glyphs.glyphs.find(GlyphKey{'G', 10, 1}), glyphs.glyphs.end());
  EXPECT_EQ(r().instances.size(), 2u);  // the dark label has no shadow

  // A label wider than its button is set smaller, so that it stays within the rims.
  r().begin_frame();
  const std::string wide = "Create  \xC2\xB7  1000 fame";
  draw_button(ui, {0, 0, 120, 30}, wide, 0, false, 1);
  float left = 1e9f, right = -1e9f;
  for (const auto& instance : r().instances) {
    left = std::min(left, instance.origin[0]);
    right = std::max(right, instance.origin[0] + instance.axes[0]);
  }
  EXPECT_GE(left, 0.0f);
  EXPECT_LE(right, 120.0f);
}

}  // namespace
}  // namespace qlm::app
