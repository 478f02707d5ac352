/*
 * Reads numbers from text and narrows them to integer fields. parse_number trims, takes a sign and
 * then chooses between hexadecimal and the strict decimal reader, with NaN for bad text. The
 * whole-number functions take such a result and turn NaN into 0, so unreadable text ends up as 0
 * in an integer field.
 */
#include "data/number.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/decimal.hpp"
#include "base/numbers.hpp"
#include "data/trim.hpp"

namespace qlm::data {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes what follows "0x", with one optional plus. Values above 2^53 may be rounded by the
// conversion to double.
double parse_hexadecimal(std::string_view digits) {
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty()) return kNaN;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (error != std::errc() || end != digits.data() + digits.size()) return kNaN;
  return static_cast<double>(value);
}

}  // namespace

base::Result<double> parse_float_literal(std::string_view text) {
  const std::optional<double> value = base::parse_decimal<double>(text);
  if (!value) return base::Error{"invalid float literal"};
  return *value;
}

double parse_number(std::string_view text) {
  std::string_view rest = trim_text(text);
  if (rest.empty()) return 0.0;
  // The sign is remembered and removed first, so that the "0x" test also matches "+0x10".
  const bool negative = rest[0] == '-';
  if (rest[0] == '-' || rest[0] == '+') rest.remove_prefix(1);
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    return negative ? kNaN : parse_hexadecimal(rest.substr(2));
  }
  // The decimal syntax takes one sign of its own, so "--5" reads as 5.
  const auto value = parse_float_literal(rest);
  if (!value) return kNaN;
  // Negating the parsed value, not subtracting it from 0, keeps the sign of "-0".
  return negative ? -*value : *value;
}

int32_t whole_number(double value) {
  if (!std::isfinite(value)) return 0;
  // The unsigned casts keep the low 32 bits. 4294967295 becomes -1, and 1e30 is clamped to 2^63 -
  // 1, whose low bits are all ones, so it gives -1 as well.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(base::sat_i64(value))));
}

uint16_t whole_number_u16(double value) {
  if (!std::isfinite(value)) return 0;
  // Same steps with 16 bits: 65537 gives 1 and -1 gives 65535.
  return static_cast<uint16_t>(static_cast<uint64_t>(base::sat_i64(value)));
}

}  // namespace qlm::data
