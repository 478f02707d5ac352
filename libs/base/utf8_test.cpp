/*
 * Checks lossy decoding against validation on malformed and well-formed bytes, then walks a text
 * with one code point of each encoded length, from one byte to four, and encodes it back.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

using namespace qlm::base;

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidSubpart) {
  struct Case { std::string in, out; } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"a\xE2\x82", "a\xEF\xBF\xBD"},                          // truncated three-byte sequence: one mark
      {"\xE2\x82\x41", "\xEF\xBF\xBD" "A"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is three bad bytes
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(c.in), c.out);
    // Decoding changes a text exactly when it is invalid, so one table serves both functions.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out);
  }
}

TEST(Utf8, CodePointWalking) {
  const std::string text = "a\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80";  // a é … 😀
  EXPECT_EQ(code_point_count(text), 4u);
  // The code points start at bytes 0, 1, 3 and 6 of 10, so index 2 is at byte 3; index 9 is past
  // the end and gives the size.
  EXPECT_EQ(byte_offset_of(text, 2), 3u);
  EXPECT_EQ(byte_offset_of(text, 9), text.size());
  size_t at = 0;
  std::u32string seen;
  while (at < text.size()) seen += next_code_point(text, at);
  EXPECT_EQ(seen, U"a\u00E9\u2026\U0001F600");
  std::string back;
  for (char32_t c : seen) append_utf8(back, c);
  EXPECT_EQ(back, text);
}
