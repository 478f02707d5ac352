// The local world server linked with the account service, over a loopback socket as the client
// meets it: the world plays the listed character under its account's name and in its skin,
// refuses a character the account does not have, and the death it reports is the memorial's.
#include "account_service/world_link.hpp"

#include "net/fame_replies.hpp"
#include "net/http_client.hpp"
#include "world_server/loopback_client.hpp"
#include "testpeer/temp_folder.hpp"
#include "world_server/world_layout.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace qlm::account_service {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
namespace layout = tools::layout;
namespace client = proto::client;
namespace server = proto::server;

struct LinkedWorld : testing::Test {
  void SetUp() override {
    auto started_world = tools::WorldServer::start(30s);
    ASSERT_TRUE(started_world) << started_world.error().text;
    world = std::move(*started_world);
    auto started_service = AccountService::start({.world_port = world->port(), .lifetime = 30s});
    ASSERT_TRUE(started_service) << started_service.error().text;
    service = std::move(*started_service);
    link_world(*world, *service, "Lanternfall");
  }
  void TearDown() override { world.reset(); }  // before the service it calls

  std::string post(const std::string& path, std::vector<net::FormField> fields) {
    testpeer::TestHttpRequest request;
    request.method = "POST";
    request.target = path;
    request.body = net::form_urlencode(fields);
    return service->respond(request).body;
  }

  std::unique_ptr<tools::WorldServer> world;
  std::unique_ptr<AccountService> service;
};

std::optional<proto::ObjectStatus> player_in(const server::Update& update) {
  for (const auto& added : update.new_objects)
    if (added.status.object_id == layout::kPlayerId) return added.status;
  return std::nullopt;
}

using StatValue = std::variant<int32_t, std::string>;
std::optional<StatValue> stat_of(const proto::ObjectStatus& status, uint8_t type) {
  for (const proto::StatEntry& entry : status.stats)
    if (entry.type == type) return entry.value;
  return std::nullopt;
}

std::string saved_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void greet(tools::LoopbackClient& client, int32_t game_id) {
  client::Hello hello;
  hello.game_id = game_id;
  client.send(hello);
  ASSERT_TRUE(client.next<server::MapInfo>());
}

TEST_F(LinkedWorld, ThePlayerIsTheAccountsNameInTheCharactersSkin) {
  ASSERT_FALSE(net::parse_error_reply(post("/account/register", {{"newGuid", "wanderer@zarnhollow.test"},
                                                                 {"newPassword", "pw"},
                                                                 {"name", "Wanderer"}})));
  const auto ember = service->create_character("wanderer@zarnhollow.test", 0x030E, 5120);
  ASSERT_TRUE(ember);
  const struct {
    int32_t char_id;
    std::string name;
    int32_t skin;
  } cases[] = {{ember->character.id, "Wanderer", 5120}, {4, "Tester", 0x1402}, {1, "Tester", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.char_id);
    tools::LoopbackClient client(world->port());
    ASSERT_TRUE(client.connected());
    greet(client, layout::kTownGameId);
    client.send(client::Load{c.char_id});
    const auto first = client.next<server::Update>([](const server::Update& u) { return player_in(u).has_value(); });
    ASSERT_TRUE(first);
    const proto::ObjectStatus self = *player_in(*first);
    EXPECT_EQ(stat_of(self, 31), StatValue(c.name));
    EXPECT_EQ(stat_of(self, 76), c.skin ? std::optional(StatValue(c.skin)) : std::nullopt);
    ASSERT_TRUE(client.next<server::Joined>());
    client.send(client::PlayerText{"hello"});
    const auto said = client.next<server::ChatMessage>([](const auto& line) { return line.text == "hello"; });
    ASSERT_TRUE(said);
    EXPECT_EQ(said->sender_name, c.name);
  }
}

TEST_F(LinkedWorld, ALoadOfACharacterTheAccountDoesNotHaveIsRefused) {
  for (const int32_t char_id : {999, 2}) {  // never made; fallen
    SCOPED_TRACE(char_id);
    tools::LoopbackClient client(world->port());
    ASSERT_TRUE(client.connected());
    greet(client, layout::kTownGameId);
    client.send(client::Load{char_id});
    const auto failure = client.next<server::Failure>();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "Character " + std::to_string(char_id) + " not found on this account");
    EXPECT_TRUE(client.closed_within(3s));
  }
  tools::LoopbackClient client(world->port());
  greet(client, layout::kTownGameId);
  client.send(client::Load{1});
  EXPECT_TRUE(client.next<server::Joined>()) << "a character it has";
}

TEST_F(LinkedWorld, ADeathInTheWorldIsTheMemorialsTheGraveyardsAndTheAccountsFame) {
  tools::LoopbackClient client(world->port());
  ASSERT_TRUE(client.connected());
  greet(client, layout::kFieldGameId);
  client.send(client::Load{4});  // the ranger in a skin, 120 fame of its own
  ASSERT_TRUE(client.next<server::Joined>());
  // Three squares walked, a slime shot dead, then into the lava until the end.
  const layout::Spot slime = layout::kFieldEnemies[0].spot;
  for (const float dx : {0.f, 1.f, 2.f, 1.f})
    client.send(client::Move{0, 0, slime.x + dx, slime.y, {}});
  client.send(client::PlayerShoot{1, 1, 0, slime.x, slime.y, 0});
  client.send(client::EnemyHit{1, 1, layout::kFieldEnemies[0].id, true});
  std::optional<server::PlayerDeath> death;
  for (int k = 0; k < 40 && !death; ++k) {
    client.send(client::GroundDamage{k, float(layout::kLavaLeft) + 0.5f, float(layout::kLavaTop) + 0.5f});
    death = client.next<server::PlayerDeath>([](const server::PlayerDeath&) { return true; }, 200ms);
  }
  ASSERT_TRUE(death);
  EXPECT_EQ(death->killed_by, "Lava");
  EXPECT_EQ(death->char_id, 4);

  // The world tells the service right after it told the client.
  const auto fame_reply = [&] {
    return net::parse_char_fame(post("/char/fame", {{"accountId", std::to_string(death->account_id)}, {"charId", "4"}}));
  };
  auto memorial = fame_reply();
  for (int k = 0; k < 50 && !memorial.ok(); ++k) {
    std::this_thread::sleep_for(20ms);
    memorial = fame_reply();
  }
  ASSERT_TRUE(memorial.ok()) << memorial.error().text;
  EXPECT_EQ(memorial->killed_by, "Lava");
  EXPECT_EQ(memorial->total_fame, 122) << "its 120 and 2 for the slime";
  std::map<std::string, int64_t> told;
  for (const net::FameStat& stat : memorial->stats) told[stat.name] = stat.value;
  EXPECT_EQ(told["MonsterKills"], 1);
  EXPECT_EQ(told["GodKills"], 0);
  EXPECT_EQ(told["Shots"], 1);
  EXPECT_EQ(told["ShotsThatDamage"], 1);
  EXPECT_EQ(told["TilesUncovered"], 3);
  EXPECT_EQ(told["MinutesActive"], 0) << "a life of seconds";

  auto list = net::parse_chars(post("/char/list", {{"guid", "tester@zarnhollow.test"}, {"password", "lantern"}}));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(list->fame, 120 + 122);
  const auto grave = std::find_if(list->news.begin(), list->news.end(),
                                  [](const net::NewsItem& item) { return item.link == "fame:4"; });
  ASSERT_NE(grave, list->news.end());
  EXPECT_EQ(grave->tag_line, "122 fame, killed by Lava");
}


// The peers started again on the same account file play a character made before the restart,
// as it was made, where the client comes back in by itself with its Load.
TEST(LinkedWorldRestart, ACharacterMadeBeforeARestartIsPlayedAfterIt) {
  testpeer::TempFolder folder;
  const auto start_peers = [&](std::unique_ptr<tools::WorldServer>& world, std::unique_ptr<AccountService>& service) {
    auto started_world = tools::WorldServer::start(30s);
    ASSERT_TRUE(started_world) << started_world.error().text;
    world = std::move(*started_world);
    auto started_service = AccountService::start(
        {.world_port = world->port(), .lifetime = 30s, .account_file = folder / "accounts.json"});
    ASSERT_TRUE(started_service) << started_service.error().text;
    service = std::move(*started_service);
    link_world(*world, *service, "Lanternfall");
  };
  int32_t made = 0;
  {
    std::unique_ptr<tools::WorldServer> world;
    std::unique_ptr<AccountService> service;
    start_peers(world, service);
    const auto ember = service->create_character("tester@zarnhollow.test", 0x030E, 5120);
    ASSERT_TRUE(ember);
    made = ember->character.id;
    world.reset();
  }
  std::unique_ptr<tools::WorldServer> world;
  std::unique_ptr<AccountService> service;
  start_peers(world, service);
  tools::LoopbackClient client(world->port());
  ASSERT_TRUE(client.connected());
  greet(client, layout::kTownGameId);
  client.send(client::Load{made});
  const auto first = client.next<server::Update>([](const server::Update& u) { return player_in(u).has_value(); });
  ASSERT_TRUE(first);
  const auto self = std::find_if(first->new_objects.begin(), first->new_objects.end(),
                                 [](const auto& added) { return added.status.object_id == layout::kPlayerId; });
  EXPECT_EQ(self->object_type, 0x030E);
  EXPECT_EQ(stat_of(self->status, 7), StatValue(1)) << "level 1, as made";
  EXPECT_EQ(stat_of(self->status, 76), StatValue(5120));
  EXPECT_TRUE(client.next<server::Joined>());
  world.reset();
}

// The peers on an account file, started again on the same file as often as a test likes.
struct PeersOnFile {
  explicit PeersOnFile(const std::filesystem::path& file) {
    auto started_world = tools::WorldServer::start(30s);
    if (!started_world) {
      ADD_FAILURE() << started_world.error().text;
      return;
    }
    world = std::move(*started_world);
    auto started_service =
        AccountService::start({.world_port = world->port(), .lifetime = 30s, .account_file = file});
    if (!started_service) {
      ADD_FAILURE() << started_service.error().text;
      return;
    }
    service = std::move(*started_service);
    link_world(*world, *service, "Lanternfall");
  }
  ~PeersOnFile() { world.reset(); }  // before the service it calls

  std::unique_ptr<tools::WorldServer> world;
  std::unique_ptr<AccountService> service;
};

// The player's status in the next tick.
std::optional<proto::ObjectStatus> player_in_next_tick(tools::LoopbackClient& client) {
  const auto tick = client.next<server::Tick>();
  if (!tick) return std::nullopt;
  for (const proto::ObjectStatus& status : tick->statuses)
    if (status.object_id == layout::kPlayerId) return status;
  return std::nullopt;
}

// Whatever the client sent before a line of chat has been answered once the line comes back.
void settle(tools::LoopbackClient& client) {
  client.send(client::PlayerText{"settled"});
  ASSERT_TRUE(client.next<server::ChatMessage>([](const auto& line) { return line.text == "settled"; }));
}

constexpr int32_t kBandOffer = layout::item::kBandOfTheHollow * 4 + 1;  // Oskar's, for 95 fame

// What a character gains outlives the peers: an item bought on the market and one put on it,
// loot, a potion, the fame and experience of three kills and a new name are all its own again
// after a restart, in the world and in the character list.
TEST(LinkedWorldRestart, WhatACharacterGainedIsItsAgainAfterARestart) {
  testpeer::TempFolder folder;
  const std::filesystem::path file = folder / "accounts.json";
  int32_t made = 0;
  {
    PeersOnFile peers(file);
    ASSERT_TRUE(peers.service);
    const auto wizard = peers.service->create_character("tester@zarnhollow.test", layout::type::kWizard, 0);
    ASSERT_TRUE(wizard);
    made = wizard->character.id;
    {
      tools::LoopbackClient town(peers.world->port());
      greet(town, layout::kTownGameId);
      town.send(client::Load{made});
      ASSERT_TRUE(town.next<server::Joined>());
      town.send(client::MarketBuy{kBandOffer});
      const auto bought = town.next<server::MarketBuyResult>();
      ASSERT_TRUE(bought);
      EXPECT_EQ(bought->code, -1) << bought->text;
      town.send(client::MarketAdd{{5}, 30});  // the starting bag's shield
      const auto listed = town.next<server::MarketAddResult>();
      ASSERT_TRUE(listed);
      EXPECT_EQ(listed->code, -1) << listed->text;
      town.send(client::ChooseName{"Wanderer"});
      const auto named = town.next<server::ChooseNameResult>();
      ASSERT_TRUE(named);
      EXPECT_TRUE(named->success) << named->error_text;
    }
    tools::LoopbackClient field(peers.world->port());
    greet(field, layout::kFieldGameId);
    field.send(client::Load{made});
    ASSERT_TRUE(field.next<server::Joined>());
    const layout::Spot slime = layout::kFieldEnemies[0].spot;
    field.send(client::EnemyHit{1, 1, layout::kFieldEnemies[0].id, true});
    // From the slime's bag: its wand into the inventory, its potion into the quick slot.
    field.send(client::InvSwap{2,
                               slime.x,
                               slime.y,
                               {layout::kFirstDropId, 0, layout::item::kEmberWand},
                               {layout::kPlayerId, 8, -1}});
    field.send(client::InvSwap{3,
                               slime.x,
                               slime.y,
                               {layout::kFirstDropId, 1, layout::item::kHealthPotion},
                               {layout::kPlayerId, tools::kHealthQuickSlot, -1}});
    field.send(client::EnemyHit{4, 4, layout::kFieldEnemies[1].id, true});
    field.send(client::EnemyHit{5, 5, layout::kWarlordId, true});
    settle(field);
    const auto self = player_in_next_tick(field);
    ASSERT_TRUE(self);
    EXPECT_EQ(stat_of(*self, 7), StatValue(3)) << "the kills' experience in this life";
  }

  PeersOnFile peers(file);
  ASSERT_TRUE(peers.service);
  tools::LoopbackClient client(peers.world->port());
  greet(client, layout::kTownGameId);
  client.send(client::Load{made});
  const auto first =
      client.next<server::Update>([](const server::Update& u) { return player_in(u).has_value(); });
  ASSERT_TRUE(first);
  const proto::ObjectStatus self = *player_in(*first);
  const std::pair<uint8_t, StatValue> kept[] = {
      {31, "Wanderer"},  // the new name
      {39, 120 - 95},    // the account's fame, less the band's price
      {57, 2 + 2 + 25},  // the character's: two slimes and the warlord
      {7, 3},            // level 3 at 910 experience, the next at 1600
      {6, 100 + 5 + 5 + 800},
      {5, 1600},
      {8 + 7, layout::item::kBandOfTheHollow},  // bought into the first free slot
      {8 + 8, layout::item::kEmberWand},        // looted
      {8 + 4, layout::item::kHealthPotion},     // the starting bag's
      {8 + 5, -1},                              // the shield is on the market
      {tools::kHealthPotionCountStat, 2 + 1}};
  for (const auto& [stat, value] : kept) EXPECT_EQ(stat_of(self, stat), value) << "stat " << int(stat);
  ASSERT_TRUE(client.next<server::Joined>());
  client.send(client::MarketMyOffers{});
  const auto offers = client.next<server::MarketMyOffersResult>();
  ASSERT_TRUE(offers);
  ASSERT_EQ(offers->offers.size(), 1u);
  EXPECT_EQ(offers->offers[0].item_type, layout::item::kOakShield);
  EXPECT_EQ(offers->offers[0].price, 30);

  auto list = net::parse_chars(
      peers.service->respond({"POST", "/char/list", {}, "guid=tester%40zarnhollow.test&password=lantern"})
          .body);
  ASSERT_TRUE(list.ok()) << list.error().text;
  EXPECT_EQ(list->account_name, "Wanderer");
  EXPECT_EQ(list->fame, 25);
  const auto listed =
      std::find_if(list->chars.begin(), list->chars.end(), [&](const auto& c) { return c.id == made; });
  ASSERT_NE(listed, list->chars.end());
  EXPECT_EQ(listed->level, 3);
  EXPECT_EQ(listed->current_fame, 29);
}

// A change the account service cannot save is not made: the world answers with the reason, and
// the next tick shows the character as it was; once the file can be written again it is made.
TEST(LinkedWorldRestart, AChangeThatCannotBeSavedIsRefusedWithTheReasonAndUndone) {
  testpeer::TempFolder folder;
  const std::filesystem::path file = folder / "accounts.json";
  PeersOnFile peers(file);
  ASSERT_TRUE(peers.service);
  tools::LoopbackClient town(peers.world->port());
  greet(town, layout::kTownGameId);
  town.send(client::Load{1});  // the knight; the account has 120 fame
  ASSERT_TRUE(town.next<server::Joined>());
  // A folder where the new file is written first: the write fails, also for root.
  std::filesystem::create_directory(file.string() + ".tmp");
  const std::string before = saved_text(file);

  town.send(client::MarketBuy{kBandOffer});
  const auto refused = town.next<server::MarketBuyResult>();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, 1);
  EXPECT_THAT(refused->text, HasSubstr("could not be saved"));
  town.send(client::ChooseName{"Wanderer"});
  const auto unnamed = town.next<server::ChooseNameResult>();
  ASSERT_TRUE(unnamed);
  EXPECT_FALSE(unnamed->success);
  EXPECT_THAT(unnamed->error_text, HasSubstr("could not be saved"));
  const auto self = player_in_next_tick(town);
  ASSERT_TRUE(self);
  EXPECT_EQ(stat_of(*self, 39), StatValue(120));
  EXPECT_EQ(stat_of(*self, 8 + 7), StatValue(-1)) << "no band";
  EXPECT_EQ(stat_of(*self, 31), StatValue("Tester"));
  EXPECT_EQ(saved_text(file), before);

  std::filesystem::remove(file.string() + ".tmp");
  town.send(client::MarketBuy{kBandOffer});
  const auto bought = town.next<server::MarketBuyResult>();
  ASSERT_TRUE(bought);
  EXPECT_EQ(bought->code, -1) << bought->text;
  EXPECT_NE(saved_text(file), before);
}

}  // namespace
}  // namespace qlm::account_service
