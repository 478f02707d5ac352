// The local world server over loopback sockets, as the client meets it: the answers to item
// actions and the ticks after them, and a restart at the same port.
#include "world_server/world_server.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "net/socket.hpp"
#include "testpeer/listen_socket.hpp"
#include "testpeer/test_world_peer.hpp"

namespace qlm::tools {
namespace {

using namespace std::chrono_literals;
using namespace layout;
namespace client = proto::client;
namespace server = proto::server;

// A client of the world server: packets out, decoded packets in.
class LoopbackClient {
 public:
  explicit LoopbackClient(uint16_t port) {
    auto connected = net::tcp_connect("127.0.0.1", port, 5s);
    if (connected) socket_ = *connected;
  }
  ~LoopbackClient() {
    if (socket_ != net::invalid_socket) net::close_socket(socket_);
  }
  bool connected() const { return socket_ != net::invalid_socket; }

  void send(const proto::ClientPacket& packet) {
    const proto::Bytes frame = proto::encode_client_packet(packet);
    ASSERT_TRUE(net::send_all(socket_, frame));
  }

  // The next packet of the kind `Packet` that passes `test`, within `timeout`; others are passed over.
  template <class Packet, class Test>
  std::optional<Packet> next(Test test, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      std::optional<proto::ServerPacket> packet = read_packet(deadline);
      if (!packet) return std::nullopt;
      if (const auto* wanted = std::get_if<Packet>(&*packet); wanted && test(*wanted)) return *wanted;
    }
    return std::nullopt;
  }
  template <class Packet>
  std::optional<Packet> next() {
    return next<Packet>([](const Packet&) { return true; });
  }

 private:
  std::optional<proto::ServerPacket> read_packet(std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      if (pending_.size() >= 5) {
        const uint32_t length = uint32_t(pending_[0]) << 24 | uint32_t(pending_[1]) << 16 | uint32_t(pending_[2]) << 8 |
                                pending_[3];
        if (pending_.size() >= length) {
          auto packet = proto::decode_server_packet(
              pending_[4], proto::ByteView(pending_.data() + 5, length - 5));
          pending_.erase(pending_.begin(), pending_.begin() + length);
          if (!packet) return std::nullopt;
          return *std::move(packet);
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !testpeer::wait_readable(socket_, left)) return std::nullopt;
      uint8_t buffer[4096];
      const auto got = net::receive_some(socket_, buffer);
      if (!got || *got == 0) return std::nullopt;
      pending_.insert(pending_.end(), buffer, buffer + *got);
    }
  }

  net::SocketHandle socket_ = net::invalid_socket;
  proto::Bytes pending_;
};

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

}  // namespace
}  // namespace qlm::tools
