// Both directions share one field list per kind; these tests check that what is written reads
// back as the same value, frame by frame and as a stream cut anywhere, and that arbitrary bytes
// never break the reader.

#include <gtest/gtest.h>

#include <set>

#include "proto/frame.hpp"
#include "proto/testing/hex.hpp"
#include "proto/testing/random_packets.hpp"

namespace qlm::proto {
namespace {

using testing::client_kind_count;
using testing::random_client_packet;
using testing::random_server_packet;
using testing::server_kind_count;

// Expects exactly one frame and returns its id and payload. The payload is copied because the
// frame only views the local buffer. The checks are EXPECT, since ASSERT cannot be used in a
// function that returns a value; hence the separate null test.
std::pair<uint8_t, Bytes> only_frame(const Bytes& bytes) {
  ReceiveBuffer buffer;
  buffer.append(bytes);
  const auto result = split_frame(buffer);
  const Frame* frame = std::get_if<Frame>(&result);
  EXPECT_NE(frame, nullptr);
  EXPECT_EQ(buffer.read_position(), bytes.size()) << "one frame, all of the bytes";
  if (frame == nullptr) return {};
  return {frame->id, Bytes(frame->payload.begin(), frame->payload.end())};
}

TEST(RoundTrip, EveryServerKind) {
  // A fixed seed makes the generator yield the same number sequence on each run, so a failing kind
  // and round can be reached again.
  std::mt19937_64 rng(4101);
  for (size_t kind = 0; kind < server_kind_count; ++kind) {
    for (int round = 0; round < 40; ++round) {
      const ServerPacket packet = random_server_packet(rng, kind);
      const auto [id, payload] = only_frame(encode_server_packet(packet));
      // The id is checked apart from the value, as it travels in the frame header and not in the
      // kind's field list.
      EXPECT_EQ(id, packet_id(packet));
      auto back = decode_server_packet(id, payload);
      ASSERT_TRUE(back.ok()) << packet_name(packet) << ": " << back.error().text();
      ASSERT_EQ(*back, packet) << packet_name(packet) << " round " << round;
    }
  }
}

TEST(RoundTrip, EveryClientKind) {
  // The same check for the packets of the other direction, with a seed of its own.
  std::mt19937_64 rng(4102);
  for (size_t kind = 0; kind < client_kind_count; ++kind) {
    for (int round = 0; round < 40; ++round) {
      const ClientPacket packet = random_client_packet(rng, kind);
      const auto [id, payload] = only_frame(encode_client_packet(packet));
      EXPECT_EQ(id, packet_id(packet));
      auto back = decode_client_packet(id, payload);
      ASSERT_TRUE(back.ok()) << packet_name(packet) << ": " << back.error().text;
      ASSERT_EQ(*back, packet) << packet_name(packet) << " round " << round;
    }
  }
}

TEST(KindTables, WireIdsAreTheProtocolsOnes) {
  // A known kind cannot be read from an empty payload (every one has fields); Unknown can.
  std::set<int> server_ids;
  for (int id = 0; id < 256; ++id) {
    if (!decode_server_packet(static_cast<uint8_t>(id), {}).ok()) server_ids.insert(id);
  }
  // These 43 ids match the known kinds of ServerPacket. A kind added, removed or given another id
  // must be changed here as well.
  EXPECT_EQ(server_ids, (std::set<int>{0,  1,  6,  7,  8,  9,  11, 12, 15, 17, 19, 20, 21, 23, 25,
                                       29, 31, 32, 42, 43, 45, 47, 50, 51, 53, 54, 56, 59, 60, 61,
                                       64, 65, 68, 69, 72, 75, 77, 79, 81, 83, 85, 87, 90}));
  // Client ids are gathered from one generated packet per kind instead of by decoding. Two kinds
  // with the same id would fall together in the set and make it too small.
  std::set<int> client_ids;
  for (size_t kind = 0; kind < client_kind_count; ++kind) {
    std::mt19937_64 rng(kind);
    client_ids.insert(packet_id(random_client_packet(rng, kind)));
  }
  EXPECT_EQ(client_ids, (std::set<int>{2,  3,  4,  5,  10, 13, 14, 16, 18, 22, 24, 27, 28, 30, 33, 34,
                                       35, 36, 37, 38, 39, 40, 41, 44, 46, 48, 49, 52, 55, 57, 58, 63,
                                       66, 67, 70, 71, 73, 74, 76, 78, 80, 82, 84, 86, 88, 89}));
}

TEST(RoundTrip, StreamCutAtRandomPointsGivesTheSameFrames) {
  std::mt19937_64 rng(4103);
  std::vector<ServerPacket> sent;
  Bytes stream;
  for (int i = 0; i < 600; ++i) {
    // The packets are kept in the order sent, to be compared one by one with what is received.
    sent.push_back(random_server_packet(rng, rng() % server_kind_count));
    const Bytes frame = encode_server_packet(sent.back());
    stream.insert(stream.end(), frame.begin(), frame.end());
  }

  // The same stream is cut differently in each pass: the first uses chunks of 1 to 3 bytes, so
  // even length fields arrive in pieces, and the others use chunks of up to 700 bytes.
  for (int pass = 0; pass < 5; ++pass) {
    ReceiveBuffer buffer;
    std::vector<ServerPacket> received;
    for (size_t at = 0; at < stream.size();) {
      // Chunks from a single byte up to a few frames long.
      const size_t n = std::min<size_t>(stream.size() - at, 1 + rng() % (pass == 0 ? 3 : 700));
      buffer.append(ByteView(stream).subspan(at, n));
      at += n;
      // One chunk can complete several frames, so the buffer is drained until no whole frame is
      // left.
      for (;;) {
        const auto next = split_frame(buffer);
        // Must come before the null test below, which would take a bad length for an incomplete
        // frame and just leave the loop.
        ASSERT_FALSE(std::holds_alternative<BadFrameLength>(next));
        const Frame* frame = std::get_if<Frame>(&next);
        if (frame == nullptr) break;
        // Decoded before the next append or split, since either may move the bytes that the
        // payload views.
        auto packet = decode_server_packet(frame->id, frame->payload);
        ASSERT_TRUE(packet.ok()) << packet.error().text();
        received.push_back(std::move(*packet));
      }
    }
    ASSERT_EQ(received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) ASSERT_EQ(received[i], sent[i]) << "frame " << i;
    // What is left over must be too short even for a length field.
    EXPECT_LT(buffer.filled() - buffer.read_position(), 4u);
  }
}

// The fuzz target's check, over a fixed series of inputs: garbage, and real streams with bytes
// flipped, cut or repeated.
TEST(RandomInput, NeverBreaksTheReaders) {
  std::mt19937_64 rng(4104);
  // Rounds take turns by remainder: 0 gives up to 255 bytes of garbage, 1 gives one to four server
  // frames, and 2 gives one to four client frames.
  for (int round = 0; round < 3000; ++round) {
    Bytes input;
    if (round % 3 == 0) {
      input.resize(rng() % 256);
      for (auto& b : input) b = static_cast<uint8_t>(rng());
    } else {
      for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) {
        const Bytes frame = round % 3 == 1
                                ? encode_server_packet(random_server_packet(rng, rng() % server_kind_count))
                                : encode_client_packet(random_client_packet(rng, rng() % client_kind_count));
        input.insert(input.end(), frame.begin(), frame.end());
      }
      // Up to three single-bit flips, which can hit a header as well as a payload.
      for (int flips = static_cast<int>(rng() % 4); flips > 0 && !input.empty(); --flips) {
        input[rng() % input.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
      }
      // About one round in four loses at least its last byte and may lose everything. The
      // emptiness tests here and above keep the modulo from dividing by zero.
      if (rng() % 4 == 0 && !input.empty()) input.resize(rng() % input.size());
    }
    const auto fault = testing::check_stream(input, rng);
    ASSERT_FALSE(fault.has_value()) << *fault << " (round " << round << ")";
  }
}

}  // namespace
}  // namespace qlm::proto
