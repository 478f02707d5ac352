/*
 * Pins the edge values of the integer conversions, the wrapping and saturating arithmetic, the
 * remainders and the rounding, where plain C++ would overflow, be undefined or give another sign.
 */
#include "base/numbers.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace qlm::base;

TEST(Numbers, SaturatingCastTruncatesClampsAndMapsNanToZero) {
  const double inf = std::numeric_limits<double>::infinity();
  // A double holds both 2147483647 and 2147483648 exactly, so the two rows stand on either side of
  // the upper limit: the first converts normally, the second saturates.
  struct Case { double in; int32_t out; } cases[] = {
      {1.9, 1}, {-1.9, -1}, {0.0, 0}, {-0.0, 0}, {std::nan(""), 0}, {inf, INT32_MAX}, {-inf, INT32_MIN},
      {2147483647.0, INT32_MAX}, {2147483648.0, INT32_MAX}, {-2147483648.0, INT32_MIN}, {-2147483649.5, INT32_MIN},
      {1e300, INT32_MAX}};
  for (const auto& c : cases) EXPECT_EQ(sat_i32(c.in), c.out) << c.in;
  EXPECT_EQ(sat_u32(-5.0), 0u);
  EXPECT_EQ(sat_u32(4294967295.0), UINT32_MAX);
  EXPECT_EQ(sat_u32(5e9), UINT32_MAX);
  EXPECT_EQ(sat_u8(300.0), 255);
  // 1e19 is above 2^63, which is about 9.22e18.
  EXPECT_EQ(sat_i64(1e19), INT64_MAX);
  EXPECT_EQ(sat_i64(-1e19), INT64_MIN);
}

TEST(Numbers, WrappingAndSaturatingIntegers) {
  EXPECT_EQ(wrap_add(INT32_MAX, 1), INT32_MIN);
  EXPECT_EQ(wrap_sub(INT32_MIN, 1), INT32_MAX);
  // The product is 2^32, whose low 32 bits are all zero.
  EXPECT_EQ(wrap_mul(0x10000, 0x10000), 0);
  EXPECT_EQ(wrap_mul(-1, INT32_MIN), INT32_MIN);
  // 2^31 does not fit in an int32_t, so the negation wraps back to the same value.
  EXPECT_EQ(wrap_neg(INT32_MIN), INT32_MIN);
  EXPECT_EQ(sat_add(INT32_MAX, 5), INT32_MAX);
  EXPECT_EQ(sat_sub(INT32_MIN, 5), INT32_MIN);
  EXPECT_EQ(clamp_cast<uint8_t>(-3), 0);
  EXPECT_EQ(clamp_cast<uint8_t>(999), 255);
  EXPECT_EQ(clamp_cast<int16_t>(uint32_t{70000}), INT16_MAX);
  EXPECT_EQ(clamp_cast<int32_t>(int64_t{-5}), -5);
}

TEST(Numbers, EuclideanRemainderIsNeverNegative) {
  EXPECT_EQ(euclid_rem(-1, 4), 3);
  EXPECT_EQ(euclid_rem(-8, 4), 0);
  EXPECT_EQ(euclid_rem(7, 4), 3);
  // -7 % -4 is -3 in C++; subtracting the negative divisor gives -3 + 4 = 1.
  EXPECT_EQ(euclid_rem(-7, -4), 1);
  EXPECT_DOUBLE_EQ(euclid_rem(-0.5, 2.0), 1.5);
  EXPECT_DOUBLE_EQ(euclid_rem(5.0, 2.0), 1.0);
}

TEST(Numbers, RoundsHalfAwayFromZero) {
  EXPECT_EQ(round_half_away(0.5), 1.0);
  EXPECT_EQ(round_half_away(-0.5), -1.0);
  EXPECT_EQ(round_half_away(2.5), 3.0);
  EXPECT_EQ(round_half_away(-2.4f), -2.0f);
}
