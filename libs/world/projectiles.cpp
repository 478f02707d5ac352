// The per-frame projectile step, hit tests, ground damage, and the player's shot patterns.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "base/numbers.hpp"
#include "world/random.hpp"
#include "world/world.hpp"

namespace qlm::world {

using std::numbers::pi;

namespace {

constexpr int32_t kDeadMarkMs = 1000;
constexpr int32_t kGroundDamageEveryMs = 500;
constexpr int32_t kStaleMoveMs = 600;  // shots carry no damage when the last Move is older
constexpr double kMinAttackRate = 0.0015;
constexpr double kAttackRateSpan = 0.008 - 0.0015;
constexpr double kShotOffset = 0.3;

void end_dead_mark(WorldObject& object, int32_t now) {
  if (object.dead && base::wrap_sub(now, object.death_time) > kDeadMarkMs) object.dead = 0;
}

bool is_untargetable(uint64_t c) {
  return has_condition(c, ConditionEffect::Paused) || has_condition(c, ConditionEffect::Stasis) ||
         has_condition(c, ConditionEffect::Invincible);
}

// Picks the hit target among candidates: the player's own object at once, else the nearest, the
// lowest id among equals (the objects map's order).
struct TargetChoice {
  std::optional<uint32_t> player_id;
  double x, y;
  const WorldObject* best = nullptr;
  double best_distance = 0;
  bool player_found = false;

  void offer(const WorldObject& object) {
    if (player_found) return;
    if (player_id && object.id == *player_id) {
      best = &object;
      player_found = true;
      return;
    }
    const double d = std::hypot(object.x - x, object.y - y);
    if (!best || d < best_distance || (d == best_distance && object.id < best->id)) {
      best = &object;
      best_distance = d;
    }
  }
};

// Whether a projectile at (x, y) may strike the object.
bool is_hit_candidate(const WorldObject& object, const LiveProjectile& p, double x, double y, bool multi_hit,
                      const data::Definitions& defs) {
  if (!(std::fabs(object.x - x) <= 0.5) || !(std::fabs(object.y - y) <= 0.5)) return false;
  if (multi_hit && p.hit_set.contains(object.id)) return false;
  if (object.dead) return false;
  // The side before the conditions: it rules most candidates out without a walk of their stats.
  const data::ObjectDef* def = defs.object(object.type);
  if (!def || !(p.enemy ? def->player : def->enemy)) return false;
  return !is_untargetable(object.conditions());
}

// The shots of a tick come from a handful of weapons and monsters: each one's projectile
// definition is looked up once, not once per shot.
class TickProjectileDefs {
 public:
  explicit TickProjectileDefs(const data::Definitions& defs) : defs_(defs) {}

  const data::ProjectileDef* of(const LiveProjectile& p) {
    for (size_t i = 0; i < count_; ++i) {
      const Seen& seen = seen_[i];
      if (seen.owner_type == p.owner_type && seen.projectile_id == p.projectile_id) return seen.def;
    }
    const data::ProjectileDef* def = projectile_def(p, defs_);
    if (count_ < kRemembered) seen_[count_++] = Seen{p.owner_type, p.projectile_id, def};
    return def;
  }

 private:
  static constexpr size_t kRemembered = 16;  // beyond a few the linear search costs more than it saves
  struct Seen {
    uint16_t owner_type;
    int32_t projectile_id;
    const data::ProjectileDef* def;
  };
  const data::Definitions& defs_;
  std::array<Seen, kRemembered> seen_{};
  size_t count_ = 0;
};

}  // namespace

void World::add_projectile(LiveProjectile projectile) {
  if (projectiles.size() < kMaxLiveProjectiles) projectiles.push_back(std::move(projectile));
}

std::optional<uint32_t> World::find_hit_target(const LiveProjectile& p, double x, double y, bool multi_hit,
                                               const data::Definitions& defs) const {
  if (defs.objects.empty()) return std::nullopt;
  TargetChoice choice{player_id, x, y};
  for (const auto& [id, object] : objects) {
    if (is_hit_candidate(object, p, x, y, multi_hit, defs)) choice.offer(object);
  }
  if (!choice.best) return std::nullopt;
  return choice.best->id;
}

// Also ends the dead marks that have lasted their time, in the same pass over the objects.
void World::index_objects_by_square(int32_t now) {
  const double squares = width >= 1 && height >= 1 ? double(width) * double(height) : 0;
  const double per_object = squares / double(std::max<size_t>(objects.size(), 1));
  hit_cell_side_ = std::clamp(static_cast<int32_t>(std::ceil(std::sqrt(per_object))), 1, kMaxMapSide);
  hit_cells_wide_ = width >= 1 ? (width + hit_cell_side_ - 1) / hit_cell_side_ : 0;
  hit_cells_high_ = height >= 1 ? (height + hit_cell_side_ - 1) / hit_cell_side_ : 0;
  hit_offsets_.assign(size_t(hit_cells_wide_) * size_t(hit_cells_high_) + 1, 0);
  hit_unsorted_.clear();
  hit_outside_.clear();
  for (size_t i = 0; i < near_count_; ++i) near_bits_[near_words_[i]] = 0;
  // Every word marked is listed, even twice: whether a word is new is a coin toss, and a branch on
  // it costs more than the repeat. An object marks at most three rows of one or two words.
  near_words_.resize(std::max(near_words_.size(), objects.size() * 6));
  near_count_ = 0;
  const auto index_object = [&](WorldObject& object) {
    end_dead_mark(object, now);
    if (!(object.x >= 0) || !(object.y >= 0) || object.x >= width || object.y >= height) {
      hit_outside_.push_back(&object);
      return;
    }
    // Inside the map the conversions need no saturation, and truncation floors.
    const auto cell =
        static_cast<uint32_t>(static_cast<int32_t>(object.x) / hit_cell_side_ +
                              static_cast<int32_t>(object.y) / hit_cell_side_ * hit_cells_wide_);
    // Inside the map a coordinate is below kMaxMapSide, so its sixteenths fit; truncation floors it.
    const IndexedPosition position{static_cast<uint16_t>(object.x * kIndexUnitsPerSquare),
                                   static_cast<uint16_t>(object.y * kIndexUnitsPerSquare)};
    hit_unsorted_.push_back({cell, position, &object});
    ++hit_offsets_[cell + 1];
    // The near bits of the squares that hold a point within half a square of the object on both
    // axes, two by two nearly always; the margin covers the rounding of the hit test's doubles.
    // Truncating a value in (-1, 0) gives 0, the edge square, as flooring and clamping would.
    constexpr double kReach = 0.5 + 1e-6;
    const auto x0 = static_cast<int32_t>(object.x - kReach), y0 = static_cast<int32_t>(object.y - kReach);
    const int32_t x1 = std::min(static_cast<int32_t>(object.x + kReach), width - 1);
    const int32_t y1 = std::min(static_cast<int32_t>(object.y + kReach), height - 1);
    // A row's one to three squares lie in one word, or spill into the next.
    const uint64_t run = (uint64_t{1} << std::clamp(x1 - x0 + 1, 0, 3)) - 1;
    for (int32_t sy = y0; sy <= y1; ++sy) {
      const size_t first = square_index(x0, sy), word = first >> 6;
      const unsigned shift = first & 63;
      near_bits_[word] |= run << shift;
      near_words_[near_count_++] = static_cast<uint32_t>(word);
      if (shift != 0 && (run >> (64 - shift)) != 0) {
        near_bits_[word + 1] |= run >> (64 - shift);
        near_words_[near_count_++] = static_cast<uint32_t>(word + 1);
      }
    }
  };
  for (auto& entry : objects) index_object(entry.second);
  for (size_t c = 1; c < hit_offsets_.size(); ++c) hit_offsets_[c] += hit_offsets_[c - 1];
  hit_positions_.resize(hit_unsorted_.size());
  hit_objects_.resize(hit_unsorted_.size());
  for (const UnsortedEntry& entry : hit_unsorted_) {
    const uint32_t place = hit_offsets_[entry.cell]++;
    hit_positions_[place] = entry.position;
    hit_objects_[place] = entry.object;
  }
  // Placing moved every offset to the end of its cell: shift them back to the starts.
  for (size_t c = hit_offsets_.size() - 1; c > 0; --c) hit_offsets_[c] = hit_offsets_[c - 1];
  hit_offsets_[0] = 0;
}

// Visits every object within half a square of (x, y) on both axes, and maybe a few more: those
// the index's sixteenths of a square cannot tell apart, and those outside the map.
template <class Visit>
void World::for_each_object_near(double x, double y, Visit&& visit) const {
  // Positions are inside the map here, so x - 0.5 > -1: clamping at 0 keeps every cell in range.
  const auto cell_of = [this](double v, int32_t cells) {
    return std::clamp(square_of(v) / hit_cell_side_, 0, cells - 1);
  };
  const int32_t x0 = cell_of(x - 0.5, hit_cells_wide_), x1 = cell_of(x + 0.5, hit_cells_wide_);
  const int32_t y0 = cell_of(y - 0.5, hit_cells_high_), y1 = cell_of(y + 0.5, hit_cells_high_);
  // Half a square is 8 sixteenths, and flooring both positions moves them apart by less than one
  // more: a difference below 9 + a rounding of the exact test's doubles, so at most 9.
  constexpr int32_t kReach = 9;
  const auto qx = static_cast<int32_t>(x * kIndexUnitsPerSquare),
             qy = static_cast<int32_t>(y * kIndexUnitsPerSquare);
  for (int32_t cy = y0; cy <= y1; ++cy) {
    const size_t row = size_t(cy) * size_t(hit_cells_wide_);
    for (uint32_t i = hit_offsets_[row + size_t(x0)], end = hit_offsets_[row + size_t(x1) + 1]; i < end;
         ++i) {
      const IndexedPosition& entry = hit_positions_[i];
      if (std::abs(entry.x - qx) <= kReach && std::abs(entry.y - qy) <= kReach) visit(*hit_objects_[i]);
    }
  }
  for (const WorldObject* object : hit_outside_) visit(*object);
}

bool World::advance_projectile(LiveProjectile& p, const data::ProjectileDef& shot_def, int32_t now,
                               const data::Definitions& defs, std::vector<WorldEvent>& events) {
  const data::ProjectileDef* def = &shot_def;
  const int32_t elapsed = base::wrap_sub(now, p.start_time);
  if (elapsed > def->lifetime_ms) return false;

  const std::pair<double, double> position = projectile_position(p, *def, elapsed);
  const double x = position.first, y = position.second;
  const int32_t sx = square_of(x), sy = square_of(y);
  // A path that gives no number (NaN) has left the map as surely as one that runs off its edge.
  const bool on_map = x >= 0 && y >= 0 && x < width && y < height;
  const size_t index = on_map ? square_index(sx, sy) : 0;
  const uint64_t square = on_map ? square_flags(index) : 0;
  if (!(square & kGroundBit)) {
    if (p.enemy) events.push_back(SquareHitEvent{now, p.bullet_id, p.owner_id});
    return false;
  }
  p.current_x = x;
  p.current_y = y;

  const auto impact = [&](ImpactKind kind, int32_t target_id, uint8_t kill) {
    impacts.push_back(ProjectileImpact{def->object_id, kind, target_id,
                                       uint8_t(is_character_projectile(p, defs) ? 1 : 0), p.owner_id, x, y,
                                       p.angle, def->speed, kill});
  };

  // The bit test first: most squares have no occupant, and the lookup is not inlined.
  if (const WorldObject* occupant = (square & kOccupiedBit) ? object_at(sx, sy) : nullptr) {
    const data::ObjectDef* wall = defs.object(occupant->type);
    if (wall && (!wall->enemy || p.enemy) &&
        (wall->enemy_occupy_square || (wall->occupy_square && !def->passes_cover))) {
      if (p.enemy) {
        events.push_back(OtherHitEvent{now, p.bullet_id, p.owner_id, static_cast<int32_t>(occupant->id)});
      } else {
        impact(ImpactKind::Wall, 0, 0);
      }
      return false;
    }
  }

  std::optional<uint32_t> target_id;
  const bool near_object = (near_bits_[index >> 6] >> (index & 63)) & 1;
  if (!defs.objects.empty() && (near_object || !hit_outside_.empty())) {
    TargetChoice choice{player_id, x, y};
    for_each_object_near(x, y, [&](const WorldObject& object) {
      if (is_hit_candidate(object, p, x, y, def->multi_hit, defs)) choice.offer(object);
    });
    if (choice.best) target_id = choice.best->id;
  }
  if (!target_id) return true;

  WorldObject& target = objects.at(*target_id);
  const data::ObjectDef* target_def = defs.object(target.type);
  const bool is_player_target = player_id && target.id == *player_id;
  const WorldObject* me = player();
  const bool counts = (p.enemy && player_id) || (!p.enemy && target_def && target_def->enemy && me &&
                                                 static_cast<uint32_t>(p.owner_id) == me->id);
  uint8_t kill = 0;
  if (counts) {
    const int32_t defense = target.stat_int(stat::kDefense)
                                .value_or(target_def ? target_def->element.child_int("Defense", 0) : 0);
    const int32_t damage = compute_damage(p.damage, defense, def->armor_piercing, target.conditions());
    if (is_player_target) {
      events.push_back(PlayerHitEvent{p.bullet_id, p.owner_id, damage});
    } else if (target_def && target_def->enemy) {
      const std::optional<int32_t> hp = target.stat_int(stat::kHitPoints);
      kill = hp && damage >= *hp ? 1 : 0;
      events.push_back(EnemyHitEvent{kill, now, p.bullet_id, static_cast<int32_t>(target.id), damage});
      if (kill) {
        target.dead = 1;
        target.death_time = now;
      }
    } else if (!def->multi_hit) {
      events.push_back(OtherHitEvent{now, p.bullet_id, p.owner_id, static_cast<int32_t>(target.id)});
    }
  }
  impact(ImpactKind::Target, static_cast<int32_t>(target.id), kill);
  if (def->multi_hit) {
    p.hit_set.insert(target.id);
    return true;
  }
  return false;
}

void World::roll_ground_damage(int32_t now, const data::Definitions& defs, std::vector<WorldEvent>& events) {
  const WorldObject* me = player();
  if (!me) return;
  const data::GroundDef* ground = known_ground(me->x, me->y, defs);
  if (!ground || ground->max_damage <= 0) return;
  if (has_condition(me->conditions(), ConditionEffect::Invincible)) return;
  const SquareKey square{square_of(me->x), square_of(me->y)};
  const WorldObject* occupant = object_at(square.x, square.y);
  const data::ObjectDef* cover = occupant ? defs.object(occupant->type) : nullptr;
  if (cover && cover->element.has_child("ProtectFromGroundDamage")) return;
  auto last = ground_damage_times.find(square);
  const int32_t last_time = last == ground_damage_times.end() ? kLongAgo : last->second;
  if (!(base::wrap_add(last_time, kGroundDamageEveryMs) < now)) return;
  const int32_t damage = roll_damage(ground_random_state, ground->min_damage, ground->max_damage);
  ground_damage_times[square] = now;
  events.push_back(GroundDamageEvent{now, damage, me->x, me->y});
}

std::vector<WorldEvent> World::tick(int32_t now, const data::Definitions& defs) {
  std::vector<WorldEvent> events;
  // Only the projectiles' step asks the index: without projectiles the tick only ends the dead
  // marks that are due, and the next tick with projectiles builds the index anew.
  if (projectiles.empty()) {
    for (auto& entry : objects) end_dead_mark(entry.second, now);
  } else {
    index_objects_by_square(now);
  }
  TickProjectileDefs shot_defs(defs);
  size_t kept = 0;
  for (size_t i = 0; i < projectiles.size(); ++i) {
    const data::ProjectileDef* def = shot_defs.of(projectiles[i]);
    if (!def || !advance_projectile(projectiles[i], *def, now, defs, events)) continue;
    if (kept != i) projectiles[kept] = std::move(projectiles[i]);
    ++kept;
  }
  projectiles.resize(kept);
  roll_ground_damage(now, defs, events);
  return events;
}

double World::shot_damage_multiplier(const WorldObject& me) const {
  const uint64_t c = me.conditions();
  if (has_condition(c, ConditionEffect::Weak)) return 0.5;
  double multiplier = me.stat_int(stat::kAttack).value_or(0) / 75.0 * 1.5 + 0.5;
  if (has_condition(c, ConditionEffect::Damaging)) multiplier *= 1.25;
  return multiplier;
}

std::vector<LiveProjectile> World::weapon_shots(int32_t now, double angle, int32_t damage_time,
                                                const data::Definitions& defs) {
  WorldObject* me = player();
  if (!me) return {};
  const uint64_t c = me->conditions();
  if (has_condition(c, ConditionEffect::Petrify) || has_condition(c, ConditionEffect::Paused) ||
      has_condition(c, ConditionEffect::Stunned)) {
    return {};
  }
  const std::optional<int32_t> weapon = me->stat_int(stat::kWeapon);
  if (!weapon || *weapon <= 0) return {};
  const auto weapon_type = static_cast<uint16_t>(*weapon);
  const data::ObjectDef* weapon_def = defs.object(weapon_type);
  if (!weapon_def) return {};

  double rate = kMinAttackRate;
  if (!has_condition(c, ConditionEffect::Dazed)) {
    rate = kMinAttackRate + me->stat_int(stat::kDexterity).value_or(0) / 75.0 * kAttackRateSpan;
    if (has_condition(c, ConditionEffect::Berserk)) rate *= 1.25;
  }
  // A rate of fire that is not a positive number counts as 1, so that a broken weapon still fires.
  double rate_of_fire = weapon_def->rate_of_fire();
  if (!std::isfinite(rate_of_fire) || rate_of_fire <= 0) rate_of_fire = 1;
  if (me->attack_time + (1 / rate_of_fire) * (1 / rate) > now) return {};

  std::vector<LiveProjectile> shots =
      shot_pattern(now, weapon_type, angle, shot_damage_multiplier(*me), damage_time, defs);
  me->attack_time = now;
  me->attack_angle = angle;
  return shots;
}

std::vector<LiveProjectile> World::ability_shots(int32_t now, uint16_t item_type, double angle,
                                                 int32_t damage_time, const data::Definitions& defs) {
  const WorldObject* me = player();
  if (!me) return {};
  return shot_pattern(now, item_type, angle, shot_damage_multiplier(*me), damage_time, defs);
}

std::vector<LiveProjectile> World::shot_pattern(int32_t now, uint16_t item_type, double angle,
                                                double damage_multiplier, int32_t damage_time,
                                                const data::Definitions& defs) {
  const WorldObject* me = player();
  const data::ObjectDef* item = defs.object(item_type);
  if (!me || !item) return {};
  auto projectile = item->projectiles.find(0);
  if (projectile == item->projectiles.end()) return {};
  const data::ProjectileDef& def = projectile->second;

  const int32_t count = item->num_projectiles();
  const double gap = item->element.child_f64("ArcGap", 11.25) * pi / 180;
  const double speed_multiplier = has_condition(me->conditions(), ConditionEffect::Inspired) ? 1.25 : 1.0;
  const double start_x = me->x + kShotOffset * std::cos(angle);
  const double start_y = me->y + kShotOffset * std::sin(angle);
  const bool stale = base::wrap_add(damage_time, kStaleMoveMs) < now;

  std::vector<LiveProjectile> shots;
  double shot_angle = angle - (count - 1) * gap / 2;
  for (int32_t i = 0; i < count; ++i) {
    const auto bullet_id = static_cast<int32_t>(next_bullet_id++);
    const int32_t base_damage = roll_damage(ground_random_state, def.min_damage, def.max_damage);
    const int32_t damage = stale ? 0 : base::sat_i32(static_cast<uint32_t>(base_damage) * damage_multiplier);
    LiveProjectile shot =
        LiveProjectile::make(static_cast<int32_t>(*player_id), bullet_id, item_type, 0, shot_angle, now,
                             start_x, start_y, speed_multiplier, damage, false);
    add_projectile(shot);
    shots.push_back(std::move(shot));
    shot_angle += gap;
  }
  return shots;
}

}  // namespace qlm::world
