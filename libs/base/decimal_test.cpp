/*
 * Pins down which texts parse_decimal accepts and what it returns beyond the type's range. Both
 * main tests run tables of text and expected value, with the text printed when a case fails.
 */
#include "base/decimal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using qlm::base::parse_decimal;

TEST(Decimal, ReadsTheSyntaxAndNothingElse) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"7", 7.0},         {"+7", 7.0},       {"-2.5e3", -2500.0}, {".5", 0.5},  {"5.", 5.0},
      {"inf", inf},       {"-Infinity", -inf}, {"", std::nullopt}, {"+", std::nullopt}, {"+-1", std::nullopt},
      {" 1", std::nullopt}, {"1 ", std::nullopt}, {"0x10", std::nullopt}, {"1,5", std::nullopt},
      {"nan(1)", std::nullopt}, {"1e", std::nullopt}, {".", std::nullopt}, {"1.2.3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_decimal<double>(c.text), c.value) << c.text;
  // NaN is not equal to itself, so it cannot stand in the table.
  EXPECT_TRUE(std::isnan(parse_decimal<double>("NaN").value()));
}

TEST(Decimal, ValuesOutOfRangeBecomeInfinityOrZero) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1e400", inf},   {"-1e400", -inf}, {"0.5e309", inf}, {"1000e306", inf}, {"1e-400", 0.0},
      {"-1e-400", -0.0}, {"0.00e999", 0.0}, {"123456e-330", 0.0}, {"10e-325", 0.0},
  };
  for (const Case& c : cases) {
    const auto read = parse_decimal<double>(c.text);
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(*read, c.value) << c.text;
    // -0.0 == 0.0 holds, so the sign needs its own comparison.
    EXPECT_EQ(std::signbit(*read), std::signbit(c.value)) << c.text;
  }
  // The same rule at single precision, rounded once.
  EXPECT_EQ(parse_decimal<float>("0.5e39"), std::numeric_limits<float>::infinity());
  // 1e-50 is an ordinary double but lies below the smallest float, so zero here comes from the
  // float range.
  EXPECT_EQ(parse_decimal<float>("1e-50"), 0.0f);
  // Must equal the float literal exactly.
  EXPECT_EQ(parse_decimal<float>("0.35"), 0.35f);
  EXPECT_EQ(parse_decimal<float>("1e39"), std::numeric_limits<float>::infinity());
}
