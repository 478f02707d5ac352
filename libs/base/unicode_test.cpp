#include "base/unicode.hpp"

#include <gtest/gtest.h>

using namespace qlm::base;

TEST(Unicode, Properties) {
  for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\v', U'\f', U'\u0085', U'\u00A0', U'\u2028', U'\u3000'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<uint32_t>(c);
  }
  for (char32_t c : {U'a', U'_', U'\u200B', U'\uFEFF', U'\0'}) EXPECT_FALSE(is_white_space(c));
  for (char32_t c : {U'A', U'\u00C9', U'\u0130', U'\u03A3', U'\u2160'}) EXPECT_TRUE(is_uppercase(c));
  for (char32_t c : {U'a', U'1', U'\u00DF', U' '}) EXPECT_FALSE(is_uppercase(c));
}

TEST(Unicode, TrimsWhiteSpaceAtBothEnds) {
  struct Case { std::string_view in, out; } cases[] = {
      {"", ""},
      {"  \t\r\n", ""},
      {" a b ", "a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},           // no-break space, ideographic space
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},       // zero-width space is not White_Space
      {"\xFF x \xFF", "\xFF x \xFF"},           // invalid bytes stop the trim
      {" \xC2", "\xC2"},                        // truncated sequence at the end
      {"\xC2\xA0", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

TEST(Unicode, FullLowerCasing) {
  struct Case { std::string_view in, out; } cases[] = {
      {"Iron SWORD", "iron sword"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                 // ÉTÉ
      {"\xC4\xB0", "i\xCC\x87"},                                  // İ becomes i + combining dot
      {"\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},                   // ΟΣ: final sigma
      {"\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"},                   // ΣΟ: medial sigma
      {"", ""},
      {"a\xFF", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower_full(c.in), c.out) << c.in;
}

TEST(Unicode, SimpleUpperCasing) {
  struct Case { std::string_view in, out; } cases[] = {
      {"Iron sword", "IRON SWORD"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"},  // été
      {"\xC5\xBF", "S"},                            // long s: one code point to one
      {"\xC3\x9F", "\xC3\x9F"},                     // ß stays: no one-to-one capital
      {"a\xFF", "A\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_upper_simple(c.in), c.out) << c.in;
}
