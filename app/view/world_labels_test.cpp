#include "view/world_labels.hpp"

#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "render/null_renderer_fixture.hpp"

namespace qlm::app {
namespace {

TEST(HealthBar, ColoursAndFill) {
  struct Case {
    int32_t hp, max;
    bool player;
    float fill_width;  // 0: no fill
    uint32_t colour;
  };
  const Case cases[] = {
      {150, 100, true, 40, 0x10FF00},   // a player over its maximum: full, green
      {150, 100, false, 40, 0x10FF00},  // a monster's max grows to its hp
      {0, 100, false, 0, 0},            // only the dark back
      {19, 100, false, 40 * 0.19f, 0xE01010},
      {49, 100, false, 40 * 0.49f, 0xFF8010},
      {50, 100, false, 20, 0x10FF00},
      {5, 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    const HealthBar bar = health_bar(c.hp, c.max, c.player, false, 100, 200, 1);
    EXPECT_EQ(bar.back, (BarRect{100 - 21.2f, 200 + 5 - 1.2f, 42.4f, 7.4f})) << c.hp;
    if (c.fill_width == 0) {
      EXPECT_FALSE(bar.fill) << c.hp;
      continue;
    }
    ASSERT_TRUE(bar.fill) << c.hp;
    EXPECT_FLOAT_EQ(bar.fill->w, c.fill_width) << c.hp;
    EXPECT_EQ(bar.fill_colour, c.colour) << c.hp;
  }
  // Another player's bar hangs below its name, and everything scales with s.
  const HealthBar other = health_bar(10, 10, true, true, 0, 0, 2);
  EXPECT_FLOAT_EQ(other.fill->y, 42);
  EXPECT_FLOAT_EQ(other.fill->w, 80);
}

TEST(RankStar, BandsByPlayableClasses) {
  EXPECT_EQ(rank_star_colour(0, 14), 0x8A98DEu);
  EXPECT_EQ(rank_star_colour(14, 14), 0x314DDBu);
  EXPECT_EQ(rank_star_colour(70, 14), 0xFFFF00u);  // band 5, held at 4
  EXPECT_EQ(rank_star_colour(99, 1), 0xFFFF00u);
  EXPECT_EQ(rank_star_colour(100, 14), 0x00FF50u);
  EXPECT_EQ(rank_star_colour(-30, 14), 0x8A98DEu);
  EXPECT_EQ(rank_star_colour(3, 0), 0xF7931Eu);  // no classes count as one
}

TEST(BalloonLines, JoinsWordsWhileTheyFit) {
  auto width = [](std::string_view text) { return static_cast<float>(text.size()) * 10; };
  EXPECT_EQ(balloon_lines("hi there", 150, width), (std::vector<std::string>{"hi there"}));
  EXPECT_EQ(balloon_lines("aaaaaaa bbbbbbb ccc", 150, width), (std::vector<std::string>{"aaaaaaa bbbbbbb", "ccc"}));
  EXPECT_EQ(balloon_lines("", 150, width), (std::vector<std::string>{""}));
  // Two spaces make an empty word, which joins with one more space.
  EXPECT_EQ(balloon_lines("a  b", 150, width), (std::vector<std::string>{"a  b"}));
}

TEST(BalloonLines, BreaksAWordWiderThanTheBalloonBetweenCharacters) {
  // Ten pixels a character, whatever its bytes.
  auto width = [](std::string_view text) { return static_cast<float>(base::code_point_count(text)) * 10; };
  using Lines = std::vector<std::string>;
  EXPECT_EQ(balloon_lines(std::string(32, 'x'), 150, width),
            (Lines{std::string(15, 'x'), std::string(15, 'x'), "xx"}));
  // The word starts a line of its own; its last piece takes the words after it.
  EXPECT_EQ(balloon_lines("hi " + std::string(20, 'y') + " ok", 150, width),
            (Lines{"hi", std::string(15, 'y'), "yyyyy ok"}));
  // Characters are never cut apart, and a line narrower than one character still takes one.
  EXPECT_EQ(balloon_lines("ééé", 25, width), (Lines{"éé", "é"}));
  EXPECT_EQ(balloon_lines("ab", 5, width), (Lines{"a", "b"}));
}

TEST(BalloonBody, SitsAboveTheObjectBySize) {
  const BalloonBody plain = balloon_body(100, 300, std::nullopt, 50, 1, 1);
  EXPECT_FLOAT_EQ(plain.y + plain.h, 300 - 40 - 20);
  const BalloonBody big = balloon_body(100, 300, 200, 50, 2, 1);
  EXPECT_FLOAT_EQ(big.y + big.h, 300 - 80 - 20);
  EXPECT_FLOAT_EQ(big.line_height, 1.2f * 14);
  EXPECT_FLOAT_EQ(big.h, 2 * 1.2f * 14 + 12);
  EXPECT_FLOAT_EQ(big.x, 100 - 25 - 6);
  EXPECT_FLOAT_EQ(balloon_body(0, 0, std::nullopt, 0, 1, 0.5f).font_size, 9);
}

TEST(ConditionIcons, RowStepsAndScale) {
  EXPECT_EQ(condition_icon_scale(1), 2u);
  EXPECT_EQ(condition_icon_scale(0.2f), 1u);
  EXPECT_EQ(condition_icon_scale(-3), 1u);
  // Three icons of width 20 at n = 2: step 19, centred on the anchor.
  EXPECT_EQ(condition_icon_left(100, 3, 0, 2, 20), std::round(100 - 28.5f + 9.5f - 10));
  EXPECT_EQ(condition_icon_left(100, 3, 1, 2, 20) - condition_icon_left(100, 3, 0, 2, 20), 19);
  EXPECT_EQ(condition_icon_left(100, 1, 0, 2, 20), 90);
}

TEST(NameColour, GroupThenGuildThenGold) {
  EXPECT_EQ(other_player_name_colour({true, true, true}), 0xFFC0CBu);
  EXPECT_EQ(other_player_name_colour({false, true, true}), 0xA6FF5Du);
  EXPECT_EQ(other_player_name_colour({false, false, true}), 0xFCDF00u);
  EXPECT_EQ(other_player_name_colour({}), 0xFFFFFFu);
}

TEST(FillBevelledRect, AnOctagonAsSixTriangles) {
  render::testing::NullRenderer r;
  r->begin_frame();
  fill_bevelled_rect(*r, 10, 20, 100, 50, 4, 0xFF0000, 0.5f);
  ASSERT_EQ(r->vertex_count(), 18u);
  const render::Vertex& first = r->vertices[0];
  EXPECT_EQ(first.pos, (std::array<float, 2>{10, 24}));
  EXPECT_EQ(r->vertices[1].pos, (std::array<float, 2>{14, 20}));
  EXPECT_EQ(r->vertices[17].pos, (std::array<float, 2>{10, 66}));
  EXPECT_EQ(first.mul, (std::array<float, 4>{1, 0, 0, 0.5f}));
  EXPECT_EQ(first.wrap, 0.0f);
}

}  // namespace
}  // namespace qlm::app
