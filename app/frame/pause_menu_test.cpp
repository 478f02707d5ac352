// The pause menu: its geometry by window size, and the clicks that reach its buttons.

#include <gtest/gtest.h>

#include "frame/frame_fixture.hpp"
#include "frame/pause_menu.hpp"
#include "gfx/drawn_text_probe.hpp"

namespace qlm::app {
namespace {

// At scale 1 the panel of 320 by 420 is centred: (1280 - 320) / 2 = 480 and (720 - 420) / 2 = 150.
TEST(PauseMenuLayoutTest, PanelAndButtonsByWindowSize) {
  const PauseMenuLayout l = pause_menu_layout(1280, 720);
  EXPECT_EQ(l.scale, 1.0f);
  EXPECT_EQ(l.panel.x, 480);
  EXPECT_EQ(l.panel.y, 150);
  EXPECT_EQ(l.panel.w, 320);
  EXPECT_EQ(l.panel.h, 420);
  // The first button starts 80 below the panel's top, and each next one 54 lower: 42 of height and
  // 12 of gap.
  const float tops[] = {230, 284, 338, 392, 446, 500};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(l.buttons[k].x, 510);
    EXPECT_EQ(l.buttons[k].w, 260);
    EXPECT_EQ(l.buttons[k].h, 42);
    EXPECT_EQ(l.buttons[k].y, tops[k]);
    // Guards the index pairing that draw_pause_menu relies on: a label must sit on the button with
    // its action.
    EXPECT_EQ(l.buttons[k].action, kPauseButtons[k].action);
  }
  EXPECT_FLOAT_EQ(pause_menu_layout(640, 480).scale, 0.64f);
  EXPECT_FLOAT_EQ(pause_menu_layout(640, 480).panel.x, (640 - 320 * 0.64f) / 2);
  EXPECT_EQ(pause_menu_layout(3840, 2160).scale, 3.0f);
  EXPECT_EQ(pause_menu_layout(400, 300).scale, 0.5f) << "clamped up from 0.4";
  // The half-size panel is 210 high and starts at 45; the last button is 40 + 5 * 27 = 175 below
  // that, at 220.
  EXPECT_EQ(pause_menu_layout(400, 300).buttons[5].y, (300 - 210) / 2.0f + 40 + 5 * 27);
}

// The world is the server's and goes on behind the menu: its words must not say it stopped.
struct PauseMenuWords : testing::GameFrameFixture {};

// The window is the one with scale 1, so the sizes looked for are the unscaled 22 and 12.
TEST_F(PauseMenuWords, SayTheWorldGoesOn) {
  UiCtx ui = app.graphics->ui();
  ui.renderer.begin_frame();
  draw_pause_menu(app, ui, 1280, 720);
  const std::vector<render::Instance> frame(ui.renderer.instances.begin(), ui.renderer.instances.end());
  EXPECT_TRUE(testing::frame_shows(ui, frame, "Menu", 22, 1, 0xF1ECFF));
  EXPECT_TRUE(testing::frame_shows(ui, frame, "The world goes on. Esc to close", 12, 0, 0x7A7096));
  EXPECT_FALSE(testing::frame_shows(ui, frame, "Paused", 22, 1, 0xF1ECFF));
}

// The regions come straight from the layout, so clicks can be tested with nothing drawn. Every
// button spans x 510 to 770, so the presses at x 600 choose by y alone: Back is 230 to 272, Nexus
// 284 to 326, and so on in steps of 54.
struct PauseClicks : testing::FrameFixture {
  void SetUp() override {
    enter(0, map_info("Realm", "Realm"));
    app.set_session(std::move(game));
    app.paused = true;
    const PauseMenuLayout layout = pause_menu_layout(1280, 720);
    app.pause_regions.assign(layout.buttons.begin(), layout.buttons.end());
    // Set so that a test can see the clicks clear it.
    app.left_down_on_world = true;
  }
  void press(float x, float y) { app.clicks.push_back({QueuedClick::kPress, x, y}); }
};

TEST_F(PauseClicks, APressOutsideTheButtonsIsConsumed) {
  press(490, 160);  // on the panel, above the buttons
  app.clicks.push_back({QueuedClick::kRelease, 600, 250});
  EXPECT_FALSE(run_pause_clicks(app));
  EXPECT_TRUE(app.clicks.empty());
  EXPECT_TRUE(app.paused);
  EXPECT_FALSE(app.left_down_on_world);
}

TEST_F(PauseClicks, TheFirstPressOnAButtonDecides) {
  // A miss does not end the search; the Nexus press after it still counts.
  press(10, 10);
  app.clicks.push_back({QueuedClick::kRelease, 600, 250});  // a release on Back does nothing
  press(600, 300);                                          // Nexus
  press(600, 250);                                          // Back, too late
  EXPECT_FALSE(run_pause_clicks(app));
  EXPECT_FALSE(app.paused);
  // Back would also clear paused, so it is the single Escape message that proves Nexus was chosen.
  EXPECT_EQ(link().sent_of<proto::client::Escape>().size(), 1u);
}

TEST_F(PauseClicks, OptionsAndChangelogOpenTheirWindows) {
  // A key capture left over from earlier must not survive the opening, or the next key would be
  // bound unasked.
  app.options.capture_action = action::moveUp;
  app.held_keys = {key::KeyW, key::KeyD};
  press(600, 350);
  run_pause_clicks(app);
  EXPECT_TRUE(app.options.open);
  EXPECT_FALSE(app.options.capturing());
  EXPECT_FALSE(app.paused);
  EXPECT_TRUE(app.held_keys.empty()) << "no walk goes on under the window";

  // The menu is put back by hand for a second round; the regions from SetUp still hold, as clicks
  // do not change them.
  app.paused = true;
  // The old scroll and the toast are leftovers that opening the window has to reset.
  app.changelog.scroll = 4;
  app.changelog.toast_text = "Updated to version 1.2.8";
  press(600, 400);
  run_pause_clicks(app);
  EXPECT_TRUE(app.changelog.open);
  EXPECT_EQ(app.changelog.scroll, 0u);
  EXPECT_FALSE(app.changelog.toast_text);
}

TEST_F(PauseClicks, ReturnHomeDropsTheGame) {
  // Present beforehand so that the test can tell going home, which keeps the sign-in, from logging
  // out, which drops it.
  app.credentials = Credentials{"a@b.c", "pw"};
  press(600, 460);
  EXPECT_TRUE(run_pause_clicks(app));
  EXPECT_FALSE(app.session);
  EXPECT_FALSE(app.paused);
  EXPECT_EQ(app.menu.screen, Screen::CharSelect);
  EXPECT_TRUE(app.credentials);
  EXPECT_TRUE(link().closed);
}

TEST_F(PauseClicks, LogOutDropsTheGameAndSignsOut) {
  app.credentials = Credentials{"a@b.c", "pw"};
  press(600, 510);
  EXPECT_TRUE(run_pause_clicks(app));
  EXPECT_FALSE(app.session);
  EXPECT_FALSE(app.credentials);
  // The main menu, not the character selection that Return home ends on, shows that log_out ran
  // after the game was left.
  EXPECT_EQ(app.menu.screen, Screen::MainMenu);
}

}  // namespace
}  // namespace qlm::app
