/*
 * Builds what a client needs to enter a map: its description, the first update with all ground and
 * objects, and the message that sends the client on to the other map. MapKind picks between town
 * and field in each of them, and map_of_game turns a game id back into that choice. Every object,
 * from walls to the player, is made by placed_object, with its properties as pairs of stat number
 * and value.
 */
#include "world_server/world_maps.hpp"

#include "world_server/world_objects.hpp"

namespace qlm::tools {

using namespace layout;
namespace server = proto::server;

namespace {

// Appends side * side tiles row by row. Both map builders call this first, because they then
// repaint tiles already in the list.
void fill_ground(server::Update& update, int side, uint16_t ground) {
  for (int16_t y = 0; y < side; ++y)
    for (int16_t x = 0; x < side; ++x) update.tiles.push_back({x, y, ground});
}

// Stat 31 carries the label as text; the same stat holds the second player's name in the town.
proto::server::NewObject named(int32_t id, int32_t type, Spot spot, std::string_view name) {
  return placed_object(id, type, spot.x, spot.y, {{31, std::string(name)}});
}

void add_town(server::Update& update) {
  fill_ground(update, kTownSide, kGrass);
  // A paved square before the townsfolk.
  for (auto& tile : update.tiles)
    if (tile.y >= 17 && tile.y <= 19 && tile.x >= 2 && tile.x <= 18) tile.ground_type = kStoneFloor;
  // One wall per column gives ids 10 to 33, below the townsfolk's, which start at 40. A wider town
  // would run into them. The added 0.5 puts each wall in the middle of its square.
  for (int x = 0; x < kTownSide; ++x)
    update.new_objects.push_back(
        placed_object(kFirstTownWallId + x, type::kStoneWall, float(x) + 0.5f, 0.5f));
  // Stats 1 and 0 get the same number, so the slime appears at full health; the second player
  // below shows 180 of 200.
  update.new_objects.push_back(placed_object(kPracticeSlimeId, type::kGreenSlime, kPracticeSlime.x,
                                             kPracticeSlime.y, {{1, kSlimeHealth}, {0, kSlimeHealth}}));
  update.new_objects.push_back(named(kTownGateId, type::kHollowGate, kTownGate, "The Hollow"));
  update.new_objects.push_back(
      placed_object(kMerchantId, type::kMerchant, kMerchant.x, kMerchant.y,
                    {{34, kMerchandise}, {36, kMerchandisePrice}, {40, kMerchandiseCurrency}}));
  update.new_objects.push_back(loot_bag(kTownBagId, kTownBag.x, kTownBag.y, kTownBagItems));
  for (const Placed& person : kTownsfolk)
    update.new_objects.push_back(named(person.id, person.type, person.spot, person.name));
  // The second player: a knight of level 12 with three stars and an account id of its own.
  update.new_objects.push_back(placed_object(kRowanId, type::kKnight, kRowan.x, kRowan.y,
                                             {{31, std::string(kRowanName)},
                                              {1, 180},
                                              {0, 200},
                                              {7, 12},
                                              {30, 3},
                                              {38, kRowanAccountId},
                                              {8, item::kIronSword}}));
}

void add_field(server::Update& update) {
  fill_ground(update, kFieldSide, kDarkGrass);
  // The right and bottom bounds are exclusive: x 18 to 21 and y 6 to 9, sixteen squares of lava.
  for (auto& tile : update.tiles)
    if (tile.x >= kLavaLeft && tile.x < kLavaRight && tile.y >= kLavaTop && tile.y < kLavaBottom)
      tile.ground_type = kLava;
  int32_t wall = kFirstFieldWallId;
  // Each step places the top and bottom wall of column k, then the left and right wall of row k.
  // The first and last step stop after two, since the corners are already placed. That makes 2 * 2
  // + 30 * 4 = 124 walls, matching kFieldWallCount, with ids 200 to 323.
  for (int k = 0; k < kFieldSide; ++k) {
    const float at = float(k) + 0.5f, far = float(kFieldSide) - 0.5f;
    update.new_objects.push_back(placed_object(wall++, type::kStoneWall, at, 0.5f));
    update.new_objects.push_back(placed_object(wall++, type::kStoneWall, at, far));
    if (k == 0 || k == kFieldSide - 1) continue;
    update.new_objects.push_back(placed_object(wall++, type::kStoneWall, 0.5f, at));
    update.new_objects.push_back(placed_object(wall++, type::kStoneWall, far, at));
  }
  update.new_objects.push_back(named(kFieldPortalId, type::kNexusPortal, kFieldPortal, "Nexus"));
  for (const Placed& thing : kFieldScenery)
    update.new_objects.push_back(placed_object(thing.id, thing.type, thing.spot.x, thing.spot.y));
  for (const Placed& enemy : kFieldEnemies) {
    // Health depends on the type alone: anything in the table that is not the warlord gets a
    // slime's.
    const int32_t hp = enemy.type == type::kGoblinWarlord ? kWarlordHealth : kSlimeHealth;
    update.new_objects.push_back(
        placed_object(enemy.id, enemy.type, enemy.spot.x, enemy.spot.y, {{1, hp}, {0, hp}}));
  }
}

}  // namespace

// An unknown id leads to the town rather than to an error. The ids that trip_to sends come back
// here as the same map.
MapKind map_of_game(int32_t game_id) { return game_id == kFieldGameId ? MapKind::Field : MapKind::Town; }

// Width and height must agree with the side that first_update fills, and the names with those in
// trip_to.
server::MapInfo map_info(MapKind map) {
  server::MapInfo info;
  const bool town = map == MapKind::Town;
  info.width = info.height = town ? kTownSide : kFieldSide;
  info.name = info.display_name = town ? "Nexus" : "The Hollow";
  info.seed = town ? 12345 : 4242;
  info.music = town ? "nexus" : "hollow";
  return info;
}

Spot arrival(MapKind map) { return map == MapKind::Town ? kTownArrival : kFieldArrival; }

// The player is added last and stands at the map's arrival spot; the position kept in `player` is
// neither read nor changed.
server::Update first_update(MapKind map, const PlayerState& player) {
  server::Update update;
  if (map == MapKind::Town)
    add_town(update);
  else
    add_field(update);
  const Spot at = arrival(map);
  update.new_objects.push_back(placed_object(kPlayerId, player.object_type, at.x, at.y, player.stats()));
  return update;
}

server::Reconnect trip_to(MapKind map, uint16_t port) {
  server::Reconnect trip;
  trip.name = map == MapKind::Town ? "Nexus" : "The Hollow";
  trip.host = "";  // this same server
  trip.port = port;
  trip.game_id = map == MapKind::Town ? kTownGameId : kFieldGameId;
  trip.key_time = -1;
  return trip;
}

// The id comes first among the parameters but the type first in NewObject; both are int32_t, so
// swapping them would still compile.
server::NewObject placed_object(int32_t id, int32_t type, float x, float y,
                                std::vector<proto::StatEntry> stats) {
  server::NewObject added{type, proto::ObjectStatus{id, x, y, {}}};
  added.status.stats.assign(stats.begin(), stats.end());
  return added;
}

// Item k becomes stat 8 + k, so the eight slots fill stats 8 to 15. Empty slots are sent as -1
// too: the town's bag has its potion in stat 8, its dagger in 9 and -1 in the other six.
server::NewObject loot_bag(int32_t id, float x, float y, const std::array<int32_t, 8>& items) {
  std::vector<proto::StatEntry> stats;
  for (uint8_t k = 0; k < 8; ++k) stats.push_back({static_cast<uint8_t>(8 + k), items[k]});
  return placed_object(id, type::kLootBag, x, y, std::move(stats));
}

}  // namespace qlm::tools
