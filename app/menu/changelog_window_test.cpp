/*
 * Drives a changelog window and its toast through a test renderer and checks the state they leave
 * behind rather than the pixels. The click tests draw first, because the draw works out the
 * rectangles that a press is compared with, and the scroll limit too. Badges and text wrapping are
 * plain functions, checked by input and expected result. Several expectations hold only while the
 * running version is 1.2.8.
 */
#include "menu/changelog_window.hpp"

#include "hud/text_wrap.hpp"
#include "gfx/ui_colours.hpp"
#include "menu/menu_fixture.hpp"
#include "release/version.hpp"

#include <gtest/gtest.h>

namespace qlm::app {
namespace {

// Each test gets a new bench and window, so scroll, toast and open state don't carry over. Both
// helpers begin a frame before they ask for the drawing context.
struct ChangelogTest : ::testing::Test {
  testing::MenuBench bench;
  ChangelogWindow window;

  void draw(float w, float h, std::span<const release::Entry> entries,
            const std::optional<std::string>& ready = std::nullopt) {
    bench.renderer->begin_frame();
    UiCtx ui = bench.ui();
    window.draw(ui, w, h, entries, ready, -1, -1);
  }
  void draw_toast(uint32_t now, double px = -1, double py = -1) {
    bench.renderer->begin_frame();
    UiCtx ui = bench.ui();
    window.draw_toast(ui, 16, 16, 1, px, py, now);
  }
};

TEST_F(ChangelogTest, TheBuiltInChangelogParsesAndBadgesTheRunningVersion) {
  const std::vector<release::Entry> entries = release::parse_changelog_markdown(release::builtin_changelog_text());
  ASSERT_FALSE(entries.empty());
  const auto installed = std::find_if(entries.begin(), entries.end(), [](const release::Entry& e) {
    return e.version == release::client_version();
  });
  ASSERT_NE(installed, entries.end());
  EXPECT_FALSE(installed->changes.empty());
  EXPECT_EQ(changelog_badge(installed->version, std::nullopt), "Installed");

  window.open_window();
  draw(1000, 720, entries);
  EXPECT_GT(window.max_scroll, 0u) << "the built-in changelog is longer than one page";
}

// The rows take 1.2.8 as the running version. A newer version waits for the next portal if it is
// no newer than the ready one: 1.2.9 with 1.3.0 ready does, 1.3.0 with 1.2.9 ready doesn't. An
// older version has no badge.
TEST(ChangelogBadge, ByVersionAndReadyVersion) {
  const struct {
    std::string_view version;
    std::optional<std::string> ready;
    std::optional<std::string_view> badge;
  } cases[] = {
      {"1.2.8", std::nullopt, "Installed"},
      {"1.2.8", "1.3.0", "Installed"},
      {"1.2.9", "1.2.9", "Starts at your next portal"},
      {"1.2.9", "1.3.0", "Starts at your next portal"},
      {"1.2.9", std::nullopt, "Coming soon"},
      {"1.3.0", "1.2.9", "Coming soon"},
      {"1.2.7", "1.2.9", std::nullopt},
      {"1.2.8.0", std::nullopt, std::nullopt},  // equal by number, not by text: not newer either
  };
  for (const auto& c : cases) EXPECT_EQ(changelog_badge(c.version, c.ready), c.badge) << c.version;
}

TEST_F(ChangelogTest, KeysScrollWithinTheRows) {
  window.open_window();
  // Set by hand, because no draw runs in this test to work it out.
  window.max_scroll = 20;
  // A page is eight rows, so going up from 5 has to stop at 0, and going down from 15 at 20.
  window.scroll = 5;
  window.handle_key(key::PageUp);
  EXPECT_EQ(window.scroll, 0u);
  window.handle_key(key::ArrowUp);
  EXPECT_EQ(window.scroll, 0u);
  window.scroll = 15;
  window.handle_key(key::PageDown);
  EXPECT_EQ(window.scroll, 20u);
  window.handle_key(key::ArrowDown);
  EXPECT_EQ(window.scroll, 20u);
  window.handle_key(key::PageUp);
  EXPECT_EQ(window.scroll, 12u);
  window.handle_key(key::Home);
  EXPECT_EQ(window.scroll, 0u);
  // Negative wheel steps go down, three rows each: -2 moves from 0 to 6.
  window.wheel(-2);
  EXPECT_EQ(window.scroll, 6u);
  window.handle_key(key::KeyA);
  EXPECT_TRUE(window.open);
  window.handle_key(key::NumpadEnter);
  EXPECT_FALSE(window.open);
  window.handle_key(key::ArrowDown);  // closed: ignored
  EXPECT_EQ(window.scroll, 6u);
}

TEST_F(ChangelogTest, RowsThatAllFitNeedNoScrolling) {
  const std::vector<release::Entry> entries{{"1.2.9", "2026-12-20", {"Faster menus."}},
                                            {"1.2.8", "2026-12-01", {"Everything is new."}}};
  window.open_window();
  // Stands for a scroll left over from a longer list: the draw finds that nothing overflows and
  // takes it back to 0.
  window.scroll = 7;
  draw(1000, 720, entries, "1.2.9");
  EXPECT_EQ(window.max_scroll, 0u);
  EXPECT_EQ(window.scroll, 0u);
  window.handle_key(key::PageDown);
  window.wheel(-3);
  EXPECT_EQ(window.scroll, 0u);

  draw(1000, 720, {});  // an empty list: the header only
  EXPECT_EQ(window.max_scroll, 0u);
  EXPECT_FLOAT_EQ(window.panel_rect.w, 640);
  EXPECT_FLOAT_EQ(window.close_rect.x, window.panel_rect.x + 640 - 44);

  // A tall list on a short window is pulled back to the fitting tail.
  std::vector<release::Entry> many(30, release::Entry{"1.0.0", "", {"A change.", "Another change."}});
  window.scroll = 1000;
  draw(1000, 720, many);
  EXPECT_GT(window.max_scroll, 0u);
  EXPECT_EQ(window.scroll, window.max_scroll);
}

TEST_F(ChangelogTest, PressesWhileOpenAreAlwaysTaken) {
  window.open_window();
  draw(1000, 720, {});
  const UiRect panel = window.panel_rect;
  EXPECT_TRUE(window.click(panel.x + 40, panel.y + 200));
  EXPECT_TRUE(window.open);
  EXPECT_TRUE(window.click(window.close_rect.x + 1, window.close_rect.y + 1));
  EXPECT_FALSE(window.open);
  window.open_window();
  // Outside the panel: the press closes the window and still counts as taken.
  EXPECT_TRUE(window.click(2, 2));
  EXPECT_FALSE(window.open);
  EXPECT_FALSE(window.click(2, 2));  // closed and no toast: not taken
}

TEST_F(ChangelogTest, TheToastFadesOpensTheWindowAndExpires) {
  window.toast_text = "You're playing version 1.2.8";
  window.toast_expiry_ms = 10000;
  draw_toast(500);
  ASSERT_TRUE(window.toast_rect);
  // Kept as a copy, since the draw at the expiry clears the rectangle and the later click needs
  // the position.
  const UiRect toast = *window.toast_rect;
  EXPECT_FLOAT_EQ(toast.x, 16);
  EXPECT_FLOAT_EQ(toast.h, 14 + 2.9f * 14);

  draw_toast(10000);  // the expiry passes: gone in the same frame
  EXPECT_FALSE(window.toast_rect);
  EXPECT_FALSE(window.toast_text);

  window.toast_text = "Updated to version 1.2.8";
  // Earlier than the expiry of 10000 set above, so the new text shows. The click then opens the
  // window and uses up the toast.
  draw_toast(9000);
  EXPECT_TRUE(window.click(toast.x + 2, toast.y + 2));
  EXPECT_TRUE(window.open);
  EXPECT_EQ(window.scroll, 0u);
  EXPECT_FALSE(window.toast_text);
  draw_toast(9100);
  EXPECT_FALSE(window.toast_rect);
}

// A notice that says what to do shows that in place of the link, and a click on it opens nothing.
TEST_F(ChangelogTest, AToastWithAdviceShowsItInPlaceOfTheLinkAndOpensNothing) {
  window.toast_text = "Updates are off";
  window.toast_advice = "Move the game's folder into Documents, and start it from there.";
  window.toast_expiry_ms = 10000;
  draw_toast(500, 30, 30);
  EXPECT_FALSE(window.toast_rect);
  // The point lies on the toast drawn from 16, 16, but with no rectangle recorded the press isn't
  // taken.
  EXPECT_FALSE(window.click(30, 30));
  EXPECT_FALSE(window.open);
  UiCtx ui = bench.ui();
  EXPECT_GT(toast_width(ui, "Updates are off", 1, window.toast_advice), toast_width(ui, "Updates are off", 1))
      << "the toast is as wide as its advice";
  draw_toast(10000);
  EXPECT_FALSE(window.toast_text);
  EXPECT_FALSE(window.toast_advice) << "a later toast has its link again";
}

TEST_F(ChangelogTest, WrapTextLinesKeepsEmptyParagraphs) {
  UiCtx ui = bench.ui();
  // Blank paragraphs and double spaces survive, and empty text gives one empty line.
  EXPECT_EQ(wrap_text_lines(ui, "one\n\ntwo", 14, 500), (std::vector<std::string>{"one", "", "two"}));
  EXPECT_EQ(wrap_text_lines(ui, "", 14, 500), (std::vector<std::string>{""}));
  EXPECT_EQ(wrap_text_lines(ui, "a  b", 14, 500), (std::vector<std::string>{"a  b"}));
  const std::vector<std::string> narrow = wrap_text_lines(ui, "word word word", 14, 60);
  EXPECT_EQ(narrow, (std::vector<std::string>{"word", "word", "word"}));
  // A word wider than the room isn't split; it overflows on a line of its own.
  EXPECT_EQ(wrap_text_lines(ui, "unbreakablewordhere x", 14, 20),
            (std::vector<std::string>{"unbreakablewordhere", "x"}));
}

}  // namespace
}  // namespace qlm::app
