/*
 * Pins the server packet codec to exact bytes. Hand-written hex payloads are decoded by wire id
 * and checked through one of two helpers: one unwraps the expected kind, the other the expected
 * error. Both record a mismatch without stopping the test and return a default value, so the
 * checks after them still run. The last test goes the other way as well: it encodes structs,
 * compares whole frames including their five-byte header, and decodes those frames back to equal
 * packets.
 */
#include "proto/server_packet.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "proto/testing/hex.hpp"

namespace qlm::proto {
namespace {

using testing::hex;

WireResult<ServerPacket> decode(uint8_t id, std::string_view payload_hex) {
  return decode_server_packet(id, hex(payload_hex));
}

// Copies the kind out, since the pointer from get_if is only valid while the local result lives.
template <class Kind>
Kind decode_as(uint8_t id, std::string_view payload_hex) {
  auto packet = decode(id, payload_hex);
  EXPECT_TRUE(packet.ok()) << packet.error().text();
  // The ok check comes first because the result may only be dereferenced when it holds a packet;
  // get_if then gives null for any other kind.
  const Kind* kind = packet.ok() ? std::get_if<Kind>(&*packet) : nullptr;
  EXPECT_NE(kind, nullptr) << "decoded as another kind";
  return kind ? *kind : Kind{};
}

// A Tick with one status that carries one stat.
std::string tick_with_one_stat(uint8_t type, std::string_view value_hex) {
  // Ten bytes come before the status: two 32-bit fields and a 16-bit count of 1. The status opens
  // with three 32-bit fields and its 16-bit stat count, fourteen bytes more. The type byte is
  // therefore at offset 24 and the value starts at 25, which the expected error offsets below rely
  // on.
  return fmt::format("00 00 00 01 00 00 00 02 00 01  00 00 00 09 00 00 00 00 00 00 00 00 00 01 {:02X} {}",
                     type, value_hex);
}

WireError failure(uint8_t id, std::string_view payload_hex) {
  auto packet = decode(id, payload_hex);
  EXPECT_FALSE(packet.ok());
  return packet.ok() ? WireError{} : packet.error();
}

TEST(DecodeServerPacket, IdsWithoutAKindAreKeptAsTheyCame) {
  for (const uint8_t id : {2, 3, 10, 22, 44, 76, 89, 91, 255}) {
    auto unknown = decode_as<server::Unknown>(id, "01 02 03");
    EXPECT_EQ(unknown.id, id);
    EXPECT_EQ(unknown.payload, hex("01 02 03"));
    // Unknown stands for many wire ids, so packet_id has to return the id stored in the value
    // rather than one fixed for the kind.
    EXPECT_EQ(packet_id(ServerPacket(unknown)), id);
    EXPECT_EQ(packet_name(ServerPacket(unknown)), "Unknown");
  }
}

TEST(DecodeServerPacket, KindsByWireId) {
  const std::pair<uint8_t, std::string_view> known[] = {
      {0, "Failure"},     {1, "Joined"},       {6, "ChatMessage"},         {9, "Update"},
      {12, "Tick"},       {23, "MapInfo"},     {42, "AccountList"},        {51, "EnemyShoot"},
      {54, "TradeStart"}, {64, "LongText"},    {77, "MarketSearchResult"}, {85, "MarketMyOffersResult"},
      {87, "WaveTimer"},  {90, "QuestDamage"},
  };
  for (const auto& [id, name] : known) {
    // Zeros decode for the listed kinds because a length or count of 0 gives an empty text or
    // list. 64 bytes are enough for the fixed fields, and whatever is left over must be ignored.
    auto packet = decode_server_packet(id, Bytes(64, 0));
    ASSERT_TRUE(packet.ok()) << name << ": " << packet.error().text();
    EXPECT_EQ(packet_name(*packet), name);
    EXPECT_EQ(packet_id(*packet), id);
  }
}

TEST(DecodeServerPacket, TrailingBytesAreIgnored) {
  const auto ping = decode_as<server::Ping>(21, "00 00 00 07 00 00 01 00 DE AD BE EF");
  EXPECT_EQ(ping.serial, 7);
  EXPECT_EQ(ping.time, 256);

  // An empty offer list is still followed by the search text.
  const auto search = decode_as<server::MarketSearchResult>(77, "00 00 00 02 6F 6B 09");
  EXPECT_TRUE(search.offers.empty());
  EXPECT_EQ(search.text, "ok");

  // The count 00 00 ends the list at once, which leaves 01 02 03 unread.
  auto offers = decode_as<server::MarketMyOffersResult>(85, "00 00 01 02 03");
  EXPECT_TRUE(offers.offers.empty());

  // After the seed 2A come two plain bytes, 05 and 06, then the switches 01 and 00, the music text
  // 00 01 6D, and 02 and 01 for the last two booleans. AA BB CC is the surplus.
  const char* map_info =
      "00 10 00 20 00 04 4E 65 78 75 00 00 00 00 00 2A 05 06 01 00 00 01 6D 02 01  AA BB CC";
  auto map = decode_as<server::MapInfo>(23, map_info);
  EXPECT_EQ(map.width, 16);
  EXPECT_EQ(map.height, 32);
  EXPECT_EQ(map.name, "Nexu");
  EXPECT_EQ(map.display_name, "");
  EXPECT_EQ(map.seed, 42);
  EXPECT_EQ(map.first_flag, 5);
  EXPECT_EQ(map.second_flag, 6);
  EXPECT_TRUE(map.first_switch);
  EXPECT_FALSE(map.second_switch);
  EXPECT_EQ(map.music, "m");
  EXPECT_TRUE(map.no_shooting);  // any non-zero byte is true
  EXPECT_TRUE(map.no_ability);

  // Cut right after the first switch.
  EXPECT_EQ(failure(23, "00 10 00 20 00 04 4E 65 78 75 00 00 00 00 00 2A 05 06 01"),
            WireError::ended_early(19, 1));
}

TEST(DecodeServerPacket, OptionalTails) {
  // These 28 bytes end with the damage, so the optional index is absent; the single extra byte 04
  // makes it present.
  const char* shoot = "00 00 00 01 00 00 00 02 00 00 00 03 3F 80 00 00 40 00 00 00 40 40 00 00 00 00 00 32";
  EXPECT_EQ(decode_as<server::ServerShoot>(7, shoot).projectile_index, std::nullopt);
  const std::string with_index = std::string(shoot) + " 04";
  const auto indexed = decode_as<server::ServerShoot>(7, with_index);
  EXPECT_EQ(indexed.projectile_index, 4);
  EXPECT_EQ(indexed.damage, 50);
  EXPECT_EQ(indexed.start_y, 2.0f);

  // Here the index is a fixed byte, 07 at offset 8, so it is set even without a tail. The tail
  // after these 25 bytes is a count byte and a float; with only 03 added, the float would start at
  // offset 26 and lacks all 4 bytes.
  const std::string enemy = "00 00 00 01 00 00 00 02 07 3F 80 00 00 40 00 00 00 40 40 00 00 00 00 00 32";
  const auto plain = decode_as<server::EnemyShoot>(51, enemy);
  EXPECT_EQ(plain.projectile_index, 7);
  EXPECT_EQ(plain.spread, std::nullopt);
  const auto spread = decode_as<server::EnemyShoot>(51, enemy + " 03 3F 00 00 00");
  ASSERT_TRUE(spread.spread.has_value());
  EXPECT_EQ(spread.spread->count, 3);
  EXPECT_EQ(spread.spread->angle_step, 0.5f);
  // Once the tail starts, both of its parts are required.
  EXPECT_EQ(failure(51, enemy + " 03"), WireError::ended_early(26, 4));
}

TEST(DecodeServerPacket, StatValuesTakeTheFormTheirTypeAsks) {
  struct Case {
    uint8_t type;
    const char* value;
    bool text;
  };
  // The numeric types 30, 121 and 142 sit right beside the text types 31, 122 and 141, so a type
  // test that is off by one fails here.
  const Case cases[] = {
      {31, "00 02 41 62", true},   {62, "00 00", true},        {122, "00 01 7A", true},
      {141, "00 01 7A", true},     {30, "00 00 00 05", false}, {142, "FF FF FF FF", false},
      {121, "00 00 00 01", false}, {0, "00 00 00 01", false},
  };
  for (const auto& c : cases) {
    auto tick = decode_as<server::Tick>(12, tick_with_one_stat(c.type, c.value));
    ASSERT_EQ(tick.statuses.size(), 1u);
    ASSERT_EQ(tick.statuses[0].stats.size(), 1u);
    const StatEntry& stat = tick.statuses[0].stats[0];
    EXPECT_EQ(stat.type, c.type);
    // Exactly one accessor may be non-null. Decoding alone would not prove the form: 00 02 41 62
    // is four bytes long and could also be read as a number.
    EXPECT_EQ(stat.text_value() != nullptr, c.text) << int(c.type);
    EXPECT_EQ(stat.int_value() != nullptr, !c.text) << int(c.type);
  }
}

TEST(DecodeServerPacket, FailuresNameWhereThePayloadFellShort) {
  struct Case {
    uint8_t id;
    std::string payload;
    WireError error;
  };
  // ended_early takes the payload offset of the read that failed and the number of bytes it
  // lacked. In the Tick with the text 00 05 41, the text starts at 27, wants 5 bytes and finds 1,
  // hence (27, 4). Offsets start after the frame header. A negative length is reported with its
  // signed value, so 80 00 in a 16-bit count gives -32768.
  const Case cases[] = {
      {9, "80 00", WireError::negative_length(-32768)},  // Update with a negative tile count
      // Update whose last list is cut: the lists read before it are dropped with it.
      {9, "00 00 00 00 00 02 00 00 00 07", WireError::ended_early(10, 4)},
      {9, "00 00 00 00 FF FF", WireError::negative_length(-1)},
      // Tick with a forged status count runs out of bytes.
      {12, "00 00 00 01 00 00 00 02 7F FF 00 00 00 09", WireError::ended_early(14, 4)},
      {12, tick_with_one_stat(31, "00 05 41"), WireError::ended_early(27, 4)},
      {12, "00 00 00 01 00 00 00 02 00 01 00 00 00 09 00 00 00 00 00 00 00 00 00 01",
       WireError::ended_early(24, 1)},                    // the stat type byte is missing
      {56, "00 03 01 00", WireError::ended_early(4, 1)},  // TradeChanged: bool list ends early
      {60, "00 01 01 00 02 01", WireError::ended_early(6, 1)},
      {90, "00 00 00 01 FF", WireError::ended_early(5, 2)},  // QuestDamage fails at the first name
      {64, "00 01 61 80 00 00 00", WireError::negative_length(-2147483648LL)},
      {54, "00 01 00 00 00 A1 00 00 00 01 01", WireError::ended_early(11, 1)},
      {77, "00 01 00 00 00 01 0A", WireError::ended_early(6, 1)},  // an offer cut in its item type
      {25, "00 00 00 02 00 00 00 01 00 01 02 03 04 05 06", WireError::ended_early(8, 1)},
      {25, "00 01 00 00 00 01 00 00", WireError::ended_early(8, 17179869184ULL)},  // 65,536 × 65,536 pixels
      {0, "00 00 00 01 00 05 61", WireError::ended_early(6, 4)},
      {20, "00 00 00 00 00 00 08 02 FF FF FF FD 00 00 00 0A 00 02 AA", WireError::ended_early(19, 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure(c.id, c.payload), c.error) << int(c.id) << ": " << c.payload;
  }
}

TEST(DecodeServerPacket, PictureSidesBelowOneCountAsZero) {
  // The sides are kept as sent, but the pixel size is computed with -5 taken as 0, so no pixel
  // bytes are expected and none are missing.
  const auto empty = decode_as<server::Picture>(25, "FF FF FF FB 00 00 00 0A");
  EXPECT_EQ(empty.width, -5);
  EXPECT_EQ(empty.height, 10);
  EXPECT_TRUE(empty.pixels.empty());
  // One pixel takes 1 × 1 × 4 bytes, so the fifth byte stays out of the pixels.
  const auto one = decode_as<server::Picture>(25, "00 00 00 01 00 00 00 01 01 02 03 04 05");
  EXPECT_EQ(one.pixels, hex("01 02 03 04"));
}

TEST(DecodeServerPacket, InvalidUtf8IsReplaced) {
  // C3 needs a continuation byte, but 28 is a plain parenthesis and is kept, so only C3 is
  // replaced. E2 80 is a three-byte sequence cut short and becomes one replacement character. The
  // length 4 counts the raw bytes, not the longer repaired text.
  const auto notice = decode_as<server::Notice>(31, "00 00 00 01 00 04 C3 28 E2 80");
  EXPECT_EQ(notice.error_flag, 1);
  EXPECT_EQ(notice.text, "\xEF\xBF\xBD(\xEF\xBF\xBD");
  const auto long_text = decode_as<server::LongText>(64, "00 00 00 00 00 03 41 FF 42");
  // The literal is split because B is a hex digit and would otherwise be read as part of the
  // escape before it.
  EXPECT_EQ(long_text.text,
            "A\xEF\xBF\xBD"
            "B");
}

// Layouts of the kinds with nested records, in both directions.
TEST(ServerPacketLayout, ByteExactFrames) {
  server::Update update;
  update.tiles = {{1, -1, 0x0102}};
  // The alternative held by each stat must match its type, a number for 0 and text for 31, since
  // the type decides how the value is read back.
  update.new_objects = {{0x0300, {5, 1.5f, 2.0f, {{0, int32_t{100}}, {31, std::string("Al")}}}}};
  update.removed = {7};

  server::MarketSearchResult search;
  search.offers = {{1, 0x0A0B, "S", 2, 3, 100, 5, 0x5F000000, ""}};
  search.text = "ok";

  server::TradeStart trade;
  trade.my_items = {{0xA1, 1, true, false, ""}};
  trade.partner_name = "Bo";

  struct Case {
    ServerPacket packet;
    const char* frame;
  };
  // The leading 32-bit length counts the whole frame, header included. For the Update it is 5
  // header bytes, 10 for tiles, 30 for objects and 6 for removed ids, 51 or 0x33. List counts take
  // two bytes in most of these frames, but QuestDamage and ObjectDamage use a single byte.
  const Case cases[] = {
      {update,
       "00 00 00 33 09  00 01 00 01 FF FF 00 00 01 02  00 01 00 00 03 00 00 00 00 05 3F C0 00 00 40 00 00 00 "
       "00 02 00 00 00 00 64 1F 00 02 41 6C  00 01 00 00 00 07"},
      {search,
       "00 00 00 2A 4D  00 01 00 00 00 01 0A 0B 00 01 53 00 00 00 02 00 00 00 03 00 00 00 64 00 00 00 05 "
       "5F 00 00 00 00 00  00 02 6F 6B"},
      {trade, "00 00 00 19 36  00 01 00 00 00 A1 00 00 00 01 01 00 00 00  00 02 42 6F  00 00"},
      {server::QuestDamage{1, {{"A", 5}}, 2},
       "00 00 00 15 5A 00 00 00 01 01 00 01 41 00 00 00 05 00 00 00 02"},
      {server::ObjectDamage{9, {3}, 20, true, 4, 8, false},
       "00 00 00 19 08 00 00 00 09 01 03 00 00 00 14 01 00 00 00 04 00 00 00 08 00"},
      {server::Aoe{1.0f, 2.0f, 3.0f, 0x0102, 5, 0.5f, 0x0304, 0xFF0000},
       "00 00 00 1E 20 3F 80 00 00 40 00 00 00 40 40 00 00 01 02 05 3F 00 00 00 03 04 00 FF 00 00"},
      {server::ChatMessage{"A", 3, 2, 0, "", "hi", "x", 0x010203, 0x040506},
       "00 00 00 22 06 00 01 41 00 00 00 03 00 00 00 02 00 00 00 00 02 68 69 00 01 78 00 01 02 03 00 04 05 "
       "06"},
      {server::Reconnect{"N", "h", 2050, -3, 10, {0xAA}},
       "00 00 00 1A 14 00 01 4E 00 01 68 00 00 08 02 FF FF FF FD 00 00 00 0A 00 01 AA"},
  };
  for (const auto& c : cases) {
    const Bytes frame = hex(c.frame);
    EXPECT_EQ(encode_server_packet(c.packet), frame) << packet_name(c.packet);
    // Byte 4 is the id, after the four length bytes, and the payload starts at 5. Decoding the
    // same frame catches fields that are written correctly but read back in another order or
    // width.
    auto back = decode_server_packet(frame[4], ByteView(frame).subspan(5));
    ASSERT_TRUE(back.ok()) << packet_name(c.packet) << ": " << back.error().text();
    EXPECT_EQ(*back, c.packet) << packet_name(c.packet);
  }
}

}  // namespace
}  // namespace qlm::proto
