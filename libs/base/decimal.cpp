/*
 * Turns decimal text into a float or double, or into nothing when the syntax is not met.
 * parse_decimal takes off the sign, has is_unsigned_literal check the whole rest, and only then
 * lets std::from_chars convert it. A literal outside the type's range goes to out_of_range_value,
 * which picks infinity or zero, and the sign is put back last.
 */
#include "base/decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace qlm::base {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  // Equal lengths are required, so "nan(1)" does not pass as "nan". The second argument must
  // already be in lower case.
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// The syntax above without the sign.
bool is_unsigned_literal(std::string_view text) {
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity") ||
      equals_ignoring_case(text, "nan")) {
    return true;
  }
  size_t at = 0;
  size_t digits = 0;
  while (at < text.size() && is_digit(text[at])) ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && is_digit(text[at])) ++at, ++digits;
  }
  // The digits of both sides are counted together, so "5." and ".5" pass while "." and an empty
  // text fail.
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t exponent_start = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    // An "e" needs at least one digit after its optional sign.
    if (at == exponent_start) return false;
  }
  return at == text.size();
}

// from_chars reports a literal beyond the type's range without giving a value: it then means
// infinity when the leading digit's decimal position (with the exponent) is above zero, else
// zero. Every float type's range reaches well past 10 in both directions, so that suffices.
template <class Float>
Float out_of_range_value(std::string_view literal) {
  const size_t e = literal.find_first_of("eE");
  const std::string_view mantissa = literal.substr(0, e);
  int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = literal.substr(e + 1);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    // The cap keeps a very long exponent from overflowing; at 2^40 it still outweighs the digits
    // of any realistic literal.
    for (char c : digits) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), int64_t{1} << 40);
    if (negative) exponent = -exponent;
  }
  // Without a point, the whole mantissa lies before it.
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return Float{0};
  // 1 for "1", 0 for ".1", -1 for ".01".
  const int64_t magnitude =
      first < point ? static_cast<int64_t>(point - first) : -static_cast<int64_t>(first - point - 1);
  // For "0.5e309" the magnitude is 0 and the sum 309, so infinity; for "123456e-330" it is 6 - 330
  // = -324, so zero.
  return magnitude + exponent > 0 ? std::numeric_limits<Float>::infinity() : Float{0};
}

}  // namespace

template <class Float>
std::optional<Float> parse_decimal(std::string_view text) {
  bool negative = false;
  // from_chars does not accept a leading "+", so the sign is handled here. A second sign, as in
  // "+-1", then fails the syntax check.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (!is_unsigned_literal(text)) return std::nullopt;
  Float value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    value = out_of_range_value<Float>(text);
  } else if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  // Negating the finished value also gives -0.0 for "-1e-400" and minus infinity for "-1e400".
  return negative ? -value : value;
}

// The template body is visible in this file alone, so these two instantiations are what other
// files link to.
template std::optional<float> parse_decimal<float>(std::string_view);
template std::optional<double> parse_decimal<double>(std::string_view);

}  // namespace qlm::base
