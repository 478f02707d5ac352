// Received bytes give the same packets and the same end, however the stream is cut into
// messages or chunks: random packet streams and random garbage, with a fixed seed.
#include <gtest/gtest.h>

#include <random>

#include "net/connection.hpp"
#include "proto/testing/random_packets.hpp"

namespace qlm::net {
namespace {

struct Delivered {
  std::vector<proto::ServerPacket> packets;
  std::optional<std::string> end;
};

// Feeds `stream` in the given cuts (positions where a new message begins).
Delivered deliver(proto::ByteView stream, const std::vector<size_t>& cuts) {
  auto [sender, receiver] = make_channel<ConnectionEvent>();
  proto::ReceiveBuffer buffer;
  Delivered out;
  size_t start = 0;
  for (size_t i = 0; i <= cuts.size() && !out.end; ++i) {
    const size_t end = i < cuts.size() ? cuts[i] : stream.size();
    out.end = decode_ws_message(sender, buffer, stream.subspan(start, end - start));
    start = end;
  }
  while (auto event = receiver.try_recv()) out.packets.push_back(*std::get<event::Packet>(*event).packet);
  return out;
}

std::vector<size_t> random_cuts(std::mt19937_64& rng, size_t size) {
  std::vector<size_t> cuts;
  if (size == 0) return cuts;
  std::uniform_int_distribution<size_t> step(1, 64);
  for (size_t at = step(rng); at < size; at += step(rng)) cuts.push_back(at);
  return cuts;
}

TEST(FrameDeliveryRandom, RandomPacketsSurviveAnyCutting) {
  std::mt19937_64 rng(20261215);
  for (int round = 0; round < 200; ++round) {
    std::vector<proto::ServerPacket> sent;
    proto::Bytes stream;
    for (int i = 0; i < 5; ++i) {
      sent.push_back(proto::testing::random_server_packet(rng, rng() % proto::testing::server_kind_count));
      const proto::Bytes frame = proto::encode_server_packet(sent.back());
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    const Delivered got = deliver(stream, random_cuts(rng, stream.size()));
    ASSERT_FALSE(got.end) << *got.end;
    ASSERT_EQ(got.packets, sent) << "round " << round;
  }
}

TEST(FrameDeliveryRandom, GarbageEndsTheSameWayWholeOrCut) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 500; ++round) {
    proto::Bytes stream(rng() % 300);
    for (auto& byte : stream) byte = static_cast<std::uint8_t>(rng());
    if (stream.size() >= 4 && rng() % 2) {  // often a plausible length, so that frames decode
      stream[0] = 0;
      stream[1] = 0;
      stream[2] = 0;
      stream[3] = static_cast<std::uint8_t>(5 + rng() % 40);
    }
    const Delivered whole = deliver(stream, {});
    const Delivered cut = deliver(stream, random_cuts(rng, stream.size()));
    ASSERT_EQ(cut.end, whole.end) << "round " << round;
    ASSERT_EQ(cut.packets, whole.packets) << "round " << round;
  }
}

}  // namespace
}  // namespace qlm::net
