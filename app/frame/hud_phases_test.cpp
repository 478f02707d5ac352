// The side panel's phases and the indicators over the world view, run on a game of the scripted
// connection with a graphics state over the null device.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frame/frame_fixture.hpp"
#include "frame/frame_values.hpp"
#include "frame/phases.hpp"
#include "frame/status_texts.hpp"
#include "gfx/drawn_text_probe.hpp"
#include "gfx/ui_colours.hpp"
#include "hud/hud_fixture.hpp"
#include "render/gpu_null.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;
using world::testing::int_stat;
using world::testing::text_stat;

TEST(StatusTexts, WaveTimesHaveTwoDigitsAtLeast) {
  // 135 seconds are 2 minutes and 15 seconds. Minutes are not folded into hours, so 6000 seconds
  // give three digits.
  EXPECT_EQ(wave_time_text(125 + 10), "02:15");
  EXPECT_EQ(wave_time_text(7), "00:07");
  EXPECT_EQ(wave_time_text(6000), "100:00");
}

TEST(StatusTexts, TheFrameRateLineAddsThePingWhenThereIsOne) {
  // The rate is rounded to the nearest whole number: 59.6 becomes 60 and 144.2 becomes 144.
  EXPECT_EQ(frame_rate_text(59.6f, std::nullopt), "60 fps");
  EXPECT_EQ(frame_rate_text(144.2f, 42), "144 fps  ·  42 ms");
}

TEST(StatusTexts, TheReconnectLineCountsWholeSecondsUpToTheNextTry) {
  // The arguments after the flag are the due time and the current time in milliseconds. The
  // remainder is rounded up, so 1500 ms read as 2 s and exactly 1000 ms as 1 s.
  EXPECT_EQ(reconnect_line(true, 1500, 0, 1, 12), "Next try in 2 s  ·  try 1 of 12");
  EXPECT_EQ(reconnect_line(true, 1000, 0, 1, 12), "Next try in 1 s  ·  try 1 of 12");
  EXPECT_EQ(reconnect_line(true, 100, 500, 1, 12), "Next try in 0 s  ·  try 1 of 12") << "overdue";
  // The due time lies past the wrap: 899 ms up to INT32_MAX, 1 to INT32_MIN and 100 more make 1000
  // ms, hence 1 s. Comparing the two values directly would call it long overdue.
  EXPECT_EQ(reconnect_line(true, INT32_MIN + 100, INT32_MAX - 899, 4, 12), "Next try in 1 s  ·  try 4 of 12")
      << "across the clock's wrap";
  // While a try is running there is no countdown, and both times are ignored.
  EXPECT_EQ(reconnect_line(false, 0, 0, 3, 12), "Trying now  ·  try 3 of 12");
}

struct HudPhases : testing::GameFrameFixture {
  void enter_big_map() {
    proto::server::MapInfo map = map_info();
    // The map has to be wide enough for the players placed at x 150.5 and 200.5 below.
    map.width = map.height = 256;
    enter(0, map);
    app.set_session(std::move(game));
  }
};

TEST_F(HudPhases, TheModelListsLockedPlayersFirstAlsoBeyondRange) {
  enter_big_map();
  Game& g = *app.session;
  const auto add = [&](int32_t id, float x, const char* name, const char* account) {
    proto::server::Update update;
    // Stat 7 is the level and is set to the id, so the level in a row tells which player it came
    // from.
    update.new_objects.push_back(world::testing::new_object(
        id, testing::kPlayerType, x, 10.5f, {text_stat(31, name), text_stat(38, account), int_stat(7, id)}));
    link().push_packet(update);
  };
  add(20, 14.5f, "near", "acc-near");
  add(21, 200.5f, "far friend", "acc-friend");
  add(22, 12.5f, "nearest", "acc-nearest");
  add(23, 150.5f, "far stranger", "acc-stranger");
  g.update(0, defs);
  // The lock goes by account, not by the name shown.
  g.locked_accounts.insert("acc-friend");

  build_side_panel_model(app, frame);
  ASSERT_TRUE(frame.panel_model);
  std::vector<std::string> names;
  for (const NearbyPlayerRow& row : frame.panel_model->nearby) names.push_back(row.name);
  // The locked friend leads although it is the farthest away, the others follow by distance, and
  // the stranger at x 150.5 is left out for being out of range and not locked.
  EXPECT_THAT(names, ElementsAre("far friend", "nearest", "near"));
  EXPECT_TRUE(frame.panel_model->nearby[0].locked);
  EXPECT_EQ(frame.panel_model->nearby[1].level, 22);

  // The menu on the locked player offers to unlock it.
  app.player_menu_state = {true, 21, 600, 300};
  build_side_panel_model(app, frame);
  // The entry is found by counting five regions from the end, so adding or reordering regions
  // behind it means changing this index.
  const PanelHitRegion& lock = frame.panel_model->regions[frame.panel_model->regions.size() - 5];
  EXPECT_EQ(lock.action, (PanelAction{PanelActionTag::PlayerMenuChoice,
                                      static_cast<uint8_t>(PlayerMenuAction::Unlock), 0, 21}));
}

TEST_F(HudPhases, DrawingHoldsTheZoomToTheMapsLevelsAndNamesTheKeys) {
  enter_game();
  // The zoom-out hotkey has no upper limit; drawing the panel is what brings the value back into
  // range and stores it in the app.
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
  // A rank of 0 still draws a star, in the colour looked for below.
  g.world->player()->stats[30] = 0;
  UiCtx ui = app.graphics->ui();
  draw_counters_and_wave(app, frame, ui);
  EXPECT_TRUE(drew_colour(0x8A98DE)) << "the star of a rank of 0";
  EXPECT_FLOAT_EQ(frame.counters_height, 54 * frame.layout.ui);

  // Starts a new frame so that the star from the first drawing is not found again by the second
  // check.
  app.graphics->renderer.begin_frame();
  g.wave.mode = WaveMode::Fixed;
  g.wave.seconds = 135;
  draw_counters_and_wave(app, frame, ui);
  EXPECT_FALSE(drew_colour(0x8A98DE));
}

TEST_F(HudPhases, AStatusWiderThanTheWorldViewWrapsInsideIt) {
  attach_null_graphics(800, 600);
  // ui is 600 ÷ 700, about 0.857, so the panel is about 171 pixels wide and starts near x 629. The
  // text has to wrap before that edge, not at 800.
  frame.layout = frame_layout(800, 600);
  enter_game();
  // With the frame rate line off, the glyphs checked below belong to the status alone.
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
    // The first axis holds the glyph's width, so the sum is its right edge.
    EXPECT_LE(glyph.origin[0] + glyph.axes[0], frame.layout.panel_x);
    top = std::min(top, glyph.origin[1]);
    bottom = std::max(bottom, glyph.origin[1]);
  }
  EXPECT_GT(bottom - top, 18) << "more than one line";
}

// A dropped connection shows a screen of its own in the middle of the window (no world and no
// side panel are drawn then): what happens, when the next try comes, and the way out.
TEST_F(HudPhases, TheConnectionLostScreenIsCentredAndCountsDown) {
  attach_null_graphics(800, 600);
  frame.layout = frame_layout(800, 600);
  enter_game();
  app.settings.showStatistics = false;
  Game& g = *app.session;
  // Without a world, the lost text and the waiting retry lead to the screen of its own instead of
  // the status line.
  g.world.reset();
  g.status = std::string(kLostText);
  g.retry = RetryState::Waiting;
  frame.clock.now_ms = 10'000;
  // The try is due 2500 ms after the frame's clock, which rounds up to the 3 s expected below.
  g.retry_due = 12'500;
  g.retry_count = 2;
  UiCtx ui = app.graphics->ui();
  app.graphics->renderer.begin_frame();
  draw_frame_rate_and_status(app, frame, ui);
  // The glyphs are copied out before the checks, so further use of the same ui cannot change what
  // they look at.
  const std::vector<render::Instance> drawn(ui.renderer.instances.begin(), ui.renderer.instances.end());
  const float s = frame.layout.ui;
  EXPECT_TRUE(testing::frame_shows(ui, drawn, "Connection lost", ui_text_px(20, s), 1, ui_colour::kMainText));
  EXPECT_TRUE(testing::frame_shows(ui, drawn, "Next try in 3 s  ·  try 2 of 12", ui_text_px(14, s), 1,
                                   ui_colour::kAccentHover));
  EXPECT_TRUE(testing::frame_shows(ui, drawn, "Esc opens the menu: Return home goes back to your characters.",
                                   ui_text_px(12, s), 0, ui_colour::kHint));
  // The bounds start reversed: if no glyph has the title's colour they stay at 800 and 0, and the
  // assertion after the loop fails.
  float left = 800, right = 0;
  for (const render::Instance& glyph : drawn) {
    if (glyph.mul != render::colour_rgba(ui_colour::kMainText)) continue;
    left = std::min(left, glyph.origin[0]);
    right = std::max(right, glyph.origin[0] + glyph.axes[0]);
  }
  ASSERT_LT(left, right);
  EXPECT_NEAR((left + right) / 2, 400, 4) << "the title stands in the middle of the window";
  EXPECT_FALSE(testing::frame_shows(ui, drawn, kLostText, 18, 1, 0xFFFFFF)) << "not the bare status line";
}

}  // namespace
}  // namespace qlm::app
