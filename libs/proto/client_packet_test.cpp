/*
 * Pins the wire format of client packets against literal hex, then checks names, ids, the bare
 * payload and decoding. Encoding and decoding are each compared with fixed bytes or values, not
 * with each other, so the same mistake made in both directions still shows. Not every kind has a
 * frame in the table.
 */
#include "proto/client_packet.hpp"

#include <gtest/gtest.h>

#include "proto/testing/hex.hpp"

namespace qlm::proto {
namespace {

using testing::hex;

TEST(EncodeClientPacket, ByteExactFrames) {
  struct Case {
    ClientPacket packet;
    const char* frame;
  };
  // Each frame starts with a big-endian 32-bit length that counts itself, then the id byte, then
  // the fields. The Move without records is 4 + 1 + 4 * 4 + 2 = 23 bytes, hence 17 in hex; its
  // one-record neighbour adds 12 bytes for 23 in hex.
  const Case cases[] = {
      {client::UpdateAck{}, "00 00 00 05 0A"},
      {client::Create{0x0310, 0}, "00 00 00 09 02 03 10 00 00"},
      {client::Move{1, 2, -1.0f, -1.0f, {}},
       "00 00 00 17 04 00 00 00 01 00 00 00 02 BF 80 00 00 BF 80 00 00 00 00"},
      {client::Move{1, 2, 3.0f, 4.0f, {{7, 1.5f, 2.0f}}},
       "00 00 00 23 04 00 00 00 01 00 00 00 02 40 40 00 00 40 80 00 00 00 01 00 00 00 07 3F C0 00 00 40 00 "
       "00 00"},
      // The greeting of a session entered from the menus.
      {client::Hello{"1.0.0", -2, "g", "p", -1, {}, {}},
       "00 00 00 20 10 00 05 31 2E 30 2E 30 FF FF FF FE 00 01 67 00 01 70 FF FF FF FF 00 00 00 00 00 00"},
      {client::Hello{"1.0.0", 7, "", "", 99, {0xAB, 0xCD}, {0x01}},
       "00 00 00 21 10 00 05 31 2E 30 2E 30 00 00 00 07 00 00 00 00 00 00 00 63 00 02 AB CD 00 00 00 01 01"},
      // The slot id stands between the slot's object id and item type; the use type comes last.
      {client::UseItem{0x11, {0x22, 3, 0x44}, 1.5f, -2.0f, 1},
       "00 00 00 1B 0E 00 00 00 11 00 00 00 22 03 00 00 00 44 3F C0 00 00 C0 00 00 00 01"},
      {client::InvSwap{1, 0.0f, 0.5f, {5, 4, -1}, {6, 12, 0x0A0B}},
       "00 00 00 23 0D 00 00 00 01 00 00 00 00 3F 00 00 00 00 00 00 05 04 FF FF FF FF 00 00 00 06 0C 00 00 "
       "0A 0B"},
      {client::InvDrop{{5, 4, 0x0B00}}, "00 00 00 0E 12 00 00 00 05 04 00 00 0B 00"},
      {client::BreakdownSlot{1, 9, 0x100}, "00 00 00 0E 56 00 00 00 01 09 00 00 01 00"},
      {client::EditAccountList{1, true, 5}, "00 00 00 0E 29 00 00 00 01 01 00 00 00 05"},
      {client::UseStorage{2, 3}, "00 00 00 07 4A 02 03"},
      {client::Pong{-1, 0x01020304}, "00 00 00 0D 16 FF FF FF FF 01 02 03 04"},
      // Market requests; the market window sends the values 1 and 24 after the price.
      {client::MarketAdd{{4, 5, 6}, 100, 1, 24},
       "00 00 00 15 50 03 04 05 06 00 00 00 64 00 00 00 01 00 00 00 18"},
      {client::MarketSearch{0x0A00}, "00 00 00 09 4C 00 00 0A 00"},
      {client::MarketBuy{7}, "00 00 00 09 4E 00 00 00 07"},
      {client::MarketRemove{-1}, "00 00 00 09 52 FF FF FF FF"},
      {client::MarketMyOffers{}, "00 00 00 05 54"},
      // Trade requests.
      {client::RequestTrade{"Bo"}, "00 00 00 09 34 00 02 42 6F"},
      {client::ChangeTrade{{true, false, true}}, "00 00 00 0A 37 00 03 01 00 01"},
      {client::AcceptTrade{{true}, {false, false}}, "00 00 00 0C 39 00 01 01 00 02 00 00"},
      {client::CancelTrade{}, "00 00 00 05 3A"},
      {client::JoinParty{"Al", 3}, "00 00 00 0D 49 00 02 41 6C 00 00 00 03"},
  };
  for (const auto& c : cases) {
    // The packet name tells which kind failed, since the loop has one assertion for all the cases.
    EXPECT_EQ(encode_client_packet(c.packet), hex(c.frame)) << packet_name(c.packet);
  }
}

TEST(EncodeClientPacket, LongTextIsCut) {
  const Bytes frame = encode_client_packet(client::PlayerText{std::string(70000, 'x')});
  // The text is cut to 65535 bytes, the most its 16-bit length can state: 4 + 1 + 2 + 65535 =
  // 65542, or 00 01 00 06 in hex. A wrong size stops the test before the first seven bytes are
  // taken.
  ASSERT_EQ(frame.size(), 65542u);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 7), hex("00 01 00 06 05 FF FF"));
}

TEST(ClientPacket, NamesAndIds) {
  EXPECT_EQ(packet_name(ClientPacket{client::PlayerShoot{}}), "PlayerShoot");
  EXPECT_EQ(packet_id(ClientPacket{client::PlayerShoot{}}), 3);
  EXPECT_EQ(packet_name(ClientPacket{client::QuestDamageSubscribe{}}), "QuestDamageSubscribe");
  EXPECT_EQ(packet_id(ClientPacket{client::QuestDamageSubscribe{}}), 89);

  Bytes payload;
  write_payload(client::Load{0x0102}, payload);
  // Only the four field bytes appear: the length and id belong to the frame, not the payload.
  EXPECT_EQ(payload, hex("00 00 01 02"));
}

TEST(DecodeClientPacket, ReadsWhatTheClientSends) {
  auto hello =
      decode_client_packet(16, hex("00 01 61 FF FF FF FE 00 00 00 00 FF FF FF FF 00 01 09 00 00 00 00"));
  ASSERT_TRUE(hello.ok()) << hello.error().text;
  // Comparing whole variants checks the kind as well as its fields.
  EXPECT_EQ(*hello, ClientPacket(client::Hello{"a", -2, "", "", -1, {9}, {}}));

  auto unknown = decode_client_packet(9, {});
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().text, "unknown client packet id 9");

  // The first four bytes fill the serial; the time starts at offset 4 and finds one of its four
  // bytes, so three are missing.
  auto cut = decode_client_packet(22, hex("00 00 00 01 00"));
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().text, "message ended early: needed 3 more bytes at offset 4");
}

}  // namespace
}  // namespace qlm::proto
