// The local world's rules, packet by packet: portals, the field's enemies and their loot, the
// player's death, the merchant and the second player's answers.
#include "world_server/world_visit.hpp"

#include <gtest/gtest.h>

#include <algorithm>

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
  const int32_t bag = kFirstDropId;
  // The wand into the empty inventory slot 7; a slot that does not hold what the client says, a
  // bag that is not there and an empty bag slot change nothing.
  handle_packet(visit, client::InvSwap{0, 4, 26, {bag, 1, item::kEmberWand}, {kPlayerId, 8, -1}}, 200);
  handle_packet(visit, client::InvSwap{0, 4, 26, {bag + 5, 0, item::kEmberWand}, {kPlayerId, 8, -1}}, 200);
  handle_packet(visit, client::InvSwap{0, 4, 26, {bag, 0, item::kEmberWand}, {kPlayerId, 7, -1}}, 300);
  handle_packet(visit, client::InvSwap{0, 4, 26, {bag, 0, item::kEmberWand}, {kPlayerId, 8, -1}}, 400);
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
  handle_packet(visit, client::PlayerHit{shot.bullet_id, shot.owner_id}, 2100);
  handle_packet(visit, client::PlayerHit{shot.bullet_id, shot.owner_id}, 2110);
  EXPECT_EQ(visit.player.hp, 100 - shot.damage) << "each shot strikes once";
  handle_packet(visit, client::PlayerHit{999, shot.owner_id}, 2120);
  EXPECT_EQ(visit.player.hp, 100 - shot.damage) << "a shot never fired";

  hurt_player(visit, 1000, "Goblin Warlord");
  EXPECT_EQ(sent<server::PlayerDeath>(visit), (std::vector{server::PlayerDeath{0, 1, "Goblin Warlord"}}));
  ASSERT_TRUE(visit.death);
  hurt_player(visit, 10, "Lava");
  EXPECT_EQ(sent<server::PlayerDeath>(visit).size(), 1u) << "the dead die once";

  Visit town = joined_visit(kTownGameId);
  hurt_player(town, 1000, "Green Slime");
  EXPECT_EQ(town.player.hp, 100) << "the town is safe";
  EXPECT_TRUE(town.outbox.empty());

  Visit lava = joined_visit(kFieldGameId);
  handle_packet(lava, client::GroundDamage{1, float(kLavaLeft) + 0.5f, float(kLavaTop) + 0.5f}, 10);
  handle_packet(lava, client::GroundDamage{2, 4.5f, 4.5f}, 20);
  EXPECT_EQ(lava.player.hp, 70) << "only lava burns";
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

}  // namespace
}  // namespace qlm::tools
