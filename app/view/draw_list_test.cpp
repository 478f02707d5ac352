/*
 * Checks which objects and shots build_draw_list lets in and that sort_draw_list puts them in one
 * exact order, special floats and ties included. The fixture holds small definitions, a world and
 * a camera without rotation; its tests fill the world and read back the built list. The sorting
 * tests need no world: they make items by hand and follow them through the sort by their object
 * pointers. Where sort buffers are shared between lists, the order of those lists matters, because
 * each sort first tries the order left by the one before it.
 */
#include "view/draw_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "world/test_world.hpp"

namespace qlm::app {
namespace {

using world::testing::make_defs;
using world::testing::make_world;

// These ids have to match the type attributes in the fixture's XML. Tests use 0x999 for a type
// that has no definition.
constexpr uint16_t kThing = 0x100, kWall = 0x101, kCave = 0x102, kCrate = 0x103, kPet = 0x104, kMonster = 0x105;

struct DrawListFixture : ::testing::Test {
  // The crate names a model but no mesh comes with the XML; the test of the kinds puts the mesh
  // into defs.models and takes it out again.
  data::Definitions defs = make_defs("", R"(
    <Object type="0x100" id="Thing"><Class>GameObject</Class></Object>
    <Object type="0x101" id="Wall"><Class>Wall</Class></Object>
    <Object type="0x102" id="Cave"><Class>CaveWall</Class></Object>
    <Object type="0x103" id="Crate"><Class>GameObject</Class><Model>crate</Model></Object>
    <Object type="0x104" id="Pet"><Class>Character</Class></Object>
    <Object type="0x105" id="Monster"><Class>GameObject</Class><Enemy/></Object>
  )");
  world::World world = make_world(100, 100);
  // Without rotation the depth is (y - 50) * 50 + 300, so an object at y = 51 gets 350 and one at
  // y = 49 gets 250.
  ViewCamera camera{50, 50, 0, 50, 400, 300, 0, 1};

  void add(uint32_t id, uint16_t type, double x, double y) {
    world::WorldObject& o = world.objects[id];
    o.id = id, o.type = type, o.x = x, o.y = y;
  }
  // Sets just what shot_passes and build_draw_list read of a shot. With `enemy` true the owner
  // plays no part in the filter.
  world::LiveProjectile& shoot(int32_t owner, uint16_t owner_type, bool enemy, double x = 50, double y = 50) {
    world::LiveProjectile p;
    p.owner_id = owner, p.owner_type = owner_type, p.enemy = enemy, p.current_x = x, p.current_y = y;
    world.projectiles.push_back(p);
    return world.projectiles.back();
  }
  // Builds with a reach of 10 tiles and the default filter, and leaves the list unsorted. The
  // items point into `world` and `defs`, so they are good only while those entries stay in place.
  std::vector<DrawItem> list() {
    std::vector<DrawItem> items;
    build_draw_list(camera, 10, world, defs, {}, items);
    return items;
  }
};

TEST_F(DrawListFixture, KindsFollowTheModelAndTheClass) {
  // An empty mesh is enough, as the kind depends on whether the model is found and not on what it
  // holds.
  defs.models["crate"] = data::ModelMesh{};
  add(1, kThing, 50, 50), add(2, kWall, 50, 50), add(3, kCave, 50, 50), add(4, kCrate, 50, 50), add(5, 0x999, 50, 50);
  const auto items = list();
  ASSERT_EQ(items.size(), 4u);  // the type without a definition is left out
  EXPECT_EQ(items[0].kind, DrawKind::Sprite);
  EXPECT_EQ(items[1].kind, DrawKind::Block);
  EXPECT_EQ(items[2].kind, DrawKind::Mesh);
  EXPECT_FALSE(items[2].mesh.has_neighbours);
  EXPECT_EQ(items[3].kind, DrawKind::Model);
  EXPECT_EQ(items[3].def, defs.object(kCrate));
  world.objects[3].stats[world::stat::kNeighbours] = 0x01020102;
  const auto coded = list();
  EXPECT_TRUE(coded[2].mesh.has_neighbours);
  EXPECT_EQ(coded[2].mesh.neighbours, 0x01020102);
  // Once its model can't be found, the crate falls back to the kind of its class, and GameObject
  // gives a Sprite.
  defs.models.clear();
  EXPECT_EQ(list()[3].kind, DrawKind::Sprite);
}

TEST_F(DrawListFixture, TheRadiusKeepsWhatLiesExactlyOnIt) {
  add(1, kThing, 60, 50), add(2, kThing, 50, 40), add(3, kThing, 60.000001, 50), add(4, kThing, 50, 39.99999);
  // The reach is tested on each axis alone, so (40, 60) is kept at 10 on both axes although it is
  // about 14 tiles away in a straight line.
  shoot(7, kThing, true, 40, 60), shoot(7, kThing, true, 39.9, 50);
  const auto items = list();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].object->id, 1u);
  EXPECT_EQ(items[1].object->id, 2u);
  EXPECT_EQ(items[2].kind, DrawKind::Shot);
  EXPECT_FLOAT_EQ(items[1].depth, 300 - 500);
}

TEST_F(DrawListFixture, EqualDepthsKeepMapOrderAndShotsComeLast) {
  // Ids 9 and 3 and the shot all lie at y = 51 and so tie at depth 350; only id 5, at 250, is
  // sorted by its depth.
  add(9, kThing, 49, 51), add(3, kThing, 51, 51), add(5, kThing, 50, 49);
  shoot(1, kThing, true, 52, 51);
  auto items = list();
  DrawSortBuffers buffers;
  sort_draw_list(items, buffers);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].object->id, 5u);
  EXPECT_EQ(items[1].object->id, 3u);  // ids 3 and 9 tie: the map yields 3 first
  EXPECT_EQ(items[2].object->id, 9u);
  EXPECT_EQ(items[3].kind, DrawKind::Shot);
}

TEST(TotalOrderKey, OrdersNegativeZeroAndNaNs) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Each neighbouring pair must differ in its key, even the zeros: -0 becomes 0x7FFFFFFF and +0
  // becomes 0x80000000. 1e-45f rounds to the smallest denormal, the closest value to zero on
  // either side.
  const float ordered[] = {-nan, -inf, -1e30f, -1.0f, -1e-45f, -0.0f, 0.0f, 1e-45f, 2.0f, inf, nan};
  for (size_t k = 0; k + 1 < std::size(ordered); ++k) {
    EXPECT_LT(total_order_key(ordered[k]), total_order_key(ordered[k + 1])) << k;
  }
  std::vector<DrawItem> items;
  for (float d : {nan, 3.0f, -nan, 0.0f, -0.0f, 3.0f}) items.emplace_back().depth = d;
  // Marks the first of the two items of depth 3, so that their order can be told after the sort.
  items[1].kind = DrawKind::Block;
  DrawSortBuffers buffers;
  sort_draw_list(items, buffers);
  EXPECT_TRUE(std::isnan(items[0].depth) && std::signbit(items[0].depth));
  EXPECT_TRUE(std::signbit(items[1].depth) && items[1].depth == 0);
  EXPECT_FALSE(std::signbit(items[2].depth));
  EXPECT_EQ(items[3].kind, DrawKind::Block);  // the first 3 stays first
  EXPECT_EQ(items[4].kind, DrawKind::Sprite);
  EXPECT_TRUE(std::isnan(items[5].depth) && !std::signbit(items[5].depth));
}

TEST(SortDrawList, MatchesAStableSortByTheTotalOrder) {
  // Depths from a few close screen rows (many ties, shared high bytes), spread values and the
  // special floats; the position in the list tells equal depths apart.
  std::mt19937 random(20261216);
  const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::quiet_NaN(), 1e-45f, -1e30f};
  DrawSortBuffers buffers;  // shared, as from frame to frame: a smaller list after a larger one too
  // Sizes 0 and 1 return before the buffers are touched. From 2 on, each size differs from the one
  // sorted before it, so the kept order is refused by its length and every list here goes through
  // the radix sort.
  for (size_t size : {0u, 1u, 2u, 17u, 300u, 5000u, 300u}) {
    std::vector<DrawItem> items(size);
    const std::vector<world::WorldObject> places(size);  // each item points at its own: its original place
    for (size_t i = 0; i < size; ++i) {
      // One item in ten gets a special float, five get one of eight rows from 400 to 403.5, and
      // four get a value scaled by a power of two from -20 to 19.
      const uint32_t pick = random() % 10;
      items[i].depth = pick == 0   ? specials[random() % std::size(specials)]
                       : pick < 6 ? 400.0f + static_cast<float>(random() % 8) * 0.5f
                                  : std::ldexp(static_cast<float>(random() % 2000) - 1000.0f, int(random() % 40) - 20);
      items[i].object = &places[i];
    }
    std::vector<DrawItem> expected = items;
    // The comparison uses the keys because NaN makes a plain < on the depths no valid ordering for
    // std::stable_sort.
    std::stable_sort(expected.begin(), expected.end(), [](const DrawItem& a, const DrawItem& b) {
      return total_order_key(a.depth) < total_order_key(b.depth);
    });
    sort_draw_list(items, buffers);
    ASSERT_EQ(items.size(), expected.size());
    // Pointers are compared instead of depths: a swap within a tie would leave the depths equal,
    // and a NaN is not even equal to itself.
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(items[i].object, expected[i].object) << "size " << size << " at " << i;
  }
}

// The order of the frame before is taken again only while it is still the stable order.
TEST(SortDrawList, TheLastOrderHoldsOnlyWhileItStillSorts) {
  const std::vector<world::WorldObject> places(6);
  const auto list = [&](std::vector<float> depths) {
    std::vector<DrawItem> items(depths.size());
    for (size_t i = 0; i < depths.size(); ++i) items[i].depth = depths[i], items[i].object = &places[i];
    return items;
  };
  // Turns each item's pointer back into its index in `places`, which is the position it had in the
  // unsorted list.
  const auto places_of = [&](const std::vector<DrawItem>& items) {
    std::vector<ptrdiff_t> out;
    for (const DrawItem& item : items) out.push_back(item.object - places.data());
    return out;
  };
  DrawSortBuffers buffers;
  // Each row is judged against the order the row before it left. In "two pass each other" the kept
  // order 1, 3, 5, 2, 0, 4 now reads depths 1, 1, 9, 3, and the fall from 9 to 3 forces a new
  // sort. In the later tie of items 2 and 3 the depths do not fall, but the kept order has 3
  // before 2, so the positions do, and that is refused as well.
  const struct {
    const char* frame;
    std::vector<float> depths;
    std::vector<ptrdiff_t> sorted;
  } frames[] = {
      {"the first", {5, 1, 3, 1, 9, 2}, {1, 3, 5, 2, 0, 4}},
      {"the same again", {5, 1, 3, 1, 9, 2}, {1, 3, 5, 2, 0, 4}},
      {"moved, same order", {5.5f, 1, 3, 1, 9, 2.5f}, {1, 3, 5, 2, 0, 4}},
      {"two pass each other", {5, 1, 3, 1, 2, 9}, {1, 3, 4, 2, 0, 5}},
      {"a tie of the list's neighbours", {5, 1, 3, 1, 2, 5}, {1, 3, 4, 2, 0, 5}},
      {"the third just before the second", {5, 1, 3, 2.5f, 2, 5}, {1, 4, 3, 2, 0, 5}},
      {"then a tie of the two: the list's order", {5, 1, 3, 3, 2, 5}, {1, 4, 2, 3, 0, 5}},
      {"one fewer", {5, 1, 3, 3, 2}, {1, 4, 2, 3, 0}},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.frame);
    std::vector<DrawItem> items = list(f.depths);
    sort_draw_list(items, buffers);
    EXPECT_EQ(places_of(items), f.sorted);
  }
}

TEST_F(DrawListFixture, ShotFilter) {
  world.player_id = 7;
  // The filter's values are ally shots, pet shots and the pet look, in that order. kPet is the one
  // type here of class Character, which is what makes a shot count as a pet's.
  struct Case {
    int32_t owner;
    uint16_t owner_type;
    bool enemy;
    ShotFilter filter;
    bool drawn;
  } cases[] = {
      {8, kMonster, true, {false, false, kPetShotsHidden}, true},  // enemy shots always
      {7, kThing, false, {false, false, 0}, true},                  // the player's own
      {8, kThing, false, {false, true, 0}, false},                  // another player's, ally shots off
      {8, kThing, false, {true, false, 0}, true},
      {8, kPet, false, {true, false, 0}, false},  // another's pet, pet shots off
      {8, kPet, false, {true, true, 0}, true},
      {7, kPet, false, {false, false, 1}, true},  // the player's own pet-class shot
      {7, kPet, false, {true, true, kPetShotsHidden}, false},
      {8, 0x999, false, {true, false, kPetShotsHidden}, true},  // owner without a definition
  };
  for (const Case& c : cases) {
    world::LiveProjectile p;
    p.owner_id = c.owner, p.owner_type = c.owner_type, p.enemy = c.enemy;
    EXPECT_EQ(shot_passes(p, world, defs, c.filter), c.drawn) << c.owner << " " << c.owner_type;
  }
  world.player_id.reset();
  world::LiveProjectile own;
  own.owner_id = 7, own.owner_type = kThing;
  EXPECT_FALSE(shot_passes(own, world, defs, {false, true, 0}));  // no player known: not the player's own
}

}  // namespace
}  // namespace qlm::app
