// The local world's rules, packet by packet: portals, the field's enemies and their loot, the
// player's death, the merchant and the second player's answers.
#include "world_server/world_visit.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "world_server/world_maps.hpp"

namespace qlm::tools {
namespace {

using namespace layout;
namespace client = proto::client;
namespace server = proto::server;

// Copies the queued packets of one type in the order they were sent. Other types are skipped, so a
// test using this says nothing about the order between different types.
template <class Packet>
std::vector<Packet> sent(const Visit& visit) {
  std::vector<Packet> found;
  for (const proto::ServerPacket& packet : visit.outbox)
    if (const auto* p = std::get_if<Packet>(&packet)) found.push_back(*p);
  return found;
}

// Joins as character 1 with the default player, then drops the packets that entering the map
// produced. What a test later finds in the outbox therefore comes from its own packets and steps.
Visit joined_visit(int32_t game_id) {
  Visit visit = begin_visit(game_id, 4040, PlayerState());
  handle_packet(visit, client::Load{1}, 0);
  visit.outbox.clear();
  return visit;
}

// Checks the two stages of entering: begin_visit picks the map from the game id, and the Load then
// produces one Update and the Joined answer with the id the client asked for.
TEST(WorldVisit, TheGreetingsGameIdPicksTheMapAndTheLoadEntersIt) {
  Visit visit = begin_visit(kFieldGameId, 4040, PlayerState());
  EXPECT_EQ(visit.map, MapKind::Field);
  handle_packet(visit, client::Load{5}, 0);
  const auto updates = sent<server::Update>(visit);
  ASSERT_EQ(updates.size(), 1u);
  // The first update describes the whole field, one tile for each square of its kFieldSide by
  // kFieldSide area.
  EXPECT_EQ(updates[0].tiles.size(), size_t(kFieldSide * kFieldSide));
  EXPECT_EQ(sent<server::Joined>(visit), (std::vector{server::Joined{kPlayerId, 5}}));
  EXPECT_EQ(begin_visit(-2, 1, PlayerState()).map, MapKind::Town);
  EXPECT_EQ(begin_visit(123, 1, PlayerState()).map, MapKind::Town) << "any other game id is the town";
}

// A portal works on its own map and nowhere else. The third case uses the field's portal id while
// in the town and the fourth an object that is no portal; both expect no Reconnect.
TEST(WorldVisit, PortalsLeadBetweenTheMapsOfThisServer) {
  const struct {
    int32_t game_id, portal;
    std::optional<int32_t> destination;
  } cases[] = {{kTownGameId, kTownGateId, kFieldGameId},
               {kFieldGameId, kFieldPortalId, kTownGameId},
               {kTownGameId, kFieldPortalId, std::nullopt},
               {kTownGameId, kMerchantId, std::nullopt}};
  for (const auto& c : cases) {
    // A new visit for each case keeps the trips of one out of the outbox of the next.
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
    // 4040 is the port joined_visit passed to begin_visit, so the trip leads back to the port this
    // visit was given.
    EXPECT_EQ(trips[0].port, 4040);
  }
}

// Follows both ways an enemy dies. With the kill flag false the server adds up the damage itself:
// at 26 a hit, a slime of 60 has 8 left after two hits and dies of the third. With the flag true
// one hit is enough.
TEST(WorldVisit, FieldSlimesDieOfTheirHitsIntoLootBagsAndTheLastOneWakesTheWarlord) {
  Visit visit = joined_visit(kFieldGameId);
  const int32_t slime = kFieldEnemies[0].id;
  EXPECT_FALSE(visit.life.enemies().at(kWarlordId).awake);
  handle_packet(visit, client::EnemyHit{1, 1, slime, false}, 100);
  // Each hit has its own bullet id. Hits that don't kill change the slime's health but queue no
  // packet, which is why the outbox is still empty afterwards.
  handle_packet(visit, client::EnemyHit{2, 2, slime, false}, 200);
  EXPECT_TRUE(visit.outbox.empty()) << "52 of 60 taken";
  EXPECT_EQ(visit.life.enemies().at(slime).hp, 60 - 2 * kWandDamage);
  handle_packet(visit, client::EnemyHit{3, 3, slime, false}, 300);
  const auto updates = sent<server::Update>(visit);
  ASSERT_EQ(updates.size(), 1u);
  // One update both removes the slime and adds its bag, so the client isn't shown a moment with
  // neither.
  EXPECT_EQ(updates[0].removed, (std::vector<int32_t>{slime}));
  ASSERT_EQ(updates[0].new_objects.size(), 1u);
  EXPECT_EQ(updates[0].new_objects[0].object_type, type::kLootBag);
  EXPECT_EQ(updates[0].new_objects[0].status.object_id, kFirstDropId);
  // The slots of a bag are sent as stats from 8 upwards, so stat 8 is its first slot.
  EXPECT_EQ(updates[0].new_objects[0].status.stats[0], (proto::StatEntry{8, item::kEmberWand}));
  EXPECT_FALSE(visit.life.enemies().contains(slime));
  EXPECT_FALSE(visit.life.enemies().at(kWarlordId).awake) << "one slime still lives";
  EXPECT_TRUE(sent<server::Notice>(visit).empty());

  // The client's kill flag ends the other slime at once, and the warlord wakes: he says so, in
  // the chat and over his head.
  visit.outbox.clear();
  handle_packet(visit, client::EnemyHit{4, 4, kFieldEnemies[1].id, true}, 400);
  EXPECT_FALSE(visit.life.enemies().contains(kFieldEnemies[1].id));
  EXPECT_TRUE(visit.life.enemies().at(kWarlordId).awake);
  // The outbox was cleared before this kill, so the notice and the taunt both come from the second
  // slime's death.
  ASSERT_EQ(sent<server::Notice>(visit).size(), 1u);
  EXPECT_THAT(sent<server::Notice>(visit)[0].text, ::testing::HasSubstr("Warlord has woken"));
  const auto taunts = sent<server::ChatMessage>(visit);
  ASSERT_EQ(taunts.size(), 1u);
  EXPECT_EQ(taunts[0].object_id, kWarlordId);
  EXPECT_GT(taunts[0].balloon_time, 0);

  // The town's practice slime never dies.
  Visit town = joined_visit(kTownGameId);
  // The kill flag is set on all ten hits, and the practice slime still keeps its full 60 health
  // and no packet is sent.
  for (int k = 0; k < 10; ++k) handle_packet(town, client::EnemyHit{k, k, kPracticeSlimeId, true}, k);
  EXPECT_TRUE(town.outbox.empty());
  EXPECT_EQ(town.life.enemies().at(kPracticeSlimeId).hp, 60);
}

// The slot of a status's stats that holds stat `type`, or none.
std::optional<int32_t> status_stat(const std::vector<proto::ObjectStatus>& statuses, int32_t id, uint8_t type) {
  // An entry of the right type that holds something other than an int32_t is passed over, so a
  // text stat reads as none.
  for (const proto::ObjectStatus& status : statuses)
    if (status.object_id == id)
      for (const proto::StatEntry& entry : status.stats)
        if (entry.type == type)
          if (const auto* value = std::get_if<int32_t>(&entry.value)) return *value;
  return std::nullopt;
}

TEST(WorldVisit, AnItemTakenFromADroppedBagTradesPlacesWithTheSlotItGoesTo) {
  Visit visit = joined_visit(kFieldGameId);
  // The flagged kill leaves the first dropped bag, with the wand in slot 0 and a health potion in
  // slot 1, as the checks at the end rely on.
  handle_packet(visit, client::EnemyHit{1, 1, kFieldEnemies[0].id, true}, 100);
  visit.outbox.clear();
  const int32_t bag = kFirstDropId;
  const float x = kFieldEnemies[0].spot.x, y = kFieldEnemies[0].spot.y;  // beside the bag
  // The wand into the empty inventory slot 7; a slot that does not hold what the client says, a
  // bag that is not there, a bag out of reach and an empty bag slot change nothing.
  handle_packet(visit, client::InvSwap{0, x, y, {bag, 1, item::kEmberWand}, {kPlayerId, 8, -1}}, 200);
  // No object has the id bag + 5, and in the swap after it the player stands three squares away,
  // which is too far.
  handle_packet(visit, client::InvSwap{0, x, y, {bag + 5, 0, item::kEmberWand}, {kPlayerId, 8, -1}}, 200);
  handle_packet(visit, client::InvSwap{0, x + 3, y, {bag, 0, item::kEmberWand}, {kPlayerId, 8, -1}}, 200);
  // This swap names the right bag, slot, item and place, and is the one carried out. The next
  // repeats it toward slot 8, and is refused because the bag's slot 0 is now empty.
  handle_packet(visit, client::InvSwap{0, x, y, {bag, 0, item::kEmberWand}, {kPlayerId, 7, -1}}, 300);
  handle_packet(visit, client::InvSwap{0, x, y, {bag, 0, item::kEmberWand}, {kPlayerId, 8, -1}}, 400);
  EXPECT_EQ(sent<server::ItemResult>(visit),
            (std::vector<server::ItemResult>{{1}, {1}, {1}, {0}, {1}}))
      << "each swap is answered, carried out (0) or refused";
  EXPECT_EQ(visit.player.slots[7], item::kEmberWand);
  EXPECT_EQ(visit.player.slots[8], -1);
  // Slot stats are 8 plus the slot for bags and the player alike: the bag's slots 0 and 1 are
  // stats 8 and 9, and the player's slot 7 is stat 15.
  const auto statuses = visit.life.statuses(visit.player);
  EXPECT_EQ(status_stat(statuses, bag, 8), -1) << "the bag's first slot is empty now";
  EXPECT_EQ(status_stat(statuses, bag, 9), item::kHealthPotion);
  EXPECT_EQ(status_stat(statuses, kPlayerId, 15), item::kEmberWand);
}

// Covers the whole path of a hit: the life fires, the client reports the strike, and hurt_player
// takes the health. Later parts check death, the town's protection and lava, each in a state of
// its own.
TEST(WorldVisit, EnemyShotsThatStrikeThePlayerHurtOnceAndKillInTheFieldOnly) {
  Visit visit = joined_visit(kFieldGameId);
  // Two squares to the left of the first slime is near enough for it to shoot.
  visit.player.x = kFieldEnemies[0].spot.x - 2, visit.player.y = kFieldEnemies[0].spot.y;
  // The life is stepped directly rather than through step_visit, so no health comes back and the
  // exact values below hold.
  visit.life.step(2000, visit.player, false, visit.outbox);
  const auto shots = sent<server::EnemyShoot>(visit);
  ASSERT_FALSE(shots.empty()) << "the near slime shoots at the player";
  const server::EnemyShoot shot = shots[0];
  visit.outbox.clear();
  const int32_t full = visit.player.hp;
  // The robe's defence of 3 stops part of each blob.
  const int32_t struck = full - (shot.damage - 3);
  // Both reports name the same bullet and owner. The first uses the shot up, so the second finds
  // nothing to apply.
  handle_packet(visit, client::PlayerHit{shot.bullet_id, shot.owner_id}, 2100);
  handle_packet(visit, client::PlayerHit{shot.bullet_id, shot.owner_id}, 2110);
  EXPECT_EQ(visit.player.hp, struck) << "each shot strikes once";
  handle_packet(visit, client::PlayerHit{999, shot.owner_id}, 2120);
  EXPECT_EQ(visit.player.hp, struck) << "a shot never fired";

  hurt_player(visit, 1000, "Goblin Warlord");
  // The account is 0 because the default player has none set, and the character is 1 because
  // joined_visit loaded that one.
  EXPECT_EQ(sent<server::PlayerDeath>(visit), (std::vector{server::PlayerDeath{0, 1, "Goblin Warlord"}}));
  ASSERT_TRUE(visit.death);
  hurt_player(visit, 10, "Lava");
  EXPECT_EQ(sent<server::PlayerDeath>(visit).size(), 1u) << "the dead die once";

  Visit town = joined_visit(kTownGameId);
  hurt_player(town, 1000, "Green Slime");
  EXPECT_EQ(town.player.hp, town.player.max_hp()) << "the town is safe";
  EXPECT_TRUE(town.outbox.empty());

  Visit lava = joined_visit(kFieldGameId);
  // The first point lies in the middle of the lava's top left square, the second at 4.5, 4.5 on
  // plain ground. One burn of 30 less the robe's 3 leaves the player 27 short of full.
  handle_packet(lava, client::GroundDamage{1, float(kLavaLeft) + 0.5f, float(kLavaTop) + 0.5f}, 10);
  handle_packet(lava, client::GroundDamage{2, 4.5f, 4.5f}, 20);
  EXPECT_EQ(lava.player.hp, lava.player.max_hp() - (30 - 3)) << "only lava burns";
}

// The player the greeting's map shows plays the character loaded or created, and dies as it.
TEST(WorldVisit, ThePlayerIsTheLoadedCharacterFromItsClassToItsDeath) {
  // Three of the four worn slots are given. The fourth is left out on purpose and must show as
  // empty, which is the expected -1 of stat 11.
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
  // The player travels among the map's new objects and is found by id, since its place in that
  // list isn't something to rely on.
  const auto self = std::find_if(updates[0].new_objects.begin(), updates[0].new_objects.end(),
                                 [](const auto& added) { return added.status.object_id == kPlayerId; });
  ASSERT_NE(self, updates[0].new_objects.end());
  EXPECT_EQ(self->object_type, type::kKnight);
  // status_stat takes a list of statuses, so the one status is wrapped in a vector.
  const std::vector<proto::ObjectStatus> first{self->status};
  // Stat 7 is the level, 6 the experience, 5 the experience goal, and 8 to 11 are the four worn
  // slots.
  const std::pair<uint8_t, int32_t> expected[] = {
      {7, 5}, {6, 2500}, {5, 3600}, {8, item::kIronSword}, {9, item::kOakShield}, {10, item::kChainMail}, {11, -1}};
  for (const auto& [stat, value] : expected) EXPECT_EQ(status_stat(first, kPlayerId, stat), value) << int(stat);

  hurt_player(visit, 1000, "Goblin Warlord");
  // The account 7 comes from the played character and the 3 from the Load packet.
  EXPECT_EQ(sent<server::PlayerDeath>(visit), (std::vector{server::PlayerDeath{7, 3, "Goblin Warlord"}}));

  // A created character joins as the character made for it; without one, as character 0.
  Visit created = begin_visit(kTownGameId, 4040, PlayerState(12, knight));
  // Create carries a class but no id, so the joined id has to come from the player state: 12 here,
  // and 0 for the default state below.
  handle_packet(created, client::Create{type::kKnight, 0}, 0);
  EXPECT_EQ(sent<server::Joined>(created), (std::vector{server::Joined{kPlayerId, 12}}));
  Visit sample = begin_visit(kTownGameId, 4040, PlayerState());
  handle_packet(sample, client::Create{type::kKnight, 0}, 0);
  EXPECT_EQ(sent<server::Joined>(sample), (std::vector{server::Joined{kPlayerId, 0}}));
}

// Buys twice with gold for one. The first purchase takes the price out of 75 and fills the free
// slot; what remains is less than the price, so the second is refused with a notice.
TEST(WorldVisit, TheMerchantSellsForGoldIntoTheFirstFreeSlot) {
  Visit visit = joined_visit(kTownGameId);
  const int slot = visit.player.free_inventory_slot();
  // Slots 0 to 3 are worn, so goods have to land at 4 or later.
  ASSERT_GE(slot, 4);
  handle_packet(visit, client::Buy{kMerchantId}, 10);
  EXPECT_EQ(visit.player.slots[size_t(slot)], kMerchandise);
  EXPECT_EQ(visit.player.gold, 75 - kMerchandisePrice);
  // A successful purchase queues no packet: the client learns of it from the slot stats of the
  // next tick.
  EXPECT_TRUE(visit.outbox.empty());
  handle_packet(visit, client::Buy{kMerchantId}, 20);
  EXPECT_EQ(sent<server::Notice>(visit), (std::vector{server::Notice{1, "Not enough gold."}}));
  // The slots travel with every tick.
  const auto statuses = visit.life.statuses(visit.player);
  // The player's status comes last in the list, and the check on its id guards that order.
  const proto::ObjectStatus& self = statuses.back();
  EXPECT_EQ(self.object_id, kPlayerId);
  EXPECT_NE(
      std::find(self.stats.begin(), self.stats.end(), proto::StatEntry{uint8_t(8 + slot), kMerchandise}),
      self.stats.end());
}

TEST(WorldVisit, RowanTalksAnswersWhispersAndJoinsWhenInvited) {
  Visit visit = joined_visit(kTownGameId);
  // By two seconds Rowan has spoken exactly one of his lines of his own accord. It is cleared away
  // before the player talks.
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
  // The public line comes back once, while the whisper gives two lines: the player's own copy and
  // Rowan's reply.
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
  // Code 0 goes with an invitation that was accepted and code 1 with one that failed.
  EXPECT_EQ(sent<server::Notice>(visit), (std::vector{server::Notice{0, "Rowan joined your party."},
                                                      server::Notice{1, "Nobody is not here."}}));
}

// Every object id of either map, the bags the enemies and the player leave among them, is used once.
TEST(WorldVisit, ObjectIdsNeverCollide) {
  // Gathers ids from two sources, the map's first update and the updates that later kills and
  // drops send, then looks for a repeat.
  for (const MapKind map : {MapKind::Town, MapKind::Field}) {
    Visit visit = joined_visit(map == MapKind::Town ? kTownGameId : kFieldGameId);
    std::vector<int32_t> ids;
    for (const auto& added : first_update(map, visit.player).new_objects) ids.push_back(added.status.object_id);
    // The town has none of these enemies, so the kills are made in the field alone. Each carries
    // the kill flag and takes a single packet.
    for (const Placed& enemy : kFieldEnemies)
      if (map == MapKind::Field) handle_packet(visit, client::EnemyHit{1, 1, enemy.id, true}, 100);
    // The default player holds the iron sword in slot 6, so this drop works on both maps and adds
    // one bag.
    handle_packet(visit, client::InvDrop{{kPlayerId, 6, item::kIronSword}}, 200);
    for (const auto& update : sent<server::Update>(visit))
      for (const auto& added : update.new_objects) ids.push_back(added.status.object_id);
    SCOPED_TRACE(map == MapKind::Town ? "town" : "field");
    // The count shows that the bags really appeared: three from the field's kills and one from the
    // drop make 4, while the town has the drop alone. Without it, a missing bag would pass
    // unnoticed.
    EXPECT_EQ(ids.size(), first_update(map, visit.player).new_objects.size() + (map == MapKind::Field ? 4 : 1));
    std::sort(ids.begin(), ids.end());
    // After sorting, equal ids stand next to each other, so adjacent_find reaching the end means
    // there is no duplicate.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "an id used twice";
  }
}

// The player's items in the town: each action is carried out or refused as a whole, answered by an
// ItemResult, and the tick's statuses carry the slots as the server holds them.
TEST(WorldVisit, InventoryActionsAreCarriedOutOrRefusedAndTheTickTellsTheTruth) {
  const float bx = kTownBag.x, by = kTownBag.y;
  // The dagger is in slot 1 of the town's bag and goes to the player's slot 7. The position given
  // is the bag's own, so reach is no obstacle.
  const client::InvSwap take_dagger{0, bx, by, {kTownBagId, 1, item::kTinDagger}, {kPlayerId, 7, -1}};
  // One row is one action on a new player. Slots 254 and 255 are the quick slots for health and
  // magic potions, whose counts are stats 65 and 66. They start at 2 and 1, so moving a potion
  // into the health slot gives 3 and drinking from it gives 1.
  const struct Case {
    const char* what;
    proto::ClientPacket packet;
    int32_t result;
    // Slot stats are 8 plus the slot: 12 is slot 4, 14 is slot 6, 15 is slot 7 and 17 is slot 9. A
    // refused action lists the old values, to show that nothing moved.
    std::vector<std::pair<uint8_t, int32_t>> player;       // stats of the player afterwards
    // Left empty by rows that don't touch the bag, in which case nothing about it is checked. Bag
    // slots count from 8 as well, so 9 is slot 1 and 10 is slot 2.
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
    // The visit is new for each row, so the rows don't depend on their order.
    Visit visit = joined_visit(kTownGameId);
    handle_packet(visit, c.packet, 10);
    // The comparison is with the whole list, so a second answer to the same action would fail as
    // well as a wrong one.
    EXPECT_EQ(sent<server::ItemResult>(visit), (std::vector<server::ItemResult>{{c.result}}));
    const auto statuses = visit.life.statuses(visit.player);
    for (const auto& [stat, value] : c.player) EXPECT_EQ(status_stat(statuses, kPlayerId, stat), value) << int(stat);
    for (const auto& [stat, value] : c.town_bag) EXPECT_EQ(status_stat(statuses, kTownBagId, stat), value) << int(stat);
  }

  // A drop leaves a bag with the item at the player's feet; a bag emptied leaves the map.
  Visit visit = joined_visit(kTownGameId);
  // The spot is changed directly so that the bag's position can be told apart from the arrival
  // spot.
  visit.player.x = 5.5f, visit.player.y = 9.5f;
  handle_packet(visit, client::InvDrop{{kPlayerId, 6, item::kIronSword}}, 10);
  const auto dropped = sent<server::Update>(visit);
  ASSERT_EQ(dropped.size(), 1u);
  ASSERT_EQ(dropped[0].new_objects.size(), 1u);
  const auto& bag = dropped[0].new_objects[0];
  EXPECT_EQ(bag.object_type, type::kLootBag);
  EXPECT_EQ(bag.status.x, 5.5f);
  EXPECT_EQ(status_stat({bag.status}, bag.status.object_id, 8), item::kIronSword);
  // Clears away the update that added the bag, so the one found below can only be the removal.
  visit.outbox.clear();
  // The sword was the bag's single item. Taking it back empties the bag, and the server then
  // removes it from the map.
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
  // From 20 health the potion leads to 120, or to the player's maximum if that is lower.
  handle_packet(visit, client::UseItem{0, {kPlayerId, 254, item::kHealthPotion}, 0, 0, 1}, 10);
  EXPECT_EQ(visit.player.hp, std::min(full, 120)) << "a health potion heals 100";
  EXPECT_EQ(visit.player.health_potions, 1);
  handle_packet(visit, client::UseItem{0, {kPlayerId, 254, item::kHealthPotion}, 0, 0, 1}, 20);
  handle_packet(visit, client::UseItem{0, {kPlayerId, 254, item::kHealthPotion}, 0, 0, 1}, 30);
  // The quick slot starts with two potions. The first two uses answer 0 and bring the count to 0;
  // the third finds none and answers 1.
  EXPECT_EQ(sent<server::ItemResult>(visit), (std::vector<server::ItemResult>{{0}, {0}, {1}})) << "two in the slot";
  EXPECT_EQ(visit.player.health_potions, 0);

  // The ring of vigor worn adds 40 health; taken off, the most health falls by as much.
  const auto stat = [&](uint8_t type) { return status_stat(visit.life.statuses(visit.player), kPlayerId, type); };
  // Stat 0 is the maximum health, read while the ring is still worn in slot 3.
  const int32_t worn = *stat(0);
  // Moving the ring to slot 8 takes it off: a ring in the inventory adds nothing.
  handle_packet(visit, client::InvSwap{0, 0, 0, {kPlayerId, 3, item::kRingOfVigor}, {kPlayerId, 8, -1}}, 40);
  EXPECT_EQ(stat(0), worn - 40);
  EXPECT_EQ(stat(21), 3) << "the robe's defence";
  // The elixir is put into the slot directly, replacing the ring, since the test needs just its
  // effect when used. Defence, stat 21, then goes from the robe's 3 to 4.
  visit.player.slots[8] = item::kElixirOfDefense;
  handle_packet(visit, client::UseItem{0, {kPlayerId, 8, item::kElixirOfDefense}, 0, 0, 0}, 50);
  EXPECT_EQ(stat(21), 4) << "an elixir adds one for good";

  // Health comes back every second, also in the field, up to the most; the dead stay dead.
  visit.player.hp = 10;
  // Steps of 200 ms are used, with enemy fire held so that no shot takes back what returns.
  for (int32_t ms = 200; ms <= 2000; ms += 200) step_visit(visit, ms, true);
  EXPECT_GT(visit.player.hp, 10);
  for (int32_t ms = 2200; ms <= 120000; ms += 200) step_visit(visit, ms, true);
  EXPECT_EQ(visit.player.hp, visit.player.max_hp());
  hurt_player(visit, 100000, "Lava");
  // Five more seconds pass after the death. Were the dead healed too, health would rise above 0
  // here.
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
  // Each class plays the same script with its own first weapon and the other three worn slots
  // empty, so the result depends on what the class itself brings.
  for (const auto& c : classes) {
    SCOPED_TRACE(c.type);
    const PlayedCharacter fresh{.object_type = c.type, .level = 1, .equipment = {c.weapon, -1, -1, -1}};
    Visit visit = begin_visit(kFieldGameId, 4040, PlayerState(9, fresh));
    handle_packet(visit, client::Load{9}, 0);
    // The midpoint between the two slimes, where both can reach the player.
    const layout::Spot between{(kFieldEnemies[0].spot.x + kFieldEnemies[1].spot.x) / 2,
                               (kFieldEnemies[0].spot.y + kFieldEnemies[1].spot.y) / 2};
    visit.player.x = between.x, visit.player.y = between.y;
    int32_t lowest = visit.player.hp;
    bool warned = false, in_reach = false, home = false;
    // Plays up to 40 seconds in ticks of 200 ms and stops early at death or on reaching the
    // portal. Death leaves `home` false, so the first check below reports it together with the
    // lowest health.
    for (int32_t ms = 200; ms <= 40000 && !visit.player.dead && !home; ms += 200) {
      // Clearing here limits the shots and notices read further down to those of the current tick.
      visit.outbox.clear();
      step_visit(visit, ms, false);
      // The warlord is an enemy too and isn't killed here, so a count of 1 means that both slimes
      // are gone.
      const bool slimes_left = visit.life.enemies().size() > 1;
      if (!slimes_left) {
        // Home through the portal, at four squares a second.
        const float dx = kFieldPortal.x - visit.player.x, dy = kFieldPortal.y - visit.player.y, d = std::hypot(dx, dy);
        // A step of 0.8 squares every 200 ms makes four squares a second. Closer than one step
        // counts as home, which also means the division by d below isn't reached with a distance
        // of 0.
        home = d < 0.8f;
        if (!home) visit.player.x += dx / d * 0.8f, visit.player.y += dy / d * 0.8f;
        const Enemy& warlord = visit.life.enemies().at(kWarlordId);
        // Once true this stays true, so a single tick within 6 squares of the warlord fails the
        // test.
        in_reach = in_reach || std::hypot(warlord.x - visit.player.x, warlord.y - visit.player.y) < 6;
      }
      // sent returns a copy, so handle_packet may add to the outbox while the loop runs. A spread
      // of shots uses consecutive bullet ids from bullet_id on, and each is reported as a strike;
      // without a spread there is one.
      for (const auto& shot : sent<server::EnemyShoot>(visit))
        for (int k = 0; k < (shot.spread ? shot.spread->count : 1); ++k)
          handle_packet(visit, client::PlayerHit{shot.bullet_id + k, shot.owner_id}, ms);
      // With ticks of 200 ms this is true on every third one: 600, 1200, 1800 and so on.
      if (slimes_left && ms % 600 == 0) {
        // The warlord is left out of the search. slimes_left guarantees at least one slime, so the
        // pointer is set by the time it is used.
        const Enemy* nearest = nullptr;
        for (const auto& [id, enemy] : visit.life.enemies())
          if (id != kWarlordId && (!nearest || std::hypot(enemy.x - visit.player.x, enemy.y - visit.player.y) <
                                                   std::hypot(nearest->x - visit.player.x, nearest->y - visit.player.y)))
            nearest = &enemy;
        handle_packet(visit, client::EnemyHit{ms, ms, nearest->id, false}, ms);
      }
      // True below a third of the maximum, written as a multiplication to avoid rounding. The
      // packet is sent even when no potion is left, and is then simply refused.
      if (visit.player.hp * 3 < visit.player.max_hp())
        handle_packet(visit, client::UseItem{ms, {kPlayerId, 254, item::kHealthPotion}, 0, 0, 1}, ms);
      lowest = std::min(lowest, visit.player.hp);
      // The hit on the last slime happens earlier in this same tick. The notice it brings has to
      // be looked for now, before the next tick clears the outbox.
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
  // Two squares from the practice slime, so that it has someone to shoot at the whole time.
  visit.player.x = kPracticeSlime.x - 2, visit.player.y = kPracticeSlime.y;
  // 3000 steps of 200 ms make ten minutes. The outbox isn't cleared in between, so the counts
  // below cover the whole time.
  for (int32_t ms = 200; ms <= 600000; ms += 200) step_visit(visit, ms, false);
  const auto shots = sent<server::EnemyShoot>(visit);
  EXPECT_GE(shots.size(), 1u);
  // 121 shots in 600 seconds is one every five seconds, plus one at the start.
  EXPECT_LE(shots.size(), 121u) << "in ten minutes";
  for (const auto& shot : shots) EXPECT_EQ(shot.damage, 0);
  EXPECT_EQ(sent<server::ChatMessage>(visit).size(), 3u) << "in ten minutes";
}

TEST(WorldVisit, MarketPurchasesCostFameAndStorageActionsAreAnswered) {
  Visit visit = joined_visit(kTownGameId);
  const int32_t fame = visit.player.fame;
  handle_packet(visit, client::MarketSearch{item::kTinDagger}, 10);
  // The offers are copied, because the list they come from is a temporary that is gone after this
  // line. at(0) throws if no result was sent, which fails the test.
  const auto offers = sent<server::MarketSearchResult>(visit).at(0).offers;
  ASSERT_FALSE(offers.empty());
  handle_packet(visit, client::MarketBuy{offers[0].offer_id}, 20);
  // A purchase that went through has the code -1.
  EXPECT_EQ(sent<server::MarketBuyResult>(visit).at(0).code, -1);
  EXPECT_EQ(visit.player.fame, fame - offers[0].price);
  // Stat 39 carries the account's fame, so the tick shows the price taken off.
  EXPECT_EQ(status_stat(visit.life.statuses(visit.player), kPlayerId, 39), fame - offers[0].price) << "the balance";
  // One below the price is the largest amount that must still be refused.
  visit.player.fame = offers[0].price - 1;
  handle_packet(visit, client::MarketBuy{offers[0].offer_id}, 30);
  // The outbox still holds the first purchase's answer, so the refusal is the second one.
  EXPECT_EQ(sent<server::MarketBuyResult>(visit).at(1).text, "Not enough fame.");
  EXPECT_EQ(visit.player.fame, offers[0].price - 1);

  visit.outbox.clear();
  // The three requests are to store a potion the player doesn't carry, to take out one that isn't
  // stored, and to upgrade without the fame for it.
  handle_packet(visit, client::UseStorage{0, 0}, 40);
  handle_packet(visit, client::UseStorage{1, 1}, 50);
  handle_packet(visit, client::UseStorage{0, 4}, 60);
  // Each refusal is a notice with its own reason. The fame named in the last is the amount set
  // above, which the earlier refusals left as it was.
  EXPECT_EQ(sent<server::Notice>(visit),
            (std::vector<server::Notice>{{1, "You carry no Life potions."},
                                         {1, "You have no Mana potions stored."},
                                         {1, "An upgrade costs 500 fame; you have " + std::to_string(visit.player.fame) + "."}}));
}


// A text stat of an object's status, or none.
std::optional<std::string> status_text(const std::vector<proto::ObjectStatus>& statuses, int32_t id, uint8_t type) {
  // text_value gives nothing for a stat that isn't text, so it is tested before it is read. The
  // string is returned as a copy and outlives the statuses.
  for (const proto::ObjectStatus& status : statuses)
    if (status.object_id == id)
      for (const proto::StatEntry& entry : status.stats)
        if (entry.type == type && entry.text_value()) return *entry.text_value();
  return std::nullopt;
}

// The player is the account's name in the character's skin: in the statuses and in the chat.
TEST(WorldVisit, ThePlayerCarriesTheAccountsNameAndTheCharactersSkin) {
  // A skin of 0 means none was chosen, and stat 76 is then left out rather than sent as 0.
  const struct {
    int32_t skin;
    std::optional<int32_t> shown;
  } cases[] = {{5120, 5120}, {0, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skin);
    const PlayedCharacter wizard{
        .object_type = type::kWizard, .level = 1, .equipment = {item::kOakWand}, .name = "Wanderer", .skin = c.skin};
    Visit visit = begin_visit(kTownGameId, 4040, PlayerState(4, wizard));
    handle_packet(visit, client::Load{4}, 0);
    const auto statuses = visit.life.statuses(visit.player);
    EXPECT_EQ(status_text(statuses, kPlayerId, 31), "Wanderer");
    EXPECT_EQ(status_stat(statuses, kPlayerId, 76), c.shown);
    // The chat takes its sender from the player state, so the account's name has to appear here as
    // well as in stat 31.
    handle_packet(visit, client::PlayerText{"hello"}, 10);
    const auto lines = sent<server::ChatMessage>(visit);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].sender_name, "Wanderer");
  }
}

// The record of a death is what the character did since it was loaded: its shots and those
// that struck, its kills, the squares it walked, the whole minutes it lived and the fame it had
// with what its kills earned.
TEST(WorldVisit, ADeathIsRecordedAsTheCharacterLivedIt) {
  // The character starts with 40 fame, so what the kills earn can be told from what it had.
  const PlayedCharacter knight{.account_id = 7,
                               .object_type = type::kKnight,
                               .level = 5,
                               .equipment = {item::kIronSword},
                               .fame = 40};
  Visit visit = begin_visit(kFieldGameId, 4040, PlayerState(3, knight));
  handle_packet(visit, client::Load{3}, 0);
  // These five packets alone make up the number of shots. The hits that follow aren't tied to
  // them.
  for (int k = 0; k < 5; ++k) handle_packet(visit, client::PlayerShoot{k, k, 0, 10, 26, 0}, 10);
  handle_packet(visit, client::EnemyHit{1, 1, kFieldEnemies[0].id, true}, 20);
  handle_packet(visit, client::EnemyHit{2, 2, kFieldEnemies[1].id, true}, 30);
  // Without the kill flag the warlord lives through this, so it counts as a shot that struck but
  // not as a kill. With the two slimes that makes 3 that struck and 2 kills.
  handle_packet(visit, client::EnemyHit{3, 3, kWarlordId, false}, 40);
  handle_packet(visit, client::EnemyHit{4, 4, 999, false}, 50);  // nothing there
  // 10.2, 10.7 and 10.4 all lie on square 10 and 11.1 lies on square 11, so four moves make two
  // different squares.
  for (const float x : {10.2f, 10.7f, 11.1f, 10.4f}) handle_packet(visit, client::Move{0, 0, x, 26.5f, {}}, 60);
  // The steps add squares (12, 26) and (12, 27). The final position 12.9, 26.5 is on the first of
  // these again, which brings the total to 4.
  handle_packet(visit, client::Move{0, 0, 12.9f, 26.5f, {{0, 12.2f, 26.5f}, {0, 12.6f, 27.1f}}}, 70);
  // The two slimes earned 2 fame each on top of the 40.
  EXPECT_EQ(status_stat(visit.life.statuses(visit.player), kPlayerId, 57), 44) << "its fame, as it earns it";
  // A step of 90 seconds is one and a half minutes, and the record keeps the whole minute.
  step_visit(visit, 90'000, true);
  hurt_player(visit, 100'000, "Goblin Warlord");
  ASSERT_TRUE(visit.death);
  EXPECT_EQ(*visit.death, (DeathRecord{.account_id = 7,
                                       .char_id = 3,
                                       .killed_by = "Goblin Warlord",
                                       .level = 5,
                                       .base_fame = 44,
                                       .shots = 5,
                                       .shots_that_damage = 3,
                                       .monster_kills = 2,
                                       .god_kills = 0,
                                       .tiles = 4,
                                       .minutes_active = 1}));

  // A character that dies at once did nothing and keeps the fame it had.
  Visit brief = begin_visit(kFieldGameId, 4040, PlayerState(8, knight));
  handle_packet(brief, client::Load{8}, 0);
  // 30 seconds is less than a whole minute, so none is recorded.
  step_visit(brief, 30'000, true);
  hurt_player(brief, 100'000, "Lava");
  ASSERT_TRUE(brief.death);
  // Fields not named here keep the record's defaults. That includes the squares: the spot where a
  // player arrives isn't counted until a Move reports it.
  EXPECT_EQ(*brief.death, (DeathRecord{.account_id = 7, .char_id = 8, .killed_by = "Lava", .level = 5, .base_fame = 40}));
}

// Reduces a trade's list to its item types, so that it can be compared with a plain list of slots.
std::vector<int32_t> item_types(const std::vector<proto::TradeItem>& items) {
  std::vector<int32_t> types;
  for (const proto::TradeItem& item : items) types.push_back(item.item_type);
  return types;
}

// Builds an offer with one flag for each of the 12 slots. The slots passed must be below 12, as
// nothing checks them.
std::vector<bool> offered(std::initializer_list<size_t> slots) {
  std::vector<bool> offer(12, false);
  for (const size_t slot : slots) offer[slot] = true;
  return offer;
}

// A trade shows what each side owns; once both accept the same offers, the offered items change
// hands both ways, the tick shows the player's new slots and the next trade the trader's.
TEST(WorldVisit, ATradeWithRowanShowsWhatEachOwnsAndMovesTheOfferedItemsBothWays) {
  Visit visit = joined_visit(kTownGameId);
  // Both are copies taken before the trade, and serve as the starting point for what each side
  // should hold afterwards.
  const std::array<int32_t, 12> mine = visit.player.slots, his = visit.trader.slots;
  handle_packet(visit, client::RequestTrade{"Rowan"}, 10);
  auto starts = sent<server::TradeStart>(visit);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].partner_name, "Rowan");
  EXPECT_EQ(item_types(starts[0].my_items), std::vector<int32_t>(mine.begin(), mine.end()));
  EXPECT_EQ(item_types(starts[0].partner_items), std::vector<int32_t>(his.begin(), his.end()));
  EXPECT_TRUE(starts[0].my_items[0].tradeable);
  EXPECT_FALSE(starts[0].my_items[1].tradeable) << "an empty slot";
  // Worn slots come first, so his inventory begins at slot 4.
  const std::vector<bool> his_offer = offered({4, 5});  // his first two inventory items
  // Indexing a vector<bool> gives a proxy object, so it is turned into a bool for the comparison.
  for (size_t k = 0; k < 12; ++k) EXPECT_EQ(starts[0].partner_items[k].included, bool(his_offer[k])) << k;

  // The player offers the worn wand and the potion; the trader answers with his offer.
  visit.outbox.clear();
  const std::vector<bool> my_offer = offered({0, 4});
  handle_packet(visit, client::ChangeTrade{my_offer}, 20);
  EXPECT_EQ(sent<server::TradeChanged>(visit), (std::vector{server::TradeChanged{his_offer}}));
  // An acceptance of other offers than these is not of this trade.
  visit.outbox.clear();
  // This acceptance leaves out the player's slot 4. It gets no answer and doesn't end the trade,
  // as the matching one after it still succeeds.
  handle_packet(visit, client::AcceptTrade{offered({0}), his_offer}, 30);
  EXPECT_TRUE(visit.outbox.empty());
  // Both lists now equal the current offers, so acceptance and completion are answered together.
  handle_packet(visit, client::AcceptTrade{my_offer, his_offer}, 3100);
  EXPECT_EQ(sent<server::TradeAccepted>(visit), (std::vector{server::TradeAccepted{my_offer, his_offer}}));
  EXPECT_EQ(sent<server::TradeDone>(visit), (std::vector{server::TradeDone{0, "Trade done!"}}));

  // Each side's offered items are gone, and what it got fills its first free inventory slots.
  std::array<int32_t, 12> mine_after = mine, his_after = his;
  // The wand's slot 0 stays empty, because received items go to the inventory and not to worn
  // slots. Slot 4, just freed by the potion, takes the first item, and slot 7 the second, since 5
  // and 6 are occupied.
  mine_after[0] = -1;
  mine_after[4] = his[4];
  mine_after[7] = his[5];
  // The trader's freed slots 4 and 5 take the wand and the potion in the order of the player's
  // slots.
  his_after[4] = mine[0];
  his_after[5] = mine[4];
  EXPECT_EQ(visit.player.slots, mine_after);
  EXPECT_EQ(visit.trader.slots, his_after);
  const auto statuses = visit.life.statuses(visit.player);
  EXPECT_EQ(status_stat(statuses, kPlayerId, 8), -1);
  EXPECT_EQ(status_stat(statuses, kPlayerId, 15), his[5]);
  visit.outbox.clear();
  // Opening a second trade shows that the trader's list is built from his slots as they are now.
  handle_packet(visit, client::RequestTrade{"Rowan"}, 4000);
  starts = sent<server::TradeStart>(visit);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(item_types(starts[0].partner_items), std::vector<int32_t>(his_after.begin(), his_after.end()));
}

// A trade that cannot be carried out ends without moving anything.
TEST(WorldVisit, ATradeThatCannotBeCarriedOutEndsWithNothingMoved) {
  // Each case spoils the trade in one way. before_trade says whether the change comes before the
  // request or after the offer, which decides what the trade sees when it opens.
  const struct {
    const char* name;
    bool before_trade;
    std::function<void(Visit&)> change;
    std::vector<bool> my_offer;
    const char* text;
  } cases[] = {
      {"the player's bag is full", true, [](Visit& v) { std::fill(v.player.slots.begin() + 4, v.player.slots.end(), item::kHealthPotion); },
       offered({}), "Trade canceled: not enough space."},
      {"an offered item was dropped meanwhile", false, [](Visit& v) { v.player.slots[4] = -1; }, offered({4}),
       "Trade canceled: the items have changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Visit visit = joined_visit(kTownGameId);
    // The full bag must be in place from the start: slots 4 to 11 hold potions and nothing is
    // offered, so the trader's two items have nowhere to go.
    if (c.before_trade) c.change(visit);
    handle_packet(visit, client::RequestTrade{"Rowan"}, 10);
    const std::vector<bool> his_offer = offered({4, 5});
    handle_packet(visit, client::ChangeTrade{c.my_offer}, 20);
    // Here the item disappears after it was offered, so the acceptance matches the offers but slot
    // 4 no longer holds what was promised.
    if (!c.before_trade) c.change(visit);
    // The copies are taken after the change, so a difference found later can only come from the
    // trade.
    const auto mine = visit.player.slots, his = visit.trader.slots;
    visit.outbox.clear();
    handle_packet(visit, client::AcceptTrade{c.my_offer, his_offer}, 3100);
    EXPECT_EQ(sent<server::TradeDone>(visit), (std::vector{server::TradeDone{1, c.text}}));
    EXPECT_EQ(visit.player.slots, mine);
    EXPECT_EQ(visit.trader.slots, his);
  }
  // A canceled trade ends at once; the trader is in the town only.
  Visit visit = joined_visit(kTownGameId);
  handle_packet(visit, client::RequestTrade{"Rowan"}, 10);
  handle_packet(visit, client::CancelTrade{}, 20);
  EXPECT_EQ(sent<server::TradeDone>(visit), (std::vector{server::TradeDone{1, "Trade canceled!"}}));
  // `open` holds the trade under way. Once it is empty, there is no trade left to accept.
  EXPECT_FALSE(visit.trader.open);
  Visit field = joined_visit(kFieldGameId);
  handle_packet(field, client::RequestTrade{"Rowan"}, 10);
  EXPECT_EQ(sent<server::Notice>(field), (std::vector{server::Notice{1, "Rowan is not here."}}));
}

// Close to the woken warlord, a level-1 character that walks away is never hurt, even were
// every blade he throws to strike, and is soon out of his reach for good.
TEST(WorldVisit, ALevelOneCharacterThatWalksAwayFromTheWokenWarlordOutrunsHim) {
  const PlayedCharacter wizard{.object_type = type::kWizard, .level = 1, .equipment = {item::kOakWand}};
  Visit visit = begin_visit(kFieldGameId, 4040, PlayerState(9, wizard));
  handle_packet(visit, client::Load{9}, 0);
  // Both slimes die at time 0, which wakes the warlord before the first step.
  handle_packet(visit, client::EnemyHit{1, 1, kFieldEnemies[0].id, true}, 0);
  handle_packet(visit, client::EnemyHit{2, 2, kFieldEnemies[1].id, true}, 0);
  // The reference is read throughout the loop. No packet after this hits the warlord, so he stays
  // among the enemies and it remains valid.
  const Enemy& warlord = visit.life.enemies().at(kWarlordId);
  ASSERT_TRUE(warlord.awake);
  // Three squares is well inside his reach of 6, so the chase starts at its most dangerous.
  visit.player.x = warlord.x - 3, visit.player.y = warlord.y;
  // Starts far above any possible distance, so the first measurement replaces it.
  float nearest_after_3s = 1e9f;
  for (int32_t ms = 200; ms <= 8000; ms += 200) {
    visit.outbox.clear();
    step_visit(visit, ms, false);
    // Every bullet of a throw is reported as a hit, using the consecutive ids of a spread, before
    // the player takes the next step away.
    for (const auto& shot : sent<server::EnemyShoot>(visit))
      for (int k = 0; k < (shot.spread ? shot.spread->count : 1); ++k)
        handle_packet(visit, client::PlayerHit{shot.bullet_id + k, shot.owner_id}, ms);
    // Four squares a second, about half the walking speed of a level-1 character, to the field's edge.
    visit.player.x = std::max(1.0f, visit.player.x - 0.8f);
    // The first three seconds are left out, because the player begins within reach and needs time
    // to get clear. From then on the smallest distance is kept, so one close moment would show.
    if (ms >= 3000) nearest_after_3s = std::min(nearest_after_3s, std::hypot(warlord.x - visit.player.x, warlord.y - visit.player.y));
  }
  EXPECT_EQ(visit.player.hp, visit.player.max_hp());
  EXPECT_GT(nearest_after_3s, 6.0f) << "beyond his reach";
}

// Kills give the enemies' experience, and enough of it raises the level and the bar's goal.
TEST(WorldVisitProgress, KillsGiveExperienceAndEnoughOfItALevel) {
  // The experience starts at 100 with a goal of 400, so the slimes alone can't raise the level.
  const PlayedCharacter wizard{
      .object_type = type::kWizard, .level = 1, .exp = 100, .exp_goal = 400, .equipment = {item::kOakWand}};
  Visit visit = begin_visit(kFieldGameId, 4040, PlayerState(9, wizard));
  handle_packet(visit, client::Load{9}, 0);
  const int32_t max_hp = visit.player.max_hp();
  handle_packet(visit, client::EnemyHit{1, 1, kFieldEnemies[0].id, true}, 100);
  handle_packet(visit, client::EnemyHit{2, 2, kFieldEnemies[1].id, true}, 200);
  // 100 and twice 5 make 110, still below 400.
  EXPECT_EQ(visit.player.exp, 110) << "5 a slime";
  EXPECT_EQ(visit.player.level, 1);
  // One kill adds 800 and brings the experience to 910. That passes both 400 and 900, so the level
  // must go up twice at once, from 1 to 3.
  handle_packet(visit, client::EnemyHit{3, 3, kWarlordId, true}, 300);
  const auto statuses = visit.life.statuses(visit.player);
  EXPECT_EQ(status_stat(statuses, kPlayerId, 6), 910) << "800 the warlord";
  EXPECT_EQ(status_stat(statuses, kPlayerId, 7), 3) << "past 400 and 900";
  // The next goal has to move along with the level: 1600, not the 900 already passed.
  EXPECT_EQ(status_stat(statuses, kPlayerId, 5), 1600) << "the experience of level 4";
  EXPECT_GT(visit.player.max_hp(), max_hp);
}

// A guild is founded for its fee by an account in none; the reason of a refusal is the answer.
TEST(WorldVisitProgress, AGuildCostsItsFeeAndOnlyAnAccountInNoneFoundsOne) {
  // The first row succeeds: 1200 less the fee of 1000 leaves 200. The others break one rule each,
  // namely too little fame, a guild already joined and a hyphen in the name, so each reason is
  // tested by itself.
  const struct {
    int32_t fame;
    std::string guild, asked;
    server::CreateGuildResult answer;
    int32_t fame_after;
  } cases[] = {
      {1200, "", "Hollow Wardens", {true, "You founded Hollow Wardens."}, 200},
      {8, "", "Hollow Wardens", {false, "A guild costs 1000 fame; you have 8."}, 8},
      {5000, "Lanternwardens", "Hollow Wardens", {false, "You are in Lanternwardens already."}, 5000},
      {5000, "", "Hollow-Wardens", {false, "Guild names are letters and spaces, at most 20."}, 5000},
  };
  for (const auto& c : cases) {
    // The text is filled in for a success too, so it can name each case.
    SCOPED_TRACE(c.answer.error_text);
    Visit visit = joined_visit(kTownGameId);
    visit.player.fame = c.fame;
    visit.player.guild = c.guild;
    handle_packet(visit, client::CreateGuild{c.asked}, 10);
    EXPECT_EQ(sent<server::CreateGuildResult>(visit), std::vector{c.answer});
    EXPECT_EQ(visit.player.fame, c.fame_after);
    // A success sets the name asked for; a refusal must leave the old guild in place.
    EXPECT_EQ(visit.player.guild, c.answer.success ? c.asked : c.guild);
  }
}

}  // namespace
}  // namespace qlm::tools
