// Draws item tooltips with the real renderer, the project's own sheets and fonts: one opening to
// the right of the pointer, one flipped to its left near the right edge, a labelled ring, and (at
// a larger scale) one clamped at the window's left edge. Saves tooltips.png and tooltips_clamped.png in the build
// folder for a person to look at, and checks a few pixels.
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include "gfx/graphics.hpp"
#include "gfx/screenshot.hpp"
#include "hud/hud_gl_window.hpp"
#include "hud/item_colors.hpp"
#include "hud/tooltip.hpp"
#include "hud/tooltip_draw.hpp"
#include "view/frame_layout.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kWidth = testing::kGlWidth, kHeight = testing::kGlHeight;
constexpr uint32_t kClear = 0x2A4A2A;
constexpr uint16_t kKnight = 0x0300, kIronSword = 0x1000, kRunedGreatsword = 0x1001, kEmberWand = 0x1011,
                   kBandOfTheHollow = 0x1061;

struct Rgb {
  int r, g, b;
};
Rgb pixel(const render::RgbaImage& image, float x, float y) {
  const uint8_t* p = &image.pixels.at((size_t(y) * image.width + size_t(x)) * 4);
  return {p[0], p[1], p[2]};
}
bool is_clear(Rgb c) { return c.r == (kClear >> 16 & 0xFF) && c.g == (kClear >> 8 & 0xFF) && c.b == (kClear & 0xFF); }
// The tooltip's body is a dark violet: blue above red above green.
bool is_body(Rgb c) { return c.r < 0x30 && c.g < 0x28 && c.b < 0x40 && c.b > c.g; }

TEST(TooltipView, OpensBesideThePointerFlipsAndClamps) {
  StartupResult started = testing::start_hud_gl_graphics();
  ASSERT_TRUE(started) << started.error().text;
  Graphics& g = **started;
  ASSERT_TRUE(g.definitions.object(kEmberWand));

  // A knight wearing the iron sword looks at a greatsword (better) and at a wand he cannot use.
  world::WorldObject knight;
  knight.type = kKnight;
  knight.stats[8] = int32_t{kIronSword};

  const auto frame = [&](const FrameLayout& layout, auto&& draw) {
    const render::testing::DriverAllocations driver;
    g.renderer.begin_frame();
    g.renderer.end_world(render::PostFilter::None, 0);
    UiCtx ui = g.ui();
    draw(ui, layout);
    EXPECT_TRUE(g.renderer.request_capture());
    EXPECT_EQ(g.renderer.render(kClear), render::gpu::SurfaceStatus::Success);
    auto image = g.renderer.take_capture();
    EXPECT_TRUE(image);
    return image ? std::move(*image) : render::RgbaImage{};
  };
  const auto tooltip = [&](UiCtx& ui, const FrameLayout& layout, uint16_t type, double x, double y) {
    const auto lines = build_item_tooltip(g.definitions, type, &knight, slot_kind::kInventory);
    draw_tooltip(ui, layout, lines, type, item_name_color(g.definitions, type), x, y);
    return layout_tooltip(ui, layout, lines, true, x, y).panel;
  };

  const FrameLayout layout{float(kWidth), float(kHeight), 1, float(kWidth) - 200};
  UiRect right, flipped;
  const render::RgbaImage shot = frame(layout, [&](UiCtx& ui, const FrameLayout& l) {
    right = tooltip(ui, l, kRunedGreatsword, 30, 20);
    flipped = tooltip(ui, l, kEmberWand, 600, 140);
    tooltip(ui, l, kBandOfTheHollow, 30, 240);  // a labelled ring: gold border and header tint
  });
  ASSERT_EQ(shot.width, kWidth);
  EXPECT_TRUE(save_screenshot(QLM_BINARY_DIR "/tooltips.png", shot));
  EXPECT_FLOAT_EQ(right.x, 46);
  EXPECT_FLOAT_EQ(flipped.x, 600 - 230 - 8);
  EXPECT_TRUE(is_body(pixel(shot, right.x + right.w - 20, right.y + right.h - 8)));
  EXPECT_TRUE(is_body(pixel(shot, flipped.x + flipped.w - 20, flipped.y + flipped.h - 8)));
  EXPECT_TRUE(is_clear(pixel(shot, 620, flipped.y + 20)));  // right of the pointer stays clear
  EXPECT_TRUE(is_clear(pixel(shot, 620, 460)));

  // Twice the scale in the same window: the flipped panel would start left of the window.
  const FrameLayout big{float(kWidth), float(kHeight), 2, float(kWidth) - 400};
  UiRect clamped;
  const render::RgbaImage big_shot =
      frame(big, [&](UiCtx& ui, const FrameLayout& l) { clamped = tooltip(ui, l, kEmberWand, 300, 100); });
  EXPECT_TRUE(save_screenshot(QLM_BINARY_DIR "/tooltips_clamped.png", big_shot));
  EXPECT_FLOAT_EQ(clamped.x, 0);
  EXPECT_TRUE(is_body(pixel(big_shot, 20, clamped.y + clamped.h - 10)));
  EXPECT_TRUE(is_clear(pixel(big_shot, 620, 10)));
}

}  // namespace
}  // namespace qlm::app
