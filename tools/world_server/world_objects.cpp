#include "world_server/world_objects.hpp"

#include <algorithm>
#include <cmath>

#include "world_server/world_maps.hpp"

namespace qlm::tools {

using namespace layout;
namespace server = proto::server;

namespace {

constexpr double kTurn = 6.283185307179586;

// Slimes circle their home and shoot one blob at a time at whoever comes near.
constexpr float kSlimeCircle = 0.75f;
constexpr float kSlimeReach = 5.5f;
constexpr int32_t kSlimeDamage = 8;
constexpr int32_t kSlimeShotMs = 1600;
// The town's practice slime lobs a blob that hurts no one, seldom enough not to fill the screen.
constexpr int32_t kPracticeShotMs = 5000;
// The warlord wakes when someone comes this close, shoots him or kills the last slime of his
// field, gives the player time to see him coming, walks slower than anyone can run, and throws a
// fan of blades only within the smallest window's view, seldom enough that a character who keeps
// moving gets away.
constexpr float kWarlordWakes = 7.0f;
constexpr float kWarlordStepPerTick = 0.2f;  // a square a second at a tick of 200 ms
constexpr float kWarlordKeeps = 3.0f;        // the distance he walks up to
constexpr float kWarlordReach = 6.0f;
constexpr int32_t kWarlordDamage = 24;
constexpr int32_t kWarlordVolleyMs = 2500;
constexpr int32_t kWarlordFirstVolleyMs = 3000;  // after waking
// Rowan says each line once, half a minute apart, and then keeps quiet.
constexpr int32_t kTalkEveryMs = 30000;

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
    "Mind the warlord in the east of the Hollow: he is slow, so keep moving.",
};

// What a slime and the warlord leave behind.
constexpr std::array<int32_t, 8> kSlimeDrop = {item::kEmberWand, item::kHealthPotion, item::kOldCoin, -1, -1, -1, -1, -1};
constexpr std::array<int32_t, 8> kWarlordDrop = {item::kBandOfTheHollow, item::kHealthPotion, item::kHealthPotion,
                                                 item::kMagicPotion,     -1, -1, -1, -1};

server::ChatMessage enemy_says(const Enemy& enemy, std::string text) {
  server::ChatMessage line;
  line.sender_name = name_of(enemy);
  line.object_id = enemy.id;
  line.balloon_time = 5;
  line.text = std::move(text);
  return line;
}

}  // namespace

MapLife::MapLife(MapKind map) : map_(map) {
  if (map == MapKind::Town) {
    Enemy slime{kPracticeSlimeId, type::kGreenSlime, kPracticeSlime, kPracticeSlime.x, kPracticeSlime.y,
                kSlimeHealth, kSlimeHealth};
    slime.mortal = false;  // a target to practise on: it takes every shot and now and then lobs a harmless blob
    slime.awake = true;
    slime.next_shot_ms = 1000;
    enemies_[slime.id] = slime;
    bags_[kTownBagId] = {kTownBag.x, kTownBag.y, kTownBagItems};
    return;
  }
  for (const Placed& placed : kFieldEnemies) {
    Enemy enemy{placed.id, placed.type, placed.spot, placed.spot.x, placed.spot.y};
    enemy.hp = enemy.max_hp = placed.type == type::kGoblinWarlord ? kWarlordHealth : kSlimeHealth;
    enemy.awake = placed.type != type::kGoblinWarlord;
    enemy.next_shot_ms = 1000 + 600 * int32_t(enemies_.size());
    enemies_[enemy.id] = enemy;
  }
}

void MapLife::wake(Enemy& warlord, std::vector<proto::ServerPacket>& out) {
  if (warlord.awake) return;
  warlord.awake = true;
  warlord.next_shot_ms = 0;  // the next step sets the first volley's time
  out.push_back(server::Notice{0, "The Goblin Warlord has woken in the east. He is slow: keep moving!"});
  out.push_back(enemy_says(warlord, "Who dares wake me?"));
}

void MapLife::step(int32_t now_ms, const PlayerState& player, bool hold_fire,
                   std::vector<proto::ServerPacket>& out) {
  for (auto& [id, enemy] : enemies_) {
    if (map_ == MapKind::Field && !is_warlord(enemy)) {
      const double a = kTurn * now_ms / 6000.0 + id;
      enemy.x = enemy.home.x + kSlimeCircle * float(std::cos(a));
      enemy.y = enemy.home.y + kSlimeCircle * float(std::sin(a));
    }
    if (is_warlord(enemy)) {
      if (distance(enemy, player) < kWarlordWakes) wake(enemy, out);
      if (enemy.awake && enemy.next_shot_ms == 0) enemy.next_shot_ms = now_ms + kWarlordFirstVolleyMs;
      const float d = distance(enemy, player);
      if (enemy.awake && !player.dead && d > kWarlordKeeps) {
        const float step = std::min(kWarlordStepPerTick, d - kWarlordKeeps);
        enemy.x += (player.x - enemy.x) / d * step;
        enemy.y += (player.y - enemy.y) / d * step;
      }
    }
    if (!hold_fire && enemy.awake && !player.dead && now_ms >= enemy.next_shot_ms)
      shoot(enemy, now_ms, player, out);
  }
  if (map_ == MapKind::Town && talks_ < std::size(kRowanLines) && now_ms >= next_talk_ms_) {
    next_talk_ms_ = now_ms + kTalkEveryMs;
    server::ChatMessage line;
    line.sender_name = std::string(kRowanName);
    line.object_id = kRowanId;
    line.stars = 3;
    line.balloon_time = 4;
    line.text = kRowanLines[talks_++];
    out.push_back(line);
  }
}

void MapLife::shoot(Enemy& enemy, int32_t now_ms, const PlayerState& player,
                    std::vector<proto::ServerPacket>& out) {
  const float reach = is_warlord(enemy) ? kWarlordReach : kSlimeReach;
  if (distance(enemy, player) > reach) return;
  const float aim = std::atan2(player.y - enemy.y, player.x - enemy.x);
  server::EnemyShoot shot{enemy.next_bullet, enemy.id, 0, enemy.x, enemy.y, aim, kSlimeDamage, std::nullopt};
  enemy.next_shot_ms = now_ms + kSlimeShotMs;
  if (!enemy.mortal) {
    shot.damage = 0;
    enemy.next_shot_ms = now_ms + kPracticeShotMs;
  }
  if (is_warlord(enemy)) {
    // A fan of three blades round the aim: one step aside leaves the middle one behind.
    shot.projectile_index = 1;
    shot.damage = kWarlordDamage;
    shot.angle = aim - 0.25f;
    shot.spread = server::ShotSpread{3, 0.25f};
    enemy.next_shot_ms = now_ms + kWarlordVolleyMs;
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
  const std::vector<proto::StatEntry> stats = player.stats();
  statuses.push_back({kPlayerId, player.x, player.y, {stats.begin(), stats.end()}});
  return statuses;
}

HitOutcome MapLife::enemy_hit(const proto::client::EnemyHit& hit, std::vector<proto::ServerPacket>& out) {
  const auto it = enemies_.find(hit.target_id);
  if (it == enemies_.end() || !it->second.mortal) return HitOutcome::missed;
  Enemy& enemy = it->second;
  enemy.hp = std::max(0, enemy.hp - kWandDamage);
  if (is_warlord(enemy)) wake(enemy, out);
  if (enemy.hp > 0 && !hit.kill) return HitOutcome::struck;
  server::Update died;
  died.removed.push_back(enemy.id);
  // The bag lies half a square north of the enemy's home: within reach of whoever stands there to
  // fight it, and behind them in the unturned view rather than over their feet. The warlord's
  // lies where he fell.
  const bool warlord = is_warlord(enemy);
  const float bag_x = warlord ? enemy.x : enemy.home.x, bag_y = warlord ? enemy.y : enemy.home.y - 0.5f;
  const int32_t bag = add_bag(bag_x, bag_y, warlord ? kWarlordDrop : kSlimeDrop);
  died.new_objects.push_back(loot_bag(bag, bag_x, bag_y, bags_.at(bag).items));
  out.push_back(died);
  if (warlord) out.push_back(server::Notice{0, "The Goblin Warlord falls. The Hollow is yours!"});
  enemies_.erase(it);
  if (warlord) return HitOutcome::god_killed;
  // With the last slime dead the warlord wakes.
  const bool slimes_left =
      std::any_of(enemies_.begin(), enemies_.end(), [](const auto& entry) { return !is_warlord(entry.second); });
  if (const auto found = enemies_.find(kWarlordId); found != enemies_.end() && !slimes_left) wake(found->second, out);
  return HitOutcome::killed;
}

int32_t MapLife::add_bag(float x, float y, const std::array<int32_t, 8>& items) {
  const int32_t id = next_drop_id_++;
  bags_[id] = {x, y, items};
  return id;
}

void MapLife::drop_bag(float x, float y, int32_t item, std::vector<proto::ServerPacket>& out) {
  std::array<int32_t, 8> items;
  items.fill(-1);
  items[0] = item;
  const int32_t id = add_bag(x, y, items);
  server::Update dropped;
  dropped.new_objects.push_back(loot_bag(id, x, y, items));
  out.push_back(dropped);
}

void MapLife::clear_if_empty(int32_t bag_id, std::vector<proto::ServerPacket>& out) {
  const auto it = bags_.find(bag_id);
  if (it == bags_.end() || std::any_of(it->second.items.begin(), it->second.items.end(), [](int32_t i) { return i > 0; }))
    return;
  bags_.erase(it);
  server::Update gone;
  gone.removed.push_back(bag_id);
  out.push_back(gone);
}

LootBag* MapLife::bag(int32_t bag_id) {
  const auto it = bags_.find(bag_id);
  return it == bags_.end() ? nullptr : &it->second;
}

std::optional<EnemyShot> MapLife::take_shot(int32_t owner_id, int32_t bullet_id) {
  const auto it = shots_.find({owner_id, bullet_id});
  if (it == shots_.end()) return std::nullopt;
  EnemyShot shot = it->second;
  shots_.erase(it);
  return shot;
}

}  // namespace qlm::tools
