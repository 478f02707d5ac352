// Draws the side panel with the real renderer and the project's sheets while the player stands
// at a loot bag: the bag's items show on the panel's bottom card, not under it. Saves
// side_panel_bag.png in the build folder for a person to look at.
#include <gtest/gtest.h>

#include "gfx/graphics.hpp"
#include "gfx/screenshot.hpp"
#include "hud/hud_fixture.hpp"
#include "hud/hud_gl_window.hpp"
#include "hud/minimap.hpp"
#include "hud/side_panel_draw.hpp"
#include "hud/side_panel_model.hpp"
#include "view/frame_layout.hpp"

namespace qlm::app {
namespace {

constexpr uint16_t kPanelKnight = 0x0300, kLootBag = 0x0500, kBagWand = 0x1011;

TEST(SidePanelView, ABagsItemsLieOnTheBottomCard) {
  StartupResult started = testing::start_hud_gl_graphics();
  ASSERT_TRUE(started) << started.error().text;
  Graphics& g = **started;

  world::World world = world::testing::make_world(64, 64);
  world.objects[1] = testing::object_at(1, kPanelKnight, 32, 32, {{31, std::string("Tester")}, {0, 100}, {1, 100}});
  world.objects[2] = testing::object_at(2, kLootBag, 32.4, 32, {{8, int32_t{kBagWand}}});
  world.player_id = 1;
  const float w = float(testing::kGlWidth), h = float(testing::kGlHeight);
  const float ui = std::clamp(std::min(h / 700, w * 0.28f / 200), 0.45f, 4.0f);
  const FrameLayout layout{w, h, ui, std::round(w - 200 * ui)};
  const SidePanelModel model = build_side_panel_model(world, g.definitions, layout, PanelGameState{});
  const auto bag_slot = std::find_if(model.slots.begin(), model.slots.end(),
                                     [](const PanelSlot& slot) { return slot.kind == PanelSlotKind::Container; });
  ASSERT_NE(bag_slot, model.slots.end());

  g.renderer.begin_frame();
  g.renderer.end_world(render::PostFilter::None, 0);
  UiCtx ui_ctx = g.ui();
  MinimapColourCache colours;
  draw_hud(ui_ctx, HudDrawInput{.layout = layout, .world = world, .model = model}, colours);
  ASSERT_TRUE(g.renderer.request_capture());
  ASSERT_EQ(g.renderer.render(0x2A4A2A), render::gpu::SurfaceStatus::Success);
  const auto shot = g.renderer.take_capture();
  ASSERT_TRUE(shot);
  EXPECT_TRUE(save_screenshot(QLM_BINARY_DIR "/side_panel_bag.png", *shot));

  // The wand's icon is bright within its slot; under the card's dark face it was all but black.
  size_t bright = 0;
  const UiRect& r = bag_slot->rect;
  for (float y = r.y + r.h * 0.2f; y < r.y + r.h * 0.8f; ++y)
    for (float x = r.x + r.w * 0.2f; x < r.x + r.w * 0.8f; ++x) {
      const uint8_t* p = &shot->pixels.at((size_t(y) * shot->width + size_t(x)) * 4);
      bright += std::max({p[0], p[1], p[2]}) > 150;
    }
  EXPECT_GT(bright, 20u);
}

}  // namespace
}  // namespace qlm::app
