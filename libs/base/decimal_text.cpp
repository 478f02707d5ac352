/*
 * Provides strict readers for fixed types on top of two routines. The integer readers share
 * parse_integer, which checks the characters, reads a 64-bit magnitude and then tests it against
 * the target type; the floating-point readers pass straight on to parse_decimal.
 */
#include "base/decimal_text.hpp"

#include "base/decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace qlm::base {
namespace {

bool all_digits(std::string_view text) {
  // all_of is true for an empty range, so emptiness is excluded first.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <class Int>
std::optional<Int> parse_integer(std::string_view text) {
  bool negative = false;
  // For unsigned types a "-" stays in the text and fails the digit check, so even "-0" is refused.
  if (!text.empty() && (text[0] == '+' || (std::is_signed_v<Int> && text[0] == '-'))) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (!all_digits(text)) return std::nullopt;
  // Read the digits as a magnitude so that the most negative value fits too.
  uint64_t magnitude = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc{}) return std::nullopt;
  if (negative) {
    // For int32_t this gives 2147483647 + 1 = 2147483648. Adding 1 before negating avoids overflow
    // should Int be 64 bits wide.
    const uint64_t limit = static_cast<uint64_t>(-(static_cast<int64_t>(std::numeric_limits<Int>::min()) + 1)) + 1;
    if (magnitude > limit) return std::nullopt;
    return static_cast<Int>(-static_cast<int64_t>(magnitude));
  }
  if (magnitude > static_cast<uint64_t>(std::numeric_limits<Int>::max())) return std::nullopt;
  return static_cast<Int>(magnitude);
}

}  // namespace

std::optional<int32_t> parse_decimal_i32(std::string_view text) { return parse_integer<int32_t>(text); }
std::optional<uint32_t> parse_decimal_u32(std::string_view text) { return parse_integer<uint32_t>(text); }
std::optional<uint8_t> parse_decimal_u8(std::string_view text) { return parse_integer<uint8_t>(text); }

std::optional<double> parse_decimal_f64(std::string_view text) { return parse_decimal<double>(text); }
std::optional<float> parse_decimal_f32(std::string_view text) { return parse_decimal<float>(text); }

}  // namespace qlm::base
