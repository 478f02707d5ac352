// The socket thread's answerer and backlog: each decoded packet is answered before its event is
// queued, the answers reach the outgoing queue in the packets' order, and the backlog holds the
// work of every delivered packet until the game says it is done; past either of its bounds the
// frames wait in the buffer, in order, until there is room.
#include <gtest/gtest.h>

#include "net/connection.hpp"

namespace qlm::net {
namespace {

using namespace std::chrono_literals;
namespace server = proto::server;
namespace client = proto::client;

TEST(PacketAnswerer, AnswersEachPacketInOrderBeforeItsEventAndStopsAtABadFrame) {
  auto [events, event_receiver] = make_channel<ConnectionEvent>();
  auto [outgoing, sent] = make_channel<proto::Bytes>();
  auto& received = event_receiver;  // clang 14 lets no lambda capture a structured binding
  int answered = 0;
  auto backlog = std::make_shared<Backlog>(WorkCost{3, size_t{1} << 20});
  EventSink sink{events,
                 [&](const proto::ServerPacket& packet, const AnswerQueue& send) {
                   ++answered;
                   EXPECT_FALSE(received.try_recv()) << "an event went ahead of its answer";
                   if (const auto* ping = std::get_if<server::Ping>(&packet))
                     send(client::Pong{ping->serial, 0});
                 },
                 outgoing,
                 backlog,
                 {}};
  proto::Bytes stream;
  server::Update update;
  update.new_objects.resize(2);
  for (const proto::ServerPacket& packet :
       {proto::ServerPacket(server::Ping{1, 0}), proto::ServerPacket(update),
        proto::ServerPacket(server::Ping{2, 0})}) {
    const proto::Bytes frame = proto::encode_server_packet(packet);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  const proto::Bytes bad = {0, 0, 0, 2};  // a length shorter than a frame's header
  stream.insert(stream.end(), bad.begin(), bad.end());

  proto::ReceiveBuffer buffer;
  EXPECT_TRUE(decode_ws_message(sink, buffer, stream));
  EXPECT_EQ(answered, 3);
  for (int32_t serial : {1, 2}) {
    const std::optional<proto::Bytes> frame = sent.try_recv();
    ASSERT_TRUE(frame);
    EXPECT_EQ(*frame, proto::encode_client_packet(client::Pong{serial, 0}));
  }
  EXPECT_FALSE(sent.try_recv());
  int delivered = 0;
  while (received.try_recv()) ++delivered;
  EXPECT_EQ(delivered, 3);

  // Three packets against a bound of three: none more until the game is done with one.
  EXPECT_TRUE(backlog->has_room());
  EXPECT_FALSE(backlog->has_room({1, 0}));
  backlog->done({1, 0});
  EXPECT_TRUE(backlog->has_room({1, 0}));
  EXPECT_TRUE(backlog->wait_for_room());
  backlog->done({100, size_t{1} << 30});  // never below nothing
  EXPECT_EQ(backlog->pending(), WorkCost{});
  backlog->add({1, (size_t{1} << 20) + 1});  // past the bytes
  EXPECT_FALSE(backlog->has_room());
  EXPECT_FALSE(backlog->wait_for_room(10ms));
  backlog->close();
  EXPECT_FALSE(backlog->wait_for_room()) << "a closed backlog lets a waiting reader go";
}

// One heavy Tick against a bound of bytes: it is delivered (one packet past a bound at most), the
// Pings behind it wait in the buffer unanswered, and each part of the work the game gives back
// lets the next in, in order.
TEST(PacketAnswerer, PastTheBoundOfBytesTheFramesWaitInTheBufferInOrder) {
  auto [events, received] = make_channel<ConnectionEvent>();
  int answered = 0;
  server::Tick tick;
  tick.statuses.resize(1000);
  for (proto::ObjectStatus& status : tick.statuses) status.stats.assign(6, proto::StatEntry{0, int32_t{1}});
  const WorkCost tick_cost = packet_cost(tick);
  const WorkCost ping_cost = packet_cost(server::Ping{1, 0});
  EXPECT_GT(tick_cost.bytes, 1000 * 6 * sizeof(proto::StatEntry)) << "the stats count as decoded";
  EXPECT_GT(tick_cost.bytes, 3 * proto::encode_server_packet(tick).size()) << "far more than on the wire";

  auto backlog = std::make_shared<Backlog>(WorkCost{100, tick_cost.bytes / 2});
  EventSink sink{
      events, [&](const proto::ServerPacket&, const AnswerQueue&) { ++answered; }, {}, backlog, {}};
  proto::ReceiveBuffer buffer;
  const proto::Bytes stream = [&] {
    proto::Bytes bytes = proto::encode_server_packet(tick);
    for (int32_t serial = 1; serial <= 2; ++serial) {
      const proto::Bytes ping = proto::encode_server_packet(server::Ping{serial, 0});
      bytes.insert(bytes.end(), ping.begin(), ping.end());
    }
    return bytes;
  }();
  buffer.append(stream);
  Delivery delivery = deliver_frames(sink, buffer);
  EXPECT_FALSE(delivery.bad);
  EXPECT_TRUE(delivery.held);
  EXPECT_EQ(answered, 1);
  auto first = received.try_recv();
  ASSERT_TRUE(first);
  EXPECT_EQ(std::get<event::Packet>(*first).cost, tick_cost) << "the event carries what it added";
  EXPECT_FALSE(received.try_recv());
  EXPECT_FALSE(deliver_frames(sink, buffer).bad) << "still no room: nothing more";
  EXPECT_EQ(answered, 1);

  backlog->done(tick_cost);
  delivery = deliver_frames(sink, buffer);
  EXPECT_FALSE(delivery.held);
  EXPECT_EQ(answered, 3);
  for (int32_t serial = 1; serial <= 2; ++serial) {
    auto next = received.try_recv();
    ASSERT_TRUE(next);
    EXPECT_EQ(*std::get<event::Packet>(*next).packet, proto::ServerPacket(server::Ping{serial, 0}));
  }
  EXPECT_EQ(backlog->pending(), (WorkCost{2, 2 * ping_cost.bytes}));
}

}  // namespace
}  // namespace qlm::net
