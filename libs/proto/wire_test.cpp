/*
 * Checks the wire reader and writers against payloads spelled out in hex. Reader tests take
 * several fields from one payload, so each expectation depends on the position left by the reads
 * before it. Failure cases compare the whole WireError, which pins the offset and the missing byte
 * count as well as the kind. The writer tests compare the bytes appended to one shared list, and
 * the last one reads its output back.
 */
#include "proto/wire.hpp"

#include <gtest/gtest.h>

#include "proto/testing/hex.hpp"

namespace qlm::proto {
namespace {

using testing::hex;

// The value is 64 bits wide, so the lowest 16-bit and 32-bit counts both print with their sign.
TEST(WireError, DisplayTexts) {
  EXPECT_EQ(WireError::ended_early(6, 2).text(), "message ended early: needed 2 more bytes at offset 6");
  EXPECT_EQ(WireError::negative_length(-32768).text(), "negative length -32768");
  EXPECT_EQ(WireError::negative_length(-2147483648LL).text(), "negative length -2147483648");
}

TEST(WireReader, FixedWidthValuesAreBigEndian) {
  const Bytes payload = hex("7F 00 02 12 34 FF FE 80 00 00 00 3F C0 00 00 FF FF FF FF");
  WireReader r(payload);
  // Fields are consumed in payload order, so moving one expectation shifts the bytes that all
  // later ones see.
  EXPECT_EQ(*r.read_byte(), 0x7F);
  EXPECT_FALSE(*r.read_bool());
  EXPECT_TRUE(*r.read_bool());  // any non-zero byte is true
  EXPECT_EQ(*r.read_u16(), 0x1234);
  EXPECT_EQ(*r.read_i16(), -2);
  // 80 00 00 00 has only the sign bit set, which is the lowest 32-bit value.
  EXPECT_EQ(*r.read_i32(), INT32_MIN);
  EXPECT_EQ(*r.read_f32(), 1.5f);
  EXPECT_EQ(*r.read_u32(), 0xFFFFFFFFu);
  EXPECT_TRUE(r.at_end());
}

TEST(WireReader, ShortFixedWidthFailsWithoutAdvancing) {
  const Bytes payload(8, 0);
  WireReader r(payload);
  ASSERT_TRUE(r.read_u16().ok());
  ASSERT_TRUE(r.read_u32().ok());
  auto v = r.read_i32();
  ASSERT_FALSE(v.ok());
  // The first two reads took 2 + 4 bytes, leaving 2 of 8. A four-byte read at offset 6 therefore
  // lacks 2.
  EXPECT_EQ(v.error(), WireError::ended_early(6, 2));
  EXPECT_EQ(r.position(), 6u);
  // A smaller read still succeeds after the failure, because the failed one left the position at
  // 6.
  ASSERT_TRUE(r.read_byte().ok());
  EXPECT_EQ(r.read_u16().error(), WireError::ended_early(7, 1));
  WireReader empty(ByteView{});
  // An empty payload fails at offset 0, and the needed count is the full width of the field.
  EXPECT_EQ(empty.read_byte().error(), WireError::ended_early(0, 1));
  EXPECT_EQ(empty.read_f32().error(), WireError::ended_early(0, 4));
}

TEST(WireReader, Strings) {
  struct Case {
    const char* bytes;
    std::string text;
  };
  const Case cases[] = {
      {"00 00", ""},
      {"00 03 61 62 63", "abc"},
      {"00 02 C3 28", "\xEF\xBF\xBD("},    // invalid UTF-8 is replaced, not an error
      {"00 02 C3 A9 FF", "é"},             // bytes after the text are left for later fields
      {"00 03 F0 9F 90", "\xEF\xBF\xBD"},  // a cut four-byte character
  };
  for (const auto& c : cases) {
    const Bytes payload = hex(c.bytes);
    WireReader r(payload);
    auto text = r.read_string();
    ASSERT_TRUE(text.ok()) << c.bytes;
    EXPECT_EQ(*text, c.text) << c.bytes;
  }
}

TEST(WireReader, StringLongerThanThePayloadFailsAfterItsCount) {
  Bytes payload = hex("FF FF");
  // The count FF FF asks for 65,535 bytes but 65,534 follow, so one is missing. The offset is 2
  // because the count stays consumed.
  payload.resize(2 + 65534, 'x');
  WireReader r(payload);
  EXPECT_EQ(r.read_string().error(), WireError::ended_early(2, 1));

  // The length check comes before decoding, so a cut character in a short payload is an error here
  // and not a replacement character.
  const Bytes short_text = hex("00 04 F0 9F 90");
  WireReader s(short_text);
  EXPECT_EQ(s.read_string().error(), WireError::ended_early(2, 1));
}

TEST(WireReader, LongText) {
  const Bytes ok = hex("00 00 00 02 68 69");
  WireReader r(ok);
  EXPECT_EQ(*r.read_long_text(), "hi");

  // The count is signed, so a set top bit fails as negative instead of asking for two gigabytes.
  const Bytes negative = hex("80 00 00 00");
  WireReader n(negative);
  EXPECT_EQ(n.read_long_text().error(), WireError::negative_length(-2147483648LL));

  const Bytes cut = hex("00 00 00 05 68 69");
  WireReader c(cut);
  // Five bytes are announced and two remain after the four-byte count, so three are needed at
  // offset 4.
  EXPECT_EQ(c.read_long_text().error(), WireError::ended_early(4, 3));
}

TEST(WireReader, ByteListsRunOutAtThePayloadEnd) {
  // Four lists stand back to back, each with its own count width: 16, 8, 32 and 16 bits. A wrong
  // width would misread every list after it.
  const Bytes payload = hex("00 03 01 02 03  02 AA BB  00 00 00 01 CC  00 03 00 07 01");
  WireReader r(payload);
  EXPECT_EQ(*r.read_byte_list(), hex("01 02 03"));
  EXPECT_EQ(*r.read_short_byte_list(), hex("AA BB"));
  EXPECT_EQ(*r.read_byte_list_u32(), hex("CC"));
  EXPECT_EQ(*r.read_bool_list(), (std::vector<bool>{false, true, true}));

  // Lambdas without captures convert to the plain function pointer in Case, and returning only the
  // error hides the differing result types. One table can then drive all four readers.
  const auto byte_list = [](WireReader& f) { return f.read_byte_list().error(); };
  const auto short_byte_list = [](WireReader& f) { return f.read_short_byte_list().error(); };
  const auto byte_list_u32 = [](WireReader& f) { return f.read_byte_list_u32().error(); };
  const auto bool_list = [](WireReader& f) { return f.read_bool_list().error(); };
  struct Case {
    const char* bytes;
    WireError (*read)(WireReader&);
    WireError error;
  };
  // The last row fails inside the two-byte count, before the list bytes matter, so it reports the
  // count's own offset 0 and not the payload's end.
  const Case failures[] = {
      // Running out inside the bytes reports the payload's end and one byte needed.
      {"00 05 01 02", byte_list, WireError::ended_early(4, 1)},
      {"03 01 02", short_byte_list, WireError::ended_early(3, 1)},
      {"00 03 01 00", bool_list, WireError::ended_early(4, 1)},
      {"00 00 01 00 01", byte_list_u32, WireError::ended_early(5, 1)},
      {"80 00", byte_list, WireError::negative_length(-32768)},
      {"FF FF 00", bool_list, WireError::negative_length(-1)},
      {"00", byte_list, WireError::ended_early(0, 1)},
  };
  for (const auto& c : failures) {
    const Bytes p = hex(c.bytes);
    WireReader f(p);
    EXPECT_EQ(c.read(f), c.error) << c.bytes;
  }
}

TEST(WireReader, ListCountsAndReservations) {
  const Bytes negative = hex("80 00");
  WireReader n(negative);
  EXPECT_EQ(n.read_list_count().error(), WireError::negative_length(-32768));

  Bytes payload = hex("7F FF");
  // Ten bytes less the two of the count leave 8, which caps the reservation below; a request for 3
  // is under the cap and passes unchanged.
  payload.resize(10, 0);
  WireReader r(payload);
  EXPECT_EQ(*r.read_list_count(), 0x7FFFu);
  EXPECT_EQ(r.reservation(0x7FFF), 8u);  // never the raw count
  EXPECT_EQ(r.reservation(3), 3u);

  const Bytes short_count = hex("FF");
  WireReader s(short_count);
  EXPECT_EQ(*s.read_short_list_count(), 255u);  // 8-bit counts are unsigned
}

TEST(WireReader, ExactBytes) {
  const Bytes payload = hex("01 02 03");
  WireReader r(payload);
  EXPECT_EQ(*r.read_exact(2), hex("01 02"));
  // The position is 2 with one byte left, so a request for four lacks three. The failure consumes
  // nothing.
  EXPECT_EQ(r.read_exact(4).error(), WireError::ended_early(2, 3));
  // Zero bytes can be read wherever the position stands, and the result is an empty list.
  EXPECT_EQ(*r.read_exact(0), Bytes{});
}

TEST(WireWriter, Primitives) {
  Bytes out;
  WireWriter w(out);
  w.write_byte(0xAB);
  w.write_bool(true);
  w.write_bool(false);
  w.write_u16(0x1234);
  w.write_i16(-2);
  w.write_i32(-2);
  w.write_u32(0xDEADBEEF);
  w.write_f32(1.5f);
  w.write_string("hi");
  w.write_long_text("yo");
  w.write_byte_list(hex("01 02"));
  w.write_short_byte_list(hex("03"));
  // An empty list still writes its count, here four zero bytes.
  w.write_byte_list_u32({});
  w.write_bool_list({true, false});
  // The expected bytes follow the call order above; 1.5f is 3F C0 00 00, and -2 is FF FE in 16
  // bits and FF FF FF FE in 32.
  EXPECT_EQ(out, hex("AB 01 00 12 34 FF FE FF FF FF FE DE AD BE EF 3F C0 00 00 00 02 68 69 "
                     "00 00 00 02 79 6F 00 02 01 02 01 03 00 00 00 00 00 02 01 00"));
}

TEST(WireWriter, LongStringsAreCutAndCountsKeepTheirLowBits) {
  Bytes out;
  WireWriter w(out);
  w.write_string(std::string(70000, 'x'));
  ASSERT_EQ(out.size(), 2u + 65535);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFF);

  out.clear();
  // 257 is 0x101, so the count byte holds 1 while all 257 bytes still follow it.
  w.write_short_byte_list(Bytes(257, 7));
  EXPECT_EQ(out.size(), 1u + 257);
  EXPECT_EQ(out[0], 1);

  // A cut inside a multi-byte character reads back with a replacement character.
  out.clear();
  // 65,534 letters and the two bytes of the last character make 65,536. The cut drops the final
  // byte, leaving a lone C3 that the reader replaces.
  std::string text(65534, 'a');
  text += "é";
  w.write_string(text);
  WireReader r(out);
  auto back = r.read_string();
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->substr(65534), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace qlm::proto
