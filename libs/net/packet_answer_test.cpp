// The socket thread's answerer and backlog: each decoded packet is answered before its event is
// queued, the answers reach the outgoing queue in the packets' order, and the backlog holds the
// work of every delivered packet until the game says it is done.
#include <gtest/gtest.h>

#include "net/connection.hpp"

namespace qlm::net {
namespace {

namespace server = proto::server;
namespace client = proto::client;

TEST(PacketAnswerer, AnswersEachPacketInOrderBeforeItsEventAndStopsAtABadFrame) {
  auto [events, event_receiver] = make_channel<ConnectionEvent>();
  auto [outgoing, sent] = make_channel<proto::Bytes>();
  auto& received = event_receiver;  // clang 14 lets no lambda capture a structured binding
  int answered = 0;
  auto backlog = std::make_shared<Backlog>(3);
  EventSink sink{events,
                 [&](const proto::ServerPacket& packet, const AnswerQueue& send) {
                   ++answered;
                   EXPECT_FALSE(received.try_recv()) << "an event went ahead of its answer";
                   if (const auto* ping = std::get_if<server::Ping>(&packet))
                     send(client::Pong{ping->serial, 0});
                 },
                 outgoing, backlog};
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

  // Two pings and an Update of two new objects: five units of work against a bound of three.
  EXPECT_FALSE(backlog->has_room());
  backlog->done(1);
  EXPECT_FALSE(backlog->has_room());
  backlog->done(1);
  EXPECT_TRUE(backlog->has_room());
  EXPECT_TRUE(backlog->wait_for_room());
  backlog->done(100);  // never below nothing
  backlog->add(4);
  EXPECT_FALSE(backlog->has_room());
  backlog->close();
  EXPECT_FALSE(backlog->wait_for_room()) << "a closed backlog lets a waiting reader go";
}

}  // namespace
}  // namespace qlm::net
