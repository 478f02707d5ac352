/*
 * Checks the minimap from its arithmetic up to the records it draws: zoom levels and view
 * placement as plain functions, tile runs as rectangles, then whole draws read back from the
 * renderer. The fixture's player stands in the middle of a 64 by 64 map of one ground, so expected
 * pixels follow by hand from a view 186 pixels wide, its centre 93 pixels in and 4 pixels per
 * tile. The tests of kept passes draw the same frame with the fixture's long-lived cache and with
 * a fresh one and ask for identical records, then change the world step by step.
 */
#include "hud/minimap.hpp"

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <span>

#include "hud/hud_fixture.hpp"
#include "hud/side_panel_model.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;
using testing::object_at;

// The rock has a Color element and the gates have none, so tests can tell a colour read from a
// definition from the 0 given when there is no texture either. Hidden Gate shares Gate's class and
// adds NoMiniMap, which isolates that mark.
const data::Definitions& minimap_defs() {
  static const data::Definitions d = world::testing::make_defs(
      R"(<Ground type="0x01" id="Grass"><Color>0x336633</Color></Ground>
         <Ground type="0x02" id="Sand"><Color>0xCCBB77</Color></Ground>)",
      R"(<Object type="1" id="Hero"><Class>Player</Class><Player/></Object>
         <Object type="2" id="Gate"><Class>Portal</Class></Object>
         <Object type="3" id="Rock"><Class>GameObject</Class><Static/><OccupySquare/><Color>0x777777</Color></Object>
         <Object type="4" id="Hidden Gate"><Class>Portal</Class><NoMiniMap/></Object>)");
  return d;
}

// The last level is 186 pixels divided by the shorter side, and halving stops before it would pass
// below that. For 2048 the fit is about 0.091, so 0.125 is listed and 0.0625 is not; for 30 it
// would be 6.2, closer than 4, so 4 stands alone.
TEST(MinimapZoom, LevelsHalveFromFourDownToTheLevelThatFitsTheMap) {
  EXPECT_THAT(minimap_zoom_levels(30, 30), ElementsAre(4.0f));
  EXPECT_THAT(minimap_zoom_levels(2048, 2048),
              ElementsAre(4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, FloatEq(186.0f / 2048)));
  EXPECT_THAT(minimap_zoom_levels(0, 1), ElementsAre(4.0f));            // sides below 2 count as 1
  EXPECT_THAT(minimap_zoom_levels(4096, 93), ElementsAre(4.0f, 2.0f));  // the shorter side spans the view
}

// Step -1 moves towards index 0, the closest level, and step 1 towards the last, index 6 of 7.
// With one level index 0 is also the last, so step 1 has nowhere to go.
TEST(MinimapZoom, TheButtonsAreDisabledAtTheEnds) {
  EXPECT_FALSE(minimap_zoom_enabled(-1, 0, 7));
  EXPECT_TRUE(minimap_zoom_enabled(-1, 1, 7));
  EXPECT_TRUE(minimap_zoom_enabled(1, 5, 7));
  EXPECT_FALSE(minimap_zoom_enabled(1, 6, 7));
  EXPECT_FALSE(minimap_zoom_enabled(1, 0, 1));
}

TEST(MinimapView, FollowsThePlayerStopsAtTheEdgesAndCentresASmallMap) {
  // At interface scale 2 the closest level's 4 pixels per unit become 8 and the width 186 becomes
  // 372, so the span of map shown stays 46.5 units.
  const MinimapView middle = minimap_view(2, 1000, 2048, 2048, 1000.5, 700.25, 0);
  EXPECT_FLOAT_EQ(middle.x, 1014);
  EXPECT_FLOAT_EQ(middle.y, 14);
  EXPECT_FLOAT_EQ(middle.w, 372);
  EXPECT_FLOAT_EQ(middle.scale, 8);
  EXPECT_DOUBLE_EQ(middle.centre_x, 1000.5);
  EXPECT_DOUBLE_EQ(middle.centre_y, 700.25);

  // Half a span (186 ÷ 4 ÷ 2) from the edges at the closest level, 186 ÷ 2 ÷ 2 one level out.
  const MinimapView corner = minimap_view(1, 0, 2048, 2048, 1, 2047, 1);
  EXPECT_DOUBLE_EQ(corner.centre_x, 46.5);
  EXPECT_DOUBLE_EQ(corner.centre_y, 2048 - 46.5);

  // The view spans 46.5 units, more than either side of this map, so no centre could keep it
  // inside the edges; the middle of the map is used and the player's position plays no part.
  const MinimapView small = minimap_view(1, 0, 30, 20, 3, 17, 0);
  EXPECT_DOUBLE_EQ(small.centre_x, 15);
  EXPECT_DOUBLE_EQ(small.centre_y, 10);
  // An index left high after a change of map is held to the last level.
  EXPECT_FLOAT_EQ(minimap_view(1, 0, 30, 20, 3, 17, 9).scale, 4);
}

// The view shows 23.25 tiles each way from the player at 32, 32, which fits inside 64, so the
// centre is not held back by an edge. Tile column t therefore starts at v.x + 93 + (t - 32) * 4 at
// zoom 0, the formula behind the expected positions below.
struct MinimapDrawing : ::testing::Test {
  testing::NullUi null;
  world::World world = world::testing::make_world(64, 64);
  MinimapColourCache cache;

  void SetUp() override {
    null.definitions = minimap_defs();
    world::testing::fill(world, 1);
    world.objects[1] = object_at(1, 1, 32, 32);
    world.player_id = 1;
  }
  MinimapView view(uint32_t zoom = 0) {
    return minimap_view(1, 800, world.width, world.height, 32, 32, zoom);
  }
  std::vector<MinimapRun> runs(const MinimapView& v) {
    return minimap_tile_runs(v, world, cache, null.sprites, null.definitions);
  }
};

TEST_F(MinimapDrawing, AUniformMapIsOneRectanglePerRowAcrossTheView) {
  const MinimapView v = view();
  const std::vector<MinimapRun> all = runs(v);
  ASSERT_FALSE(all.empty());
  // Runs of one row share their y0, so a row split in two makes the second insert fail. The view
  // covers 32 - 23.25 = 8.75 to 55.25, which touches tiles 8 to 55, and the partial tiles at both
  // ends must be clipped to the view.
  std::set<float> rows;
  for (const MinimapRun& run : all) {
    EXPECT_TRUE(rows.insert(run.y0).second) << "one run per row";
    EXPECT_EQ(run.colour, 0x336633u);
    EXPECT_FLOAT_EQ(run.x0, v.x);
    EXPECT_FLOAT_EQ(run.x1, v.x + v.w);
    EXPECT_GT(run.y1, run.y0);
    EXPECT_GE(run.y0, v.y);
    EXPECT_LE(run.y1, v.y + v.h);
  }
  EXPECT_EQ(all.size(), 48u);  // rows 8 to 55, the first and last cut by the view's edges
}

TEST_F(MinimapDrawing, ObjectsUnknownTilesAndOtherGroundsSplitTheRuns) {
  world.set_tile(33, 32, 2);
  world.objects[9] = object_at(9, 3, 30.5, 32.5);
  // This writes to the array directly and not through set_tile, so the change count in the kept
  // tile pass's key does not move. It has to come before anything is drawn with this cache.
  world.known[world.square_index(20, 32)] = 0;
  const MinimapView v = view();
  std::vector<MinimapRun> row;
  // Row 32 starts at the view's centre, since (32 - 32) * 4 = 0, and whole-pixel values compare
  // exactly as floats.
  for (const MinimapRun& run : runs(v))
    if (run.y0 == v.y + 93) row.push_back(run);
  ASSERT_EQ(row.size(), 6u);
  // Tiles 8..19 grass, a gap for the unknown 20, grass 21..29, the rock at 30, grass 31..32, the
  // sand at 33 and grass again.
  EXPECT_FLOAT_EQ(row[0].x1, v.x + 93 + (20 - 32) * 4);
  EXPECT_FLOAT_EQ(row[1].x0, v.x + 93 + (21 - 32) * 4);
  const std::vector<uint32_t> colours{row[0].colour, row[1].colour, row[2].colour,
                                      row[3].colour, row[4].colour, row[5].colour};
  EXPECT_THAT(colours, ElementsAre(0x336633u, 0x336633u, 0x777777u, 0x336633u, 0xCCBB77u, 0x336633u));
}

TEST_F(MinimapDrawing, SmallScalesSampleEveryStepthTile) {
  world = world::testing::make_world(2048, 2048);
  world::testing::fill(world, 1);
  // The assignment above replaced the fixture's world together with its objects, so the player has
  // to be placed again, now in the middle of the larger map.
  world.objects[1] = object_at(1, 1, 1024, 1024);
  world.player_id = 1;
  const MinimapView far = minimap_view(1, 800, 2048, 2048, 1024, 1024, 6);  // 186/2048 px per tile
  const std::vector<MinimapRun> all = runs(far);
  ASSERT_FALSE(all.empty());
  // A cell is at least 2 pixels: step = ⌈2 ÷ scale⌉ = 23 tiles, so about 186 ÷ 2 rows.
  EXPECT_LE(all.size(), 95u);
  EXPECT_GE(all.size(), 80u);
}

// The solid squares drawn in a colour: their top-left corners.
std::vector<std::pair<float, float>> squares_of(const render::Renderer& renderer, uint32_t colour) {
  // Equal axes[0] and axes[3] mean equal width and height, which leaves out the long tile runs. A
  // 4-pixel dot centred at c is reported at c - 2, hence the offsets of 2 in the expectations.
  const auto rgba = render::colour_rgba(colour);
  std::vector<std::pair<float, float>> out;
  for (const render::Instance& i : renderer.instances)
    if (i.mul == rgba && i.axes[0] == i.axes[3]) out.emplace_back(i.origin[0], i.origin[1]);
  return out;
}

// The portal would lie 31 * 4 = 124 pixels right of the centre, past the 93 available, so its
// centre is held at v.w - 2 and its corner at v.w - 4. ElementsAre checks the whole list in order:
// the hidden gate adds no third blue square, the player's marker comes after the portal, and the
// player's own object gives no yellow dot.
TEST_F(MinimapDrawing, AFarPortalIsPinnedToTheBorderAndThePlayerIsABlueSquare) {
  world.objects[2] = object_at(2, 2, 63, 32);  // 31 tiles east: beyond the view's 23
  world.objects[3] = object_at(3, 4, 34, 32);  // NoMiniMap
  world.objects[4] = object_at(4, 1, 33, 31);  // another player
  const MinimapView v = view();
  UiCtx ui = null.ui();
  draw_minimap(ui, MinimapDrawInput{v, world, 0, {}, 0, 0, 0, 1}, cache);
  // The portal's dot is clamped to 2 pixels inside the right edge; the player (no interface sheet
  // here) is a plain blue square at the view's centre.
  EXPECT_THAT(squares_of(*null.renderer, 0x0000FF),
              ElementsAre(std::pair{v.x + v.w - 4, v.y + 93 - 2}, std::pair{v.x + 93 - 2, v.y + 93 - 2}));
  EXPECT_THAT(squares_of(*null.renderer, 0xFFFF00),
              ElementsAre(std::pair{v.x + 93 + 4 - 2, v.y + 93 - 4 - 2}));
}

TEST_F(MinimapDrawing, ObjectsOffTheMapOrAtNoNumberShowNowhere) {
  const std::vector<MinimapRun> plain = runs(view());
  // Pinning to the border is for portals on the map but outside the view; one outside the map gets
  // no dot at all. Converting such a value to an integer is undefined in C++, so the range has to
  // be tested while it is still floating point.
  world.objects[2] = object_at(2, 2, 1e30, 32);  // a portal far off the map
  // Just outside the top edge: truncating towards zero would turn -0.5 into row 0, so a test made
  // after the conversion would accept it.
  world.objects[3] = object_at(3, 2, 32, -0.5);
  // NaN fails every ordered comparison, so a check that only rejects values below 0 or above the
  // size would let it through.
  world.objects[5] = object_at(5, 3, NAN, 32);  // rocks colour their tiles
  world.objects[6] = object_at(6, 3, 32, INFINITY);
  world.objects[7] = object_at(7, 3, -1e300, -1e300);
  const MinimapView v = view();
  // A rock that landed on a visible tile would split its row and raise the count.
  EXPECT_EQ(runs(v).size(), plain.size());
  UiCtx ui = null.ui();
  draw_minimap(ui, MinimapDrawInput{v, world, 0, {}, 0, 0, 0, 1}, cache);
  EXPECT_THAT(squares_of(*null.renderer, 0x0000FF), ElementsAre(std::pair{v.x + 93 - 2, v.y + 93 - 2}))
      << "the player's marker only";
  EXPECT_TRUE(squares_of(*null.renderer, 0x777777).empty());

  // A player at no number centres nothing and draws no tiles.
  null.renderer->begin_frame();
  const MinimapView lost = minimap_view(1, 800, world.width, world.height, NAN, NAN, 0);
  draw_minimap(ui, MinimapDrawInput{lost, world, 0, {}, 0, 0, 0, 1}, cache);
  EXPECT_TRUE(squares_of(*null.renderer, 0x336633).empty());
}

TEST_F(MinimapDrawing, ZoomButtonsShowTheirDisabledState) {
  const MinimapView v = view();
  // The pointer at 975, 35 falls inside the second button, whose rows run from 31 to 49, and
  // misses the first, which ends at 29.
  const PanelHitRegion regions[] = {{{PanelActionTag::MinimapZoom, 0, -1}, {971, 11, 18, 18}},
                                    {{PanelActionTag::MinimapZoom, 0, 1}, {971, 31, 18, 18}}};
  UiCtx ui = null.ui();
  draw_minimap(ui, MinimapDrawInput{v, world, 0, regions, 0, 975, 35, 1}, cache);
  // Disabled "+" at index 0: alpha 0.45; the hovered "-" one level short of the last: 0x4A3A6A.
  size_t disabled = 0, hovered = 0;
  for (const render::Vertex& vertex : null.renderer->vertices) {
    disabled += vertex.mul == render::colour_rgba(0x221A36, 0.45f);
    hovered += vertex.mul == render::colour_rgba(0x4A3A6A, 0.9f);
  }
  EXPECT_GT(disabled, 0u);
  EXPECT_GT(hovered, 0u);
}

// A frame's sprite records from the tile pass on, drawn with the given colour cache.
std::vector<render::Instance> minimap_records(testing::NullUi& null, const MinimapView& v, const world::World& world,
                                              MinimapColourCache& cache) {
  // The renderer is shared by all the draws of a test, so each starts a new frame; the records are
  // returned by value and stay valid when the next draw begins.
  null.renderer->begin_frame();
  UiCtx ui = null.ui();
  draw_minimap(ui, MinimapDrawInput{v, world, 0, {}, 0, 0, 0, 1}, cache);
  return null.renderer->instances;
}

bool same_records(const std::vector<render::Instance>& a, const std::vector<render::Instance>& b) {
  // The sizes are compared first so that memcmp stays within both arrays. Comparing bytes is
  // stricter than comparing floats: 0 and -0 count as different.
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(render::Instance)) == 0;
}

// A change to the world or the zoom, drawn after it: each frame's records differ from the last's.
struct MinimapChange {
  const char* change;
  std::function<void()> apply;
  uint32_t zoom;
};
// Changes pile up, each applied on top of those before it and compared with the frame just before,
// so their order matters. An entry with an empty apply differs in its zoom alone.
void each_change_shows(std::span<const MinimapChange> changes, std::vector<render::Instance> before,
                       const std::function<std::vector<render::Instance>(uint32_t)>& draw) {
  for (const MinimapChange& c : changes) {
    SCOPED_TRACE(c.change);
    c.apply();
    const std::vector<render::Instance> after = draw(c.zoom);
    EXPECT_FALSE(same_records(after, before));
    before = after;
  }
}

TEST_F(MinimapDrawing, TheKeptTilePassFollowsEveryChangeOfSquaresObjectsViewAndWorld) {
  const auto draw_both = [&](const MinimapView& v) {
    // A fresh cache holds no valid tile pass and must walk the grid, so equal records show that
    // the kept one is not stale.
    MinimapColourCache fresh;
    const std::vector<render::Instance> kept = minimap_records(null, v, world, cache);
    EXPECT_TRUE(same_records(kept, minimap_records(null, v, world, fresh)));
    return kept;
  };
  const std::vector<render::Instance> first = draw_both(view());
  EXPECT_TRUE(same_records(draw_both(view()), first));
  // Objects are edited in place without a change count, so the kept pass can notice the rock only
  // by comparing its list of filled cells: moving from 30.5 to 29.5 changes the cell from column
  // 30 to 29.
  const MinimapChange changes[] = {
      {"a square changes its ground", [&] { world.set_tile(33, 32, 2); }, 0},
      {"a rock appears", [&] { world.objects[9] = object_at(9, 3, 30.5, 32.5); }, 0},
      {"the rock moves", [&] { world.objects[9].x = 29.5; }, 0},
      {"the rock goes", [&] { world.objects.erase(9); }, 0},
      {"the zoom changes", [] {}, 1},
      {"another world of the same size",
       [&] {
         // Size, view, objects and player are carried over, leaving the ground and the world's
         // serial to differ. The entry stays at zoom 1 so that the zoom does not cause the
         // difference.
         world::World other = world::testing::make_world(64, 64);
         world::testing::fill(other, 2);
         other.objects = world.objects;
         other.player_id = world.player_id;
         world = std::move(other);
       },
       1},
  };
  each_change_shows(changes, first, [&](uint32_t zoom) { return draw_both(view(zoom)); });
}

TEST_F(MinimapDrawing, TheKeptDotsFollowEveryChangeOfTheCrowdAndTheView) {
  // Thirty players on distinct spots, x from 20.5 to 26.5 and y from 26.5 to 30.5, all well inside
  // the view, so no dot is pinned.
  for (uint32_t id = 10; id < 40; ++id) world.objects[id] = object_at(id, 1, 20.5 + id % 7, 25.5 + id / 7);
  // The same crowd four frames in a row (drawn, kept, pushed again, found in place), then with a
  // fresh cache.
  const auto draw_all = [&](const MinimapView& v) {
    const std::vector<render::Instance> kept = minimap_records(null, v, world, cache);
    for (int again = 0; again < 3; ++again)
      EXPECT_TRUE(same_records(minimap_records(null, v, world, cache), kept));
    MinimapColourCache fresh;
    EXPECT_TRUE(same_records(kept, minimap_records(null, v, world, fresh)));
    return kept;
  };
  const std::vector<render::Instance> first = draw_all(view());
  // Moving player 12 and turning 13 into a portal leave the number of objects as it was, so
  // position and colour must both take part in the comparison of dots.
  const MinimapChange changes[] = {
      {"a player comes", [&] { world.objects[50] = object_at(50, 1, 40.5, 33.5); }, 0},
      {"a player moves", [&] { world.objects[12].x += 1; }, 0},
      {"a portal takes a player's place", [&] { world.objects[13].type = 2; }, 0},
      {"a player leaves", [&] { world.objects.erase(14); }, 0},
      {"the zoom changes", [] {}, 1},
  };
  each_change_shows(changes, first, [&](uint32_t zoom) { return draw_all(view(zoom)); });
}

TEST(MinimapColours, ComeFromTheColourElementAndAreKept) {
  MinimapColourCache cache;
  const Sprites sprites{};
  EXPECT_EQ(minimap_object_colour(cache, sprites, minimap_defs(), 3), 0x777777u);
  EXPECT_EQ(minimap_object_colour(cache, sprites, minimap_defs(), 2), 0u);    // no texture region
  EXPECT_EQ(minimap_object_colour(cache, sprites, minimap_defs(), 999), 0u);  // no definition
  // Results of 0 are stored too, so types 3, 2 and 999 make three entries and a failed lookup is
  // not repeated.
  EXPECT_EQ(cache.objects.size(), 3u);
  EXPECT_EQ(minimap_ground_colour(cache, sprites, minimap_defs(), 2), 0xCCBB77u);
  // One slot for each value of a uint16_t, so a ground type can index the table without a range
  // check.
  EXPECT_EQ(cache.ground_table.size(), 65536u);
  EXPECT_EQ(cache.ground_table[2], 0xCCBB77);
  EXPECT_EQ(minimap_ground_colour(cache, sprites, minimap_defs(), 77), 0u);
}

}  // namespace
}  // namespace qlm::app
