// The local world's rules, packet by packet: portals, the field's enemies and their loot, the
// player's death, the merchant and the second player's answers.
#include "world_server/world_visit.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "world_server/world_maps.hpp"

namespace qlm::tools {
namespace {

using namespace layout;
namespace client = proto::client;
namespace server = proto::server;

template <class Packet>
std::vector<Packet> sent(const Visit& visit) {
  std::vector<Packet> found;
  for (const proto::ServerPacket& packet : visit.outbox)
    if (const auto* p = std::get_if<Packet>(&packet)) found.push_back(*p);
  return found;
}

Visit joined_visit(int32_t game_id) {
  Visit visit = begin_visit(game_id, 4040, PlayerState());
  handle_packet(visit, client::Load{1}, 0);
  visit.outbox.clear();
  return visit;
}

TEST(WorldVisit, TheGreetingsGameIdPicksTheMapAndTheLoadEntersIt) {
  Visit visit = begin_visit(kFieldGameId, 4040, PlayerState());
  EXPECT_EQ(visit.map, MapKind::Field);
  handle_packet(visit, client::Load{5}, 0);
  const auto updates = sent<server::Update>(visit);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].tiles.size(), size_t(kFieldSide * kFieldSide));
  EXPECT_EQ(sent<server::Joined>(visit), (std::vector{server::Joined{kPlayerId, 5}}));
  EXPECT_EQ(begin_visit(-2, 1, PlayerState()).map, MapKind::Town);
  EXPECT_EQ(begin_visit(123, 1, PlayerState()).map, MapKind::Town) << "any other game id is the town";
}

TEST(WorldVisit, PortalsLeadBetweenTheMapsOfThisServer) {
  const struct {
    int32_t game_id, portal;
    std::optional<int32_t> destination;
  } cases[] = {{kTownGameId, kTownGateId, kFieldGameId},
               {kFieldGameId, kFieldPortalId, kTownGameId},
               {kTownGameId, kFieldPortalId, std::nullopt},
               {kTownGameId, kMerchantId, std::nullopt}};
  for (const auto& c : cases) {
    Visit visit = joined_visit(c.game_id);
    handle_packet(visit, client::UsePortal{c.portal}, 10);
    const auto trips = sent<server::Reconnect>(visit);
    SCOPED_TRACE(c.portal);
    if (!c.destination) {
      EXPECT_TRUE(trips.empty());
      continue;
    }
    ASSERT_EQ(trips.size(), 1u);
    EXPECT_EQ(trips[0].game_id, *c.destination);
    EXPECT_EQ(trips[0].host, "") << "this same server";
    EXPECT_EQ(trips[0].port, 4040);
  }
}

TEST(WorldVisit, AFieldSlimeDiesOfItsHitsIntoALootBagAndWakesTheWarlord) {
  Visit visit = joined_visit(kFieldGameId);
  const int32_t slime = kFieldEnemies[0].id;
  EXPECT_FALSE(visit.life.enemies().at(kWarlordId).awake);
  handle_packet(visit, client::EnemyHit{1, 1, slime, false}, 100);
  handle_packet(visit, client::EnemyHit{2, 2, slime, false}, 200);
  EXPECT_TRUE(visit.outbox.empty()) << "52 of 60 taken";
  EXPECT_EQ(visit.life.enemies().at(slime).hp, 60 - 2 * kWandDamage);
  handle_packet(visit, client::EnemyHit{3, 3, slime, false}, 300);
  const auto updates = sent<server::Update>(visit);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].removed, (std::vector<int32_t>{slime}));
  ASSERT_EQ(updates[0].new_objects.size(), 1u);
  EXPECT_EQ(updates[0].new_objects[0].object_type, type::kLootBag);
  EXPECT_EQ(updates[0].new_objects[0].status.object_id, kFirstDropId);
  EXPECT_EQ(updates[0].new_objects[0].status.stats[0], (proto::StatEntry{8, item::kEmberWand}));
  EXPECT_FALSE(visit.life.enemies().contains(slime));
  EXPECT_TRUE(visit.life.enemies().at(kWarlordId).awake);
  // He says so, in the chat and over his head.
  ASSERT_EQ(sent<server::Notice>(visit).size(), 1u);
  EXPECT_THAT(sent<server::Notice>(visit)[0].text, ::testing::HasSubstr("Warlord has woken"));
  const auto taunts = sent<server::ChatMessage>(visit);
  ASSERT_EQ(taunts.size(), 1u);
  EXPECT_EQ(taunts[0].object_id, kWarlordId);
  EXPECT_GT(taunts[0].balloon_time, 0);

  // The client's kill flag ends the other slime at once; the town's practice slime never dies.
  handle_packet(visit, client::EnemyHit{4, 4, kFieldEnemies[1].id, true}, 400);
  EXPECT_FALSE(visit.life.enemies().contains(kFieldEnemies[1].id));
  Visit town = joined_visit(kTownGameId);
  for (int k = 0; k < 10; ++k) handle_packet(town, client::EnemyHit{k, k, kPracticeSlimeId, true}, k);
  EXPECT_TRUE(town.outbox.empty());
  EXPECT_EQ(town.life.enemies().at(kPracticeSlimeId).hp, 60);
}

// The slot of a status's stats that holds stat `type`, or none.
std::optional<int32_t> status_stat(const std::vector<proto::ObjectStatus>& statuses, int32_t id, uint8_t type) {
  for (const proto::ObjectStatus& status : statuses)
    if (status.object_id == id)
      for (const proto::StatEntry& entry : status.stats)
        if (entry.type == type)
          if (const auto* value = std::get_if<int32_t>(&entry.value)) return *value;
  return std::nullopt;
}

TEST(WorldVisit, AnItemTakenFromADroppedBagTradesPlacesWithTheSlotItGoesTo) {
  Visit visit = joined_visit(kFieldGameId);
  handle_packet(visit, client::EnemyHit{1, 1, kFieldEnemies[0].id, true}, 100);
  visit.outbox.clear();
  const int32_t bag = kFirstDropId;
  const float x = kFieldEnemies[0].spot.x, y = kFieldEnemies[0].spot.y;  // beside the bag
  // The wand into the empty inventory slot 7; a slot that does not hold what the client says, a
  // bag that is not there, a bag out of reach and an empty bag slot change nothing.
  handle_packet(visit, client::InvSwap{0, x, y, {bag, 1, item::kEmberWand}, {kPlayerId, 8, -1}}, 200);
  handle_packet(visit, client::InvSwap{0, x, y, {bag + 5, 0, item::kEmberWand}, {kPlayerId, 8, -1}}, 200);
  handle_packet(visit, client::InvSwap{0, x + 3, y, {bag, 0, item::kEmberWand}, {kPlayerId, 8, -1}}, 200);
  handle_packet(visit, client::InvSwap{0, x, y, {bag, 0, item::kEmberWand}, {kPlayerId, 7, -1}}, 300);
  handle_packet(visit, client::InvSwap{0, x, y, {bag, 0, item::kEmberWand}, {kPlayerId, 8, -1}}, 400);
  EXPECT_EQ(sent<server::ItemResult>(visit),
            (std::vector<server::ItemResult>{{1}, {1}, {1}, {0}, {1}}))
      << "each swap is answered, carried out (0) or refused";
  EXPECT_EQ(visit.player.slots[7], item::kEmberWand);
  EXPECT_EQ(visit.player.slots[8], -1);
  const auto statuses = visit.life.statuses(visit.player);
  EXPECT_EQ(status_stat(statuses, bag, 8), -1) << "the bag's first slot is empty now";
  EXPECT_EQ(status_stat(statuses, bag, 9), item::kHealthPotion);
  EXPECT_EQ(status_stat(statuses, kPlayerId, 15), item::kEmberWand);
}

TEST(WorldVisit, EnemyShotsThatStrikeThePlayerHurtOnceAndKillInTheFieldOnly) {
  Visit visit = joined_visit(kFieldGameId);
  visit.player.x = kFieldEnemies[0].spot.x - 2, visit.player.y = kFieldEnemies[0].spot.y;
  visit.life.step(2000, visit.player, false, visit.outbox);
  const auto shots = sent<server::EnemyShoot>(visit);
  ASSERT_FALSE(shots.empty()) << "the near slime shoots at the player";
  const server::EnemyShoot shot = shots[0];
  visit.outbox.clear();
  const int32_t full = visit.player.hp;
  // The robe's defence of 3 stops part of each blob.
  const int32_t struck = full - (shot.damage - 3);
  handle_packet(visit, client::PlayerHit{shot.bullet_id, shot.owner_id}, 2100);
  handle_packet(visit, client::PlayerHit{shot.bullet_id, shot.owner_id}, 2110);
  EXPECT_EQ(visit.player.hp, struck) << "each shot strikes once";
  handle_packet(visit, client::PlayerHit{999, shot.owner_id}, 2120);
  EXPECT_EQ(visit.player.hp, struck) << "a shot never fired";

  hurt_player(visit, 1000, "Goblin Warlord");
  EXPECT_EQ(sent<server::PlayerDeath>(visit), (std::vector{server::PlayerDeath{0, 1, "Goblin Warlord"}}));
  ASSERT_TRUE(visit.death);
  hurt_player(visit, 10, "Lava");
  EXPECT_EQ(sent<server::PlayerDeath>(visit).size(), 1u) << "the dead die once";

  Visit town = joined_visit(kTownGameId);
  hurt_player(town, 1000, "Green Slime");
  EXPECT_EQ(town.player.hp, town.player.max_hp()) << "the town is safe";
  EXPECT_TRUE(town.outbox.empty());

  Visit lava = joined_visit(kFieldGameId);
  handle_packet(lava, client::GroundDamage{1, float(kLavaLeft) + 0.5f, float(kLavaTop) + 0.5f}, 10);
  handle_packet(lava, client::GroundDamage{2, 4.5f, 4.5f}, 20);
  EXPECT_EQ(lava.player.hp, lava.player.max_hp() - (30 - 3)) << "only lava burns";
}

// The player the greeting's map shows plays the character loaded or created, and dies as it.
TEST(WorldVisit, ThePlayerIsTheLoadedCharacterFromItsClassToItsDeath) {
  const PlayedCharacter knight{.account_id = 7,
                               .object_type = type::kKnight,
                               .level = 5,
                               .exp = 2500,
                               .exp_goal = 3600,
                               .equipment = {item::kIronSword, item::kOakShield, item::kChainMail}};
  Visit visit = begin_visit(kFieldGameId, 4040, PlayerState(3, knight));
  handle_packet(visit, client::Load{3}, 0);
  const auto updates = sent<server::Update>(visit);
  ASSERT_EQ(updates.size(), 1u);
  const auto self = std::find_if(updates[0].new_objects.begin(), updates[0].new_objects.end(),
                                 [](const auto& added) { return added.status.object_id == kPlayerId; });
  ASSERT_NE(self, updates[0].new_objects.end());
  EXPECT_EQ(self->object_type, type::kKnight);
  const std::vector<proto::ObjectStatus> first{self->status};
  const std::pair<uint8_t, int32_t> expected[] = {
      {7, 5}, {6, 2500}, {5, 3600}, {8, item::kIronSword}, {9, item::kOakShield}, {10, item::kChainMail}, {11, -1}};
  for (const auto& [stat, value] : expected) EXPECT_EQ(status_stat(first, kPlayerId, stat), value) << int(stat);

  hurt_player(visit, 1000, "Goblin Warlord");
  EXPECT_EQ(sent<server::PlayerDeath>(visit), (std::vector{server::PlayerDeath{7, 3, "Goblin Warlord"}}));

  // A created character joins as the character made for it; without one, as character 0.
  Visit created = begin_visit(kTownGameId, 4040, PlayerState(12, knight));
  handle_packet(created, client::Create{type::kKnight, 0}, 0);
  EXPECT_EQ(sent<server::Joined>(created), (std::vector{server::Joined{kPlayerId, 12}}));
  Visit sample = begin_visit(kTownGameId, 4040, PlayerState());
  handle_packet(sample, client::Create{type::kKnight, 0}, 0);
  EXPECT_EQ(sent<server::Joined>(sample), (std::vector{server::Joined{kPlayerId, 0}}));
}

TEST(WorldVisit, TheMerchantSellsForGoldIntoTheFirstFreeSlot) {
  Visit visit = joined_visit(kTownGameId);
  const int slot = visit.player.free_inventory_slot();
  ASSERT_GE(slot, 4);
  handle_packet(visit, client::Buy{kMerchantId}, 10);
  EXPECT_EQ(visit.player.slots[size_t(slot)], kMerchandise);
  EXPECT_EQ(visit.player.gold, 75 - kMerchandisePrice);
  EXPECT_TRUE(visit.outbox.empty());
  handle_packet(visit, client::Buy{kMerchantId}, 20);
  EXPECT_EQ(sent<server::Notice>(visit), (std::vector{server::Notice{1, "Not enough gold."}}));
  // The slots travel with every tick.
  const auto statuses = visit.life.statuses(visit.player);
  const proto::ObjectStatus& self = statuses.back();
  EXPECT_EQ(self.object_id, kPlayerId);
  EXPECT_NE(
      std::find(self.stats.begin(), self.stats.end(), proto::StatEntry{uint8_t(8 + slot), kMerchandise}),
      self.stats.end());
}

TEST(WorldVisit, RowanTalksAnswersWhispersAndJoinsWhenInvited) {
  Visit visit = joined_visit(kTownGameId);
  visit.life.step(2000, visit.player, false, visit.outbox);
  auto lines = sent<server::ChatMessage>(visit);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].sender_name, kRowanName);
  EXPECT_EQ(lines[0].object_id, kRowanId);
  EXPECT_GT(lines[0].balloon_time, 0);
  visit.outbox.clear();

  handle_packet(visit, client::PlayerText{"hello all"}, 10);
  handle_packet(visit, client::PlayerText{"/tell Rowan where?"}, 20);
  lines = sent<server::ChatMessage>(visit);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].sender_name, "Tester");
  EXPECT_EQ(lines[0].text, "hello all");
  EXPECT_EQ(lines[1].recipient, kRowanName);
  EXPECT_EQ(lines[1].text, "where?");
  EXPECT_EQ(lines[2].sender_name, kRowanName);
  EXPECT_EQ(lines[2].recipient, "Tester");
  visit.outbox.clear();

  handle_packet(visit, client::PartyInvite{"Rowan"}, 30);
  handle_packet(visit, client::GuildInvite{"Nobody"}, 40);
  EXPECT_EQ(sent<server::Notice>(visit), (std::vector{server::Notice{0, "Rowan joined your party."},
                                                      server::Notice{1, "Nobody is not here."}}));
}

// Every object id of either map, the bags the enemies and the player leave among them, is used once.
TEST(WorldVisit, ObjectIdsNeverCollide) {
  for (const MapKind map : {MapKind::Town, MapKind::Field}) {
    Visit visit = joined_visit(map == MapKind::Town ? kTownGameId : kFieldGameId);
    std::vector<int32_t> ids;
    for (const auto& added : first_update(map, visit.player).new_objects) ids.push_back(added.status.object_id);
    for (const Placed& enemy : kFieldEnemies)
      if (map == MapKind::Field) handle_packet(visit, client::EnemyHit{1, 1, enemy.id, true}, 100);
    handle_packet(visit, client::InvDrop{{kPlayerId, 6, item::kIronSword}}, 200);
    for (const auto& update : sent<server::Update>(visit))
      for (const auto& added : update.new_objects) ids.push_back(added.status.object_id);
    SCOPED_TRACE(map == MapKind::Town ? "town" : "field");
    EXPECT_EQ(ids.size(), first_update(map, visit.player).new_objects.size() + (map == MapKind::Field ? 4 : 1));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id used twice";
  }
}

// The player's items in the town: each action is carried out or refused as a whole, answered by an
// ItemResult, and the tick's statuses carry the slots as the server holds them.
TEST(WorldVisit, InventoryActionsAreCarriedOutOrRefusedAndTheTickTellsTheTruth) {
  const float bx = kTownBag.x, by = kTownBag.y;
  const client::InvSwap take_dagger{0, bx, by, {kTownBagId, 1, item::kTinDagger}, {kPlayerId, 7, -1}};
  const struct Case {
    const char* what;
    proto::ClientPacket packet;
    int32_t result;
    std::vector<std::pair<uint8_t, int32_t>> player;       // stats of the player afterwards
    std::vector<std::pair<uint8_t, int32_t>> town_bag{};  // slot stats of the town's bag afterwards
  } cases[] = {
      {"two own slots swap", client::InvSwap{0, 8, 8, {kPlayerId, 6, item::kIronSword}, {kPlayerId, 9, -1}}, 0,
       {{14, -1}, {17, item::kIronSword}}},
      {"a slot that holds another item", client::InvSwap{0, 8, 8, {kPlayerId, 6, item::kOakShield}, {kPlayerId, 9, -1}},
       1, {{14, item::kIronSword}, {17, -1}}},
      {"an item out of the town's bag", take_dagger, 0, {{15, item::kTinDagger}}, {{9, -1}, {8, item::kHealthPotion}}},
      {"the town's bag out of reach", client::InvSwap{0, bx + 4, by, {kTownBagId, 1, item::kTinDagger}, {kPlayerId, 7, -1}},
       1, {{15, -1}}, {{9, item::kTinDagger}}},
      {"an item into the town's bag", client::InvSwap{0, bx, by, {kPlayerId, 6, item::kIronSword}, {kTownBagId, 2, -1}}, 0,
       {{14, -1}}, {{10, item::kIronSword}}},
      {"the health potion into its quick slot", client::InvSwap{0, 8, 8, {kPlayerId, 4, item::kHealthPotion}, {kPlayerId, 254, -1}},
       0, {{12, -1}, {65, 3}}},
      {"the health potion into the magic slot", client::InvSwap{0, 8, 8, {kPlayerId, 4, item::kHealthPotion}, {kPlayerId, 255, -1}},
       1, {{12, item::kHealthPotion}, {66, 1}}},
      {"a drop on open ground", client::InvDrop{{kPlayerId, 6, item::kIronSword}}, 0, {{14, -1}}},
      {"a drop of what the slot does not hold", client::InvDrop{{kPlayerId, 7, item::kIronSword}}, 1, {{14, item::kIronSword}}},
      {"a quick health potion", client::UseItem{0, {kPlayerId, 254, item::kHealthPotion}, 8, 8, 1}, 0, {{65, 1}}},
      {"a quick magic potion", client::UseItem{0, {kPlayerId, 255, item::kMagicPotion}, 8, 8, 1}, 0, {{66, 0}}},
      {"the potion of an inventory slot", client::UseItem{0, {kPlayerId, 4, item::kHealthPotion}, 0, 0, 0}, 0, {{12, -1}}},
      {"an item that cannot be used", client::UseItem{0, {kPlayerId, 6, item::kIronSword}, 0, 0, 0}, 1, {{14, item::kIronSword}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Visit visit = joined_visit(kTownGameId);
    handle_packet(visit, c.packet, 10);
    EXPECT_EQ(sent<server::ItemResult>(visit), (std::vector<server::ItemResult>{{c.result}}));
    const auto statuses = visit.life.statuses(visit.player);
    for (const auto& [stat, value] : c.player) EXPECT_EQ(status_stat(statuses, kPlayerId, stat), value) << int(stat);
    for (const auto& [stat, value] : c.town_bag) EXPECT_EQ(status_stat(statuses, kTownBagId, stat), value) << int(stat);
  }

  // A drop leaves a bag with the item at the player's feet; a bag emptied leaves the map.
  Visit visit = joined_visit(kTownGameId);
  visit.player.x = 5.5f, visit.player.y = 9.5f;
  handle_packet(visit, client::InvDrop{{kPlayerId, 6, item::kIronSword}}, 10);
  const auto dropped = sent<server::Update>(visit);
  ASSERT_EQ(dropped.size(), 1u);
  ASSERT_EQ(dropped[0].new_objects.size(), 1u);
  const auto& bag = dropped[0].new_objects[0];
  EXPECT_EQ(bag.object_type, type::kLootBag);
  EXPECT_EQ(bag.status.x, 5.5f);
  EXPECT_EQ(status_stat({bag.status}, bag.status.object_id, 8), item::kIronSword);
  visit.outbox.clear();
  handle_packet(visit, client::InvSwap{0, 5.5f, 9.5f, {bag.status.object_id, 0, item::kIronSword}, {kPlayerId, 6, -1}}, 20);
  EXPECT_EQ(visit.player.slots[6], item::kIronSword);
  const auto gone = sent<server::Update>(visit);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].removed, (std::vector<int32_t>{bag.status.object_id}));
}

TEST(WorldVisit, PotionsHealWornItemsRaiseStatsAndHealthComesBack) {
  Visit visit = joined_visit(kFieldGameId);
  const int32_t full = visit.player.max_hp();
  visit.player.hp = 20;
  handle_packet(visit, client::UseItem{0, {kPlayerId, 254, item::kHealthPotion}, 0, 0, 1}, 10);
  EXPECT_EQ(visit.player.hp, std::min(full, 120)) << "a health potion heals 100";
  EXPECT_EQ(visit.player.health_potions, 1);
  handle_packet(visit, client::UseItem{0, {kPlayerId, 254, item::kHealthPotion}, 0, 0, 1}, 20);
  handle_packet(visit, client::UseItem{0, {kPlayerId, 254, item::kHealthPotion}, 0, 0, 1}, 30);
  EXPECT_EQ(sent<server::ItemResult>(visit), (std::vector<server::ItemResult>{{0}, {0}, {1}})) << "two in the slot";
  EXPECT_EQ(visit.player.health_potions, 0);

  // The ring of vigor worn adds 40 health; taken off, the most health falls by as much.
  const auto stat = [&](uint8_t type) { return status_stat(visit.life.statuses(visit.player), kPlayerId, type); };
  const int32_t worn = *stat(0);
  handle_packet(visit, client::InvSwap{0, 0, 0, {kPlayerId, 3, item::kRingOfVigor}, {kPlayerId, 8, -1}}, 40);
  EXPECT_EQ(stat(0), worn - 40);
  EXPECT_EQ(stat(21), 3) << "the robe's defence";
  visit.player.slots[8] = item::kElixirOfDefense;
  handle_packet(visit, client::UseItem{0, {kPlayerId, 8, item::kElixirOfDefense}, 0, 0, 0}, 50);
  EXPECT_EQ(stat(21), 4) << "an elixir adds one for good";

  // Health comes back every second, also in the field, up to the most; the dead stay dead.
  visit.player.hp = 10;
  for (int32_t ms = 200; ms <= 2000; ms += 200) step_visit(visit, ms, true);
  EXPECT_GT(visit.player.hp, 10);
  for (int32_t ms = 2200; ms <= 120000; ms += 200) step_visit(visit, ms, true);
  EXPECT_EQ(visit.player.hp, visit.player.max_hp());
  hurt_player(visit, 100000, "Lava");
  step_visit(visit, 125000, true);
  EXPECT_EQ(visit.player.hp, 0);
}

// The field as a level-1 character of each class meets it, with the class's first weapon and the
// potions every character carries, and never dodging a shot: it stands between the two slimes,
// hits the nearer one twice a second, drinks a quick potion when low, and once both have died it
// walks back to the portal, faster than the waking warlord, who never comes in reach.
TEST(WorldVisit, ALevelOneCharacterOfEveryClassWinsTheSlimesAndOutrunsTheWarlord) {
  const struct {
    int32_t type, weapon;
  } classes[] = {{type::kKnight, item::kIronSword},
                 {type::kWizard, item::kOakWand},
                 {type::kRanger, 0x1020},
                 {type::kLightbearer, item::kOakWand}};
  for (const auto& c : classes) {
    SCOPED_TRACE(c.type);
    const PlayedCharacter fresh{.object_type = c.type, .level = 1, .equipment = {c.weapon, -1, -1, -1}};
    Visit visit = begin_visit(kFieldGameId, 4040, PlayerState(9, fresh));
    handle_packet(visit, client::Load{9}, 0);
    const layout::Spot between{(kFieldEnemies[0].spot.x + kFieldEnemies[1].spot.x) / 2,
                               (kFieldEnemies[0].spot.y + kFieldEnemies[1].spot.y) / 2};
    visit.player.x = between.x, visit.player.y = between.y;
    int32_t lowest = visit.player.hp;
    bool warned = false, in_reach = false, home = false;
    for (int32_t ms = 200; ms <= 40000 && !visit.player.dead && !home; ms += 200) {
      visit.outbox.clear();
      step_visit(visit, ms, false);
      const bool slimes_left = visit.life.enemies().size() > 1;
      if (!slimes_left) {
        // Home through the portal, at four squares a second.
        const float dx = kFieldPortal.x - visit.player.x, dy = kFieldPortal.y - visit.player.y, d = std::hypot(dx, dy);
        home = d < 0.8f;
        if (!home) visit.player.x += dx / d * 0.8f, visit.player.y += dy / d * 0.8f;
        const Enemy& warlord = visit.life.enemies().at(kWarlordId);
        in_reach = in_reach || std::hypot(warlord.x - visit.player.x, warlord.y - visit.player.y) < 6;
      }
      for (const auto& shot : sent<server::EnemyShoot>(visit))
        for (int k = 0; k < (shot.spread ? shot.spread->count : 1); ++k)
          handle_packet(visit, client::PlayerHit{shot.bullet_id + k, shot.owner_id}, ms);
      if (slimes_left && ms % 600 == 0) {
        const Enemy* nearest = nullptr;
        for (const auto& [id, enemy] : visit.life.enemies())
          if (id != kWarlordId && (!nearest || std::hypot(enemy.x - visit.player.x, enemy.y - visit.player.y) <
                                                   std::hypot(nearest->x - visit.player.x, nearest->y - visit.player.y)))
            nearest = &enemy;
        handle_packet(visit, client::EnemyHit{ms, ms, nearest->id, false}, ms);
      }
      if (visit.player.hp * 3 < visit.player.max_hp())
        handle_packet(visit, client::UseItem{ms, {kPlayerId, 254, item::kHealthPotion}, 0, 0, 1}, ms);
      lowest = std::min(lowest, visit.player.hp);
      for (const auto& notice : sent<server::Notice>(visit))
        warned = warned || notice.text.find("Warlord") != std::string::npos;
    }
    EXPECT_TRUE(home) << "lowest health " << lowest;
    EXPECT_EQ(visit.life.enemies().size(), 1u) << "both slimes died";
    EXPECT_TRUE(warned) << "the warlord's waking is told";
    EXPECT_FALSE(in_reach) << "the warlord never came within throwing reach";
  }
}

// The practice slime in the town lobs a harmless blob every few seconds, not one a second; Rowan
// says each of his lines once and then keeps quiet.
TEST(WorldVisit, TheTownNeitherFloodsWithShotsNorChattersWithoutEnd) {
  Visit visit = joined_visit(kTownGameId);
  visit.player.x = kPracticeSlime.x - 2, visit.player.y = kPracticeSlime.y;
  for (int32_t ms = 200; ms <= 600000; ms += 200) step_visit(visit, ms, false);
  const auto shots = sent<server::EnemyShoot>(visit);
  EXPECT_GE(shots.size(), 1u);
  EXPECT_LE(shots.size(), 121u) << "in ten minutes";
  for (const auto& shot : shots) EXPECT_EQ(shot.damage, 0);
  EXPECT_EQ(sent<server::ChatMessage>(visit).size(), 3u) << "in ten minutes";
}

TEST(WorldVisit, MarketPurchasesCostFameAndStorageActionsAreAnswered) {
  Visit visit = joined_visit(kTownGameId);
  const int32_t fame = visit.player.fame;
  handle_packet(visit, client::MarketSearch{item::kTinDagger}, 10);
  const auto offers = sent<server::MarketSearchResult>(visit).at(0).offers;
  ASSERT_FALSE(offers.empty());
  handle_packet(visit, client::MarketBuy{offers[0].offer_id}, 20);
  EXPECT_EQ(sent<server::MarketBuyResult>(visit).at(0).code, -1);
  EXPECT_EQ(visit.player.fame, fame - offers[0].price);
  EXPECT_EQ(status_stat(visit.life.statuses(visit.player), kPlayerId, 39), fame - offers[0].price) << "the balance";
  visit.player.fame = offers[0].price - 1;
  handle_packet(visit, client::MarketBuy{offers[0].offer_id}, 30);
  EXPECT_EQ(sent<server::MarketBuyResult>(visit).at(1).text, "Not enough fame.");
  EXPECT_EQ(visit.player.fame, offers[0].price - 1);

  visit.outbox.clear();
  handle_packet(visit, client::UseStorage{0, 0}, 40);
  handle_packet(visit, client::UseStorage{1, 1}, 50);
  handle_packet(visit, client::UseStorage{0, 4}, 60);
  EXPECT_EQ(sent<server::Notice>(visit),
            (std::vector<server::Notice>{{1, "You carry no Life potions."},
                                         {1, "You have no Mana potions stored."},
                                         {1, "An upgrade costs 500 fame; you have " + std::to_string(visit.player.fame) + "."}}));
}

}  // namespace
}  // namespace qlm::tools
