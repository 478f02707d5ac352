/*
 * Checks the quest board's calculations with plain values, and its drawing by searching the
 * vertices and instances that a renderer without a window collected. It also covers stat text
 * sizes, the side panel without a player, and where the player card opens. Drawing tests build
 * their own NullUi, so shapes left by one case can't satisfy another. The class definitions are
 * shared and read only.
 */
#include "hud/quest_board.hpp"

#include <gmock/gmock.h>

#include "hud/hud_fixture.hpp"
#include "hud/player_card.hpp"
#include "hud/side_panel_draw.hpp"
#include "hud/side_panel_model.hpp"
#include "view/camera.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using testing::object_at;

// The attributes of "Hero" are parsing cases, not realistic values: a plain number, a leading
// space, a plus sign, a number too large, no attribute and a lone sign. "Boss" isn't a player
// class, which leaves three playable ones for the star colours. The static is built on first use
// and kept, so references to it stay valid.
const data::Definitions& defs() {
  static const data::Definitions d = testing::objects_from(R"(
    <Object type="1" id="Hero"><Class>Player</Class><Player/>
      <MaxHitPoints max="500"/><MaxMagicPoints max=" 500"/><Attack max="+75"/><Defense max="99999999999"/>
      <Speed/><Dexterity max="-"/></Object>
    <Object type="2" id="Sage"><Class>Player</Class><Player/></Object>
    <Object type="3" id="Mage"><Class>Player</Class><Player/></Object>
    <Object type="4" id="Boss"><Class>Character</Class><Enemy/></Object>)");
  return d;
}

TEST(QuestBoard, PercentagesAreFlooredSharesOfTheMaximum) {
  // 123400 / 5000 is 24.68, and the fraction is dropped.
  EXPECT_EQ(quest_percent(1234, 5000), 24);
  EXPECT_EQ(quest_percent(-50, 5000), 0);
  EXPECT_EQ(quest_percent(9000, 5000), 100);
  EXPECT_EQ(quest_percent(INT32_MAX, INT32_MAX), 100);  // no overflow on the way
  // A maximum of 0 must return before the division.
  EXPECT_EQ(quest_percent(5, 0), 0);
}

TEST(QuestBoard, TheFillColourSwitchesExactlyAtAHalfAndAQuarter) {
  // Both limits are exclusive: exactly 0.5 already has the middle colour and exactly 0.25 the
  // lowest, so each is paired with a value just above it.
  EXPECT_EQ(quest_fill_colour(1.0f), 0x3FC04Au);
  EXPECT_EQ(quest_fill_colour(0.5001f), 0x3FC04Au);
  EXPECT_EQ(quest_fill_colour(0.5f), 0xE0B030u);
  EXPECT_EQ(quest_fill_colour(0.2501f), 0xE0B030u);
  EXPECT_EQ(quest_fill_colour(0.25f), 0xE0403Eu);
  EXPECT_EQ(quest_fill_colour(0.01f), 0xE0403Eu);
}

TEST(QuestBoard, TheLeaderboardListsTheReportOfThisTargetAndTheTallyOtherwise) {
  // Bob's negative damage checks that a row is kept and shown as 0%, not skipped.
  const QuestDamageReport report{7, {{"Ann", 1234}, {"Me", 2500}, {"Bob", -3}}, 0};
  const std::map<uint32_t, int32_t> tally{{7, 600}, {8, 0}};
  // Turns lines into pairs so that text and colour are compared together, in order.
  const auto texts = [](const std::vector<LeaderLine>& lines) {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const LeaderLine& l : lines) out.emplace_back(l.text, l.colour);
    return out;
  };
  // The report's own damage is 0, so "You:" comes from the tally.
  EXPECT_THAT(texts(leaderboard_lines(7, 5000, "Me", tally, &report)),
              ElementsAre(std::pair{"1. Ann  24%", 0xF1ECFFu}, std::pair{"2. Me  50%", 0xFFA36Bu},
                          std::pair{"3. Bob  0%", 0xF1ECFFu}, std::pair{"You: 12%", 0xFFA36Bu}));
  // Here the report's own 5000 takes precedence over the tally's 600, which would have given 12%.
  // With no rows, only the closing line remains.
  const QuestDamageReport own{7, {}, 5000};
  EXPECT_THAT(texts(leaderboard_lines(7, 5000, "Me", tally, &own)),
              ElementsAre(std::pair{"You: 100%", 0xFFA36Bu}));
  // A report about another target is ignored; without a tally there is no line at all.
  const QuestDamageReport other{9, {{"Ann", 5}}, 400};
  // Object 8 does have a tally entry, but its value of 0 yields no line, just like a missing
  // entry.
  EXPECT_THAT(texts(leaderboard_lines(8, 5000, "Me", tally, &other)), ElementsAre());
  EXPECT_THAT(texts(leaderboard_lines(7, 5000, "Me", tally, &other)),
              ElementsAre(std::pair{"You: 12%", 0xFFA36Bu}));
}

TEST(QuestBoard, ClassMaximaAreStrictSignedDecimals) {
  // The plain number and the one with a plus sign are the only two values here that parse.
  EXPECT_EQ(class_stat_max(defs(), 1, "MaxHitPoints"), 500);
  EXPECT_EQ(class_stat_max(defs(), 1, "Attack"), 75);
  EXPECT_EQ(class_stat_max(defs(), 1, "MaxMagicPoints"), std::nullopt);  // " 500": nothing is trimmed
  EXPECT_EQ(class_stat_max(defs(), 1, "Defense"), std::nullopt);         // out of range
  EXPECT_EQ(class_stat_max(defs(), 1, "Dexterity"), std::nullopt);       // a sign alone
  EXPECT_EQ(class_stat_max(defs(), 1, "Speed"), std::nullopt);           // no attribute
  EXPECT_EQ(class_stat_max(defs(), 1, "HpRegen"), std::nullopt);         // no child
  EXPECT_EQ(class_stat_max(defs(), 99, "MaxHitPoints"), std::nullopt);   // no class
}

TEST(QuestBoard, MarkersNearIncludeThoseExactlySixScaledPixelsAway) {
  // From (106, 106), "a" and "b" are exactly 6 away on both axes, while "c" is 12 away in x. From
  // (100, 106), "c" is 6 away in x but 6.5 in y, so it is out at scale 1. Scale 2 doubles the
  // reach to 12, which takes in "c" and also "b", exactly 12 away.
  const std::vector<MinimapMarker> markers{{"a", 1, 100, 100}, {"b", 2, 112, 100}, {"c", 3, 94, 112.5f}};
  const auto ids = [](const std::vector<const MinimapMarker*>& near) {
    std::vector<uint32_t> out;
    for (const MinimapMarker* m : near) out.push_back(m->id);
    return out;
  };
  EXPECT_THAT(ids(markers_near(markers, 106, 106, 1)), ElementsAre(1u, 2u));
  EXPECT_THAT(ids(markers_near(markers, 100, 106, 1)), ElementsAre(1u));
  EXPECT_THAT(ids(markers_near(markers, 100, 106, 2)), ElementsAre(1u, 2u, 3u));
}

// The triangle colours of what was drawn.
bool drew_colour(const render::Renderer& renderer, uint32_t colour) {
  // Compares the exact vertex colour. A match proves that the shape was submitted, not that it
  // stays visible under later ones.
  const auto rgba = render::colour_rgba(colour);
  for (const render::Vertex& v : renderer.vertices)
    if (v.mul == rgba) return true;
  return false;
}

TEST(StarRank, TheStarColourFollowsTheStarsPerClass) {
  struct Case {
    int32_t stars;
    bool with_classes;
    uint32_t colour;
  };
  // The cases without definitions have no playable classes to share the stars among, and must
  // still get a colour. The others share them among three.
  for (const Case& c : {Case{0, false, 0x8A98DE}, Case{100, true, 0x00FF50}, Case{99, false, 0xFFFF00},
                        Case{5, true, 0x314DDB}, Case{14, true, 0xFFFF00}}) {
    testing::NullUi null;
    if (c.with_classes) null.definitions = defs();  // three playable classes
    UiCtx ui = null.ui();
    draw_star_rank(ui, 1, c.stars);
    EXPECT_TRUE(drew_colour(*null.renderer, c.colour)) << c.stars;
  }
  // A negative count returns before the backing is drawn, so not a single vertex may appear.
  testing::NullUi null;
  UiCtx ui = null.ui();
  draw_star_rank(ui, 1, -1);
  EXPECT_TRUE(null.renderer->vertices.empty());
}

TEST(QuestBoard, AnOffScreenTargetGetsAnArrowOnTheEdgeTowardIt) {
  testing::NullUi null;
  null.definitions = defs();
  world::World world = world::testing::make_world(64, 64);
  // The target shares the camera's x of 10 and lies 30 tiles further down, so the direction has no
  // sideways part and the expected tip can be worked out by hand.
  world.objects[5] = object_at(5, 4, 10, 40);  // maximum HP 0: no bar, but the arrow
  const FrameLayout layout{1000, 700, 1, 800};
  ViewCamera camera;
  camera.centre_x = 10, camera.centre_y = 10, camera.screen_x = 400, camera.screen_y = 350;
  const std::map<uint32_t, int32_t> tally;
  const uint32_t colours[] = {0xE04040};
  UiCtx ui = null.ui();
  draw_quest_damage_board(ui, QuestBoardInput{layout, world, camera, 5, colours, tally, nullptr});
  // Straight below the centre: the tip points down from the bottom edge (700 − 26) at x 400.
  bool tip_found = false;
  // The anchor is at 350 + 324 = 674 and the larger triangle's tip lies 16 beyond it, at 690.
  // Exact comparison works because the positions are rounded to float, which removes tiny errors
  // from the trigonometry.
  for (const render::Vertex& v : null.renderer->vertices)
    if (v.mul == render::colour_rgba(0x5A1010)) tip_found |= v.pos[0] == 400 && v.pos[1] == 674 + 16;
  EXPECT_TRUE(tip_found);
  EXPECT_TRUE(drew_colour(*null.renderer, 0xE04040)) << "the colour chip";
  EXPECT_FALSE(drew_colour(*null.renderer, 0x3FC04A)) << "no bar";
}

TEST(SidePanelDrawing, StatTextShrinksToFitButNotBelowItsFloor) {
  // 30 + 15 = 45 fits in 50, so both sizes stay full. In the next case 10 × 50/65 is 7.69 and
  // comes out as 7, so sizes are rounded down to whole numbers.
  const StatTextSizes full = fit_stat_sizes(1, 30, 15);
  EXPECT_FLOAT_EQ(full.value, 13);
  EXPECT_FLOAT_EQ(full.boost, 10);
  const StatTextSizes shrunk = fit_stat_sizes(1, 40, 25);  // 65 > 50: × 50/65
  EXPECT_FLOAT_EQ(shrunk.value, 10);
  EXPECT_FLOAT_EQ(shrunk.boost, 7);
  const StatTextSizes small = fit_stat_sizes(0.5f, 40, 30);  // 9 and 9 at this scale, then the floors
  EXPECT_FLOAT_EQ(small.value, 8);
  EXPECT_FLOAT_EQ(small.boost, 7);
}

TEST(SidePanelDrawing, WithoutThePlayerOnlyTheBackgroundIsDrawn) {
  testing::NullUi null;
  // The world holds no objects, so there is no player to describe and the panel must stop after
  // its background.
  world::World world = world::testing::make_world(8, 8);
  const SidePanelModel model;
  MinimapColourCache cache;
  UiCtx ui = null.ui();
  const FrameLayout layout{1000, 700, 1, 800};
  draw_hud(ui, HudDrawInput{.layout = layout, .world = world, .model = model}, cache);
  EXPECT_EQ(null.renderer->instances.size(), 9u);  // eight shadow strips and the edge line
  // The edge line comes after the eight strips, at index 8, and starts at the panel's left edge.
  EXPECT_EQ(null.renderer->instances[8].origin[0], 800);
}

TEST(PlayerCard, OpensBesideThePointerAndStaysInTheWindow) {
  // Fixes the window at 1000 × 700 and scale 1. Normally the card opens 16 right of the pointer
  // and 8 below it, so (100, 100) gives (116, 108).
  const auto at = [](double px, double py) {
    const CardPlace p = player_card_place(1000, 700, 1, px, py);
    return std::pair{p.x, p.y};
  };
  EXPECT_EQ(at(100, 100), (std::pair{116.0f, 108.0f}));
  EXPECT_EQ(at(900, 100), (std::pair{900.0f - 238, 108.0f})) << "left of the pointer near the right edge";
  EXPECT_EQ(at(100, 650), (std::pair{116.0f, 550.0f})) << "on the bottom edge";
  // This window is smaller than the card needs: moving left of the pointer would give 100 − 238,
  // so the position has to be held at 0.
  EXPECT_EQ(player_card_place(200, 100, 1, 100, 50).x, 0) << "never left of the window";
  EXPECT_EQ(player_card_place(200, 100, 1, 100, 50).y, 0);
}

}  // namespace
}  // namespace qlm::app
