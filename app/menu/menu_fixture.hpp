#pragma once
// Test support for the menu's drawing: the project's fonts and a few definitions over a renderer
// on the recording null device, and readers of what a frame recorded (solid rectangles by colour,
// regions by action).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/definitions.hpp"
#include "gfx/fonts.hpp"
#include "gfx/redraw.hpp"
#include "gfx/sprites.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "menu/menu_state.hpp"
#include "render/null_renderer_fixture.hpp"

namespace qlm::app::testing {

inline const FontPair& project_fonts() {
  static const FontPair fonts = [] {
    auto read = [](const char* name) {
      std::ifstream in(std::string(QLM_SOURCE_DIR) + "/assets/fonts/" + name, std::ios::binary);
      return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    return load_fonts(read("DejaVuSans.ttf"), read("DejaVuSans-Bold.ttf")).value();
  }();
  return fonts;
}

// A solid rectangle as Renderer::fill_rect recorded it.
struct FilledRect {
  float x, y, w, h;
  float alpha;
};

struct MenuBench {
  render::testing::NullRenderer renderer;
  GlyphCache glyphs;
  Sprites sprites;
  data::Definitions definitions;
  RedrawCache redraw;
  MenuState menu;

  explicit MenuBench(const std::string& objects_xml = "") {
    if (!objects_xml.empty()) {
      EXPECT_TRUE(data::load_object_defs(definitions, "<Objects>" + objects_xml + "</Objects>").ok());
    }
  }
  UiCtx ui() { return UiCtx{*renderer, sprites, definitions, redraw, project_fonts(), glyphs}; }

  // One menu frame on fresh frame lists.
  void draw(float width, float height, double px = -1, double py = -1, uint32_t now = 0) {
    renderer->begin_frame();
    UiCtx context = ui();
    menu.draw(context, width, height, px, py, now);
  }

  // The white-block quads of one colour (0xRRGGBB) drawn since the frame began, in order.
  std::vector<FilledRect> filled(uint32_t colour) const {
    std::vector<FilledRect> out;
    const auto want = render::colour_rgba(colour);
    const render::Renderer& r = *renderer.renderer;
    const float page = static_cast<float>(r.page_size);
    for (const render::Instance& i : r.instances) {
      const bool white = std::abs(i.uv[0] - r.white.x / page) < 1e-6f && std::abs(i.uv[1] - r.white.y / page) < 1e-6f;
      if (!white) continue;
      if (i.mul[0] != want[0] || i.mul[1] != want[1] || i.mul[2] != want[2]) continue;
      if (i.axes[1] != 0 || i.axes[2] != 0) continue;
      out.push_back({i.origin[0], i.origin[1], i.axes[0], i.axes[3], i.mul[3]});
    }
    return out;
  }

  // The bottom of the lowest glyph or picture quad that starts above `y` (0 when there is none).
  float lowest_picture_above(float y) const {
    const render::Renderer& r = *renderer.renderer;
    const float page = static_cast<float>(r.page_size);
    float bottom = 0;
    for (const render::Instance& i : r.instances) {
      const bool white = std::abs(i.uv[0] - r.white.x / page) < 1e-6f && std::abs(i.uv[1] - r.white.y / page) < 1e-6f;
      if (!white && i.origin[1] < y) bottom = std::max(bottom, i.origin[1] + i.axes[3]);
    }
    return bottom;
  }

  std::vector<MenuHitRegion> regions(MenuAction action) const {
    std::vector<MenuHitRegion> out;
    for (const MenuHitRegion& r : menu.hit_regions)
      if (r.action == action) out.push_back(r);
    return out;
  }
  const MenuHitRegion& region(MenuAction action) const {
    for (const MenuHitRegion& r : menu.hit_regions)
      if (r.action == action) return r;
    throw std::runtime_error("no region with action " + std::to_string(static_cast<int>(action)));
  }
  const MenuHitRegion& field_region(size_t field) const {
    for (const MenuHitRegion& r : menu.hit_regions)
      if (r.action == MenuAction::FocusField && r.arg_u64 == field) return r;
    throw std::runtime_error("no region for field " + std::to_string(field));
  }
};

}  // namespace qlm::app::testing
