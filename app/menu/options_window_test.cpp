/*
 * Exercises the options window through the same calls a running program would make: draw, click,
 * drag, release and key presses. Each test shares one window, one Settings and a renderer bench,
 * and finds its target by looking up a hit region from the last draw and clicking its middle. A
 * draw therefore has to come before the first press, and again after a change of tab or state
 * whose new layout matters. The slider rules are tested without a window, by calling apply_slider
 * on a made-up track.
 */
#include "menu/options_window.hpp"

#include "gfx/drawn_text_probe.hpp"
#include "menu/menu_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qlm::app {
namespace {

// The index found here is also the index into settings.keys, as both follow KEY_BINDINGS. A label
// that matches nothing throws, so a renamed row fails loudly instead of checking the wrong key.
size_t row_of(std::string_view label) {
  for (size_t i = 0; i < BINDING_COUNT; ++i)
    if (KEY_BINDINGS[i].label == label) return i;
  throw std::runtime_error("no row " + std::string(label));
}

// Starts each test with an open window and default settings. The window keeps its state between
// draws, while the UiCtx is made anew for each one.
struct OptionsTest : ::testing::Test {
  testing::MenuBench bench;
  OptionsWindow window;
  Settings settings;
  float width = 800, height = 600;

  OptionsTest() { window.open_window(); }

  void draw(double px = -1, double py = -1) {
    bench.renderer->begin_frame();
    UiCtx ui = bench.ui();
    window.draw(ui, width, height, 1, settings, px, py);
  }
  // The reference points into window.hit_regions, which the next draw rebuilds, so copy the region
  // if it has to outlive a draw.
  const OptionsHitRegion& region(OptionsHitKind kind, uint8_t sub = 0, uint8_t slot = 0) const {
    for (const OptionsHitRegion& r : window.hit_regions)
      if (r.kind == kind && r.sub == sub && r.slot == slot) return r;
    throw std::runtime_error("no such region");
  }
  // A press at the middle of a region, tested against the last draw.
  bool press(const OptionsHitRegion& r) {
    const UiRect at = r.rect;
    return window.click(at.x + at.w / 2, at.y + at.h / 2, settings);
  }
  // The first draw creates the tab buttons to press; the second replaces the regions with those of
  // the tab just chosen.
  void show_tab(uint8_t tab) {
    draw();
    press(region(OptionsHitKind::Tab, tab));
    draw();
  }
};

TEST_F(OptionsTest, CapturedKeysBindMoveOrKeepWaiting) {
  const size_t item1 = row_of("Item 1"), item3 = row_of("Item 3"), options = row_of("Options");
  draw();
  EXPECT_FALSE(press(region(OptionsHitKind::KeyCell, action::useInvSlot, 3)));
  EXPECT_EQ(window.capture_action, action::useInvSlot);
  EXPECT_EQ(window.capture_slot, 3);

  // Keys that cannot be bound leave the row waiting.
  for (KeyIndex k : {key::F11, key::PrintScreen}) {
    EXPECT_FALSE(window.handle_key(k, settings));
    EXPECT_TRUE(window.capturing());
  }
  // Digit1 belongs to Item 1 by default. Giving it to Item 3 must empty Item 1's row, because a
  // key may serve only one action at a time.
  EXPECT_TRUE(window.handle_key(key::Digit1, settings));
  EXPECT_FALSE(window.capturing());
  EXPECT_EQ(settings.keys[item3], key::Digit1);
  EXPECT_EQ(settings.keys[item1], KEY_NONE);
  EXPECT_EQ(key_display_name(settings.keys[item1]), "None");

  // The options key while a row waits binds it instead of closing the window.
  draw();
  press(region(OptionsHitKind::KeyCell, action::moveUp, 0));
  EXPECT_TRUE(window.handle_key(key::KeyO, settings));
  EXPECT_TRUE(window.open);
  EXPECT_EQ(settings.keys[0], key::KeyO);
  EXPECT_EQ(settings.keys[options], KEY_NONE);

  // Backspace clears, Escape cancels.
  press(region(OptionsHitKind::KeyCell, action::moveLeft, 0));
  // No draw is needed between these presses, as the key cells stay where they were. Clearing a row
  // counts as a change, hence true.
  EXPECT_TRUE(window.handle_key(key::Backspace, settings));
  EXPECT_EQ(settings.keys[1], KEY_NONE);
  press(region(OptionsHitKind::KeyCell, action::moveDown, 0));
  // Escape during a capture ends only the capture: nothing changed, so the result is false, and
  // Move down keeps its S.
  EXPECT_FALSE(window.handle_key(key::Escape, settings));
  EXPECT_FALSE(window.capturing());
  EXPECT_TRUE(window.open);
  EXPECT_EQ(settings.keys[2], key::KeyS);

  // Without a capture, Escape closes.
  EXPECT_FALSE(window.handle_key(key::Escape, settings));
  EXPECT_FALSE(window.open);
}

// A key taken from another action is said in the footer, in place of the hint, until the next
// capture; a key no one had, or a cleared row, says nothing more than its cell.
TEST_F(OptionsTest, AKeyTakenFromAnotherActionNamesTheActionThatLostIt) {
  // Draws a frame and copies its instances before a second UiCtx is made, so the probe compares
  // the text with that frame alone.
  const auto footer_shows = [&](std::string_view text, uint32_t colour) {
    draw();
    const std::vector<render::Instance> frame(bench.renderer->instances.begin(),
                                              bench.renderer->instances.end());
    UiCtx ui = bench.ui();
    // The footer's text size is 12 panel units but at least 9 pixels. At 800x600 the scale is
    // about 0.727, so 12 * 0.727 = 8.7, which rounds to 9.
    const float k = options_panel_scale(width, height, 1);
    return testing::frame_shows(ui, frame, text, std::max(std::round(12 * k), 9.0f), 0, colour);
  };
  const std::string_view hint = "Click a key, then press the new one. Backspace clears it.";
  const std::string taken = "A now does Move up; Move left has no key.";
  draw();
  press(region(OptionsHitKind::KeyCell, action::moveUp, 0));
  EXPECT_TRUE(window.handle_key(key::KeyA, settings));
  EXPECT_EQ(settings.keys[row_of("Move left")], KEY_NONE);
  EXPECT_EQ(window.note, taken);
  EXPECT_TRUE(footer_shows(taken, 0xFFA36B));
  EXPECT_FALSE(footer_shows(hint, 0x7A7096));

  press(region(OptionsHitKind::KeyCell, action::moveLeft, 0));
  EXPECT_FALSE(window.note) << "a new capture starts afresh";
  EXPECT_TRUE(window.handle_key(key::KeyJ, settings));
  EXPECT_FALSE(window.note) << "J was no one's";
  EXPECT_TRUE(footer_shows(hint, 0x7A7096));
  // The row already holds J. Binding it again still reports true, but the search for a previous
  // owner must not count the row itself, or the note would name it as the loser.
  press(region(OptionsHitKind::KeyCell, action::moveLeft, 0));
  EXPECT_TRUE(window.handle_key(key::KeyJ, settings));
  EXPECT_FALSE(window.note) << "a row given its own key again";

  EXPECT_TRUE(press(region(OptionsHitKind::Defaults)));
  EXPECT_EQ(window.note, "This tab is back to its defaults; the other tabs are as they were.");
  show_tab(1);
  EXPECT_FALSE(window.note);
}

TEST_F(OptionsTest, TheOptionsKeyClosesAndAPressOutsideDropsTheCapture) {
  // With no capture pending, the key bound to Options, O by default, closes the window. Nothing
  // was edited, so the result is false.
  EXPECT_FALSE(window.handle_key(key::KeyO, settings));
  EXPECT_FALSE(window.open);

  window.open_window();
  draw();
  press(region(OptionsHitKind::KeyCell, action::moveUp, 0));
  // The panel starts near (175, 18) at this size, so (2, 2) is outside it. Such a press closes the
  // window and drops the waiting capture without clearing the row's key.
  EXPECT_FALSE(window.click(2, 2, settings));
  EXPECT_FALSE(window.open);
  EXPECT_FALSE(window.capturing());
  EXPECT_EQ(settings, Settings{});
  // Drawing a closed window must empty the regions and the panel, or the next press could hit
  // something no longer visible.
  draw();
  EXPECT_TRUE(window.hit_regions.empty());
  EXPECT_FALSE(window.panel);
}

TEST_F(OptionsTest, WorldZoomAtTheMiddleOfItsTrackIsTheSinglePrecisionSum) {
  show_tab(1);
  const OptionsHitRegion& zoom = region(OptionsHitKind::Slider, static_cast<uint8_t>(SliderKind::worldZoom));
  ASSERT_TRUE(window.click(zoom.track.x + zoom.track.w / 2, zoom.track.y, settings));
  // The range is 0.9 to 1.3, and 0.39999998f is their difference in float. Computing in double or
  // rounding the sum would give 1.1 and change the saved text checked below.
  EXPECT_EQ(settings.worldZoom, 0.9f + 0.39999998f * 0.5f);
  EXPECT_NE(settings.to_text().find("\nworldZoom=1.0999999\n"), std::string::npos) << settings.to_text();
  EXPECT_EQ(window.drag, SliderKind::worldZoom);

  // A pointer 50 pixels past the end is clamped to the end of the track.
  window.drag_slider(zoom.track.x + zoom.track.w + 50, settings);
  EXPECT_EQ(settings.worldZoom, 1.3f);
  EXPECT_TRUE(window.release());
  EXPECT_FALSE(window.release());
  window.drag_slider(zoom.track.x, settings);  // no drag: nothing moves
  EXPECT_EQ(settings.worldZoom, 1.3f);
}

TEST(OptionsSliders, StepRules) {
  // The track runs from 100 to 300, so u = (x - 100) / 200. For the frame rate, u * 7 is rounded
  // to an index: 3.4 becomes 3, which is 120, and x = 400 clamps to index 7, which is 360. For the
  // look, 149 gives 0.245 and stays Hidden, while 150 gives exactly 0.25 and is already Subtle.
  const UiRect track{100, 0, 200, 8};
  Settings settings;
  struct Case {
    SliderKind kind;
    double x;
    uint32_t fps;
    PetShotLook look;
  };
  // The frame-rate cap follows u itself, the look of pets' shots switches at u = 0.25 and 0.75.
  const Case cases[] = {
      {SliderKind::maxFps, 100, 0, PetShotLook::Subtle},        {SliderKind::maxFps, 100 + 200 * 3.4 / 7, 120, {}},
      {SliderKind::maxFps, 400, 360, {}},                        {SliderKind::petShotLook, 100, 0, PetShotLook::Hidden},
      {SliderKind::petShotLook, 149, 0, PetShotLook::Hidden},   {SliderKind::petShotLook, 150, 0, PetShotLook::Subtle},
      {SliderKind::petShotLook, 250, 0, PetShotLook::Normal},
  };
  for (const Case& c : cases) {
    apply_slider(c.kind, track, c.x, settings);
    if (c.kind == SliderKind::maxFps) {
      EXPECT_EQ(settings.maxFps, c.fps) << c.x;
    } else {
      EXPECT_EQ(settings.petShotLook, c.look) << c.x;
    }
  }
  apply_slider(SliderKind::sfxVolume, track, 100 + 200 * 0.33, settings);
  // Volumes snap to twentieths: 20 * 0.33 = 6.6 rounds to 7, giving 0.35.
  EXPECT_EQ(settings.sfxVolume, std::round(20 * 0.33f) / 20);
}

TEST_F(OptionsTest, DefaultsRestoreOnlyTheShownTab) {
  settings.sfxVolume = 0.1f;
  settings.playMusic = false;
  settings.worldZoom = 1.2f;
  settings.shadows = false;
  settings.keys[0] = key::KeyK;
  show_tab(3);
  EXPECT_TRUE(press(region(OptionsHitKind::Defaults)));
  EXPECT_EQ(settings.sfxVolume, Settings{}.sfxVolume);
  EXPECT_TRUE(settings.playMusic);
  EXPECT_EQ(settings.worldZoom, 1.2f);
  EXPECT_FALSE(settings.shadows);
  EXPECT_EQ(settings.keys[0], key::KeyK);

  // Defaults on the Controls tab resets the keys but leaves keyTexts as it was.
  settings.keyTexts[0] = "Joystick1";
  show_tab(0);
  EXPECT_TRUE(press(region(OptionsHitKind::Defaults)));
  EXPECT_EQ(settings.keys, default_binding_keys());
  EXPECT_EQ(settings.keyTexts[0], "Joystick1");
  EXPECT_EQ(settings.worldZoom, 1.2f);
}

TEST_F(OptionsTest, SwitchesFlipAndTheirRowsFollowTheColumns) {
  show_tab(2);
  // Visuals: two columns of five and four rows.
  const OptionsHitRegion first = region(OptionsHitKind::Switch, 0);
  // Switch numbers run down the first column, 0 to 4, before the second begins, so 5 sits level
  // with 0.
  const OptionsHitRegion sixth = region(OptionsHitKind::Switch, 5);
  EXPECT_FLOAT_EQ(sixth.rect.y, first.rect.y);
  EXPECT_GT(sixth.rect.x, first.rect.x);
  // Rows are 38 units apart on a panel 620 units wide, so the drawn width over 620 gives back the
  // scale.
  EXPECT_FLOAT_EQ(region(OptionsHitKind::Switch, 4).rect.y, first.rect.y + 4 * 38 * window.panel->w / 620);
  EXPECT_TRUE(press(region(OptionsHitKind::Switch, 5)));
  EXPECT_FALSE(settings.petShots);
  // Done returns false because each change was already applied, and reported, when it was made.
  EXPECT_FALSE(press(region(OptionsHitKind::Done)));
  EXPECT_FALSE(window.open);
}

TEST_F(OptionsTest, PanelScaleAt800x600) {
  const float k = options_panel_scale(800, 600, 1);
  // The panel measures 620 by 776 units and may take 94% of the window. Here the height is the
  // tighter limit: 564 / 776 = 0.727.
  EXPECT_NEAR(k, 0.94 * 600 / 776, 1e-6);
  draw();
  ASSERT_TRUE(window.panel);
  EXPECT_NEAR(window.panel->w, 450.6, 0.1);
  EXPECT_NEAR(window.panel->h, 564.0, 0.1);
  EXPECT_EQ(window.panel->x, std::round((800 - 620 * k) / 2));
  EXPECT_EQ(window.panel->y, std::round((600 - 776 * k) / 2));
  // The fit alone would give 0.94 * 100 / 776 = 0.12; the scale never goes below 0.4, even if the
  // panel then overflows the window.
  EXPECT_EQ(options_panel_scale(100, 100, 1), 0.4f);
  // Return home only over a game.
  EXPECT_FALSE(std::any_of(window.hit_regions.begin(), window.hit_regions.end(),
                           [](const OptionsHitRegion& r) { return r.kind == OptionsHitKind::ReturnHome; }));
  window.in_game = true;
  draw();
  EXPECT_FALSE(press(region(OptionsHitKind::ReturnHome)));
  EXPECT_TRUE(window.return_home);
  EXPECT_FALSE(window.open);
}

}  // namespace
}  // namespace qlm::app
