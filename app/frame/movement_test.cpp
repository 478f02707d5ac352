// Movement input from keys, the --walk-to route, the --mouse-script replay and the --hold
// schedule, replayed against a clock the test sets.

#include <gtest/gtest.h>

#include <cmath>

#include "frame/frame_fixture.hpp"
#include "frame/movement.hpp"

namespace qlm::app {
namespace {

using testing::FrameFixture;

// A step includes its start and excludes its end: at 999 the first KeyW is current, at 1000 the
// wait is. The durations add up to 2500, so at 2500 nothing is current, and neither is anything
// before 0.
TEST(HoldSchedule, TheCurrentStepByElapsedTime) {
  const HoldStep steps[] = {{key::KeyW, 1000}, {kHoldWaitKey, 500}, {key::KeyW, 1000}};
  const struct {
    int64_t t;
    std::optional<KeyIndex> key;
  } cases[] = {{-1, std::nullopt},   {0, key::KeyW},    {999, key::KeyW},  {1000, kHoldWaitKey},
               {1499, kHoldWaitKey}, {1500, key::KeyW}, {2499, key::KeyW}, {2500, std::nullopt}};
  for (const auto& c : cases) {
    const std::optional<HoldStep> step = current_hold_step(steps, c.t);
    EXPECT_EQ(step ? std::optional(step->key) : std::nullopt, c.key) << "at " << c.t;
  }
}

struct MovementTest : FrameFixture {};

// Relies on the fixture's default bindings: A and D for left and right, E for turning right and Z
// for the camera reset.
TEST_F(MovementTest, KeySetsArrowsRotationAndReset) {
  app.held_keys = {key::KeyA, key::KeyD, key::ArrowUp};
  MoveInput input = step_movement_input(app, 10);
  EXPECT_EQ(input.move_x, 0) << "left and right together";
  EXPECT_EQ(input.move_y, -1) << "the arrows always move";

  // Row 0 of the key table is the move-up row.
  app.settings.keys[0] = KEY_NONE;  // moveUp unbound: its arrow still moves
  app.held_keys = {key::ArrowUp, key::KeyA, key::KeyE, key::KeyZ};
  input = step_movement_input(app, 20);
  EXPECT_EQ(input.move_x, -1);
  EXPECT_EQ(input.move_y, -1);
  EXPECT_EQ(input.rotation, 1);
  EXPECT_TRUE(input.reset_camera);

  app.settings.allowRotation = false;
  input = step_movement_input(app, 30);
  EXPECT_EQ(input.rotation, 0);
  EXPECT_TRUE(input.reset_camera) << "reset still works without rotation";
}

// Frames come every 100 ms from 200, and the first of them starts the clock. The steps therefore
// begin at 200, 1200, 1700 and 2700, and the last ends at 3000.
TEST_F(MovementTest, HoldStepsPressOnceAndCountAsHeldForTheirDuration) {
  app.hold_schedule = {{key::KeyW, 1000}, {kHoldWaitKey, 500}, {key::KeyW, 1000}, {kHoldFireKey, 300}};
  const KeyIndex w[] = {key::KeyW};

  step_movement_input(app, 50);
  EXPECT_FALSE(app.script_start_ms) << "the clock waits for the player in the world";
  enter_game(100);
  std::vector<std::pair<uint32_t, KeyIndex>> presses;
  std::vector<uint32_t> held_times;
  // Running on to 3200 passes the end of the schedule, which is where last_hold_key is reset.
  for (uint32_t now = 200; now <= 3200; now += 100) {
    const MoveInput input = step_movement_input(app, now);
    // The list is emptied on every frame, so each press is recorded with the frame that raised it
    // and a repeated one would show.
    for (const KeyIndex k : std::exchange(app.pressed_keys, {})) presses.emplace_back(now, k);
    if (is_key_held(app, w, now)) held_times.push_back(now);
    // The key sets come before the clock starts, so a step walks from its second frame on.
    if (now == 300 || now == 1800) {
      EXPECT_EQ(input.move_y, -1) << now;
    }
    if (now == 1300) {
      EXPECT_EQ(input.move_y, 0) << "the waiting step moves nothing";
    }
    // The fire step is evaluated after the clock, so it covers exactly the frames from 2700 to
    // 2900.
    EXPECT_EQ(input.scripted_fire, now >= 2700 && now < 3000) << now;
    EXPECT_EQ(input.fire_held, input.scripted_fire) << now;
  }
  EXPECT_EQ(app.script_start_ms, 200);
  const std::vector<std::pair<uint32_t, KeyIndex>> expected = {
      {200, key::KeyW}, {1200, kHoldWaitKey}, {1700, key::KeyW}, {2700, kHoldFireKey}};
  EXPECT_EQ(presses, expected);
  // is_key_held is asked after the step, when the clock already runs, so 200 itself counts. The
  // frames are 200 to 1100 and 1700 to 2600.
  EXPECT_EQ(held_times.front(), 200u);
  EXPECT_EQ(held_times.size(), 20u) << "10 frames in each of the two KeyW steps";
  EXPECT_EQ(app.last_hold_key, KEY_NONE) << "after the last step";
}

TEST_F(MovementTest, MouseScriptStartsOnTheMainMenuAndFiresInOrder) {
  app.mouse_script = {{0, MouseScriptEvent::Kind::Move, 5, 6},
                      {100, MouseScriptEvent::Kind::Down, 10, 20},
                      {100, MouseScriptEvent::Kind::Up, 11, 21},
                      {400, MouseScriptEvent::Kind::Move, 30, 40}};
  // There is no session in this test, so the screen alone decides whether the clock starts.
  app.menu.screen = Screen::SignIn;
  step_movement_input(app, 1000);
  EXPECT_FALSE(app.script_start_ms) << "only the main menu or the character screen start it";
  app.menu.screen = Screen::MainMenu;
  step_movement_input(app, 1010);
  // Script times count from here: frame 1250 is at 240, past both entries of time 100, and frame
  // 1410 is at exactly 400, which is already due.
  EXPECT_EQ(app.script_start_ms, 1010);
  EXPECT_EQ(app.pointer, (Point2d{5, 6}));
  // The Move entry has fired but only shifts the pointer; Down and Up are what queue clicks.
  EXPECT_TRUE(app.clicks.empty());
  step_movement_input(app, 1250);  // a slow frame: both entries of time 100 fire, in order
  EXPECT_EQ(app.clicks,
            (std::vector<QueuedClick>{{QueuedClick::kPress, 10, 20}, {QueuedClick::kRelease, 11, 21}}));
  EXPECT_EQ(app.pointer, (Point2d{11, 21}));
  step_movement_input(app, 1410);
  EXPECT_EQ(app.pointer, (Point2d{30, 40}));
  EXPECT_TRUE(app.mouse_script.empty());
}

// Walks the player like the world would: along the input's direction turned by the camera.
void walk(world::WorldObject& player, const MoveInput& input, double camera_angle, double step) {
  // Without this return, atan2(0, 0) would give 0 and a player with no input would drift along the
  // camera angle.
  if (input.move_x == 0 && input.move_y == 0) return;
  const double a = std::atan2(input.move_y, input.move_x) + camera_angle;
  player.x += std::cos(a) * step;
  player.y += std::sin(a) * step;
}

TEST_F(MovementTest, WalkToReachesEachWaypointWithinTheTolerance) {
  enter_game();
  // The camera is turned on purpose: if walk_route did not take the angle off, walk would lead the
  // player away from the straight line.
  app.session->camera_angle = 0.8;
  player().x = 10.5, player().y = 10.5;
  app.walk_to_target = Point2d{10.55, 10.5};  // already within 0.15: skipped without moving
  app.walk_to_waypoints = {{13.5, 12.0}, {9.0, 12.0}};
  // The distance is 0.05, so this call only moves on to the first waypoint and leaves the input at
  // 0.
  const MoveInput first = step_movement_input(app, 10);
  EXPECT_EQ(first.move_x, 0);
  EXPECT_EQ(app.walk_to_target, (Point2d{13.5, 12.0}));

  std::vector<Point2d> reached;
  // The legs are about 3.4 and 4.5 long, some 80 steps of 0.1 in all, so the limit of 400 only
  // stops a route that never arrives. A step is shorter than the tolerance of 0.15, so the player
  // cannot jump over a target.
  for (uint32_t frame = 0; frame < 400 && app.walk_to_target; ++frame) {
    const Point2d target = *app.walk_to_target;
    const MoveInput input = step_movement_input(app, 20 + frame * 16);
    // A target that changed during the call was reached in it. That frame carries no steering, so
    // the player is not moved.
    if (app.walk_to_target != target) {
      reached.push_back({player().x, player().y});
      EXPECT_LT(std::hypot(player().x - target.x, player().y - target.y), 0.15);
      continue;
    }
    EXPECT_NEAR(std::hypot(input.move_x, input.move_y), 1.0, 1e-12);
    walk(player(), input, app.session->camera_angle, 0.1);
  }
  // Only the two waypoints count, as the initial target was dropped before the loop.
  EXPECT_EQ(reached.size(), 2u);
  EXPECT_FALSE(app.walk_to_target);
  app.held_keys = {key::KeyD};
  EXPECT_EQ(step_movement_input(app, 9000).move_x, 1) << "after the route the keys move again";
}

TEST_F(MovementTest, WalkToWaitsWhileAChangeOfWorldClearsTheWorld) {
  enter_game();
  // The session stays while its world is gone: walk_route must return before it reads the world,
  // and must keep the target.
  app.session->world.reset();  // the new world's map information has not come yet
  app.walk_to_target = Point2d{20, 20};
  EXPECT_EQ(step_movement_input(app, 10).move_x, 0);
  EXPECT_EQ(app.walk_to_target, (Point2d{20, 20}));
}

// Lifts the conditions one by one: first the lines, then the count of world changes. Only when
// both are met does the route steer.
TEST_F(MovementTest, WalkToWaitsForTheSayLinesAndAChangeOfWorld) {
  enter_game();
  app.say_given = true;
  app.say_lines = {"hello"};
  app.walk_to_target = Point2d{20, 20};
  EXPECT_EQ(step_movement_input(app, 10).move_x, 0);
  app.say_lines.clear();
  EXPECT_EQ(step_movement_input(app, 20).move_x, 0) << "no change of world yet";
  app.session->world_changes = 1;
  // Only a nonzero value is asked for, as the exact one depends on where the fixture puts the
  // player and the camera.
  EXPECT_NE(step_movement_input(app, 30).move_x, 0);
}

TEST_F(MovementTest, WalkToWaitsWhileAChangeOfWorldHasNoMapYet) {
  enter_game();
  app.walk_to_target = Point2d{20, 20};
  // say_given is not set here, so route_may_run agrees and the test of the world in walk_route is
  // what holds the route back.
  app.session->world.reset();
  EXPECT_EQ(step_movement_input(app, 10).move_x, 0);
  EXPECT_EQ(app.walk_to_target, (Point2d{20, 20})) << "the route goes on in the next map";
}

TEST_F(MovementTest, HeldKeysIncludeTheCurrentHoldStep) {
  // The step of duration 0 is passed over. With the clock started at 900, time 1000 is 100 into
  // KeyW, 1600 is 200 into the fire step, and 5900 is past the total of 1500.
  app.hold_schedule = {{key::KeyW, 500}, {kHoldWaitKey, 0}, {kHoldFireKey, 1000}};
  const KeyIndex w[] = {key::KeyW}, fire[] = {kHoldFireKey}, either[] = {key::KeyA, kHoldFireKey};
  EXPECT_FALSE(is_key_held(app, w, 1000)) << "the script clock has not started";
  app.script_start_ms = 900;
  EXPECT_TRUE(is_key_held(app, w, 1000));
  EXPECT_FALSE(is_key_held(app, fire, 1000));
  EXPECT_FALSE(is_key_held(app, w, 1600));
  EXPECT_TRUE(is_key_held(app, either, 1600));
  EXPECT_FALSE(is_key_held(app, either, 5900));
  // A key that is really held counts even after the schedule has ended.
  app.held_keys.insert(key::KeyA);
  EXPECT_TRUE(is_key_held(app, either, 5900));
}

}  // namespace
}  // namespace qlm::app
