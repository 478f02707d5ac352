/*
 * Puts shots into a small World, advances it with tick, and compares the returned events, the
 * impact records and the surviving projectiles with values worked out by hand. The fixture
 * supplies a fresh map for each test, one shared set of definitions, and helpers that add objects
 * and straight shots. Events are what a shot makes the client report, while impacts record strikes
 * even when no report is due, so several tests check both. The last tests cover damage from the
 * ground and the creation of weapon and ability shots, whose rolls follow from the map's seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "world/random.hpp"
#include "world/test_world.hpp"
#include "world/world.hpp"

namespace qlm::world {
namespace {

using std::numbers::pi;
using testing::add_objects;
using testing::fill;
using testing::int_stat;
using testing::make_defs;
using testing::make_world;
using testing::new_object;

// These numbers and the object types below must match the type attributes in projectile_defs,
// because tiles and objects find their definitions by them.
constexpr int32_t kFloor = 1, kLavaFloor = 5;
constexpr uint16_t kWizard = 0x100, kGoblin = 0x200, kTotem = 0x201, kWand = 0x300, kBrokenWand = 0x301,
                   kEmptyRateWand = 0x302, kTome = 0x303, kWall = 0x400, kShelter = 0x401, kLancer = 0x500,
                   kBlinker = 0x501;

// Parsed on the first call and then shared by all tests, so a changed value here can shift the
// expected numbers of several tests at once. Projectile 1 of the Lancer has lifetime 0 and speed
// 0, which lets a test place a shot exactly where it should strike.
const data::Definitions& projectile_defs() {
  static const data::Definitions d = make_defs(
      R"(<Ground type="1" id="Grass"/>
         <Ground type="5" id="Lava"><MinDamage>10</MinDamage><MaxDamage>20</MaxDamage></Ground>)",
      R"(<Object type="0x100" id="Wizard"><Player/></Object>
         <Object type="0x200" id="Goblin"><Enemy/><Defense>5</Defense>
           <Projectile id="0"><ObjectId>Spit</ObjectId><LifetimeMS>1000</LifetimeMS><Speed>100</Speed><Damage>30</Damage></Projectile>
         </Object>
         <Object type="0x201" id="Totem"><Enemy/><Static/><EnemyOccupySquare/></Object>
         <Object type="0x300" id="Wand"><Class>Equipment</Class><NumProjectiles>3</NumProjectiles><ArcGap>10</ArcGap>
           <RateOfFire>1</RateOfFire>
           <Projectile id="0"><ObjectId>Bolt</ObjectId><LifetimeMS>500</LifetimeMS><Speed>100</Speed>
             <MinDamage>10</MinDamage><MaxDamage>20</MaxDamage></Projectile>
         </Object>
         <Object type="0x301" id="Broken Wand"><RateOfFire>fast</RateOfFire>
           <Projectile id="0"><LifetimeMS>500</LifetimeMS><Damage>10</Damage></Projectile></Object>
         <Object type="0x302" id="Empty Wand"><RateOfFire></RateOfFire>
           <Projectile id="0"><LifetimeMS>500</LifetimeMS><Damage>10</Damage></Projectile></Object>
         <Object type="0x303" id="Tome"><Class>Character</Class>
           <Projectile id="0"><LifetimeMS>500</LifetimeMS><Speed>100</Speed><Damage>40</Damage></Projectile></Object>
         <Object type="0x400" id="Wall"><Static/><OccupySquare/></Object>
         <Object type="0x401" id="Shelter"><Static/><ProtectFromGroundDamage/></Object>
         <Object type="0x500" id="Lancer"><Enemy/>
           <Projectile id="0"><LifetimeMS>1000</LifetimeMS><Speed>100</Speed><Damage>5</Damage><MultiHit/></Projectile>
           <Projectile id="1"><LifetimeMS>0</LifetimeMS><Speed>0</Speed><Damage>5</Damage></Projectile></Object>
         <Object type="0x501" id="Blinker"><Enemy/>
           <Projectile id="0"><LifetimeMS>0</LifetimeMS><Speed>10</Speed><Damage>5</Damage></Projectile></Object>)");
  return d;
}

constexpr uint32_t kMe = 7;

struct ProjectileTest : ::testing::Test {
  // The third argument seeds the generator behind damage rolls. With seed 1 the states run 16807,
  // 282475249, 1622650073, and the expected damages are derived from these.
  World world = make_world(20, 20, 1);
  void SetUp() override {
    fill(world, kFloor);
    // Only the id is set here. The player's object is absent until a test adds it, and shots owned
    // by kMe work without it.
    world.player_id = kMe;
  }
  // The returned reference points into world.objects, and tests go on using it after further adds
  // and ticks, so the container must not move its elements. The at() call throws if the object was
  // not taken in.
  WorldObject& add(uint32_t id, uint16_t type, float x, float y, std::vector<proto::StatEntry> stats = {}) {
    add_objects(world, projectile_defs(), {new_object(int32_t(id), type, x, y, std::move(stats))});
    return world.objects.at(id);
  }
  // A shot of `owner` along +x from (x, y) at time 0.
  void shoot(uint32_t owner, uint16_t type, double x, double y, bool enemy, int32_t bullet = 1,
             int32_t projectile_id = 0, int32_t damage = 30) {
    // Start time 0 makes the time given to tick equal to the shot's age, and speed 100 covers one
    // square in 100 ms. The damage passed here is the one that counts, not the range in the
    // definition: a wand shot made with 30 strikes for 30 before defense.
    world.add_projectile(
        LiveProjectile::make(int32_t(owner), bullet, type, projectile_id, 0.0, 0, x, y, 1.0, damage, enemy));
  }
};

// A shot is dropped only once its age exceeds its lifetime, so with lifetime 0 it survives the
// tick at 0 and goes at 1. A shot whose projectile id has no definition goes at the first tick,
// also without an event.
TEST_F(ProjectileTest, LifetimeAndMissingDefinitions) {
  shoot(50, kLancer, 5, 5, true, 1, 1);  // lifetime 0, standing still
  shoot(50, kLancer, 5, 5, true, 2, 9);  // no such projectile
  EXPECT_TRUE(world.tick(0, projectile_defs()).empty());
  ASSERT_EQ(world.projectiles.size(), 1u);
  EXPECT_EQ(world.projectiles[0].bullet_id, 1);
  EXPECT_TRUE(world.tick(1, projectile_defs()).empty()) << "outliving its lifetime drops it without an event";
  EXPECT_TRUE(world.projectiles.empty());
}

TEST_F(ProjectileTest, LiveProjectilesAreBounded) {
  for (size_t i = 0; i < kMaxLiveProjectiles + 10; ++i) shoot(50, kGoblin, 5, 5, true, int32_t(i));
  EXPECT_EQ(world.projectiles.size(), kMaxLiveProjectiles);
  // Bullet ids start at 0 here, so the last one kept shows that the newest shots are refused and
  // the oldest are not pushed out.
  EXPECT_EQ(world.projectiles.back().bullet_id, int32_t(kMaxLiveProjectiles - 1))
      << "later shots are not added";
}

TEST_F(ProjectileTest, LeavingTheKnownMap) {
  world.set_tile(10, 5, 255);  // known, but no ground
  // Shots 1 and 2 move from x 9.5 to 10.5, into the square without ground. Shot 3 moves from 19.5
  // to 20.5, past the edge of the 20 squares. All three end, but only the enemy shots report it.
  shoot(50, kGoblin, 9.5, 5.5, true, 1);
  shoot(kMe, kWand, 9.5, 5.5, false, 2);
  shoot(50, kGoblin, 19.5, 6.5, true, 3);
  const auto events = world.tick(100, projectile_defs());  // one square further
  EXPECT_EQ(events, (std::vector<WorldEvent>{SquareHitEvent{100, 1, 50}, SquareHitEvent{100, 3, 50}}));
  EXPECT_TRUE(world.projectiles.empty());
}

// Both shots reach x 8.5, the wall's square. The enemy shot reports an OtherHit with the wall's
// id, while the player's own shot sends no event and leaves an impact instead, with target 0 and
// the ObjectId of the wand's projectile.
TEST_F(ProjectileTest, WallsStopShotsAndTellWhoseShotItWas) {
  add(30, kWall, 8.5f, 5.5f);
  shoot(50, kGoblin, 7.5, 5.5, true, 1);
  shoot(kMe, kWand, 7.5, 5.5, false, 2);
  const auto events = world.tick(100, projectile_defs());
  EXPECT_EQ(events, (std::vector<WorldEvent>{OtherHitEvent{100, 1, 50, 30}}));
  ASSERT_EQ(world.impacts.size(), 1u);
  EXPECT_EQ(world.impacts[0].kind, ImpactKind::Wall);
  EXPECT_EQ(world.impacts[0].object_id, "Bolt");
  EXPECT_EQ(world.impacts[0].target_id, 0);
  EXPECT_EQ(world.impacts[0].speed, 100);
  EXPECT_DOUBLE_EQ(world.impacts[0].x, 8.5);
  EXPECT_TRUE(world.projectiles.empty());
}

TEST_F(ProjectileTest, StaticEnemyOccupantsStopOnlyEnemyShots) {
  // The totem's square spans x 8 to 9 and y 5 to 6, so both shots end inside it at 8.9, 5.9. They
  // are 0.8 away from its centre on both axes, too far for a direct hit, which leaves only the
  // occupied square to stop them.
  add(31, kTotem, 8.1f, 5.1f);
  shoot(kMe, kWand, 7.9, 5.9, false, 1);  // crosses the totem's square more than half a square from it
  shoot(50, kGoblin, 7.9, 5.9, true, 2);
  const auto events = world.tick(100, projectile_defs());
  EXPECT_EQ(events, (std::vector<WorldEvent>{OtherHitEvent{100, 2, 50, 31}}));
  ASSERT_EQ(world.projectiles.size(), 1u);
  EXPECT_EQ(world.projectiles[0].bullet_id, 1);
  EXPECT_DOUBLE_EQ(world.projectiles[0].current_x, 8.9);
}

// The shot ends at 6, 5.5, exactly on the other wizard, yet the player 0.1 away on each axis is
// struck. The player therefore takes precedence over a closer target. Defense 10 brings the damage
// from 30 to 20.
TEST_F(ProjectileTest, EnemyShotsHitThePlayerFirst) {
  add(kMe, kWizard, 5.9f, 5.4f, {int_stat(stat::kDefense, 10)});
  add(8, kWizard, 6, 5.5f);
  shoot(50, kGoblin, 5, 5.5, true, 4);
  const auto events = world.tick(100, projectile_defs());
  EXPECT_EQ(events, (std::vector<WorldEvent>{PlayerHitEvent{4, 50, 20}}));
  ASSERT_EQ(world.impacts.size(), 1u);
  EXPECT_EQ(world.impacts[0].kind, ImpactKind::Target);
  EXPECT_EQ(world.impacts[0].target_id, int32_t(kMe));
  EXPECT_TRUE(world.projectiles.empty());
}

TEST_F(ProjectileTest, EnemyShotsOnOtherPlayersAndUntargetableObjects) {
  add(kMe, kWizard, 1, 1);
  // This wizard stands exactly where the shot arrives. Being Invincible, it is passed over, and
  // wizard 9, at 0.2 squares, is struck instead.
  WorldObject& other = add(8, kWizard, 6, 5.5f, {int_stat(stat::kConditions, 1 << 23)});  // Invincible
  add(9, kWizard, 6.2f, 5.5f);
  shoot(50, kGoblin, 5, 5.5, true, 4);
  EXPECT_EQ(world.tick(100, projectile_defs()), (std::vector<WorldEvent>{OtherHitEvent{100, 4, 50, 9}}));
  // Without a player id a shot that hits no one of ours reports nothing.
  world.player_id.reset();
  // Makes the wizard a valid target again, so the second shot does end on someone and the empty
  // event list comes from the missing player id alone.
  other.stats.clear();
  shoot(50, kGoblin, 5, 5.5, true, 5);
  EXPECT_TRUE(world.tick(100, projectile_defs()).empty());
  EXPECT_TRUE(world.projectiles.empty());
}

// The first shot does 30 less the goblin's defined defense of 5, which equals its 25 hit points
// and kills it. Dead objects are no longer targets, so the next two shots at the same spot strike
// the second goblin. Its defense stat of 0 overrides the defined 5, hence the full 30.
TEST_F(ProjectileTest, PlayerShotsKillAndDeadMarksExpire) {
  add(kMe, kWizard, 1, 1);
  WorldObject& goblin = add(20, kGoblin, 6, 5.5f, {int_stat(stat::kHitPoints, 25)});
  WorldObject& tough =
      add(21, kGoblin, 6.3f, 5.5f, {int_stat(stat::kHitPoints, 100), int_stat(stat::kDefense, 0)});
  shoot(kMe, kWand, 5, 5.5, false, 1, 0, 30);
  shoot(kMe, kWand, 5, 5.5, false, 2, 0, 30);
  shoot(99, kWand, 5, 5.5, false, 3, 0, 30);  // another player's shot: no report, but it strikes
  const auto events = world.tick(100, projectile_defs());
  EXPECT_EQ(events,
            (std::vector<WorldEvent>{EnemyHitEvent{1, 100, 1, 20, 25}, EnemyHitEvent{0, 100, 2, 21, 30}}));
  EXPECT_EQ(goblin.dead, 1);
  EXPECT_EQ(goblin.death_time, 100);
  EXPECT_EQ(tough.dead, 0);
  ASSERT_EQ(world.impacts.size(), 3u);
  EXPECT_EQ(world.impacts[0].kill, 1);
  EXPECT_EQ(world.impacts[2].target_id, 21);
  // The mark lasts while no more than 1000 ms have passed since death at 100: it still stands at
  // 1100 and is cleared at 1101.
  world.tick(1100, projectile_defs());
  EXPECT_EQ(goblin.dead, 1);
  world.tick(1101, projectile_defs());
  EXPECT_EQ(goblin.dead, 0);
}

// Each tick moves the shot by 0.1 square, so it stays within half a square of either wizard for
// several ticks in a row. The hit_set remembers who was struck; without it the same wizard would
// be hit again on each of those ticks. The shot itself flies on after a hit.
TEST_F(ProjectileTest, MultiHitStrikesEachObjectOnce) {
  add(kMe, kWizard, 6, 5.5f);
  add(8, kWizard, 7, 5.5f);
  shoot(50, kLancer, 5.6, 5.5, true, 1, 0, 5);
  std::vector<WorldEvent> events;
  for (int32_t now = 0; now <= 200; now += 10) {
    for (const WorldEvent& e : world.tick(now, projectile_defs())) events.push_back(e);
  }
  EXPECT_EQ(events, (std::vector<WorldEvent>{PlayerHitEvent{1, 50, 5}}))
      << "multi-hit shots report no OtherHit";
  ASSERT_EQ(world.projectiles.size(), 1u);
  EXPECT_EQ(world.projectiles[0].hit_set, (std::set<uint32_t>{kMe, 8}));
  EXPECT_EQ(world.impacts.size(), 2u);
}

// The tick finds targets through its index of the objects by square; the full scan over every
// object must agree with it, shot by shot, at exactly half a square and just beyond, on both axes,
// at the map's edges, just outside them and wherever the index's cells and squares divide.
TEST_F(ProjectileTest, TickStrikesWhatTheFullScanFinds) {
  // A fixed seed and plain modulo keep the layout the same on every platform, since the standard
  // fixes the output of mt19937 but not that of its distributions.
  std::mt19937 random(7);
  // Objects at the map's edges and scattered over it (an update places none off the map).
  std::vector<float> xs = {0, 0.4999f, 0.5f, 10.5f, 19.96875f}, ys = {0, 19.96875f, 0.5f, 4.5f, 0.4999f};
  for (int i = 0; i < 60; ++i) {
    // Multiples of 1/32 up to 19.96875 are exact in float, so adding 0.5 lands exactly on the
    // half-square limit rather than near it.
    xs.push_back(float(random() % (20 * 32)) / 32);
    ys.push_back(float(random() % (20 * 32)) / 32);
  }
  for (size_t i = 0; i < xs.size(); ++i) add(uint32_t(100 + i), kWizard, xs[i], ys[i]);
  // Each pair probes inside, exactly on and just past the limit. The 1e-9 survives because the
  // sums are made in double; in float it would mostly be lost.
  constexpr double kOffsets[] = {-0.5 - 1.0 / 32, -0.5, -0.25, 0, 0.5, 0.5 + 1.0 / 32, 0.5 + 1e-9};
  std::vector<int32_t> expected;
  int32_t bullet = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    for (double dx : kOffsets) {
      for (double dy : kOffsets) {
        const double x = xs[i] + dx, y = ys[i] + dy;
        // A start outside the map would end the shot there before any target is looked for.
        if (x < 0 || y < 0 || x >= 20 || y >= 20) continue;
        // There are at most 65 objects times 49 offsets, or 3185 shots. They must all fit within
        // kMaxLiveProjectiles, or back() below would no longer be the shot just made.
        shoot(50, kLancer, x, y, true, ++bullet, 1, 5);  // lifetime 0, speed 0: it strikes where it starts
        if (auto target = world.find_hit_target(world.projectiles.back(), x, y, false, projectile_defs()))
          expected.push_back(int32_t(*target));
      }
    }
  }
  world.tick(0, projectile_defs());
  std::vector<int32_t> struck;
  for (const ProjectileImpact& impact : world.impacts) struck.push_back(impact.target_id);
  // Impacts are recorded in the order of the shots, so equal lists mean that each shot found the
  // same target both ways, not just that the totals agree.
  EXPECT_EQ(struck, expected);
  EXPECT_GT(expected.size(), 500u);
  EXPECT_LT(expected.size(), size_t(bullet) - 500) << "the shots half a square and more away miss";
}

TEST_F(ProjectileTest, NanPathsLeaveTheMap) {
  // Lifetime 0 with a sideways wave gives e / L = 0 / 0 at the shot's own time.
  data::Definitions d =
      make_defs(R"(<Ground type="1" id="Grass"/>)",
                R"(<Object type="1" id="Caster"><Enemy/><Projectile id="0"><LifetimeMS>0</LifetimeMS>
                                       <Amplitude>1</Amplitude></Projectile></Object>)");
  // NaN compares false with every bound, so the position must count as off the map, giving a
  // SquareHit, instead of slipping through as neither left nor right of an edge.
  world.add_projectile(LiveProjectile::make(50, 1, 1, 0, 0.0, 0, 0.5, 0.5, 1.0, 1, true));
  EXPECT_EQ(world.tick(0, d), (std::vector<WorldEvent>{SquareHitEvent{0, 1, 50}}));
  EXPECT_TRUE(world.projectiles.empty());
}

TEST_F(ProjectileTest, GroundDamageAtMostTwicePerSecond) {
  world.set_tile(5, 5, kLavaFloor);
  add(kMe, kWizard, 5.5f, 5.5f);
  std::vector<WorldEvent> events;
  // Damage needs 500 ms since the last one, seen in steps of 16 ms: after 0 the first tick late
  // enough is 512, and after 512 it is 1024. The rolls are 10 plus the state modulo 10, giving 17,
  // 19 and 13, so the maximum of 20 is never reached.
  for (int32_t now = 0; now <= 1200; now += 16) {
    for (const WorldEvent& e : world.tick(now, projectile_defs())) events.push_back(e);
  }
  // Rolls between 10 and 20 from the map's seed 1: 16807, 282475249, 1622650073.
  EXPECT_EQ(events,
            (std::vector<WorldEvent>{GroundDamageEvent{0, 17, 5.5, 5.5}, GroundDamageEvent{512, 19, 5.5, 5.5},
                                     GroundDamageEvent{1024, 13, 5.5, 5.5}}));
}

// All four ticks use time 0. The last one still does damage, which shows that a tick without
// damage does not start the half-second wait. Protection comes from the shelter on the player's
// own square and ends after moving one square over.
TEST_F(ProjectileTest, NoGroundDamageWhenProtectedOrInvincible) {
  fill(world, kLavaFloor);
  WorldObject& me = add(kMe, kWizard, 5.5f, 5.5f, {int_stat(stat::kConditions, 1 << 23)});
  EXPECT_TRUE(world.tick(0, projectile_defs()).empty());
  me.stats.clear();
  add(40, kShelter, 5.5f, 5.5f);
  EXPECT_TRUE(world.tick(0, projectile_defs()).empty());
  world.move_object(kMe, 6.5, 5.5, projectile_defs());
  EXPECT_EQ(world.tick(0, projectile_defs()).size(), 1u);
  EXPECT_EQ(world.ground_damage_times.size(), 1u);
}

TEST_F(ProjectileTest, WeaponShotsFanOutAndWaitForTheRateOfFire) {
  WorldObject& me = add(kMe, kWizard, 5, 5, {int_stat(stat::kWeapon, kWand), int_stat(stat::kAttack, 75)});
  const double aim = 0.5;
  const auto shots = world.weapon_shots(10000, aim, 10000, projectile_defs());
  ASSERT_EQ(shots.size(), 3u);
  const double gap = 10 * pi / 180;
  // Mirrors the world's generator from the same seed. The shots draw in order of their bullet ids:
  // 17, 19 and 13, doubled to 34, 38 and 26.
  uint32_t rolls = 1;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shots[i].bullet_id, int32_t(i + 1));
    // The fan is centred on the aim: one gap below it, the aim itself, one gap above. All shots
    // start from the same point, 0.3 squares along the aim and not along their own angles.
    EXPECT_DOUBLE_EQ(shots[i].angle, aim - gap + i * gap);
    EXPECT_DOUBLE_EQ(shots[i].start_x, 5 + 0.3 * std::cos(aim));
    EXPECT_DOUBLE_EQ(shots[i].start_y, 5 + 0.3 * std::sin(aim));
    EXPECT_EQ(shots[i].owner_id, int32_t(kMe));
    EXPECT_EQ(shots[i].owner_type, kWand);
    EXPECT_EQ(shots[i].enemy, 0);
    EXPECT_EQ(shots[i].start_time, 10000);
    const int32_t base = roll_damage(rolls, 10, 20);
    EXPECT_EQ(shots[i].damage, int32_t(base * 2.0)) << "Attack 75 doubles the damage";
  }
  EXPECT_EQ(world.projectiles.size(), 3u);
  EXPECT_EQ(world.next_bullet_id, 4u);
  EXPECT_EQ(me.attack_time, 10000);
  EXPECT_EQ(me.attack_angle, aim);

  // Dexterity 0: 0.0015 attacks per ms, one every 666.7 ms.
  EXPECT_TRUE(world.weapon_shots(10666, aim, 10666, projectile_defs()).empty());
  EXPECT_EQ(world.weapon_shots(10667, aim, 10667, projectile_defs()).size(), 3u);
  // A Move older than 600 ms makes the damage 0.
  const auto stale = world.weapon_shots(20000, aim, 19399, projectile_defs());
  ASSERT_EQ(stale.size(), 3u);
  EXPECT_EQ(stale[0].damage, 0);
}

TEST_F(ProjectileTest, WeaponShotsRefusedUnderConditionsAndWithoutAWeapon) {
  // Three separate reasons for refusal follow: no weapon stat, a weapon type without a definition,
  // and a usable wand under a blocking condition.
  WorldObject& me = add(kMe, kWizard, 5, 5);
  EXPECT_TRUE(world.weapon_shots(10000, 0, 10000, projectile_defs()).empty());
  me.stats[stat::kWeapon] = int32_t{0x999};
  EXPECT_TRUE(world.weapon_shots(10000, 0, 10000, projectile_defs()).empty());
  me.stats[stat::kWeapon] = int32_t{kWand};
  for (ConditionEffect e : {ConditionEffect::Stunned, ConditionEffect::Paused, ConditionEffect::Petrify}) {
    const uint64_t bit = condition_bit(e);
    // The 64 condition bits are spread over two 32-bit stats. Both are written on each pass, so
    // the condition from the previous pass does not linger and hide a failure.
    me.stats[stat::kConditions] = int32_t(bit & 0xFFFFFFFF);
    me.stats[stat::kConditions2] = int32_t(bit >> 32);
    EXPECT_TRUE(world.weapon_shots(10000, 0, 10000, projectile_defs()).empty());
  }
  EXPECT_TRUE(world.projectiles.empty());
}

TEST_F(ProjectileTest, RateOfFireThatIsNoPositiveNumberCountsAsOne) {
  for (uint16_t weapon : {kBrokenWand, kEmptyRateWand}) {
    // A new world for each weapon keeps the attack time of the previous one from delaying the
    // first shot.
    World w = make_world(20, 20);
    w.player_id = kMe;
    add_objects(w, projectile_defs(), {new_object(kMe, kWizard, 5, 5, {int_stat(stat::kWeapon, weapon)})});
    EXPECT_EQ(w.weapon_shots(10000, 0, 10000, projectile_defs()).size(), 1u);
    EXPECT_TRUE(w.weapon_shots(10666, 0, 10666, projectile_defs()).empty());
    // At rate 1 and dexterity 0 the wait is 666.7 ms, so 10666 is too early and 10667 is enough.
    EXPECT_EQ(w.weapon_shots(10667, 0, 10667, projectile_defs()).size(), 1u);
  }
}

TEST_F(ProjectileTest, AbilityShotsIgnoreTheRateAndConditionsAndSpeedUpWhenInspired) {
  WorldObject& me = add(kMe, kWizard, 5, 5, {int_stat(stat::kConditions2, 1 << (59 - 32))});  // Inspired
  auto shots = world.ability_shots(100, kTome, 0, 100, projectile_defs());
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].speed_multiplier, 1.25);
  EXPECT_EQ(shots[0].damage, 20) << "Attack 0: half damage";
  // A second shot at the same time still goes out, and the attack time stays untouched, so
  // abilities do not delay the weapon either.
  EXPECT_EQ(world.ability_shots(100, kTome, 0, 100, projectile_defs()).size(), 1u);
  EXPECT_EQ(me.attack_time, kLongAgo);
  // Both conditions are needed: the owner type has class Character, and the shot is not an
  // enemy's. The wand fails the first, the enemy tome shot the second.
  EXPECT_TRUE(is_character_projectile(shots[0], projectile_defs()));
  EXPECT_FALSE(
      is_character_projectile(LiveProjectile::make(1, 1, kWand, 0, 0, 0, 0, 0, 1, 0, false), projectile_defs()));
  EXPECT_FALSE(is_character_projectile(LiveProjectile::make(1, 1, kTome, 0, 0, 0, 0, 0, 1, 0, true), projectile_defs()));
  me.stats[stat::kConditions] = int32_t{1 << 2};  // Weak
  me.stats[stat::kAttack] = int32_t{75};
  // Weak cancels the attack bonus: 40 is halved to 20 as with Attack 0, where Attack 75 alone
  // would give 80.
  EXPECT_EQ(world.ability_shots(100, kTome, 0, 100, projectile_defs())[0].damage, 20);
  EXPECT_TRUE(world.ability_shots(100, kGoblin + 1000, 0, 100, projectile_defs()).empty());
}

}  // namespace
}  // namespace qlm::world
