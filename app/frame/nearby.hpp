#pragma once
// Finding objects around the player: the auto aim's nearest enemy, the other players of the side
// panel's "Nearby players" list, and the objects whose definition carries an effect. Each walk
// follows the world's object map in id order and allocates nothing beyond account id texts.

#include "data/definitions.hpp"
#include "hud/type_lookup.hpp"
#include "world/world.hpp"

#include <optional>
#include <string>
#include <unordered_set>

namespace qlm::app {

inline constexpr uint8_t kAccountIdStat = 38;

// Stat 38 of an object: a text value unchanged, an integer in decimal, none when absent.
std::optional<std::string> account_id_text(const world::WorldObject& object);

// The direction (radians) from the player to the nearest living enemy, the first met winning a
// tie; none without a player object, without definitions or without an enemy.
std::optional<double> auto_aim_angle(const world::World& world, const data::Definitions& definitions);

struct NearbyPlayer {
  double distance = 0;
  bool in_set = false;
  const world::WorldObject* object = nullptr;
};

// The other players within 50 world units of the player, and those whose account id is in the
// caller's set at any distance.
class NearbyPlayers {
 public:
  NearbyPlayers(const world::World& world, const world::WorldObject& player,
                const data::Definitions& definitions, const std::unordered_set<std::string>& account_ids);
  std::optional<NearbyPlayer> next_nearby_player();

 private:
  decltype(world::World::objects)::const_iterator place_, end_;
  const world::WorldObject& player_;
  // Players share a few types: each is looked up once per walk.
  TypeLookup definition_of_;
  const std::unordered_set<std::string>& account_ids_;
};

struct NearbyEffectObject {
  const data::EffectDef* effect = nullptr;
  double x = 0, y = 0;
  uint32_t object_id = 0;
  double z = 0;
};

// The objects within 22 world units of (x, y) whose definition has an effect; with skip_foreign,
// objects owned (stat 143) by another player are left out.
class NearbyEffectObjects {
 public:
  NearbyEffectObjects(const world::World& world, double x, double y, bool skip_foreign,
                      const data::Definitions& definitions);
  std::optional<NearbyEffectObject> next_nearby_effect_object();

 private:
  decltype(world::World::objects)::const_iterator place_, end_;
  double x_, y_;
  bool skip_foreign_;
  const world::World& world_;
  TypeLookup definition_of_;
};

}  // namespace qlm::app
