/*
 * Drives a World with hand-built server messages and checks what is left after them: updates
 * place, replace and remove tiles and objects, ticks give objects new targets and stats, and
 * world.update moves them to a time in milliseconds. Times are plain numbers passed in by the
 * tests, so a glide can be checked exactly at a chosen moment. Objects and the squares they occupy
 * are kept apart, which is why both are looked at after a change.
 */
#include "world/world.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "world/test_world.hpp"

namespace qlm::world {
namespace {

using testing::add_objects;
using testing::int_stat;
using testing::make_defs;
using testing::make_world;
using testing::new_object;
using testing::text_stat;

// Type 0x10 is static and occupies its square, 0x20 does neither, so a test picks the type by
// whether squares matter to it.
const char* kObjects = R"(
  <Object type="0x10" id="Rock"><Static/><OccupySquare/></Object>
  <Object type="0x20" id="Goblin"><Enemy/></Object>
)";

TEST(WorldCreate, SizesAndTheirLimits) {
  World world = make_world(3, 2, 77);
  EXPECT_EQ(world.ground_types, std::vector<uint16_t>(6, kUnknownGround));
  EXPECT_EQ(world.known, std::vector<uint8_t>(6, 0));
  EXPECT_EQ(world.name, "Test Map");
  EXPECT_EQ(world.ground_random_state, 77u);
  EXPECT_EQ(world.last_tick_id, -1);
  EXPECT_EQ(world.next_bullet_id, 1u);
  EXPECT_EQ(world.animation_random_state, 2654435769u);
  EXPECT_EQ(world.ground_speed_factor, 1.0);
  EXPECT_FALSE(world.player_id);
  EXPECT_GT(make_world(1, 1).serial, world.serial);

  // A 16-bit size above 32767 arrives sign-extended, negative: a map without squares.
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-32768, 10}}) {
    World empty = make_world(w, h);
    EXPECT_TRUE(empty.ground_types.empty());
    empty.set_tile(0, 0, 3);
    EXPECT_TRUE(empty.changed_squares.empty());
    add_objects(empty, make_defs("", kObjects), {new_object(1, 0x20, 0, 0)});
    EXPECT_FALSE(empty.move_object(1, 0, 0, {}));
  }

  // The limit holds for each side: 4096 × 4096 itself passes, while 4097 × 100 fails although it
  // has far fewer squares.
  EXPECT_TRUE(World::create(4096, 4096, "", 0).ok());
  base::Result<World> huge = World::create(4097, 100, "", 0);
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error().text, "map of 4097×100 squares is larger than the limit of 4096×4096");
}

TEST(WorldTiles, ChangedSquaresListEachChangeOnce) {
  World world = make_world(4, 4);
  world.set_tile(1, 2, 7);
  world.set_tile(1, 2, 7);
  world.set_tile(-1, 0, 7);
  world.set_tile(4, 0, 7);
  world.set_tile(1, 2, 0x10008);  // the low 16 bits: 8
  // Squares are numbered y * width + x, so (1, 2) on a map 4 wide is 9. It is listed twice, for 7
  // and then for 8; the repeated 7 and the two positions off the map add nothing.
  EXPECT_EQ(world.changed_squares, (std::vector<int32_t>{9, 9}));
  EXPECT_EQ(world.ground_types[9], 8);
  EXPECT_EQ(world.known[9], 1);
  EXPECT_EQ(world.ground_at(1, 2), 8);
  // Setting a square to 255 explicitly still makes it known.
  world.set_tile(0, 0, 255);
  EXPECT_EQ(world.known[0], 1);
  EXPECT_EQ(world.changed_squares.back(), 0);
}

TEST(WorldUpdate, AddsReplacesAndRemovesObjects) {
  const data::Definitions defs = make_defs("", kObjects);
  World world = make_world(10, 10);
  proto::server::Update update;
  // On a map 10 wide, (2, 3) is square 32; the tile at x = 20 is off the map and leaves no entry.
  update.tiles = {{2, 3, 5}, {20, 3, 5}};
  update.new_objects = {new_object(1, 0x10, 2.5f, 3.5f, {int_stat(1, 100), text_stat(31, "Rock")}),
                        new_object(2, 0x20, 4, 4), new_object(3, 0x20, 12, 4)};
  world.apply_update(update, defs, 1234);
  EXPECT_EQ(world.changed_squares, (std::vector<int32_t>{32}));
  ASSERT_EQ(world.objects.size(), 3u);
  const WorldObject& rock = world.objects.at(1);
  EXPECT_EQ(rock.type, 0x10);
  EXPECT_EQ(rock.x, 2.5);
  EXPECT_EQ(rock.target_y, 3.5);
  EXPECT_EQ(rock.status_time, 1234);
  EXPECT_EQ(rock.moving_until, kLongAgo);
  EXPECT_EQ(rock.attack_time, kLongAgo);
  EXPECT_EQ(rock.name(), "Rock");
  EXPECT_EQ(rock.stat_int(1), 100);
  // A stat is read back in the kind it was sent in: asking for the other kind gives nothing, not a
  // converted value.
  EXPECT_EQ(rock.stat_str(1), std::nullopt);
  EXPECT_EQ(rock.stat_int(31), std::nullopt);
  EXPECT_EQ(world.object_at(2, 3), &rock);
  EXPECT_EQ(world.occupant_type(2, 3), rock.type);
  EXPECT_EQ(world.object_at(4, 4), nullptr) << "only static objects occupy squares";
  EXPECT_EQ(world.occupant_type(4, 4), std::nullopt);

  // An object placed at no place is left out, and an earlier object of its id is gone.
  for (const auto& [x, y] :
       std::vector<std::pair<float, float>>{{NAN, 4}, {4, NAN}, {INFINITY, 4}, {4, -INFINITY}}) {
    SCOPED_TRACE(::testing::PrintToString(std::pair{x, y}));
    update = {};
    update.new_objects = {new_object(3, 0x20, 9.5f, 4)};
    world.apply_update(update, defs, 1500);
    ASSERT_TRUE(world.objects.contains(3));
    update.new_objects = {new_object(3, 0x20, x, y)};
    world.apply_update(update, defs, 1500);
    EXPECT_FALSE(world.objects.contains(3));
  }

  // The same id again replaces the object and its square.
  update = {};
  update.new_objects = {new_object(1, 0x10, 6.5f, 6.5f)};
  update.removed = {2, 99};
  world.apply_update(update, defs, 2000);
  EXPECT_EQ(world.object_at(2, 3), nullptr);
  EXPECT_EQ(world.object_at(6, 6), &world.objects.at(1));
  EXPECT_EQ(world.occupant_type(2, 3), std::nullopt);
  EXPECT_EQ(world.occupant_type(6, 6), 0x10) << "the replacement's type";
  // The replacement came without stats, and the 100 of the earlier object must not carry over.
  EXPECT_EQ(world.objects.at(1).stat_int(1), std::nullopt);
  EXPECT_FALSE(world.objects.contains(2));

  world.remove_object(1);
  EXPECT_EQ(world.object_at(6, 6), nullptr);
  EXPECT_EQ(world.occupant_type(6, 6), std::nullopt);
  EXPECT_TRUE(world.square_occupants.empty());
}

TEST(WorldUpdate, AnObjectOffTheMapStandsOnNoSquareUntilItGlidesIn) {
  const data::Definitions defs = make_defs("", kObjects);
  World world = make_world(10, 10);
  // 3e38 is a finite float and so is kept as a position, but it is far beyond any int: the map's
  // bounds have to be tested before it is turned into a square index.
  add_objects(world, defs, {new_object(3, 0x10, 12, 4.5f), new_object(4, 0x10, 3e38f, 4)}, 0);
  ASSERT_TRUE(world.objects.contains(3) && world.objects.contains(4));
  EXPECT_TRUE(world.square_occupants.empty());
  EXPECT_FALSE(world.move_object(3, 11, 4.5, defs));

  // The tick lasts 100 ms, so by 1000 the glide from 12 to 8.5 has ended, and the arrival gives
  // the object its square.
  world.apply_tick(proto::server::Tick{1, 100, {{3, 8.5f, 4.5f, {}}}}, 0);
  world.update(1000, 16, {}, defs);
  EXPECT_EQ(world.objects.at(3).x, 8.5);
  EXPECT_EQ(world.object_at(8, 4), &world.objects.at(3));
}

TEST(WorldUpdate, MoveObjectRefusesPositionsOffTheMap) {
  const data::Definitions defs = make_defs("", kObjects);
  World world = make_world(10, 10);
  add_objects(world, defs, {new_object(1, 0x10, 1.5f, 1.5f)});
  // Both axes run from 0 up to but not including 10. NaN fails every ordered comparison, so a
  // check that only asks whether a value is too low or too high would let it through.
  for (auto [x, y] : std::vector<std::pair<double, double>>{
           {-0.1, 1.0}, {1.0, -0.1}, {10.0, 1.0}, {1.0, 10.0}, {NAN, 1.0}, {1.0, NAN}}) {
    EXPECT_FALSE(world.move_object(1, x, y, defs));
  }
  EXPECT_FALSE(world.move_object(42, 1, 1, defs));
  EXPECT_EQ(world.objects.at(1).x, 1.5);
  EXPECT_TRUE(world.move_object(1, 9.99, 0, defs));
  EXPECT_EQ(world.object_at(9, 0), &world.objects.at(1));
  EXPECT_EQ(world.object_at(1, 1), nullptr);
}

TEST(WorldTick, GlidesTowardTheNewStatus) {
  const data::Definitions defs = make_defs("", kObjects);
  World world = make_world(20, 20);
  add_objects(world, defs, {new_object(2, 0x20, 4, 4), new_object(5, 0x20, 1, 1)}, 0);
  world.player_id = 5;

  proto::server::Tick tick{
      7,
      200,
      {proto::ObjectStatus{2, 6, 4, {int_stat(21, 9)}}, proto::ObjectStatus{5, 9, 9, {int_stat(22, 50)}},
       proto::ObjectStatus{77, 1, 1, {}}}};
  // No update has run yet, so 1000 stands as the time. Id 77 names no object and its status is
  // skipped.
  world.apply_tick(tick, 1000);
  EXPECT_EQ(world.last_tick_id, 7);
  const WorldObject& goblin = world.objects.at(2);
  EXPECT_EQ(goblin.status_time, 1000);
  // The glide lasts 1.3 times the tick: 200 ms give 260, and the 2 squares are spread over them.
  // The object counts as moving for 100 ms more, to 1360, whereas speed divides by the tick's own
  // 200.
  EXPECT_EQ(goblin.glide_duration, 260);
  EXPECT_DOUBLE_EQ(goblin.velocity_x, 2.0 / 260);
  EXPECT_EQ(goblin.velocity_y, 0);
  EXPECT_EQ(goblin.target_x, 6);
  EXPECT_EQ(goblin.moving_until, 1000 + 260 + 100);
  EXPECT_DOUBLE_EQ(goblin.speed, 2.0 / 200);
  EXPECT_EQ(goblin.stat_int(21), 9);
  // The player's own position is the client's: only its stats change.
  const WorldObject& me = world.objects.at(5);
  EXPECT_EQ(me.target_x, 1);
  EXPECT_EQ(me.stat_int(22), 50);

  // Half-way, a status repeating the target does not extend the glide's end.
  world.update(1130, 16, {}, defs);
  // 130 ms at 2 / 260 squares per ms make one square: 4 becomes 5.
  EXPECT_DOUBLE_EQ(goblin.x, 5);
  // Starting the glide's time again here would give 1130 + 260 + 100 = 1490.
  world.apply_tick({8, 200, {proto::ObjectStatus{2, 6, 4, {}}}}, 1130);
  EXPECT_EQ(goblin.moving_until, 1360);
  // Standing on the target already, the same status stops it counting as moving at once.
  world.update(1400, 16, {}, defs);
  EXPECT_EQ(goblin.x, 6);
  world.apply_tick({9, 200, {proto::ObjectStatus{2, 6, 4, {}}}}, 1400);
  EXPECT_EQ(goblin.moving_until, 1360);
  // The end becomes the earlier of the old one and the tick's time: 1360 stayed as it was at 1400,
  // while an end forced to 5000 is pulled back to 1400.
  world.objects.at(2).moving_until = 5000;
  world.apply_tick({10, 200, {proto::ObjectStatus{2, 6, 4, {}}}}, 1400);
  EXPECT_EQ(goblin.moving_until, 1400);
}

TEST(WorldTick, TimeZeroChangesStatsOnlyAndNowNeverPassesTheLastUpdate) {
  const data::Definitions defs = make_defs("", kObjects);
  World world = make_world(20, 20);
  add_objects(world, defs, {new_object(2, 0x20, 4, 4)});
  // A tick of zero length leaves no time to spread a move over, so its position is ignored while
  // its stats still count.
  world.apply_tick({1, 0, {proto::ObjectStatus{2, 8, 8, {int_stat(1, 3)}}}}, 100);
  EXPECT_EQ(world.objects.at(2).target_x, 4);
  EXPECT_EQ(world.objects.at(2).stat_int(1), 3);

  world.update(500, 16, {}, defs);
  // The tick is given 900, but the last update was at 500, so 500 is used and the 100 ms tick ends
  // the movement at 730.
  world.apply_tick({2, 100, {proto::ObjectStatus{2, 8, 8, {}}}}, 900);
  EXPECT_EQ(world.objects.at(2).status_time, 500);
  EXPECT_EQ(world.objects.at(2).moving_until, 500 + 130 + 100);
}

TEST(WorldStats, ARevisionPerChangeNeverSharedByAnotherState) {
  const data::Definitions defs = make_defs("", kObjects);
  World world = make_world(8, 8);
  add_objects(world, defs, {new_object(1, 0x20, 2, 2, {text_stat(31, "Tess"), int_stat(30, 4)}),
                            new_object(2, 0x20, 3, 3, {})});
  const uint64_t first = world.objects.at(1).revision;
  EXPECT_NE(first, 0u);
  EXPECT_EQ(world.objects.at(2).revision, 0u) << "no stats yet";

  const auto tick = [&](int32_t id, std::vector<proto::StatEntry> stats) {
    world.apply_tick({1, 0, {proto::ObjectStatus{id, 2, 2, proto::StatList(stats.begin(), stats.end())}}}, 100);
    return world.objects.at(uint32_t(id)).revision;
  };
  EXPECT_EQ(tick(1, {}), first);
  EXPECT_EQ(tick(1, {text_stat(31, "Tess"), int_stat(30, 4)}), first) << "the same values again";
  const uint64_t renamed = tick(1, {text_stat(31, "Bo")});
  EXPECT_GT(renamed, first);
  EXPECT_GT(tick(1, {int_stat(30, 5)}), renamed);
  // The stat is new even though its value is 0: missing and zero are different states.
  EXPECT_GT(tick(1, {int_stat(29, 0)}), renamed) << "a stat met for the first time";
  EXPECT_EQ(world.objects.at(1).stat_str(31), "Bo");

  // An object replaced under its id starts from a revision no earlier state of it had.
  const uint64_t before = world.objects.at(1).revision;
  add_objects(world, defs, {new_object(1, 0x20, 2, 2, {text_stat(31, "Tess")})});
  // Starting again from zero could give two states of id 1 the same revision, and whoever compares
  // revisions would miss the change.
  EXPECT_GT(world.objects.at(1).revision, before);
}

TEST(WorldOwnership, ForeignOwnedNeedsAnIntegerOwner) {
  const data::Definitions defs = make_defs("", kObjects);
  World world = make_world(20, 20);
  // The owner is stat 143: none on object 1, 5 on object 2, 6 on object 3, and the text "5" on
  // object 4, which does not count as an owner.
  add_objects(
      world, defs,
      {new_object(1, 0x20, 1, 1), new_object(2, 0x20, 1, 1, {int_stat(143, 5)}),
       new_object(3, 0x20, 1, 1, {int_stat(143, 6)}), new_object(4, 0x20, 1, 1, {text_stat(143, "5")})});
  EXPECT_FALSE(world.is_foreign_owned(1));
  EXPECT_TRUE(world.is_foreign_owned(2)) << "any owner counts while the player is unknown";
  EXPECT_FALSE(world.is_foreign_owned(4));
  EXPECT_FALSE(world.is_foreign_owned(99));
  world.player_id = 5;
  EXPECT_FALSE(world.is_foreign_owned(2));
  EXPECT_TRUE(world.is_foreign_owned(3));
  // The player's id can be known before its object arrives; until then there is no player to
  // return.
  EXPECT_EQ(world.player(), nullptr);
  add_objects(world, defs, {new_object(5, 0x20, 1, 1)});
  EXPECT_EQ(world.player(), &world.objects.at(5));
}

}  // namespace
}  // namespace qlm::world
