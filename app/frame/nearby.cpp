#include "frame/nearby.hpp"

#include <cmath>
#include <variant>

namespace qlm::app {
namespace {

constexpr double kNearbyPlayerRange = 50;
constexpr double kEffectRange = 22;
// Whether std::hypot(dx, dy) surely exceeds the range, without its root: the margin covers the
// square's own rounding, so only objects near the edge take the root. Not a number gives false.
bool surely_beyond(double dx, double dy, double range) {
  return dx * dx + dy * dy > range * range * (1 + 1e-9);
}

}  // namespace

std::optional<std::string> account_id_text(const world::WorldObject& object) {
  const auto it = object.stats.find(kAccountIdStat);
  if (it == object.stats.end()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
  return std::to_string(std::get<int32_t>(it->second));
}

std::optional<double> auto_aim_angle(const world::World& world, const data::Definitions& definitions) {
  const world::WorldObject* player = world.player();
  if (!player || definitions.objects.empty()) return std::nullopt;
  std::optional<std::pair<double, double>> best;
  double best_length = 0;
  for (const auto& [id, object] : world.objects) {
    if (object.dead) continue;
    const data::ObjectDef* def = definitions.object(object.type);
    if (!def || !def->enemy) continue;
    const double vx = object.x - player->x, vy = object.y - player->y;
    const double length = std::hypot(vx, vy);
    if (!best || length < best_length) {
      best = {vx, vy};
      best_length = length;
    }
  }
  if (!best) return std::nullopt;
  return std::atan2(best->second, best->first);
}

NearbyPlayers::NearbyPlayers(const world::World& world, const world::WorldObject& player,
                             const data::Definitions& definitions,
                             const std::unordered_set<std::string>& account_ids)
    : place_(world.objects.begin()),
      end_(world.objects.end()),
      player_(player),
      definition_of_(definitions),
      account_ids_(account_ids) {}

std::optional<NearbyPlayer> NearbyPlayers::next_nearby_player() {
  while (place_ != end_) {
    const world::WorldObject& object = (place_++)->second;
    if (object.id == player_.id) continue;
    const data::ObjectDef* def = definition_of_(object.type);
    if (!def || !def->player) continue;
    // Most players lock no one: then no account id text is made for each player each frame.
    bool in_set = false;
    if (!account_ids_.empty()) {
      const std::optional<std::string> account_id = account_id_text(object);
      in_set = account_id && account_ids_.contains(*account_id);
    }
    const double dx = object.x - player_.x, dy = object.y - player_.y;
    if (!in_set && surely_beyond(dx, dy, kNearbyPlayerRange)) continue;
    const double distance = std::hypot(dx, dy);
    if (distance <= kNearbyPlayerRange || in_set) return NearbyPlayer{distance, in_set, &object};
  }
  return std::nullopt;
}

NearbyEffectObjects::NearbyEffectObjects(const world::World& world, double x, double y, bool skip_foreign,
                                         const data::Definitions& definitions)
    : place_(world.objects.begin()),
      end_(world.objects.end()),
      x_(x),
      y_(y),
      skip_foreign_(skip_foreign),
      world_(world),
      definition_of_(definitions) {}

std::optional<NearbyEffectObject> NearbyEffectObjects::next_nearby_effect_object() {
  while (place_ != end_) {
    const world::WorldObject& object = (place_++)->second;
    // Few types carry an effect: their test, through the walk's table, comes first.
    const data::ObjectDef* def = definition_of_(object.type);
    if (!def || !def->effect) continue;
    // A distance that is not a number fails the comparison and is skipped with the far ones.
    const double dx = object.x - x_, dy = object.y - y_;
    if (surely_beyond(dx, dy, kEffectRange) || !(std::hypot(dx, dy) <= kEffectRange)) continue;
    if (skip_foreign_) {
      if (const std::optional<int32_t> owner = object.stat_int(world::stat::kOwner)) {
        if (!world_.player_id || static_cast<int64_t>(*world_.player_id) != *owner) continue;
      }
    }
    return NearbyEffectObject{&*def->effect, object.x, object.y, object.id, def->z};
  }
  return std::nullopt;
}

}  // namespace qlm::app
