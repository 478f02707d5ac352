// The side panel's phases and the indicators over the world view, run on a game of the scripted
// connection with a graphics state over the null device.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frame/frame_fixture.hpp"
#include "frame/frame_values.hpp"
#include "frame/phases.hpp"
#include "frame/status_texts.hpp"
#include "hud/hud_fixture.hpp"
#include "render/gpu_null.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;
using world::testing::int_stat;
using world::testing::text_stat;

TEST(StatusTexts, WaveTimesHaveTwoDigitsAtLeast) {
  EXPECT_EQ(wave_time_text(125 + 10), "02:15");
  EXPECT_EQ(wave_time_text(7), "00:07");
  EXPECT_EQ(wave_time_text(6000), "100:00");
}

TEST(StatusTexts, TheFrameRateLineAddsThePingWhenThereIsOne) {
  EXPECT_EQ(frame_rate_text(59.6f, std::nullopt), "60 fps");
  EXPECT_EQ(frame_rate_text(144.2f, 42), "144 fps  ·  42 ms");
}

struct HudPhases : testing::GameFrameFixture {
  void enter_big_map() {
    proto::server::MapInfo map = map_info();
    map.width = map.height = 256;
    enter(0, map);
    app.session.emplace(std::move(game));
  }
};

TEST_F(HudPhases, TheModelListsLockedPlayersFirstAlsoBeyondRange) {
  enter_big_map();
  Game& g = *app.session;
  const auto add = [&](int32_t id, float x, const char* name, const char* account) {
    proto::server::Update update;
    update.new_objects.push_back(world::testing::new_object(
        id, testing::kPlayerType, x, 10.5f, {text_stat(31, name), text_stat(38, account), int_stat(7, id)}));
    link().push_packet(update);
  };
  add(20, 14.5f, "near", "acc-near");
  add(21, 200.5f, "far friend", "acc-friend");
  add(22, 12.5f, "nearest", "acc-nearest");
  add(23, 150.5f, "far stranger", "acc-stranger");
  g.update(0, defs);
  g.locked_accounts.insert("acc-friend");

  build_side_panel_model(app, frame);
  ASSERT_TRUE(frame.panel_model);
  std::vector<std::string> names;
  for (const NearbyPlayerRow& row : frame.panel_model->nearby) names.push_back(row.name);
  EXPECT_THAT(names, ElementsAre("far friend", "nearest", "near"));
  EXPECT_TRUE(frame.panel_model->nearby[0].locked);
  EXPECT_EQ(frame.panel_model->nearby[1].level, 22);

  // The menu on the locked player offers to unlock it.
  app.player_menu_state = {true, 21, 600, 300};
  build_side_panel_model(app, frame);
  const PanelHitRegion& lock = frame.panel_model->regions[frame.panel_model->regions.size() - 5];
  EXPECT_EQ(lock.action, (PanelAction{PanelActionTag::PlayerMenuChoice,
                                      static_cast<uint8_t>(PlayerMenuAction::Unlock), 0, 21}));
}

TEST_F(HudPhases, DrawingHoldsTheZoomToTheMapsLevelsAndNamesTheKeys) {
  enter_game();
  app.minimap_zoom = 9;
  build_side_panel_model(app, frame);
  UiCtx ui = app.graphics->ui();
  draw_side_panel(app, frame, ui);
  EXPECT_EQ(app.minimap_zoom, 0u);  // a 32 × 32 map has one level
  EXPECT_EQ(app.nexus_key_name, "R");
  EXPECT_EQ(app.health_potion_key_name, "F");
  EXPECT_EQ(app.magic_potion_key_name, "V");
}

TEST_F(HudPhases, AWaveTimerTakesThePlaceOfTheStarRank) {
  enter_game();
  Game& g = *app.session;
  g.show_star_rank = true;
  g.world->player()->stats[30] = 0;
  UiCtx ui = app.graphics->ui();
  draw_counters_and_wave(app, frame, ui);
  EXPECT_TRUE(drew_colour(0x8A98DE)) << "the star of a rank of 0";
  EXPECT_FLOAT_EQ(frame.counters_height, 54 * frame.layout.ui);

  app.graphics->renderer.begin_frame();
  g.wave.mode = WaveMode::Fixed;
  g.wave.seconds = 135;
  draw_counters_and_wave(app, frame, ui);
  EXPECT_FALSE(drew_colour(0x8A98DE));
}

TEST_F(HudPhases, AStatusWiderThanTheWorldViewWrapsInsideIt) {
  attach_null_graphics(800, 600);
  frame.layout = frame_layout(800, 600);
  enter_game();
  app.settings.showStatistics = false;
  app.session->status =
      "Disconnected: the server at the far end of the valley closed the connection for maintenance";
  UiCtx ui = app.graphics->ui();
  app.graphics->renderer.begin_frame();
  draw_frame_rate_and_status(app, frame, ui);
  const auto& glyphs = app.graphics->renderer.instances;
  ASSERT_FALSE(glyphs.empty());
  float top = glyphs.front().origin[1], bottom = top;
  for (const render::Instance& glyph : glyphs) {
    EXPECT_GE(glyph.origin[0], 0);
    EXPECT_LE(glyph.origin[0] + glyph.axes[0], frame.layout.panel_x);
    top = std::min(top, glyph.origin[1]);
    bottom = std::max(bottom, glyph.origin[1]);
  }
  EXPECT_GT(bottom - top, 18) << "more than one line";
}

}  // namespace
}  // namespace qlm::app
