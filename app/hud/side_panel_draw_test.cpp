// The side panel as the recording null device receives it: the bars' texts and colours, the
// button labels and how a dragged slot and its drop target look. A text is found by drawing it
// alone and looking for its glyphs, in order, among the panel's glyphs of the same colour.
#include "hud/side_panel_draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "gfx/drawn_text_probe.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "hud/hud_fixture.hpp"
#include "hud/minimap.hpp"
#include "hud/side_panel_model.hpp"

namespace qlm::app {
namespace {

using world::StatValue;

constexpr uint16_t kHero = 1, kTierTen = 0x0B10;
constexpr uint32_t kTierTenColour = 0x7FB2FF, kAccent = 0xFF7A3D;

struct SidePanelPicture : ::testing::Test {
  testing::NullUi null;
  world::World world = world::testing::make_world(64, 64);
  const FrameLayout layout{1000, 700, 1, 800};
  SidePanelModel model;
  MinimapColourCache colours;

  void SetUp() override {
    null.definitions = testing::objects_from(
        R"(<Object type="1" id="Hero"><Class>Player</Class><Player/><MaxHitPoints max="100"/>
             <MaxMagicPoints max="200"/></Object>)" +
        testing::item_xml(kTierTen, "<Tier>10</Tier>"));
    // Level 20: the Fame bar. HP 100 of 110 with a boost of 10 (110 − 10 reaches the class's
    // 100: maxed); MP 20 of 50 with a boost of −5. Two tier-10 items in the first inventory slots.
    world.objects[1] = testing::object_at(1, kHero, 32, 32,
                                          {{31, StatValue{std::string("Tester")}},
                                           {7, StatValue{20}},
                                           {57, StatValue{50}},
                                           {58, StatValue{100}},
                                           {1, StatValue{100}},
                                           {0, StatValue{110}},
                                           {46, StatValue{10}},
                                           {4, StatValue{20}},
                                           {3, StatValue{50}},
                                           {47, StatValue{-5}},
                                           {12, StatValue{int32_t{kTierTen}}},
                                           {13, StatValue{int32_t{kTierTen}}}});
    world.player_id = 1;
    model = build_side_panel_model(world, null.definitions, layout, PanelGameState{});
  }

  const PanelSlot& inventory_slot(uint8_t slot) const {
    return *std::find_if(model.slots.begin(), model.slots.end(), [&](const PanelSlot& s) {
      return s.kind == PanelSlotKind::Inventory && s.slot == slot;
    });
  }
  void draw(std::optional<HudDraggedSlot> dragged = std::nullopt, double px = 0, double py = 0) {
    null.renderer->begin_frame();
    UiCtx ui = null.ui();
    draw_hud(ui,
             HudDrawInput{.layout = layout,
                          .world = world,
                          .model = model,
                          .nexus_key = "R",
                          .dragged = dragged,
                          .pointer_x = px,
                          .pointer_y = py},
             colours);
    panel.assign(null.renderer->instances.begin(), null.renderer->instances.end());
    panel_vertices.assign(null.renderer->vertices.begin(), null.renderer->vertices.end());
  }

  // Whether the panel drew `text` in `colour`, bold at pixel size `px`.
  bool shows(std::string_view text, uint32_t colour, float px) {
    UiCtx ui = null.ui();
    return testing::frame_shows(ui, panel, text, px, 1, colour);
  }
  size_t vertices_in(uint32_t colour) const {
    const auto rgba = render::colour_rgba(colour);
    return static_cast<size_t>(std::count_if(
        panel_vertices.begin(), panel_vertices.end(),
        [&](const render::Vertex& v) { return std::equal(rgba.begin(), rgba.begin() + 3, v.mul.begin()); }));
  }

  std::vector<render::Instance> panel;
  std::vector<render::Vertex> panel_vertices;
};

TEST_F(SidePanelPicture, BarsShowTheirTextsInTheColoursOfTheirState) {
  draw();
  EXPECT_TRUE(shows("Fame", 0xF1ECFF, 11));
  EXPECT_TRUE(shows("50 / 100", 0xF1ECFF, 11));
  EXPECT_TRUE(shows("100 / 110", 0xFFD24A, 11)) << "HP at the class's maximum";
  EXPECT_TRUE(shows("+10", 0x0F5A22, 10));
  EXPECT_TRUE(shows("20 / 50", 0xF1ECFF, 11));
  EXPECT_TRUE(shows("-5", 0x6A0F0F, 10));
  // The button's label, set smaller than 15 pixels where the button is too narrow for it.
  bool label_shown = false;
  for (float px = 15; px >= 8 && !label_shown; --px) label_shown = shows("Nexus  R", 0xF1ECFF, px);
  EXPECT_TRUE(label_shown);
  // The Fame fill goes from its colour a quarter toward white; the XP bar is not drawn.
  EXPECT_GT(vertices_in(toward_white(0xF07A1E, 0.25f)), 0u);
  EXPECT_EQ(vertices_in(toward_white(0x6FAF2E, 0.25f)), 0u);

  // Below level 20 the first bar is XP.
  world.objects[1].stats[7] = StatValue{19};
  world.objects[1].stats[6] = StatValue{30};
  world.objects[1].stats[5] = StatValue{90};
  draw();
  EXPECT_GT(vertices_in(toward_white(0x6FAF2E, 0.25f)), 0u);
  EXPECT_TRUE(shows("XP", 0xF1ECFF, 11));
  EXPECT_TRUE(shows("30 / 90", 0xF1ECFF, 11));
}

TEST_F(SidePanelPicture, TheDraggedSlotLooksEmptyAndTheSlotUnderThePointerTakesTheAccent) {
  draw();
  EXPECT_GT(vertices_in(kTierTenColour), 0u) << "both items are rimmed in their name colour";
  const size_t accent_before = vertices_in(kAccent);
  const UiRect target = inventory_slot(5).rect;
  draw(HudDraggedSlot{1, 4}, target.x + target.w / 2, target.y + target.h / 2);
  EXPECT_EQ(vertices_in(kTierTenColour), 0u) << "the dragged one looks empty, the other is the drop target";
  EXPECT_GT(vertices_in(kAccent), accent_before);
}

// A crowd's rows run far below the frame; those that start well below it are neither laid out nor
// drawn, so the picture is the one of the rows that can show.
TEST_F(SidePanelPicture, NearbyRowsFarBelowTheFrameAreNotDrawn) {
  std::vector<NearbyCandidate> crowd;
  for (uint32_t k = 0; k < 60; ++k) {
    world.objects[100 + k] = testing::object_at(100 + k, kHero, 33, 33,
                                                {{31, StatValue{"Row" + std::to_string(k)}}, {7, StatValue{3}}});
  }
  for (uint32_t k = 0; k < 60; ++k) crowd.push_back({0.5 + k, false, &world.objects.at(100 + k)});
  const auto picture_of = [&](size_t rows) {
    PanelGameState game;
    game.nearby = std::span(crowd).first(rows);
    model = build_side_panel_model(world, null.definitions, layout, game);
    draw();
    return std::string(reinterpret_cast<const char*>(panel.data()), panel.size() * sizeof(render::Instance));
  };
  // Row k starts at 608 + 14.5 k in a frame 700 high: rows 0 to 9 start less than four text sizes
  // below it.
  const std::string ten_rows = picture_of(10);
  EXPECT_TRUE(shows("Row6", 0xF1ECFF, 11.5f)) << "a row at the frame's bottom edge";
  EXPECT_EQ(picture_of(60), ten_rows);
  EXPECT_EQ(model.nearby.size(), 10u) << "only the rows that can show are in the model";
  EXPECT_NE(picture_of(9), ten_rows);
}

}  // namespace
}  // namespace qlm::app
