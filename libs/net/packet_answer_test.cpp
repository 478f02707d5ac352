// The socket thread's answerer: each decoded packet is answered before its event is queued, the
// answers meant to go at once reach the outgoing queue in the packets' order, and the others
// travel with their packet's event.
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
  EventSink sink{events,
                 [&](const proto::ServerPacket& packet, std::vector<proto::ClientPacket>& at_once,
                     std::vector<proto::ClientPacket>& later) {
                   ++answered;
                   EXPECT_FALSE(received.try_recv()) << "an event went ahead of its answer";
                   if (const auto* ping = std::get_if<server::Ping>(&packet))
                     at_once.push_back(client::Pong{ping->serial, 0});
                   if (std::holds_alternative<server::EnemyShoot>(packet))
                     later.push_back(client::ShootAck{5});
                 },
                 outgoing};
  proto::Bytes stream;
  for (const proto::ServerPacket& packet :
       {proto::ServerPacket(server::Ping{1, 0}), proto::ServerPacket(server::EnemyShoot{}),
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
  std::vector<size_t> replies;
  while (auto event = received.try_recv()) replies.push_back(std::get<event::Packet>(*event).replies.size());
  EXPECT_EQ(replies, (std::vector<size_t>{0, 1, 0}));
}

}  // namespace
}  // namespace qlm::net
