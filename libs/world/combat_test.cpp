/*
 * Pins the arithmetic of a shot to numbers worked out by hand: the random draws behind damage, the
 * damage formula, angle folding and the flight paths. The path tests share one pattern: make()
 * builds a shot, path() gives a plain definition, one shape field is switched on, and
 * projectile_position is read at a chosen time. Tests share no state, so they run in any order.
 */
#include "world/combat.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "world/condition.hpp"
#include "world/random.hpp"

namespace qlm::world {
namespace {

using E = ConditionEffect;
using std::numbers::pi;

// Each result is fed back as the next state, so one wrong step spoils everything after it. The
// first two values are 16807 and its square; the third is the first one reduced by the modulus
// 2147483647.
TEST(ParkMiller, FirstValuesOfTheMinimalStandardGenerator) {
  uint32_t s = 1;
  std::vector<uint32_t> values;
  for (int i = 0; i < 6; ++i) values.push_back(s = park_miller_next(s));
  EXPECT_EQ(values, (std::vector<uint32_t>{16807, 282475249, 1622650073, 984943658, 1144108930, 470211272}));
  // The 10 000th value from seed 1 is the generator's published check value.
  s = 1;
  for (int i = 0; i < 10000; ++i) s = park_miller_next(s);
  EXPECT_EQ(s, 1043618065u);
  // Large states stay below the modulus.
  EXPECT_LT(park_miller_next(0xFFFFFFFFu), 2147483647u);
  // The state is the modulus less 1, which acts as -1, so the result is 2147483647 - 16807.
  EXPECT_EQ(park_miller_next(2147483646u), 2147466840u);
}

// roll_damage advances the state passed by reference. The maximum is excluded: for 10 to 20 the
// draw 16807 gives 10 + 7 = 17, and 19 is the highest possible.
TEST(ParkMiller, DamageRolls) {
  uint32_t s = 1;
  EXPECT_EQ(roll_damage(s, 7, 7), 7);
  EXPECT_EQ(s, 1u) << "an equal minimum and maximum draws nothing";
  EXPECT_EQ(roll_damage(s, 10, 20), 10 + 16807 % 10);
  EXPECT_EQ(s, 16807u);
  // The difference is unsigned: a maximum below the minimum wraps instead of dividing by a negative.
  s = 1;
  const int32_t wrapped = roll_damage(s, 20, 10);
  // 10u - 20u is 4294967286, larger than the draw, so the remainder is the whole 16807 and the
  // result is 16827.
  EXPECT_EQ(wrapped, static_cast<int32_t>(20u + 16807u % (10u - 20u)));
}

TEST(ComputeDamage, DefenceArmourExposureAndConditions) {
  struct Case {
    const char* what;
    int32_t damage, defense;
    bool piercing;
    uint64_t conditions;
    int32_t expected;
  };
  // The rows fix the order of the steps. Armored raises a defence of 40 to 60, leaving 40. Exposed
  // adds 20 even when defence is ignored. Petrify and Curse together give 50 * 0.9 * 1.25 = 56.25,
  // cut to 56. In the negative row the floor of a tenth, -10, is the larger value and wins over
  // -100.
  const Case cases[] = {
      {"plain", 100, 50, false, 0, 50},
      {"floor of a tenth", 100, 95, false, 0, 10},
      {"armored", 100, 40, false, condition_bit(E::Armored), 40},
      {"exposed", 100, 10, false, condition_bit(E::Exposed), 110},
      {"armor piercing", 100, 95, true, condition_bit(E::Armored), 100},
      {"armor broken beats armored", 100, 40, false,
       condition_bit(E::ArmorBroken) | condition_bit(E::Armored), 100},
      {"exposed after piercing", 100, 50, true, condition_bit(E::Exposed), 120},
      {"invulnerable", 100, 0, false, condition_bit(E::Invulnerable) | condition_bit(E::Exposed), 0},
      {"invulnerable under curse", 100, 0, false, condition_bit(E::Invulnerable) | condition_bit(E::Curse),
       0},
      {"petrify", 100, 50, false, condition_bit(E::Petrify), 45},
      {"petrify and curse", 100, 50, false, condition_bit(E::Petrify) | condition_bit(E::Curse), 56},
      {"curse alone", 100, 50, false, condition_bit(E::Curse), 62},
      {"negative floor", -100, 0, false, 0, -10},
      {"huge damage saturates", INT32_MAX, -1000, false, condition_bit(E::Curse), INT32_MAX},
      {"huge armour saturates", 100, INT32_MAX, false, condition_bit(E::Armored), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(compute_damage(c.damage, c.defense, c.piercing, c.conditions), c.expected);
  }
}

TEST(FoldAngle, IntoPlusMinusPi) {
  // 3.3 lies just above pi and -7 below -pi, so one turn brings either back into range.
  EXPECT_DOUBLE_EQ(fold_angle(3.3), 3.3 - 2 * pi);
  EXPECT_DOUBLE_EQ(fold_angle(-7), -7 + 2 * pi);
  // The range is closed, so pi must not turn into -pi.
  EXPECT_EQ(fold_angle(pi), pi);
  // Near 1e30 neighbouring doubles lie much further apart than a turn, so subtracting single turns
  // would change nothing; only the range is checked.
  EXPECT_LE(std::fabs(fold_angle(1e30)), pi);
  EXPECT_TRUE(std::isnan(fold_angle(NAN)));
  EXPECT_TRUE(std::isinf(fold_angle(INFINITY)));
  LiveProjectile p = LiveProjectile::make(1, 2, 3, 0, 4.0, 10, 5, 6, 1.0, 30, true);
  // make() folds the angle it is given: 4.0 is past pi and becomes about -2.28.
  EXPECT_DOUBLE_EQ(p.angle, 4.0 - 2 * pi);
  EXPECT_EQ(p.current_x, 5);
  EXPECT_EQ(p.current_y, 6);
  EXPECT_EQ(p.z, 0.5);
  EXPECT_EQ(p.enemy, 1);
  EXPECT_TRUE(p.hit_set.empty());
}

// Sets only the lifetime and speed; the shape fields keep their defaults, which give a straight
// path.
data::ProjectileDef path(int32_t lifetime, int32_t speed) {
  data::ProjectileDef def;
  def.lifetime_ms = lifetime;
  def.speed = speed;
  return def;
}

TEST(ProjectilePosition, StraightBoomerangAndSideways) {
  LiveProjectile p = LiveProjectile::make(1, 2, 0, 0, 0.0, 0, 10, 10, 1.0, 0, false);
  data::ProjectileDef def = path(1000, 100);  // 0.01 squares per ms
  auto [x, y] = projectile_position(p, def, 500);
  EXPECT_DOUBLE_EQ(x, 15);
  EXPECT_DOUBLE_EQ(y, 10);

  def.boomerang = true;
  std::tie(x, y) = projectile_position(p, def, 500);
  EXPECT_DOUBLE_EQ(x, 15);  // turning point
  std::tie(x, y) = projectile_position(p, def, 750);
  // Out 5 squares in the first 500 ms, then 250 ms back at 0.01 squares per ms: 15 - 2.5.
  EXPECT_DOUBLE_EQ(x, 12.5);
  std::tie(x, y) = projectile_position(p, def, 1000);
  EXPECT_NEAR(x, 10, 1e-12) << "back at its start when its lifetime is over";
  EXPECT_NEAR(y, 10, 1e-12);

  // A fresh definition drops the boomerang flag, which would otherwise still bend the path.
  def = path(1000, 100);
  def.amplitude = 2;
  std::tie(x, y) = projectile_position(p, def, 250);  // a quarter period: full amplitude sideways
  EXPECT_NEAR(x, 12.5, 1e-12);
  EXPECT_NEAR(y, 12, 1e-12);
  p.bullet_id = 3;  // odd ids swing the other way
  std::tie(x, y) = projectile_position(p, def, 250);
  EXPECT_NEAR(y, 8, 1e-12);
}

TEST(ProjectilePosition, FollowsAnAngleChangedAfterTheShot) {
  LiveProjectile p = LiveProjectile::make(1, 2, 0, 0, 0.0, 0, 10, 10, 1.0, 0, false);
  // direction_angle stays 0 here, so the stored cos and sin no longer apply; using them would put
  // the shot at (15, 10) instead of (10, 15).
  p.angle = pi / 2;
  const auto [x, y] = projectile_position(p, path(1000, 100), 500);
  EXPECT_NEAR(x, 10, 1e-12);
  EXPECT_DOUBLE_EQ(y, 15);
}

TEST(ProjectilePosition, WavyPairsWaveInOppositePhase) {
  data::ProjectileDef def = path(1000, 100);
  def.wavy = true;
  LiveProjectile even = LiveProjectile::make(1, 4, 0, 0, 0.0, 0, 0, 0, 1.0, 0, false);
  LiveProjectile odd = LiveProjectile::make(1, 5, 0, 0, 0.0, 0, 0, 0, 1.0, 0, false);
  // The wave has a period of about 333 ms: 0 is the start, 83 lies close to the first peak, and
  // 400 falls in the second period.
  for (double e : {0.0, 50.0, 83.0, 400.0}) {
    SCOPED_TRACE(e);
    const auto [ex, ey] = projectile_position(even, def, e);
    const auto [ox, oy] = projectile_position(odd, def, e);
    EXPECT_NEAR(ex, ox, 1e-12);
    EXPECT_NEAR(ey, -oy, 1e-12);
    // The wave turns the angle by at most pi / 64, so the sideways offset grows with the distance
    // flown.
    const double wave = std::sin(e * 6 * pi / 1000) * pi / 64;
    EXPECT_NEAR(ey, 0.01 * e * std::sin(wave), 1e-12);
  }
}

TEST(ProjectilePosition, ParametricShapeFollowsTheLowBitsOfTheBulletId) {
  data::ProjectileDef def = path(1000, 100);
  def.parametric = true;
  def.magnitude = 2;
  // Builds a new shot for each id, since the id selects the variant of the curve.
  const auto at = [&](int32_t bullet_id, double e) {
    LiveProjectile p = LiveProjectile::make(1, bullet_id, 0, 0, 0.0, 0, 5, 5, 1.0, 0, false);
    return projectile_position(p, def, e);
  };
  // At an eighth of the lifetime: h = sin(pi/4), l = sin(pi/2) = 1.
  const double h = std::sin(pi / 4);
  struct Case {
    int32_t id;
    double x, y;
  };
  // Bit 0 of the id flips the x offset and bit 1 the y offset. Id 0 lands near (3.586, 7): the
  // offsets scale with the magnitude of 2, not with the 1.25 squares that the speed would give.
  for (const Case& c : {Case{0, 5 - 2 * h, 5 + 2}, Case{1, 5 + 2 * h, 5 + 2}, Case{2, 5 - 2 * h, 5 - 2},
                        Case{3, 5 + 2 * h, 5 - 2}}) {
    SCOPED_TRACE(c.id);
    const auto [x, y] = at(c.id, 125);
    EXPECT_NEAR(x, c.x, 1e-12);
    EXPECT_NEAR(y, c.y, 1e-12);
  }
}

}  // namespace
}  // namespace qlm::world
