/*
 * Runs the player's walk, the ground speed, collisions, gliding objects and animations on a 16 by
 * 16 map of grass. The fixture builds a new world for each test, while the definitions are built
 * once and shared. A test lays special ground or objects, calls the step with chosen times, and
 * compares positions and state with values worked out by hand. World::update only reads the ground
 * factor, so the sinking test calls update_ground_speed itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "world/test_world.hpp"
#include "world/world.hpp"

namespace qlm::world {
namespace {

using testing::add_objects;
using testing::fill;
using testing::int_stat;
using testing::make_defs;
using testing::make_world;
using testing::new_object;

constexpr int32_t kGrass = 1, kWater = 2, kSand = 3, kBelt = 4, kMud = 6;
constexpr int32_t kPlayerType = 0x100, kRock = 0x10, kPillar = 0x11, kTorch = 0x12, kBanner = 0x13,
                  kFlicker = 0x14;

const data::Definitions& defs() {
  static const data::Definitions d = make_defs(
      R"(<Ground type="1" id="Grass"/>
         <Ground type="2" id="Water"><NoWalk/></Ground>
         <Ground type="3" id="Sand"><Sinking/></Ground>
         <Ground type="4" id="Belt"><Push/><Animate dx="1" dy="-2">Flow</Animate></Ground>
         <Ground type="6" id="Mud"><Speed>0.5</Speed></Ground>)",
      R"(<Object type="0x100" id="Wizard"><Player/></Object>
         <Object type="0x10" id="Rock"><Static/><OccupySquare/></Object>
         <Object type="0x11" id="Pillar"><Static/><FullOccupy/></Object>
         <Object type="0x12" id="Torch"><Animation prob="1" period="0.1"><Frame time="0.01"/></Animation></Object>
         <Object type="0x13" id="Banner"><Animation sync="true" period="1"><Frame time="0.6"/><Frame time="0.2"/></Animation></Object>
         <Object type="0x14" id="Flicker"><Animation period="-1"><Frame time="0.01"/></Animation>
           <Animation period="-2"><Frame time="0"/></Animation></Object>)");
  return d;
}

struct MovementTest : ::testing::Test {
  World world = make_world(16, 16);
  void SetUp() override { fill(world, kGrass); }

  WorldObject& place_player(double x, double y, std::vector<proto::StatEntry> stats = {}) {
    add_objects(world, defs(), {new_object(7, kPlayerType, float(x), float(y), std::move(stats))});
    world.player_id = 7;
    return world.objects.at(7);
  }
  // The condition bits span two 32-bit stats, low half first. Both are overwritten, so a condition
  // set earlier does not linger.
  void set_conditions(ConditionEffect effect) {
    const uint64_t bit = condition_bit(effect);
    world.objects.at(7).stats[stat::kConditions] = static_cast<int32_t>(bit & 0xFFFFFFFF);
    world.objects.at(7).stats[stat::kConditions2] = static_cast<int32_t>(bit >> 32);
  }
  // The time stays at 1000 from call to call: the player's own move depends on step, not on the
  // clock.
  std::optional<std::pair<double, double>> walk(double x, double y, int32_t step = 10, double camera = 0) {
    return world.update(1000, step, WalkInput{x, y, camera}, defs());
  }
};

TEST_F(MovementTest, SpeedFromStatConditionsAndGround) {
  WorldObject& me = place_player(5.5, 5.5, {int_stat(stat::kSpeed, 75)});
  auto moved = walk(1, 0, 10);
  ASSERT_TRUE(moved);
  EXPECT_DOUBLE_EQ(moved->first, 5.5 + 10 * (0.004 + (0.0096 - 0.004)));
  EXPECT_EQ(me.x, moved->first);
  EXPECT_EQ(me.moving, 1);
  EXPECT_DOUBLE_EQ(me.speed, 0.0096);
  EXPECT_EQ(me.facing, 0);

  me.x = me.y = 5.5;
  set_conditions(ConditionEffect::Slowed);
  moved = walk(1, 0, 10);
  EXPECT_DOUBLE_EQ(moved->first, 5.5 + 10 * 0.004);

  me.x = me.y = 5.5;
  set_conditions(ConditionEffect::NinjaSpeedy);
  moved = walk(0, 1, 10);
  EXPECT_DOUBLE_EQ(moved->second, 5.5 + 10 * 0.0096 * 1.35);

  // Diagonal input is not faster.
  me.x = me.y = 5.5;
  set_conditions(ConditionEffect::Nothing);
  moved = walk(1, 1, 10);
  EXPECT_NEAR(std::hypot(moved->first - 5.5, moved->second - 5.5), 0.096, 1e-12);

  me.x = me.y = 5.5;
  // Set by hand, as walk does not work it out from the ground; 10 * 0.0096 * 0.5 = 0.048.
  world.ground_speed_factor = 0.5;
  moved = walk(-1, 0, 10);
  EXPECT_DOUBLE_EQ(moved->first, 5.5 - 0.048);
}

TEST_F(MovementTest, SinkingGroundSlowsStepByStep) {
  world.set_tile(5, 5, kSand);
  world.set_tile(6, 5, kMud);
  WorldObject& me = place_player(5.5, 5.5);
  struct Case {
    int moves;
    double factor;
  };
  int done = 0;
  // The moves are totals, not additions: the second case makes eight more calls. Level 1 gives 0.9
  // * 17 / 18 + 0.1 = 0.95, level 9 gives 0.55, and the last case shows the level staying at 18.
  for (const Case& c : {Case{1, 0.95}, Case{9, 0.55}, Case{18, 0.1}, Case{25, 0.1}}) {
    for (; done < c.moves; ++done) world.update_ground_speed(defs());
    SCOPED_TRACE(c.moves);
    EXPECT_NEAR(world.ground_speed_factor, c.factor, 1e-12);
  }
  EXPECT_EQ(world.sink_level, 18);
  me.x = 6.5;  // plain ground of its own speed restores at once
  world.update_ground_speed(defs());
  EXPECT_EQ(world.ground_speed_factor, 0.5);
  EXPECT_EQ(world.sink_level, 0);
  me.x = 20;  // off the map
  world.update_ground_speed(defs());
  EXPECT_EQ(world.ground_speed_factor, 1.0);
}

TEST_F(MovementTest, IdleAndPushed) {
  WorldObject& me = place_player(5.5, 5.5);
  me.moving = 1;
  EXPECT_FALSE(walk(0, 0));
  EXPECT_EQ(me.moving, 0);
  EXPECT_EQ(me.x, 5.5);

  world.set_tile(5, 5, kBelt);
  // No input, so the belt alone moves the player, against the signs of its dx and dy: 100 * 1 /
  // 1000 west and 100 * 2 / 1000 south.
  auto moved = walk(0, 0, 100);
  ASSERT_TRUE(moved);
  EXPECT_DOUBLE_EQ(moved->first, 5.5 - 0.1);
  EXPECT_DOUBLE_EQ(moved->second, 5.5 + 0.2);
}

TEST_F(MovementTest, PausedParalyzedAndPetrified) {
  WorldObject& me = place_player(5.5, 5.5);
  set_conditions(ConditionEffect::Paused);
  // Values an unpaused walk east would change: moving to 1 and facing to 0.
  me.moving = 0;
  me.facing = 1;
  EXPECT_FALSE(walk(1, 0));
  EXPECT_EQ(me.moving, 0);
  EXPECT_EQ(me.facing, 1);
  EXPECT_EQ(me.x, 5.5);
  for (ConditionEffect e : {ConditionEffect::Paralyzed, ConditionEffect::Petrify}) {
    set_conditions(e);
    me.moving = 0;
    // Nothing is returned as the position held, yet the walk still turns the player and marks it
    // moving.
    EXPECT_FALSE(walk(0, 1));
    EXPECT_EQ(me.moving, 1);
    EXPECT_EQ(me.x, 5.5);
    EXPECT_EQ(me.y, 5.5);
    EXPECT_DOUBLE_EQ(me.facing, std::numbers::pi / 2);
  }
}

TEST_F(MovementTest, ConfusionSwapsAndNegatesBeforeTheCamera) {
  WorldObject& me = place_player(5.5, 5.5);
  set_conditions(ConditionEffect::Confused);
  auto moved = walk(1, 0, 10);  // moves as (0, -1): north
  ASSERT_TRUE(moved);
  EXPECT_NEAR(moved->first, 5.5, 1e-12);
  // No speed stat, so the base speed alone: 10 * 0.004.
  EXPECT_DOUBLE_EQ(moved->second, 5.5 - 0.04);
  me.x = me.y = 5.5;
  // Turning by the camera first would give (0, 1), and the confusion then (-1, 0): west.
  moved = walk(1, 0, 10, std::numbers::pi / 2);  // then turned by the camera: east
  EXPECT_DOUBLE_EQ(moved->first, 5.5 + 0.04);
  EXPECT_NEAR(moved->second, 5.5, 1e-12);
}

TEST_F(MovementTest, StopsShortOfABlockedSquare) {
  world.set_tile(7, 5, kWater);
  struct Case {
    double from, expected;
  };
  // Two starts short of the stop at 6.99 reach it; the third is already past it and holds instead
  // of going back.
  for (const Case& c : {Case{6.95, 6.99}, Case{6.985, 6.99}, Case{6.995, 6.995}}) {
    SCOPED_TRACE(c.from);
    const auto [x, y] = world.resolve_move(c.from, 5.5, c.from + 0.06, 5.5, defs());
    EXPECT_DOUBLE_EQ(x, c.expected);
    EXPECT_EQ(y, 5.5);
  }
  // Through the update, long steps go in sub-steps and end at the same place.
  place_player(5.5, 5.5);
  auto moved = walk(1, 0, 200);  // 0.8 squares
  ASSERT_TRUE(moved);
  EXPECT_DOUBLE_EQ(moved->first, 6.3);
  // 0.8 more would be 7.1; the second sub-step, from 6.7, is cut at the water.
  moved = walk(1, 0, 200);
  EXPECT_DOUBLE_EQ(moved->first, 6.99);
  EXPECT_FALSE(walk(1, 0, 200)) << "no further";
}

TEST_F(MovementTest, SlidesAlongAWallWhenMovingDiagonally) {
  world.set_tile(7, 5, kWater);
  // y stays within one half square, so only x is cut and y keeps its full step.
  const auto [x, y] = world.resolve_move(6.95, 5.6, 7.05, 5.65, defs());
  EXPECT_DOUBLE_EQ(x, 6.99);
  EXPECT_EQ(y, 5.65);
}

TEST_F(MovementTest, StepsInsideOneHalfSquareAreNeverTested) {
  World unknown = make_world(16, 16);  // no square known: every tested move fails
  auto [x, y] = unknown.resolve_move(5.1, 5.1, 5.3, 5.2, defs());
  EXPECT_EQ(x, 5.3);
  EXPECT_EQ(y, 5.2);
  EXPECT_FALSE(unknown.can_move(5.1, 5.1, 5.3, 5.2, defs()));
  std::tie(x, y) = unknown.resolve_move(5.5, 5.1, 5.6, 5.1, defs());  // from a half line: crossing
  // The line left is 5.5 itself, in the middle of a square, so the stop is the start.
  EXPECT_EQ(x, 5.5);
}

TEST_F(MovementTest, OccupiedSquares) {
  add_objects(world, defs(), {new_object(1, kRock, 8.5f, 5.5f), new_object(2, kPillar, 5.5f, 9.5f)});
  EXPECT_FALSE(world.can_move(7.9, 5.5, 8.1, 5.5, defs())) << "an OccupySquare object refuses its square";
  // The upper half of square 7 touches the rock's square, but only a FullOccupy object would
  // refuse that.
  EXPECT_TRUE(world.can_move(7.6, 5.5, 7.9, 5.5, defs()));
  // A FullOccupy object also blocks the nearest half of each neighbouring square.
  EXPECT_FALSE(world.can_move(5.5, 7.5, 5.5, 8.7, defs()));
  EXPECT_TRUE(world.can_move(5.5, 7.5, 5.5, 8.3, defs()));
  // (5.7, 8.7) and (4.7, 9.7) are free; only (5.7, 9.7) meets the pillar.
  EXPECT_FALSE(world.can_move(4.5, 7.5, 4.7, 8.7, defs())) << "diagonal neighbour";
  EXPECT_TRUE(world.is_blocked(5.2, 9.9, defs()));
  EXPECT_TRUE(world.is_blocked(-1, 3, defs()));
  EXPECT_FALSE(world.is_blocked(8.5, 5.5, defs())) << "OccupySquare alone blocks no neighbour";
}

TEST_F(MovementTest, PositionsOffTheMapAreRefused) {
  WorldObject& me = place_player(0.05, 5.5);
  EXPECT_FALSE(walk(-1, 0, 25)) << "the step stays in its half square, untested, and move_object refuses it";
  // place_player narrows to float, so the position kept is 0.05f and not 0.05.
  EXPECT_EQ(me.x, 0.05f);
}

TEST_F(MovementTest, OtherObjectsGlideAndFollowTheirMovingTime) {
  add_objects(world, defs(), {new_object(3, kPlayerType, 2, 2)});
  WorldObject& other = world.objects.at(3);
  world.apply_tick({1, 100, {proto::ObjectStatus{3, 3.3f, 2, {}}}}, 0);
  // With no player in the world, update does no more than the walk over the objects.
  world.update(65, 16, {}, defs());
  EXPECT_NEAR(other.x, 2.65, 1e-6);
  EXPECT_EQ(other.moving, 1);
  EXPECT_EQ(other.facing, 0);
  world.update(500, 16, {}, defs());
  // Exact, since the end of a glide assigns the target instead of computing it.
  EXPECT_EQ(other.x, 3.3f);
  EXPECT_EQ(other.velocity_x, 0);
  EXPECT_EQ(other.moving, 0);
}

TEST_F(MovementTest, AnimationThatHasPassedEndsInTheFrameItStarted) {
  add_objects(world, defs(), {new_object(4, kTorch, 3, 3)});
  WorldObject& torch = world.objects.at(4);
  world.update(0, 16, {}, defs());
  ASSERT_EQ(torch.animation.next_starts.size(), 1u);
  const int32_t start = torch.animation.next_starts[0];
  // A period of 100 plus a draw of up to 200, from time 0.
  EXPECT_GE(start, 100);
  EXPECT_LT(start, 300);
  EXPECT_FALSE(torch.animation.shown);

  world.update(start + 5, 16, {}, defs());
  ASSERT_TRUE(torch.animation.playing);
  EXPECT_TRUE(torch.animation.shown);
  EXPECT_EQ(torch.animation.playing->frame_start, start);
  EXPECT_EQ(torch.animation.next_starts[0], start + 5 + 100);

  // Long after its next start: it starts, runs through its only frame, and ends at once.
  world.update(10000, 16, {}, defs());
  EXPECT_FALSE(torch.animation.playing);
  EXPECT_FALSE(torch.animation.shown);
  EXPECT_EQ(torch.animation.next_starts[0], 10100);
}

TEST_F(MovementTest, SyncedAnimationsKeepToThePeriod) {
  add_objects(world, defs(), {new_object(5, kBanner, 3, 3)});
  WorldObject& banner = world.objects.at(5);
  // The first sight of the banner schedules it at 2000, already past, so it plays at once, 500
  // into a first frame of 600.
  world.update(2500, 16, {}, defs());
  EXPECT_EQ(banner.animation.next_starts[0], 3000);
  ASSERT_TRUE(banner.animation.playing);
  EXPECT_EQ(banner.animation.playing->frame_start, 2000);
  EXPECT_EQ(banner.animation.shown_frame, 0u);
  world.update(2700, 16, {}, defs());
  EXPECT_EQ(banner.animation.shown_frame, 1u);
  EXPECT_EQ(banner.animation.playing->frame_start, 2600);
  // The second frame ended at 2800 and the next start is 3000, so nothing shows between.
  world.update(2900, 16, {}, defs());
  EXPECT_FALSE(banner.animation.shown);
}

TEST_F(MovementTest, AnimationsWithNegativePeriodsStartOncePerFrame) {
  // Each start sets the next one into the past again; without a bound the step would never end.
  add_objects(world, defs(), {new_object(6, kFlicker, 3, 3)});
  WorldObject& flicker = world.objects.at(6);
  world.update(0, 16, {}, defs());
  world.update(5000, 16, {}, defs());
  EXPECT_FALSE(flicker.animation.shown);
  EXPECT_FALSE(flicker.animation.playing);
  // Each started once in the second update: 5000 - 1000 and 5000 - 2000.
  EXPECT_EQ(flicker.animation.next_starts, (std::vector<int32_t>{4000, 3000}));
}

}  // namespace
}  // namespace qlm::world
