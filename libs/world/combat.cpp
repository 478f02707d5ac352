/*
 * Works out where a projectile is after a given time and how much damage a hit does. The position
 * is computed afresh from the start point, angle and elapsed time rather than stepped, so times
 * may be asked for in any order. The shape of the path comes from a definition found through the
 * owner's type and the projectile id. Damage is a separate calculation on integers, steered by
 * condition bits.
 */
#include "world/combat.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "base/numbers.hpp"
#include "world/condition.hpp"

namespace qlm::world {

using std::numbers::pi;

// The result lies in [-pi, pi], so 3 pi / 2 becomes -pi / 2.
double fold_angle(double angle) {
  // Infinity less a turn is still infinity, so the loops below would not end. NaN is returned as
  // it is too.
  if (!std::isfinite(angle)) return angle;
  // Whole turns at a time would never finish for a huge angle (x - 2 pi == x); reduce it first.
  if (std::fabs(angle) > 64 * pi) angle = std::remainder(angle, 2 * pi);
  while (angle < -pi) angle += 2 * pi;
  while (angle > pi) angle -= 2 * pi;
  return angle;
}

LiveProjectile LiveProjectile::make(int32_t owner_id, int32_t bullet_id, uint16_t owner_type,
                                    int32_t projectile_id, double angle, int32_t start_time, double start_x,
                                    double start_y, double speed_multiplier, int32_t damage, bool enemy) {
  LiveProjectile p;
  p.angle = p.direction_angle = fold_angle(angle);
  // The sine and cosine belong to direction_angle. projectile_position uses them only while angle
  // still has the same bits.
  p.direction_cos = std::cos(p.angle);
  p.direction_sin = std::sin(p.angle);
  p.start_x = p.current_x = start_x;
  p.start_y = p.current_y = start_y;
  p.speed_multiplier = speed_multiplier;
  p.owner_id = owner_id;
  p.bullet_id = bullet_id;
  p.projectile_id = projectile_id;
  p.start_time = start_time;
  p.damage = damage;
  p.owner_type = owner_type;
  p.enemy = enemy ? 1 : 0;
  return p;
}

int32_t compute_damage(int32_t damage, int32_t defense, bool armor_piercing, uint64_t conditions) {
  const auto under = [conditions](ConditionEffect e) { return has_condition(conditions, e); };
  // Piercing and broken armour win over Armored.
  if (armor_piercing || under(ConditionEffect::ArmorBroken)) {
    defense = 0;
  } else if (under(ConditionEffect::Armored)) {
    defense = base::sat_i32(defense * 1.5);
  }
  // This comes after the other cases, so defence can go below zero: 0 becomes -20, and 100 damage
  // becomes 120.
  if (under(ConditionEffect::Exposed)) defense = base::sat_sub(defense, 20);
  // A tenth of the damage gets through even strong defence: 100 against 95 gives max(5, 10) = 10.
  const int32_t floor = base::wrap_mul(2, damage) / 20;
  int32_t result = std::max(base::sat_sub(damage, defense), floor);
  if (under(ConditionEffect::Invulnerable)) result = 0;
  if (under(ConditionEffect::Petrify)) result = base::sat_i32(result * 0.9);
  if (under(ConditionEffect::Curse)) result = base::sat_i32(result * 1.25);
  return result;
}

std::pair<double, double> projectile_position(const LiveProjectile& p, const data::ProjectileDef& def,
                                              double elapsed) {
  const double lifetime = def.lifetime_ms;
  double dist = def.speed / 10000.0 * elapsed * p.speed_multiplier;
  // Odd bullet ids start half a turn later, so neighbouring shots swing to opposite sides.
  const double phase = (p.bullet_id & 1) != 0 ? pi : 0.0;
  const double a = p.angle;
  // This path returns at once, so boomerang and amplitude have no effect on it.
  if (def.wavy) {
    const double wave = a + std::sin(elapsed * 6 * pi / 1000 + phase) * pi / 64;
    return {p.start_x + dist * std::cos(wave), p.start_y + dist * std::sin(wave)};
  }
  // Bit for bit: -0 and 0 compare equal but their sines differ in sign.
  const bool known_direction = std::bit_cast<uint64_t>(p.direction_angle) == std::bit_cast<uint64_t>(a);
  const double cos_a = known_direction ? p.direction_cos : std::cos(a);
  const double sin_a = known_direction ? p.direction_sin : std::sin(a);
  if (def.parametric) {
    // The path depends on the share of the lifetime passed, not on speed. Both sines are 0 at t =
    // 1, so it closes at the start point.
    const double t = elapsed / lifetime;
    double h = std::sin(2 * pi * t);
    if ((p.bullet_id & 1) == 0) h = -h;
    double l = std::sin(4 * pi * t);
    if ((p.bullet_id & 2) != 0) l = -l;
    return {p.start_x + def.magnitude * (h * cos_a - l * sin_a),
            p.start_y + def.magnitude * (h * sin_a + l * cos_a)};
  }
  if (def.boomerang) {
    // Half is the distance covered in half the lifetime. With half = 5, a distance of 7.5 folds
    // back to 2.5.
    const double half = p.speed_multiplier * def.speed / 10000.0 * lifetime * 0.5;
    if (dist > half) dist = half - (dist - half);
  }
  double x = p.start_x + dist * cos_a;
  double y = p.start_y + dist * sin_a;
  if (def.amplitude != 0) {
    const double side = def.amplitude * std::sin(phase + elapsed / lifetime * def.frequency * 2 * pi);
    x += side * std::cos(a + pi / 2);
    y += side * std::sin(a + pi / 2);
  }
  return {x, y};
}

// Null means an unknown owner type or projectile id. Otherwise the pointer refers into the owner's
// own table, so it must not outlive that.
const data::ProjectileDef* projectile_def(const LiveProjectile& p, const data::Definitions& defs) {
  const data::ObjectDef* owner = defs.object(p.owner_type);
  if (!owner) return nullptr;
  auto it = owner->projectiles.find(p.projectile_id);
  return it == owner->projectiles.end() ? nullptr : &it->second;
}

bool is_character_projectile(const LiveProjectile& p, const data::Definitions& defs) {
  if (p.enemy) return false;
  const data::ObjectDef* owner = defs.object(p.owner_type);
  return owner && owner->object_class == data::ObjectClass::Character;
}

}  // namespace qlm::world
