// The local world server over loopback sockets, as the client meets it: the answers to item
// actions and the ticks after them, and a restart at the same port.
#include "world_server/world_server.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "testpeer/listen_socket.hpp"
#include "testpeer/test_world_peer.hpp"
#include "world_server/loopback_client.hpp"

namespace qlm::tools {
namespace {

using namespace std::chrono_literals;
using namespace layout;
namespace client = proto::client;
namespace server = proto::server;

// A stat of the player in a tick.
std::optional<int32_t> player_stat(const server::Tick& tick, uint8_t type) {
  for (const proto::ObjectStatus& status : tick.statuses)
    if (status.object_id == kPlayerId)
      for (const proto::StatEntry& entry : status.stats)
        if (entry.type == type)
          if (const auto* value = std::get_if<int32_t>(&entry.value)) return *value;
  return std::nullopt;
}

std::optional<int32_t> bag_slot(const server::Tick& tick, int32_t bag, uint8_t slot) {
  for (const proto::ObjectStatus& status : tick.statuses)
    if (status.object_id == bag)
      for (const proto::StatEntry& entry : status.stats)
        if (entry.type == 8 + slot)
          if (const auto* value = std::get_if<int32_t>(&entry.value)) return *value;
  return std::nullopt;
}

void enter(LoopbackClient& client, int32_t game_id) {
  client::Hello hello;
  hello.game_id = game_id;
  client.send(hello);
  ASSERT_TRUE(client.next<server::MapInfo>());
  client.send(client::Load{1});
  ASSERT_TRUE(client.next<server::Joined>());
}

TEST(WorldServerOverLoopback, ItemActionsAreAnsweredAndTheNextTickCarriesTheServersSlots) {
  auto started = WorldServer::start(20s);
  ASSERT_TRUE(started.ok()) << started.error().text;
  LoopbackClient client((*started)->port());
  ASSERT_TRUE(client.connected());
  enter(client, kTownGameId);

  // A take from the town's bag out of reach is refused; the tick after it still shows the dagger
  // in the bag and nothing in the slot the client moved it to.
  client.send(client::InvSwap{0, kTownBag.x + 5, kTownBag.y, {kTownBagId, 1, item::kTinDagger}, {kPlayerId, 7, -1}});
  const auto refused = client.next<server::ItemResult>();
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->result, 0);
  auto tick = client.next<server::Tick>();
  ASSERT_TRUE(tick);
  EXPECT_EQ(bag_slot(*tick, kTownBagId, 1), item::kTinDagger);
  EXPECT_EQ(player_stat(*tick, 15), -1);

  // Within reach it is carried out, and the tick shows the dagger moved.
  client.send(client::InvSwap{0, kTownBag.x, kTownBag.y, {kTownBagId, 1, item::kTinDagger}, {kPlayerId, 7, -1}});
  const auto carried_out = client.next<server::ItemResult>();
  ASSERT_TRUE(carried_out);
  EXPECT_EQ(carried_out->result, 0);
  tick = client.next<server::Tick>();
  ASSERT_TRUE(tick);
  EXPECT_EQ(bag_slot(*tick, kTownBagId, 1), -1);
  EXPECT_EQ(player_stat(*tick, 15), item::kTinDagger);
}

TEST(WorldServerOverLoopback, TheHealthPotionKeyHealsInTheField) {
  auto started = WorldServer::start(20s);
  ASSERT_TRUE(started.ok()) << started.error().text;
  LoopbackClient client((*started)->port());
  ASSERT_TRUE(client.connected());
  enter(client, kFieldGameId);
  client.send(client::GroundDamage{0, float(kLavaLeft) + 0.5f, float(kLavaTop) + 0.5f});
  const auto burnt = client.next<server::Tick>([](const server::Tick& t) {
    return player_stat(t, 1) < player_stat(t, 0);
  });
  ASSERT_TRUE(burnt);
  const int32_t potions = player_stat(*burnt, kHealthPotionCountStat).value_or(0);
  ASSERT_GE(potions, 1);

  client.send(client::UseItem{0, {kPlayerId, kHealthQuickSlot, item::kHealthPotion}, 4, 4, 1});
  const auto answer = client.next<server::ItemResult>();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->result, 0);
  const auto healed = client.next<server::Tick>();
  ASSERT_TRUE(healed);
  EXPECT_EQ(player_stat(*healed, 1), player_stat(*healed, 0)) << "full again";
  EXPECT_EQ(player_stat(*healed, kHealthPotionCountStat), potions - 1);
}

// A Ping carries the round trip of the one answered before it, in milliseconds: what the client
// shows beside its frame rate, not a count that grows as long as the game runs.
TEST(WorldServerOverLoopback, APingCarriesTheLastRoundTrip) {
  auto started = WorldServer::start(20s);
  ASSERT_TRUE(started.ok()) << started.error().text;
  LoopbackClient client((*started)->port());
  ASSERT_TRUE(client.connected());
  enter(client, kTownGameId);

  // Each Ping is answered 150 ms late; one sent before the answer to the last one came carries none.
  for (int pings = 0; pings < 6; ++pings) {
    const auto ping = client.next<server::Ping>();
    ASSERT_TRUE(ping);
    if (ping->time != 0) {
      EXPECT_GE(ping->time, 150);
      EXPECT_LT(ping->time, 5000);
      return;
    }
    std::this_thread::sleep_for(150ms);
    client.send(client::Pong{ping->serial, 0});
  }
  FAIL() << "no Ping carried a round trip";
}

// A server started again at the port of the one before it listens there, although the connection
// the first one closed still lingers.
TEST(WorldServerOverLoopback, ARestartedServerListensAtTheSamePort) {
  const uint16_t port = testpeer::refused_port();
  {
    std::optional<LoopbackClient> client;  // outlives the server, which closes the connection first
    auto first = WorldServer::start(20s, {}, port);
    ASSERT_TRUE(first.ok()) << first.error().text;
    client.emplace(port);
    ASSERT_TRUE(client->connected());
    enter(*client, kTownGameId);
  }
  auto second = WorldServer::start(20s, {}, port);
  ASSERT_TRUE(second.ok()) << second.error().text;
  EXPECT_EQ((*second)->port(), port);
  LoopbackClient client(port);
  ASSERT_TRUE(client.connected());
  enter(client, kTownGameId);
}


// A trade with Rowan over the wire: what the player offers and what Rowan offers change hands
// once both accept, the next tick shows it, and Rowan still holds it on the next connection.
TEST(WorldServerOverLoopback, AnAcceptedTradeMovesTheItemsBothWaysAndTheyStayMoved) {
  auto started = WorldServer::start(20s);
  ASSERT_TRUE(started.ok()) << started.error().text;
  int32_t given = 0;
  {
    LoopbackClient client((*started)->port());
    ASSERT_TRUE(client.connected());
    enter(client, kTownGameId);
    client.send(client::RequestTrade{std::string(kRowanName)});
    const auto start = client.next<server::TradeStart>();
    ASSERT_TRUE(start);
    ASSERT_GT(start->my_items.size(), 4u);
    given = start->my_items[4].item_type;
    ASSERT_GT(given, 0);
    std::vector<bool> offer(start->my_items.size(), false);
    offer[4] = true;
    client.send(client::ChangeTrade{offer});
    const auto changed = client.next<server::TradeChanged>();
    ASSERT_TRUE(changed);
    std::vector<int32_t> received;
    for (size_t k = 0; k < changed->partner_offer.size(); ++k)
      if (changed->partner_offer[k]) received.push_back(start->partner_items[k].item_type);
    ASSERT_EQ(received.size(), 2u);
    client.send(client::AcceptTrade{offer, changed->partner_offer});
    ASSERT_TRUE(client.next<server::TradeAccepted>());
    const auto done = client.next<server::TradeDone>();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->code, 0);
    const auto tick = client.next<server::Tick>();
    ASSERT_TRUE(tick);
    EXPECT_EQ(player_stat(*tick, 12), received[0]) << "into the slot the potion left";
    EXPECT_EQ(player_stat(*tick, 15), received[1]) << "into the first empty one";
  }
  LoopbackClient client((*started)->port());
  ASSERT_TRUE(client.connected());
  enter(client, kTownGameId);
  client.send(client::RequestTrade{std::string(kRowanName)});
  const auto again = client.next<server::TradeStart>();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->partner_items[4].item_type, given) << "Rowan keeps what he got";
}

}  // namespace
}  // namespace qlm::tools
