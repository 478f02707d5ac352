/*
 * Checks the auto aim, the two walks over nearby objects and the account id text on small worlds
 * built by hand. The helpers place the player at (10, 10), so an object's distance follows from
 * its offset to that point. A walk is drained by asking for the next object until none comes, and
 * what it gave is compared in id order. The objects sit on and just past the limits, so a changed
 * comparison or rounding shows up as a missing or extra id.
 */
#include "frame/nearby.hpp"

#include "world/test_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qlm::app {
namespace {

using world::testing::int_stat;
using world::testing::text_stat;

constexpr uint32_t kPlayerId = 1;

// Built on the first call and kept for the whole run, so a walk can refer to it without outliving
// it. The type numbers given to object() below are the ones defined here.
const data::Definitions& definitions() {
  static const data::Definitions defs =
      world::testing::make_defs("", R"(<Object type="0x01" id="Hero"><Player/></Object>
             <Object type="0x02" id="Goblin"><Enemy/></Object>
             <Object type="0x03" id="Torch"><Effect>fire</Effect><Z>0.5</Z></Object>
             <Object type="0x04" id="Tree"></Object>)");
  return defs;
}

// A world with the player at (10, 10) and the given objects; every object is added as it is.
world::World world_with(std::vector<world::WorldObject> objects, bool player_known = true) {
  world::World world = world::testing::make_world(64, 64);
  world::WorldObject player;
  player.id = kPlayerId;
  player.type = 0x01;
  player.x = player.y = 10;
  world.objects[kPlayerId] = player;
  // Objects are keyed by id, so one given with id 1 would replace the player.
  for (world::WorldObject& object : objects) world.objects[object.id] = std::move(object);
  // When this is skipped the player's object stays in the map, but the world doesn't know which
  // object is the player.
  if (player_known) world.player_id = kPlayerId;
  return world;
}

world::WorldObject object(uint32_t id, uint16_t type, double x, double y, world::StatTable stats = {}) {
  world::WorldObject o;
  o.id = id;
  o.type = type;
  o.x = x;
  o.y = y;
  o.stats = std::move(stats);
  return o;
}

TEST(AutoAim, NearestLivingEnemyFirstMetWinsTies) {
  world::WorldObject dead = object(2, 0x02, 11, 10);
  dead.dead = 1;
  // The dead enemy is 1 away and the tree is 1 away, yet neither may win. Ids 3 and 4 are both 3
  // away, and id 6 is about 28.3 away. Choosing id 4 would give pi instead of pi / 2.
  const world::World world = world_with({dead, object(3, 0x02, 10, 13), object(4, 0x02, 7, 10),
                                         object(5, 0x04, 10, 11), object(6, 0x02, 30, 30)});
  const std::optional<double> angle = auto_aim_angle(world, definitions());
  ASSERT_TRUE(angle);
  EXPECT_DOUBLE_EQ(*angle, std::atan2(3.0, 0.0));  // id 3 is met before id 4 at the same distance
}

TEST(AutoAim, NoneWithoutPlayerEnemyOrDefinitions) {
  EXPECT_FALSE(auto_aim_angle(world_with({object(4, 0x04, 7, 10)}), definitions()));
  EXPECT_FALSE(auto_aim_angle(world_with({object(3, 0x02, 7, 10)}, false), definitions()));
  // With empty definitions type 0x02 can't be recognised as an enemy, though the object is there.
  EXPECT_FALSE(auto_aim_angle(world_with({object(3, 0x02, 7, 10)}), data::Definitions{}));
}

TEST(NearbyPlayers, WithinFiftyOrInTheSet) {
  const world::World world = world_with({
      object(2, 0x01, 60, 10),                                    // exactly 50: listed
      object(3, 0x01, 60.000001, 10),                             // just beyond, not in the set
      object(4, 0x01, 60.000001, 10, {{38, std::string("77")}}),  // just beyond, in the set
      object(5, 0x01, 500, 10, {{38, int32_t{88}}}),              // far, in the set by its integer id
      object(6, 0x02, 11, 10),                                    // not a player
  });
  const std::unordered_set<std::string> account_ids{"77", "88"};
  NearbyPlayers players(world, *world.player(), definitions(), account_ids);
  std::vector<std::tuple<uint32_t, double, bool>> found;
  while (auto next = players.next_nearby_player())
    found.emplace_back(next->object->id, next->distance, next->in_set);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], std::make_tuple(2u, 50.0, false));
  EXPECT_EQ(std::get<0>(found[1]), 4u);
  EXPECT_TRUE(std::get<2>(found[1]));
  EXPECT_EQ(found[2], std::make_tuple(5u, 490.0, true));
  // A walk that has ended must stay ended when it is asked again.
  EXPECT_FALSE(players.next_nearby_player());
}

// A player on the edge whose squared distance rounds past 50² is still listed, at the distance
// std::hypot gives.
TEST(NearbyPlayers, EdgeWhoseSquareRoundsOver) {
  // The offsets from the player are about -47.503 and 15.603, whose squares add up to 2500 but for
  // rounding.
  const double x = -37.503175062146866, y = 25.60283176269706;
  const world::World world = world_with({object(2, 0x01, x, y)});
  const std::unordered_set<std::string> none;
  NearbyPlayers players(world, *world.player(), definitions(), none);
  const std::optional<NearbyPlayer> next = players.next_nearby_player();
  ASSERT_TRUE(next);
  // Compared exactly, without a tolerance: a distance got by another formula could differ in the
  // last bit.
  EXPECT_EQ(next->distance, std::hypot(x - 10, y - 10));
  EXPECT_LE(next->distance, 50.0);
}

TEST(NearbyEffectObjects, RangeAndOwnership) {
  const world::World world = world_with({
      object(2, 0x03, 32, 10),                               // exactly 22: yielded
      object(3, 0x03, 32.0001, 10),                          // beyond
      object(4, 0x03, 10, 12, {{143, int32_t{kPlayerId}}}),  // owned by the player
      object(5, 0x03, 10, 12, {{143, int32_t{99}}}),         // owned by someone else
      object(6, 0x03, 10, 12, {{143, std::string("99")}}),   // a text owner passes
      object(7, 0x04, 10, 10),                               // no effect
      object(8, 0x03, std::nan(""), 10),                     // no distance
  });
  // The world is a parameter so that the same walk can run on the altered copy below.
  const auto ids = [&](const world::World& w, bool skip_foreign) {
    NearbyEffectObjects objects(w, 10, 10, skip_foreign, definitions());
    std::vector<uint32_t> out;
    while (auto next = objects.next_nearby_effect_object()) {
      EXPECT_DOUBLE_EQ(next->z, 0.5);
      EXPECT_NE(next->effect, nullptr);
      out.push_back(next->object_id);
    }
    return out;
  };
  EXPECT_EQ(ids(world, false), (std::vector<uint32_t>{2, 4, 5, 6}));
  // Just id 5 goes: its integer owner 99 isn't the player's id 1.
  EXPECT_EQ(ids(world, true), (std::vector<uint32_t>{2, 4, 6}));

  world::World unknown_player = world;
  // Without a player id, owner 1 matches nobody, so id 4 now counts as foreign. Id 2 has no owner
  // and stays.
  unknown_player.player_id.reset();
  EXPECT_EQ(ids(unknown_player, true), (std::vector<uint32_t>{2, 6}));
}

TEST(AccountIdText, TextIntegerOrNone) {
  EXPECT_EQ(account_id_text(object(1, 1, 0, 0, {{38, std::string("abc")}})), "abc");
  EXPECT_EQ(account_id_text(object(1, 1, 0, 0, {{38, int32_t{-5}}})), "-5");
  EXPECT_EQ(account_id_text(object(1, 1, 0, 0)), std::nullopt);
}

}  // namespace
}  // namespace qlm::app
