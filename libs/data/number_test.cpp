/*
 * Tables of texts and expected values for the tolerant number reader, the integer conversions and
 * the strict decimal reader. The integer tests mostly feed parse_number results into the
 * conversion, so they cover the path from text to field.
 */
#include "data/number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qlm::data;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct NumberCase {
  const char* text;
  double expected;
};

// Same value, with NaN equal to NaN and the sign of zero ignored.
bool same_number(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
}  // namespace

TEST(ParseNumber, ReadsEveryFormOfTheDefinitionFiles) {
  // Signs are the subtle part: one may stand before "0x" and a plus after it, while decimal text
  // may carry two. Exponents out of range give infinity or 0 and not NaN.
  const NumberCase cases[] = {
      {"", 0.0},
      {"  \t ", 0.0},
      {"\u00A012\u3000 ", 12},  // Unicode white space is trimmed too
      {" 12 ", 12},
      {"+7", 7},
      {"-2.5", -2.5},
      {"1e3", 1000},
      {"1E-2", 0.01},
      {".5", 0.5},
      {"5.", 5},
      {"0x1F", 31},
      {"0X1f", 31},
      {"+0x10", 16},
      {"0x+10", 16},
      {"-0x10", kNaN},
      {"0x", kNaN},
      {"0x+", kNaN},
      {"0x-1", kNaN},
      {"0x++1", kNaN},
      {"0x1G", kNaN},
      {"0x10000000000000000", kNaN},  // seventeen digits, above 2^64 - 1
      {"0xFFFFFFFFFFFFFFFF", 18446744073709551615.0},
      {"abc", kNaN},
      {"12px", kNaN},
      {"1,5", kNaN},
      {"-", kNaN},
      {"+", kNaN},
      {".", kNaN},
      {"1e", kNaN},
      {"1e+", kNaN},
      {"e5", kNaN},
      {"INF", kInf},
      {"-Infinity", -kInf},
      {"nan", kNaN},
      {"nan(1)", kNaN},
      {"--5", 5},  // the second sign belongs to the decimal syntax
      {"-+5", -5},
      {"+-5", -5},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0},
      {"0.000e999999999999999999", 0},
      {"4e-320", 4e-320},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same_number(parse_number(c.text), c.expected))
        << '"' << c.text << "\" gave " << parse_number(c.text);
  }
}

// Needs its own test because same_number treats -0 and 0 as equal.
TEST(ParseNumber, NegativeZeroKeepsItsSign) { EXPECT_TRUE(std::signbit(parse_number("-0"))); }

TEST(WholeNumber, TruncatesClampsToSixtyFourBitsAndKeepsTheLowBits) {
  // The large cases follow from clamping before cutting: -1e30 becomes -2^63, whose low 32 bits
  // are 0. 4294967296 is 2^32 and also leaves 0, while 2147483648 sets only the top bit kept and
  // so reads as INT32_MIN.
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"3.9", 3},
      {"-3.9", -3},
      {"0xFFFFFFFF", -1},
      {"1e30", -1},
      {"-1e30", 0},
      {"abc", 0},
      {"inf", 0},
      {"-inf", 0},
      {"4294967296", 0},
      {"2147483648", INT32_MIN},
      {"0x7FFFFFFF", INT32_MAX},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(whole_number(parse_number(c.text)), c.expected) << c.text;
}

TEST(WholeNumber, SixteenBitFieldsKeepTheLowSixteenBits) {
  EXPECT_EQ(whole_number_u16(parse_number("0x0A1F")), 2591);
  // 0x10001 is 65537; dropping the bits above the sixteenth leaves 1.
  EXPECT_EQ(whole_number_u16(parse_number("0x10001")), 1);
  EXPECT_EQ(whole_number_u16(parse_number("-1")), 0xFFFF);
  EXPECT_EQ(whole_number_u16(parse_number("nan")), 0);
  // Clamped to 2^63 - 1, whose low 16 bits are all set.
  EXPECT_EQ(whole_number_u16(1e30), 0xFFFF);
}

TEST(ParseFloatLiteral, TakesOnlyThePlainDecimalSyntax) {
  EXPECT_EQ(*parse_float_literal("-1.25e2"), -125);
  EXPECT_EQ(*parse_float_literal("+3"), 3);
  EXPECT_TRUE(std::isinf(*parse_float_literal("infinity")));
  // parse_number accepts the first five of these, through its trimming, its hexadecimal branch,
  // its 0 for empty text and its extra sign. The strict reader must refuse them.
  for (const char* bad : {"0x1", " 1", "1 ", "", "--1", "1.2.3", "abc"}) {
    const auto parsed = parse_float_literal(bad);
    ASSERT_FALSE(parsed) << bad;
    EXPECT_EQ(parsed.error().text, "invalid float literal");
  }
}
