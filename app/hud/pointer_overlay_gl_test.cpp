// Draws the pointer overlays with the real renderer, the project's sheets and fonts: the list of
// players under the pointer on the minimap, an empty slot's text, a dragged item and a player's
// card. Saves pointer_overlays.png in the build folder for a person to look at, and checks pixels.
#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include "gfx/graphics.hpp"
#include "gfx/screenshot.hpp"
#include "hud/hud_gl_window.hpp"
#include "hud/player_card.hpp"
#include "hud/pointer_overlay.hpp"
#include "hud/tooltip_draw.hpp"
#include "view/frame_layout.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kOverlayWidth = testing::kGlWidth, kOverlayHeight = testing::kGlHeight;
constexpr uint32_t kOverlayClear = 0x2A4A2A;
constexpr uint16_t kOverlayKnight = 0x0300, kOakWand = 0x1010;

uint32_t rgb(const render::RgbaImage& image, float x, float y) {
  const uint8_t* p = &image.pixels.at((size_t(y) * image.width + size_t(x)) * 4);
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// Pixels of the box close to a colour (text is blended at its edges).
size_t pixels_near(const render::RgbaImage& image, const UiRect& box, uint32_t colour) {
  size_t count = 0;
  for (float y = box.y; y < box.y + box.h; ++y)
    for (float x = box.x; x < box.x + box.w; ++x) {
      const uint32_t c = rgb(image, x, y);
      int d = 0;
      for (int shift : {16, 8, 0}) d = std::max(d, std::abs(int(c >> shift & 0xFF) - int(colour >> shift & 0xFF)));
      count += d < 24;
    }
  return count;
}

TEST(PointerOverlayView, ListsPlayersNamesEmptySlotsCarriesItemsAndShowsCards) {
  StartupResult started = testing::start_hud_gl_graphics();
  ASSERT_TRUE(started) << started.error().text;
  Graphics& g = **started;

  world::WorldObject brin;
  brin.id = 2, brin.type = kOverlayKnight;
  brin.stats = {{31, std::string("Brin")}, {7, 12}, {1, 80}, {0, 100}, {4, 30}, {3, 100}, {8, int32_t{kOakWand}}};

  const FrameLayout layout{float(kOverlayWidth), float(kOverlayHeight), 1, float(kOverlayWidth) - 200};
  const std::optional<PanelSlot> nothing_dragged;
  const auto input = [&](double x, double y) { return PointerOverlayInput{nullptr, nullptr, &nothing_dragged, x, y, 1}; };

  const render::testing::DriverAllocations driver;
  g.renderer.begin_frame();
  g.renderer.end_world(render::PostFilter::None, 0);
  UiCtx ui = g.ui();
  const overlay::PlayerList players{{"Brin", "Cael"}};
  draw_pointer_overlay(ui, layout, players, input(20, 20));
  const overlay::EmptySlot empty{"Empty Sword Slot"};
  draw_pointer_overlay(ui, layout, empty, input(20, 260));
  draw_pointer_overlay(ui, layout, overlay::DraggedItem{kOakWand}, input(300, 400));
  draw_pointer_overlay(ui, layout, overlay::PlayerCard{&brin}, input(600, 250));

  // Where the two tooltips went, as the drawing laid them out.
  const std::vector<TooltipLine> list_lines = {
      {"Players", 12, 0xB3A9CC, 1}, {"Brin", 14, 0xFFFF00, 1}, {"Cael", 14, 0xFFFF00, 1},
      {"Click for options", 11, 0x7A7096, 0}};
  const UiRect list = layout_tooltip(ui, layout, list_lines, false, 20, 20).panel;
  const TooltipLine grey = TooltipLine::grey("Empty Sword Slot");
  const UiRect slot_text = layout_tooltip(ui, layout, std::span(&grey, 1), false, 20, 260).panel;

  ASSERT_TRUE(g.renderer.request_capture());
  ASSERT_EQ(g.renderer.render(kOverlayClear), render::gpu::SurfaceStatus::Success);
  const auto shot = g.renderer.take_capture();
  ASSERT_TRUE(shot);
  EXPECT_TRUE(save_screenshot(QLM_BINARY_DIR "/pointer_overlays.png", *shot));

  EXPECT_GT(pixels_near(*shot, list, 0xFFFF00), 40u) << "two names in yellow";
  EXPECT_GT(pixels_near(*shot, list, 0xB3A9CC), 20u) << "the heading";
  EXPECT_EQ(pixels_near(*shot, slot_text, 0xFFFF00), 0u);
  EXPECT_GT(pixels_near(*shot, slot_text, 0x9B9B9B), 30u) << "the grey text of an empty slot";
  EXPECT_NE(rgb(*shot, 300, 400), kOverlayClear) << "the carried wand covers the pointer";
  EXPECT_EQ(rgb(*shot, 300, 440), kOverlayClear);
  const CardPlace card = player_card_place(layout.width, layout.height, 1, 600, 250);
  const UiRect health_bar{card.x + 10, card.y + 46, 100, 14};
  EXPECT_GT(pixels_near(*shot, health_bar, 0xE03434), 200u) << "the card's health bar";
}

}  // namespace
}  // namespace qlm::app
