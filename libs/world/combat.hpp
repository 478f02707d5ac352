#pragma once
// Projectiles in flight, their paths, the damage formula and what a world tick reports.

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "data/definitions.hpp"

namespace qlm::world {

// The fields every tick reads and writes of a shot come first; the rest is read when the shot
// strikes or leaves.
struct LiveProjectile {
  double angle = 0;  // radians, in [-pi, pi]
  // cos and sin of `direction_angle`, which make() sets to `angle`: a straight path needs them at
  // every tick, and they cost more than the rest of its step. A changed `angle` no longer matches
  // and its own are computed.
  double direction_angle = 0, direction_cos = 1, direction_sin = 0;
  double start_x = 0, start_y = 0;
  double speed_multiplier = 1;
  double current_x = 0, current_y = 0;  // last position inside the known map
  int32_t start_time = 0;
  int32_t bullet_id = 0;
  int32_t projectile_id = 0;
  uint16_t owner_type = 0;
  uint8_t enemy = 0;  // 1: an enemy's shot, which hits players
  int32_t owner_id = 0;
  int32_t damage = 0;
  double z = 0.5;
  std::set<uint32_t> hit_set;  // objects a multi-hit projectile has already struck

  static LiveProjectile make(int32_t owner_id, int32_t bullet_id, uint16_t owner_type, int32_t projectile_id,
                             double angle, int32_t start_time, double start_x, double start_y,
                             double speed_multiplier, int32_t damage, bool enemy);
};

// Brings an angle into [-pi, pi] by whole turns; NaN and infinities stay as they are.
double fold_angle(double angle);

// Where an impact record says a projectile ended: on a wall or on a target.
enum class ImpactKind : int32_t { Wall = 0, Target = 1 };

struct ProjectileImpact {
  std::string object_id;  // the projectile definition's ObjectId
  ImpactKind kind = ImpactKind::Wall;
  int32_t target_id = 0;  // 0 for a wall
  uint8_t character = 0;  // is_character_projectile
  int32_t owner_id = 0;
  double x = 0, y = 0;
  double angle = 0;
  int32_t speed = 0;
  uint8_t kill = 0;
};

// What World::tick reports; the variant's index is the event kind.
struct PlayerHitEvent {  // kind 0: PlayerHit
  int32_t bullet_id, owner_id, damage;
  friend bool operator==(const PlayerHitEvent&, const PlayerHitEvent&) = default;
};
struct EnemyHitEvent {  // kind 1: EnemyHit
  uint8_t kill;
  int32_t time, bullet_id, target_id, damage;
  friend bool operator==(const EnemyHitEvent&, const EnemyHitEvent&) = default;
};
struct OtherHitEvent {  // kind 2: OtherHit
  int32_t time, bullet_id, owner_id, target_id;
  friend bool operator==(const OtherHitEvent&, const OtherHitEvent&) = default;
};
struct SquareHitEvent {  // kind 3: SquareHit
  int32_t time, bullet_id, owner_id;
  friend bool operator==(const SquareHitEvent&, const SquareHitEvent&) = default;
};
struct GroundDamageEvent {  // kind 4: GroundDamage
  int32_t time, damage;
  double x, y;
  friend bool operator==(const GroundDamageEvent&, const GroundDamageEvent&) = default;
};
using WorldEvent =
    std::variant<PlayerHitEvent, EnemyHitEvent, OtherHitEvent, SquareHitEvent, GroundDamageEvent>;

// Damage after the target's defence and conditions.
int32_t compute_damage(int32_t damage, int32_t defense, bool armor_piercing, uint64_t conditions);

// Position of a projectile `elapsed` milliseconds after its shot.
std::pair<double, double> projectile_position(const LiveProjectile& p, const data::ProjectileDef& def,
                                              double elapsed);

// The projectile's definition: its id within the owner type's object definition.
const data::ProjectileDef* projectile_def(const LiveProjectile& p, const data::Definitions& defs);

// A player's shot fired from an item of the class `Character`.
bool is_character_projectile(const LiveProjectile& p, const data::Definitions& defs);

}  // namespace qlm::world
