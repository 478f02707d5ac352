#pragma once
// What lives on a map while the player visits it: enemies that wander, wake, aim and shoot at
// the player, take the hits the client reports and die into loot bags, the loot bags of the map
// (the town's own, the enemies' and the player's drops), and the second player who says a few
// words. Times are milliseconds since the visit began.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "proto/client_packet.hpp"
#include "proto/server_packet.hpp"
#include "world_server/player_state.hpp"
#include "world_server/world_layout.hpp"

namespace qlm::tools {

struct Enemy {
  int32_t id = 0;
  int32_t type = 0;
  layout::Spot home;
  float x = 0, y = 0;
  int32_t hp = 0, max_hp = 0;
  bool mortal = true;  // the town's practice slime is not
  bool awake = false;  // only the warlord sleeps
  int32_t next_shot_ms = 0;
  int32_t next_bullet = 1;
};

// A loot bag on the map, with its eight slots.
struct LootBag {
  float x = 0, y = 0;
  std::array<int32_t, 8> items{};
};

// What a reported hit did to its target.
enum class HitOutcome { missed, struck, killed, god_killed };

// A shot of an enemy that the client may report as a hit on the player.
struct EnemyShot {
  int32_t damage = 0;
  std::string shooter;  // the name the memorial shows
};

class MapLife {
 public:
  explicit MapLife(layout::MapKind map);

  layout::MapKind map() const { return map_; }
  // Moves the enemies and lets those in reach shoot at the player (unless held); the second
  // player speaks now and then.
  void step(int32_t now_ms, const PlayerState& player, bool hold_fire, std::vector<proto::ServerPacket>& out);
  // The statuses of this tick: every enemy where it stands with its health, every bag with its
  // slots, and every stat of the player.
  std::vector<proto::ObjectStatus> statuses(const PlayerState& player) const;
  // The client's report that one of the player's shots struck an enemy: a mortal enemy loses
  // health and, at none left or when the client says it killed, dies and leaves a loot bag.
  // The last slime's death wakes the warlord.
  HitOutcome enemy_hit(const proto::client::EnemyHit& hit, std::vector<proto::ServerPacket>& out);
  // The enemy shot that the client says struck the player, once.
  std::optional<EnemyShot> take_shot(int32_t owner_id, int32_t bullet_id);
  const std::map<int32_t, Enemy>& enemies() const { return enemies_; }
  // A bag of the map; null when there is none of that id.
  LootBag* bag(int32_t bag_id);
  // A new bag at (x, y) holding one item.
  void drop_bag(float x, float y, int32_t item, std::vector<proto::ServerPacket>& out);
  // A bag whose slots are all empty leaves the map.
  void clear_if_empty(int32_t bag_id, std::vector<proto::ServerPacket>& out);

 private:
  void shoot(Enemy& enemy, int32_t now_ms, const PlayerState& player, std::vector<proto::ServerPacket>& out);
  // The warlord wakes, and says so in the chat and over his head.
  void wake(Enemy& warlord, std::vector<proto::ServerPacket>& out);
  int32_t add_bag(float x, float y, const std::array<int32_t, 8>& items);

  layout::MapKind map_;
  std::map<int32_t, Enemy> enemies_;
  std::map<std::pair<int32_t, int32_t>, EnemyShot> shots_;  // by owner and bullet id
  std::map<int32_t, LootBag> bags_;                          // by id
  int32_t next_drop_id_ = layout::kFirstDropId;
  int32_t next_talk_ms_ = 2000;
  size_t talks_ = 0;
};

// The damage the player's shots deal to an enemy per reported hit.
inline constexpr int32_t kWandDamage = 26;
// The warlord's health: a long fight, but one that can be won.
inline constexpr int32_t kWarlordHealth = 1040;
inline constexpr int32_t kSlimeHealth = 60;

}  // namespace qlm::tools
