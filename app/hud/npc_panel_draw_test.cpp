// The NPC panel's placement, sizes and texts over the null renderer.
#include "hud/npc_panel_draw.hpp"

#include "hud/hud_fixture.hpp"
#include "hud/text_wrap.hpp"

namespace qlm::app {
namespace {

// Draws with no player and with the pointer outside the window, so stats take their fallbacks and
// nothing is hovered.
struct NpcPanelDraw : ::testing::Test {
  testing::NullUi null_ui;
  NpcPanel panel;

  void draw(float w, float h, float s) {
    UiCtx ui = null_ui.ui();
    draw_npc_panel(panel, ui, w, h, s, nullptr, -1, -1, 0);
  }
};

// Starts from a leftover rectangle and region, so the test fails if drawing a closed panel merely
// returns early without clearing them.
TEST_F(NpcPanelDraw, AClosedPanelDrawsAndRegistersNothing) {
  panel.rect = UiRect{1, 2, 3, 4};
  panel.hits.push_back({});
  draw(1280, 720, 1);
  EXPECT_FALSE(panel.rect);
  EXPECT_TRUE(panel.hits.empty());
  EXPECT_TRUE(null_ui.renderer->vertices.empty());
}

TEST_F(NpcPanelDraw, ThePanelIsCentredAndShrinksToTheWindowButNeverGrowsPastTheScale) {
  panel.kind = npc_panel::Storage{};
  draw(1280, 720, 1);
  ASSERT_TRUE(panel.rect);
  EXPECT_FLOAT_EQ(panel.rect->w, 480);
  EXPECT_FLOAT_EQ(panel.rect->h, 472);
  // Half of what is left over: (1280 - 480) / 2 = 400 across and (720 - 472) / 2 = 124 down.
  EXPECT_FLOAT_EQ(panel.rect->x, 400);
  EXPECT_FLOAT_EQ(panel.rect->y, 124);
  // 400 pixels high: 0.94 × 400 / 472 of the scale.
  draw(1280, 400, 2);
  EXPECT_NEAR(panel.rect->h, 0.94f * 400, 1e-3);
  EXPECT_NEAR(panel.rect->w, 480 * 0.94f * 400 / 472, 1e-3);
  // The close button is registered ahead of the body's regions.
  EXPECT_EQ(panel.hits.front().hit.kind, NpcHitKind::Close);
}

TEST_F(NpcPanelDraw, SizesFollowWhatIsShown) {
  const auto members = [](size_t n) {
    net::GuildMemberList reply;
    reply.members.resize(n);
    return NpcPanelKind(npc_panel::Members{.list = reply});
  };
  EXPECT_EQ(npc_panel_size(npc_panel::Members{}).height, 194);
  EXPECT_EQ(npc_panel_size(members(2)).height, 194);
  // Three members is where the fixed height and the formula meet: 30 × 3 + 104 = 194.
  EXPECT_EQ(npc_panel_size(members(3)).height, 194);
  EXPECT_EQ(npc_panel_size(members(10)).height, 404);
  EXPECT_EQ(npc_panel_size(members(11)).height, 468);
  // No skins still take one row: 112 + 120.
  EXPECT_EQ(npc_panel_size(npc_panel::Skins{}).height, 232);
  EXPECT_EQ(npc_panel_size(npc_panel::TextEntry{}).width, 360);
}

TEST_F(NpcPanelDraw, AKeptWrapFollowsItsTextSizeAndWidth) {
  UiCtx ui = null_ui.ui();
  WrappedLines last;
  struct Case {
    const char* text;
    float size, width;
  };
  // The first case is repeated so that the kept lines can be reused; then the text, the width and
  // the size change one at a time, and the last case returns to the first text after others have
  // replaced it.
  for (const Case& c :
       {Case{"one two three four five six", 13, 60}, Case{"one two three four five six", 13, 60},
        Case{"one two", 13, 60}, Case{"one two", 13, 30}, Case{"one two", 26, 30},
        Case{"one two three four five six", 13, 60}}) {
    SCOPED_TRACE(c.text);
    // A fresh wrap is the reference, so lines kept for too long show up as a difference.
    EXPECT_EQ(wrap_text_lines_once(last, ui, c.text, c.size, c.width),
              wrap_text_lines(ui, c.text, c.size, c.width));
  }
}

TEST_F(NpcPanelDraw, TheBoardSaysWhenItIsLoadingOrEmpty) {
  EXPECT_EQ(board_placeholder(npc_panel::Board{}), "Loading…");
  EXPECT_EQ(board_placeholder(npc_panel::Board{.text = " \n\t "}), "The board is empty.");
  // A blank draft has no placeholder, even though the same blank text would have one when not
  // being edited.
  EXPECT_EQ(board_placeholder(npc_panel::Board{.text = " \n\t ", .edit = ""}), std::nullopt);
  EXPECT_EQ(board_placeholder(npc_panel::Board{.text = "Hi"}), std::nullopt);
}

TEST_F(NpcPanelDraw, LabelsTooWideEndInAnEllipsis) {
  UiCtx ui = null_ui.ui();
  const auto width = [&](std::string_view t) { return text_advance(ui.glyphs, ui.fonts, ui.renderer, t, 11, 1); };
  EXPECT_EQ(fit_label(ui, "Knight", 11, 1, width("Knight")), "Knight");
  // The available width is measured from the expected result, so the test does not depend on the
  // font's actual glyph widths.
  const std::string cut = fit_label(ui, "Knight of the Ember", 11, 1, width("Knight of…"));
  EXPECT_EQ(cut, "Knight of…");
  // One pixel holds nothing, yet the ellipsis still comes back.
  EXPECT_EQ(fit_label(ui, "Knight", 11, 1, 1), "…");
}

TEST_F(NpcPanelDraw, WrappedLinesKeepEmptyParagraphs) {
  UiCtx ui = null_ui.ui();
  EXPECT_EQ(wrap_text_lines(ui, "one\n\ntwo", 13, 500), (std::vector<std::string>{"one", "", "two"}));
  // Empty text makes one empty line rather than none.
  EXPECT_EQ(wrap_text_lines(ui, "", 13, 500), std::vector<std::string>{""});
}

}  // namespace
}  // namespace qlm::app
