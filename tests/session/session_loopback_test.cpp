// A real game connection from the session to the local world server: the greeting, the
// automatic replies in order, and the way back in after the server drops the connection.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "session/game.hpp"
#include "world_server/world_server.hpp"

namespace qlm::app {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A file that can't be opened gives an empty string, not an error, so a wrong path first shows
// when the definitions are loaded from the text.
std::string read_asset(const std::string& name) {
  std::ifstream in(std::string(QLM_SOURCE_DIR) + "/assets/xml/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each load adds to the same defs. The checks are EXPECT because ASSERT returns void and can't be
// used in a function that returns a value.
data::Definitions sample_definitions() {
  data::Definitions defs;
  EXPECT_TRUE(data::load_ground_defs(defs, read_asset("grounds.xml")).ok());
  for (const char* file : {"objects.xml", "classes.xml", "items.xml"}) {
    EXPECT_TRUE(data::load_object_defs(defs, read_asset(file)).ok()) << file;
  }
  return defs;
}

struct Loopback : ::testing::Test {
  data::Definitions defs = sample_definitions();
  std::unique_ptr<tools::WorldServer> server;
  // Zero point of the millisecond clock that now() hands to every frame.
  Clock::time_point started = Clock::now();

  void SetUp() override {
    auto started_server = tools::WorldServer::start(30s);
    // A fatal failure here keeps gtest from running the test body, which uses server without
    // checking it.
    ASSERT_TRUE(started_server.ok()) << started_server.error().text;
    server = std::move(*started_server);
  }

  int32_t now() const {
    return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
  }

  // Runs frames of the session until `done` holds, at most `timeout`.
  bool run_until(Game& game, const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline && !game.ended) {
      // The tests run frames nowhere else, so a wait on the session has to go through this loop.
      game.update(now(), defs);
      if (done()) return true;
      std::this_thread::sleep_for(5ms);
    }
    // One last look, for a condition that came true during the final sleep or when the session
    // ended before the deadline.
    return done();
  }

  // Needs the port of the server started in SetUp. The tests run frames afterwards until the world
  // is there and the status text is empty.
  Game enter() {
    proto::client::Hello hello;
    hello.build_version = "1.0.0";
    hello.game_id = -2;
    return Game::create({"127.0.0.1", std::nullopt, server->port()}, hello,
                        world::CharacterChoice{world::CharacterChoice::Load{4}},
                        network_link_opener(std::make_shared<AnswerClock>()));
  }
};

// Keeps the order of arrival, so an index into the result is a place in the conversation.
// Connection 0 is the first one, and 1 the one opened after it.
std::vector<std::string_view> names_on(const std::vector<tools::ReceivedPacket>& packets, int connection) {
  std::vector<std::string_view> names;
  for (const tools::ReceivedPacket& received : packets) {
    if (received.connection == connection) names.push_back(proto::packet_name(received.packet));
  }
  return names;
}

bool has(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(Loopback, GreetsChoosesTheCharacterAndAnswersInOrder) {
  Game game = enter();
  ASSERT_TRUE(run_until(game, [&] { return game.world && game.world->player() && game.status.empty(); }, 10s))
      << game.status;
  // These three may come in any order; only the opening packets are checked by position below.
  ASSERT_TRUE(run_until(game, [&] {
    const auto names = names_on(server->received(), 0);
    return has(names, "Move") && has(names, "Pong") && has(names, "ShootAck");
  }, 10s));

  const std::vector<std::string_view> names = names_on(server->received(), 0);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "Hello");
  EXPECT_EQ(names[1], "Load");
  EXPECT_EQ(names[2], "UpdateAck");
  // This indexes the packets of all connections. It matches names[1] because only one connection
  // exists so far; std::get throws if the packet is of another type.
  const auto load = std::get<proto::client::Load>(server->received()[1].packet);
  EXPECT_EQ(load.char_id, 4);
  EXPECT_TRUE(has(names, "QuestDamageSubscribe"));
  EXPECT_EQ(game.world->player()->name(), "Tester");
  game.finish();
}

TEST_F(Loopback, ReconnectsWithTheBackOffAfterADrop) {
  Game game = enter();
  ASSERT_TRUE(run_until(game, [&] { return game.world && game.status.empty(); }, 10s)) << game.status;
  server->drop_connection();
  // Stops on the first frame that sees the wait, while the lost-connection text and the due time
  // can still be read.
  ASSERT_TRUE(run_until(game, [&] { return game.retry == RetryState::Waiting; }, 10s));
  EXPECT_EQ(game.status, kLostText);
  // Works back from the due time with a first back-off of 500 ms: due at 2500 gives a drop at
  // 2000, so the check below passes only from 2500 on.
  const int32_t dropped_at = game.retry_due - 500;
  ASSERT_TRUE(run_until(game, [&] { return game.retry == RetryState::Idle && game.status.empty(); }, 10s))
      << game.status;
  EXPECT_GE(now() - dropped_at, 500);
  // The first connection and a single retry.
  EXPECT_EQ(server->connections(), 2);
  ASSERT_FALSE(game.chat.empty());
  EXPECT_EQ(game.chat.back().text, "The connection dropped: you're back in the Nexus.");
  // The new connection starts with the full greeting again.
  const std::vector<std::string_view> second = names_on(server->received(), 1);
  ASSERT_GE(second.size(), 2u);
  EXPECT_EQ(second[0], "Hello");
  EXPECT_EQ(second[1], "Load");
  game.finish();
}

TEST_F(Loopback, RefusalAndChangeOfWorld) {
  Game game = enter();
  ASSERT_TRUE(run_until(game, [&] { return game.world && game.status.empty(); }, 10s)) << game.status;
  // Set before the reconnect is sent, so that the refusal is already waiting when the client opens
  // its next connection.
  server->refuse_next(1, "Server is full");
  server->send_reconnect(proto::server::Reconnect{"Nexus", "", 0, -2, -1, {}});
  ASSERT_TRUE(run_until(game, [&] { return game.failed; }, 10s));
  EXPECT_EQ(game.status, "Server is full");
  // The change of world counts even though the new connection was refused.
  EXPECT_EQ(game.world_changes, 1);
  EXPECT_EQ(server->connections(), 2);
  game.finish();
}

// The local world's market: offers for any item, a buy that fills a free inventory slot, and a
// listing that leaves the inventory and shows among the player's own offers.
TEST_F(Loopback, TheMarketAnswersSearchesBuysAndListings) {
  Game game = enter();
  ASSERT_TRUE(run_until(game, [&] { return game.world && game.world->player() && game.status.empty(); }, 10s))
      << game.status;
  // Takes the oldest reply off the queue, so with one request sent at a time each call gets the
  // answer to the latest one. It gives nullopt after 5 s or when the session ends.
  const auto reply = [&]() -> std::optional<MarketReply> {
    if (!run_until(game, [&] { return !game.market_replies.empty(); }, 5s)) return std::nullopt;
    MarketReply first = game.market_replies.front();
    game.market_replies.erase(game.market_replies.begin());
    return first;
  };
  constexpr uint16_t kSunforgedBlade = 0x1105;
  game.send(proto::client::MarketSearch{kSunforgedBlade});
  const auto found = reply();
  ASSERT_TRUE(found && std::holds_alternative<market::SearchResult>(*found));
  // Refers into found, which lives to the end of the test, so the offer can still be read after
  // the buy.
  const auto& offers = std::get<market::SearchResult>(*found).offers;
  ASSERT_FALSE(offers.empty());
  EXPECT_EQ(offers[0].item_type, kSunforgedBlade);

  game.send(proto::client::MarketBuy{offers[0].offer_id});
  const auto bought = reply();
  ASSERT_TRUE(bought && std::holds_alternative<market::BuyResult>(*bought));
  // A code of -1 is the success value here; the failed removal at the end must give anything else.
  EXPECT_EQ(std::get<market::BuyResult>(*bought).code, -1);
  EXPECT_EQ(std::get<market::BuyResult>(*bought).value, offers[0].offer_id);
  // The item in a slot is read from stat 8 + slot, so slots 4 to 11 are stats 12 to 19. The first
  // match wins, and -1 means no slot holds the blade.
  const auto slot_of_blade = [&]() -> int {
    for (int slot = 4; slot < 12; ++slot)
      if (game.world->player()->stat_int(uint8_t(8 + slot)) == kSunforgedBlade) return slot;
    return -1;
  };
  // The buy reply alone doesn't show the item in the inventory, so frames run until the player's
  // stats do.
  ASSERT_TRUE(run_until(game, [&] { return slot_of_blade() >= 0; }, 5s));
  const int slot = slot_of_blade();

  proto::client::MarketAdd listing;
  // The wait above ruled out -1, which would turn into 255 in this cast.
  listing.slots = {uint8_t(slot)};
  listing.price = 700;
  game.send(listing);
  const auto added = reply();
  ASSERT_TRUE(added && std::holds_alternative<market::AddResult>(*added));
  EXPECT_EQ(std::get<market::AddResult>(*added).code, -1);
  game.send(proto::client::MarketMyOffers{});
  const auto mine = reply();
  ASSERT_TRUE(mine && std::holds_alternative<market::MyOffersResult>(*mine));
  const auto& own = std::get<market::MyOffersResult>(*mine).offers;
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].item_type, kSunforgedBlade);
  EXPECT_EQ(own[0].price, 700);
  // Holds only when no slot has a blade left, so a second one in the inventory would make this
  // time out.
  ASSERT_TRUE(run_until(game, [&] { return slot_of_blade() < 0; }, 5s));

  // The player has exactly one offer, so this id is none of their own.
  game.send(proto::client::MarketRemove{own[0].offer_id + 1000});
  const auto missing = reply();
  ASSERT_TRUE(missing && std::holds_alternative<market::RemoveResult>(*missing));
  EXPECT_NE(std::get<market::RemoveResult>(*missing).code, -1);
  game.finish();
}

}  // namespace
}  // namespace qlm::app
