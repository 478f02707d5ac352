#pragma once
// The game's arithmetic: saturating float-to-integer conversion (truncating, NaN gives 0),
// wrapping 32-bit arithmetic, Euclidean remainder and rounding half away from zero. Signed
// overflow and out-of-range float casts are undefined in C++, so every such step goes through here.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace qlm::base {

// Truncates toward zero, clamps to the range of Int, and gives 0 for NaN.
template <class Int>
constexpr Int saturating_cast(double value) {
  static_assert(std::is_integral_v<Int>);
  if (std::isnan(value)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  // max()+1 is a power of two and exact in a double; anything at or above it saturates.
  constexpr double hi_exclusive = static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
  if (value <= lo) return std::numeric_limits<Int>::min();
  if (value >= hi_exclusive) return std::numeric_limits<Int>::max();
  return static_cast<Int>(value);
}

constexpr int32_t sat_i32(double v) { return saturating_cast<int32_t>(v); }
constexpr uint32_t sat_u32(double v) { return saturating_cast<uint32_t>(v); }
constexpr int64_t sat_i64(double v) { return saturating_cast<int64_t>(v); }
constexpr uint8_t sat_u8(double v) { return saturating_cast<uint8_t>(v); }
constexpr uint16_t sat_u16(double v) { return saturating_cast<uint16_t>(v); }
constexpr int16_t sat_i16(double v) { return saturating_cast<int16_t>(v); }

// Integer narrowing that clamps instead of wrapping.
template <class To, class From>
constexpr To clamp_cast(From value) {
  static_assert(std::is_integral_v<To> && std::is_integral_v<From>);
  if (std::cmp_less(value, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  if (std::cmp_greater(value, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
  return static_cast<To>(value);
}

constexpr int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t wrap_neg(int32_t a) { return wrap_sub(0, a); }

// Saturating 32-bit integer arithmetic.
constexpr int32_t sat_add(int32_t a, int32_t b) {
  int64_t r = int64_t{a} + b;
  return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : static_cast<int32_t>(r);
}
constexpr int32_t sat_sub(int32_t a, int32_t b) {
  int64_t r = int64_t{a} - b;
  return r > INT32_MAX ? INT32_MAX : r < INT32_MIN ? INT32_MIN : static_cast<int32_t>(r);
}

// Remainder that is never negative for a positive divisor (b must not be 0).
template <class Int>
constexpr Int euclid_rem(Int a, Int b) {
  static_assert(std::is_integral_v<Int>);
  Int r = a % b;
  if constexpr (std::is_signed_v<Int>) {
    if (r < 0) r = b < 0 ? r - b : r + b;
  }
  return r;
}

// Floating remainder in [0, |b|).
inline double euclid_rem(double a, double b) {
  double r = std::fmod(a, b);
  if (r < 0) r += std::fabs(b);
  return r;
}
inline float euclid_rem(float a, float b) {
  float r = std::fmod(a, b);
  if (r < 0) r += std::fabs(b);
  return r;
}

// Rounding half away from zero (std::round), named so the intent is plain at the call site.
inline double round_half_away(double v) { return std::round(v); }
inline float round_half_away(float v) { return std::round(v); }

}  // namespace qlm::base
