#include "world_server/world_objects.hpp"

#include <algorithm>
#include <cmath>

#include "world_server/world_maps.hpp"

namespace qlm::tools {

using namespace layout;
namespace server = proto::server;

namespace {

constexpr double kTurn = 6.283185307179586;

bool is_warlord(const Enemy& enemy) { return enemy.type == type::kGoblinWarlord; }

std::string name_of(const Enemy& enemy) {
  return is_warlord(enemy) ? std::string(kWarlordName) : std::string("Green Slime");
}

float distance(const Enemy& enemy, const PlayerState& player) {
  return std::hypot(player.x - enemy.x, player.y - enemy.y);
}

// What the second player says, in turn.
constexpr const char* kRowanLines[] = {
    "Well met! The gate to the Hollow is west of the square.",
    "The merchant sells an elixir, fifty gold.",
    "Mind the warlord in the east of the Hollow.",
};

// What a slime leaves behind.
constexpr int32_t kSlimeDrop[8] = {item::kEmberWand, item::kHealthPotion, item::kOldCoin, -1, -1, -1, -1, -1};

}  // namespace

MapLife::MapLife(MapKind map) : map_(map) {
  if (map == MapKind::Town) {
    Enemy slime{
        kPracticeSlimeId, type::kGreenSlime, kPracticeSlime, kPracticeSlime.x, kPracticeSlime.y, 60, 60};
    slime.mortal = false;
    slime.awake = true;
    slime.next_shot_ms = 150;
    enemies_[slime.id] = slime;
    return;
  }
  for (const Placed& placed : kFieldEnemies) {
    Enemy enemy{placed.id, placed.type, placed.spot, placed.spot.x, placed.spot.y};
    enemy.hp = enemy.max_hp = placed.type == type::kGoblinWarlord ? 6000 : 60;
    enemy.awake = placed.type != type::kGoblinWarlord;
    enemy.next_shot_ms = 1000 + 400 * int32_t(enemies_.size());
    enemies_[enemy.id] = enemy;
  }
}

void MapLife::step(int32_t now_ms, const PlayerState& player, bool hold_fire,
                   std::vector<proto::ServerPacket>& out) {
  for (auto& [id, enemy] : enemies_) {
    if (map_ == MapKind::Field && !is_warlord(enemy)) {
      // Slimes wander on a small circle round their home.
      const double a = kTurn * now_ms / 6000.0 + id;
      enemy.x = enemy.home.x + float(std::cos(a));
      enemy.y = enemy.home.y + float(std::sin(a));
    }
    if (is_warlord(enemy)) {
      if (!enemy.awake && distance(enemy, player) < 9) enemy.awake = true;
      // Awake, he walks at the player (2.5 squares a second, a step per 200 ms tick) to arm's length.
      const float d = distance(enemy, player);
      if (enemy.awake && d > 3) {
        const float step = std::min(0.5f, d - 3);
        enemy.x += (player.x - enemy.x) / d * step;
        enemy.y += (player.y - enemy.y) / d * step;
      }
    }
    if (!hold_fire && enemy.awake && !player.dead && now_ms >= enemy.next_shot_ms)
      shoot(enemy, now_ms, player, out);
  }
  if (map_ == MapKind::Town && now_ms >= next_talk_ms_) {
    next_talk_ms_ = now_ms + 6000;
    server::ChatMessage line;
    line.sender_name = std::string(kRowanName);
    line.object_id = kRowanId;
    line.stars = 3;
    line.balloon_time = 4;
    line.text = kRowanLines[talks_++ % std::size(kRowanLines)];
    out.push_back(line);
  }
}

void MapLife::shoot(Enemy& enemy, int32_t now_ms, const PlayerState& player,
                    std::vector<proto::ServerPacket>& out) {
  const float reach = is_warlord(enemy) ? 12.0f : 6.0f;
  if (map_ == MapKind::Field && distance(enemy, player) > reach) return;
  const float aim = std::atan2(player.y - enemy.y, player.x - enemy.x);
  server::EnemyShoot shot{enemy.next_bullet, enemy.id, 0, enemy.x, enemy.y, aim, 12, std::nullopt};
  enemy.next_shot_ms = now_ms + (map_ == MapKind::Town ? 1000 : 1500);
  if (is_warlord(enemy)) {
    // A fan of three blades round the aim.
    shot.projectile_index = 1;
    shot.damage = 45;
    shot.angle = aim - 0.2f;
    shot.spread = server::ShotSpread{3, 0.2f};
    enemy.next_shot_ms = now_ms + 900;
  }
  const int count = shot.spread ? shot.spread->count : 1;
  for (int k = 0; k < count; ++k) shots_[{enemy.id, enemy.next_bullet + k}] = {shot.damage, name_of(enemy)};
  enemy.next_bullet += count;
  out.push_back(shot);
}

std::vector<proto::ObjectStatus> MapLife::statuses(const PlayerState& player) const {
  std::vector<proto::ObjectStatus> statuses;
  for (const auto& [id, enemy] : enemies_) {
    proto::ObjectStatus status{id, enemy.x, enemy.y, {}};
    status.stats.push_back({1, enemy.hp});
    statuses.push_back(std::move(status));
  }
  for (const auto& [id, bag] : bags_) {
    proto::ObjectStatus status{id, bag.x, bag.y, {}};
    for (size_t k = 0; k < bag.items.size(); ++k)
      status.stats.push_back({static_cast<uint8_t>(8 + k), bag.items[k]});
    statuses.push_back(std::move(status));
  }
  proto::ObjectStatus self{kPlayerId, player.x, player.y, {}};
  self.stats.push_back({1, player.hp});
  for (size_t k = 0; k < player.slots.size(); ++k)
    self.stats.push_back({static_cast<uint8_t>(8 + k), player.slots[k]});
  statuses.push_back(std::move(self));
  return statuses;
}

void MapLife::enemy_hit(const proto::client::EnemyHit& hit, std::vector<proto::ServerPacket>& out) {
  const auto it = enemies_.find(hit.target_id);
  if (it == enemies_.end() || !it->second.mortal) return;
  Enemy& enemy = it->second;
  enemy.hp = std::max(0, enemy.hp - kWandDamage);
  if (is_warlord(enemy)) enemy.awake = true;
  if (enemy.hp > 0 && !hit.kill) return;
  server::Update died;
  died.removed.push_back(enemy.id);
  // The bag lies half a square north of the enemy's home: within reach of whoever stands there to
  // fight it, and behind them in the unturned view rather than over their feet.
  const int32_t bag = next_drop_id_++;
  const float bag_x = enemy.home.x, bag_y = enemy.home.y - 0.5f;
  died.new_objects.push_back(loot_bag(bag, bag_x, bag_y, kSlimeDrop));
  DroppedBag& dropped = bags_[bag];
  dropped.x = bag_x, dropped.y = bag_y;
  std::copy(std::begin(kSlimeDrop), std::end(kSlimeDrop), dropped.items.begin());
  out.push_back(died);
  // A death in his field wakes the warlord.
  if (const auto warlord = enemies_.find(kWarlordId); warlord != enemies_.end()) warlord->second.awake = true;
  enemies_.erase(it);
}

int32_t* MapLife::bag_slot(int32_t bag_id, uint8_t slot) {
  const auto it = bags_.find(bag_id);
  if (it == bags_.end() || slot >= it->second.items.size()) return nullptr;
  return &it->second.items[slot];
}

std::optional<EnemyShot> MapLife::take_shot(int32_t owner_id, int32_t bullet_id) {
  const auto it = shots_.find({owner_id, bullet_id});
  if (it == shots_.end()) return std::nullopt;
  EnemyShot shot = it->second;
  shots_.erase(it);
  return shot;
}

}  // namespace qlm::tools
