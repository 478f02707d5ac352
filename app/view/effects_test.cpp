// Visual effects: spawn types, AoE rings, the particle cap, pulses, the shake and the pets' filter.

#include <gmock/gmock.h>

#include "data/definitions.hpp"
#include "view/effects.hpp"
#include "world/test_world.hpp"

namespace qlm::app {
namespace {

constexpr uint16_t kPlayerType = 0x0300, kSlimeType = 0x0600;

// The type numbers in the XML must equal kPlayerType and kSlimeType, because the fixture builds
// its objects from those constants.
data::Definitions test_definitions() {
  data::Definitions defs;
  EXPECT_TRUE(data::load_object_defs(defs, R"(<Objects>
    <Object type="0x0300" id="Knight"><Class>Player</Class><Player/></Object>
    <Object type="0x0600" id="Slime"><Class>Character</Class><Enemy/></Object>
  </Objects>)").ok());
  return defs;
}

// Every test gets its own Effects and a 32 × 32 world holding player 1 at (10, 10) and slime 2
// beside it, so counts and generator states start from the defaults.
struct EffectsTest : ::testing::Test {
  data::Definitions defs = test_definitions();
  world::World world = make_world();
  Effects effects;

  static world::World make_world() {
    base::Result<world::World> created = world::World::create(32, 32, "Test", 1);
    EXPECT_TRUE(created.ok());
    return std::move(created).value();
  }
  void SetUp() override {
    proto::server::Update update;
    update.new_objects.push_back(world::testing::new_object(1, kPlayerType, 10, 10));
    // The 5 in the stat pair is the owner that the hidden pets test relies on, and the offset of
    // 0.2 keeps the slime close to the player.
    update.new_objects.push_back(world::testing::new_object(2, kSlimeType, 10.2f, 10, {{143, 5}}));
    world.apply_update(update, defs, 0);
    // show_at_player takes no object id, so the world has to know which object is the player.
    world.player_id = 1;
  }
  // Target 1, the player, is the default, so tests that need an unknown object pass 99. The
  // coordinates double as parameters for some types, such as the radius of type 5 or the period
  // and count of type 15.
  static proto::server::VisualEffect effect(uint8_t type, float x1, float y1, float x2 = 0, float y2 = 0,
                                            int32_t target = 1, int32_t colour = 0x00FF00, int32_t duration = 0) {
    return proto::server::VisualEffect{type, target, x1, y1, x2, y2, colour, duration, 0};
  }
};

TEST_F(EffectsTest, ParticleCountsByType) {
  struct Case {
    proto::server::VisualEffect effect;
    size_t particles;
  };
  // Type 5 follows the ring rule 2 × radius + 4: radius 3 gives 10 and radius -2 gives 0. Type 14
  // adds no particles because it only starts the shake.
  const Case cases[] = {
      {effect(1, 0, 0), 10},        {effect(2, 3, 3), 20},          {effect(3, 1, 1, 5, 5), 5},
      {effect(4, 1, 1), 1},         {effect(5, 3, 0), 10},          {effect(5, -2, 0), 0},
      {effect(6, 0, 0), 10},        {effect(7, 12, 10), 30},        {effect(8, 1, 1, 2, 2), 24},
      {effect(9, 1, 1), 5},         {effect(10, 2, 0), 12},         {effect(11, 10.2f, 10), 1},
      {effect(12, 1, 1, 2, 2), 24}, {effect(13, 1, 1, 3, 0), 7},    {effect(14, 0, 0), 0},
      {effect(16, 1, 1), 1},        {effect(1, 0, 0, 0, 0, 99), 0},  // unknown target
      {effect(18, 0, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.effect.effect_type));
    // spawn appends to the list, so without clearing it each case would also count the particles
    // of the cases before it.
    effects.particles.clear();
    effects.spawn(c.effect, world, 100);
    EXPECT_EQ(effects.particles.size(), c.particles);
  }
}

TEST_F(EffectsTest, AoeRingSizeFollowsTheRadius) {
  struct Case {
    float radius;
    size_t particles;
  };
  // Radius -1.6 gives 2 × -1.6 + 4 = 0.8, which must yield no particle: the count drops its
  // fraction and is not rounded up.
  for (const Case c : {Case{0, 4}, Case{3, 10}, Case{-2, 0}, Case{-1.6f, 0}}) {
    SCOPED_TRACE(c.radius);
    effects.particles.clear();
    effects.spawn_aoe(proto::server::Aoe{5, 5, c.radius, 10, 0, 0, 0, int32_t(0xFF123456u)});
    ASSERT_EQ(effects.particles.size(), c.particles);
    if (c.particles > 0) {
      EXPECT_EQ(effects.particles[0].kind, 2u);
      // The packet's colour 0xFF123456 loses its top byte, since particles hold 0xRRGGBB.
      EXPECT_EQ(effects.particles[0].colour, 0x123456u);
      // The first particle flies along +x at a speed that covers the radius in 200 ms: radius 3
      // gives 0.015 units per ms.
      EXPECT_DOUBLE_EQ(effects.particles[0].velocity_x, c.radius / 200.0);
    }
  }
  // A huge radius stops at the particle cap instead of looping on.
  effects.spawn_aoe(proto::server::Aoe{5, 5, 1e9f, 10, 0, 0, 0, 0});
  EXPECT_EQ(effects.particles.size(), kMaxParticles);
}

TEST_F(EffectsTest, CapOfSixThousandStillAdvancesTheGenerator) {
  // Leaves room for 5 of the 20 particles that the type 2 effect makes, so 15 are refused.
  effects.particles.resize(5995);
  Effects reference;
  for (int i = 0; i < 60; ++i) reference.random();  // 20 particles, three draws each
  effects.spawn(effect(2, 3, 3), world, 0);
  EXPECT_EQ(effects.particles.size(), kMaxParticles);
  // Both generators start from the same default state. Equality means the 15 refused particles
  // took their draws too; stopping at the cap would have used 15 draws instead of 60.
  EXPECT_EQ(effects.random_state, reference.random_state);

  // Huge loop counts from the server end at the cap.
  effects.particles.clear();
  effects.spawn(effect(5, 1e9f, 0), world, 0);
  EXPECT_EQ(effects.particles.size(), kMaxParticles);
  effects.particles.clear();
  // 1e30 is beyond every 64-bit integer, and C++ leaves such a float conversion undefined, so a
  // count derived from it has to be bounded before it becomes an integer.
  effects.spawn(effect(11, 1e30f, 1e30f), world, 0);
  EXPECT_EQ(effects.particles.size(), kMaxParticles);
}

TEST_F(EffectsTest, ParticlesOffStillShakesAndPulses) {
  effects.particles_off = true;
  effects.spawn(effect(2, 3, 3), world, 0);
  effects.spawn(effect(14, 0, 0), world, 10);
  effects.spawn(effect(15, 0.5f, 4), world, 20);
  // Pulses are keyed by object id, so this one replaces the type 15 pulse on the player: 0.2 s
  // becomes a period of 200 ms, run once, in place of 500 ms run 4 times.
  effects.spawn(effect(17, 0, 0, 0.2f, 0), world, 30);
  EXPECT_TRUE(effects.particles.empty());
  EXPECT_TRUE(effects.shake.present);
  ASSERT_NE(effects.pulse_colour(1), nullptr);
  EXPECT_EQ(effects.pulse_colour(1)->period, 200);
  EXPECT_EQ(effects.pulse_colour(1)->count, 1);
}

TEST_F(EffectsTest, ShakeRunsUntilTheNextMap) {
  effects.spawn(effect(14, 0, 0), world, 100);
  effects.spawn(effect(14, 0, 0), world, 5000);
  // A second type 14 effect does not restart a running shake, so the start stays at 100 and not
  // 5000.
  EXPECT_EQ(effects.shake.start, 100);
  const auto [dx, dy] = effects.shake_offset(100 + 40000);
  EXPECT_LE(std::abs(dx), 0.5);
  EXPECT_LE(std::abs(dy), 0.5);
  effects.particles.resize(3);
  effects.hits.resize(2);
  effects.pulses[1] = {};
  // Taken after shake_offset, which may draw numbers itself, so the later comparison covers
  // reset_for_map alone: a new map must not rewind the generator.
  const uint64_t random_state = effects.random_state;
  effects.reset_for_map();
  EXPECT_FALSE(effects.shake.present);
  EXPECT_TRUE(effects.particles.empty() && effects.hits.empty() && effects.pulses.empty());
  EXPECT_EQ(effects.random_state, random_state);
  effects.spawn(effect(14, 0, 0), world, 9000);
  // The reset cleared the running shake, so this effect may set a new start time.
  EXPECT_EQ(effects.shake.start, 9000);
}

TEST_F(EffectsTest, TravellersAndHomingParticles) {
  effects.spawn(effect(4, 1, 1, 20, 20, 99), world, 0);  // unknown target: starts at pos2
  ASSERT_EQ(effects.particles.size(), 1u);
  EXPECT_EQ(effects.particles[0].life, 1500);
  EXPECT_EQ(effects.particles[0].x, 20);

  effects.particles.clear();
  effects.spawn(effect(9, 10, 12), world, 0);  // homes in on the player at (10, 10) from 2 away
  ASSERT_EQ(effects.particles.size(), 5u);
  std::vector<TrailRecord> trails;
  // Stepping a copy leaves the stored particles at full life, so particles[1] can later show that
  // losing the target ends it at once.
  EffectParticle homing = effects.particles[0];
  // Bounds the loop at 1000 steps of 16 ms, so a particle that never arrives fails the test
  // instead of hanging it.
  int steps = 0;
  while (homing.step(16, trails, world) && steps < 1000) ++steps;
  EXPECT_LT(steps, 1000);
  EXPECT_LT(std::hypot(homing.x - 10, homing.y - 10), 0.6);
  world.remove_object(1);
  EXPECT_FALSE(effects.particles[1].step(16, trails, world));
}

TEST_F(EffectsTest, KindTwoLeavesAFadingTrail) {
  effects.spawn(effect(5, 3, 0), world, 0);
  ASSERT_EQ(effects.particles.size(), 10u);
  effects.step_particles(16, world);
  // Each of the 10 ring particles survives the first step and leaves one trail. Trails are
  // appended after the pass, so index 10 is the first of them.
  ASSERT_EQ(effects.particles.size(), 20u);
  EXPECT_EQ(effects.particles[10].kind, 1u);
  EXPECT_EQ(effects.particles[10].life, 600);
  effects.step_particles(200, world);  // the ring ends; its trails live on
  // After 216 ms in all the ring is gone, while the trails have used only 200 of their 600 ms.
  // Exactly 10 remain, so the ring's last step left no further trails.
  EXPECT_EQ(effects.particles.size(), 10u);
  for (const EffectParticle& p : effects.particles) EXPECT_EQ(p.kind, 1u);
}

TEST_F(EffectsTest, HiddenPetEffectsRemoveTheMatchingBurst) {
  effects.pets_effects_hidden = true;
  effects.spawn(effect(1, 0, 0, 0, 0, 1, 0x112233), world, 50);
  ASSERT_EQ(effects.particles.size(), 10u);
  // The burst matches by its time 50 and colour 0x112233, although it was shown at player 1 and
  // not at the pet's owner. The pet effect adds none of its own 30 particles either.
  effects.spawn(effect(7, 0, 0, 0, 0, 2, 0x112233), world, 50);  // the slime belongs to player 5
  EXPECT_TRUE(effects.particles.empty());
  effects.spawn(effect(1, 0, 0, 0, 0, 1, 0x112233), world, 50);  // skipped once by the guard
  EXPECT_TRUE(effects.particles.empty());
  // The guard is used up by the one burst it skipped, so an identical burst is shown again.
  effects.spawn(effect(1, 0, 0, 0, 0, 1, 0x112233), world, 50);
  EXPECT_EQ(effects.particles.size(), 10u);
}

TEST_F(EffectsTest, HitsAndPulses) {
  effects.queue_hit(world, 99, false);
  EXPECT_TRUE(effects.hits.empty());
  effects.queue_hit(world, 2, true);
  ASSERT_EQ(effects.hits.size(), 1u);
  EXPECT_EQ(effects.hits[0].object_type, kSlimeType);
  // The slime was given no size, so the entry carries the default of 100 percent.
  EXPECT_EQ(effects.hits[0].size, 100);

  effects.spawn(effect(15, 0.25f, 3), world, 1000);
  // Three periods of 250 ms from 1000 end at 1750. The pulse still counts at that very moment and
  // is dropped one millisecond later.
  effects.expire_pulses(1750);
  EXPECT_NE(effects.pulse_colour(1), nullptr);
  effects.expire_pulses(1751);
  EXPECT_EQ(effects.pulse_colour(1), nullptr);
}

TEST_F(EffectsTest, ShowAtPlayer) {
  effects.show_at_player(0, world, 0);
  EXPECT_EQ(effects.particles.size(), 8u);
  effects.show_at_player(15, world, 0);
  ASSERT_NE(effects.pulse_colour(1), nullptr);
  EXPECT_EQ(effects.pulse_colour(1)->colour, 0x40C0FFu);
  EXPECT_EQ(effects.pulse_colour(1)->period, 500);
}

}  // namespace
}  // namespace qlm::app
