#include "data/number.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/numbers.hpp"
#include "data/trim.hpp"

namespace qlm::data {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

// Digits with an optional fraction (at least one digit on either side of the point), then an
// optional exponent; or inf, infinity, nan in any case. No sign: the caller has taken it.
bool is_unsigned_float_literal(std::string_view text) {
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
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const size_t exponent_start = at;
    while (at < text.size() && is_digit(text[at])) ++at;
    if (at == exponent_start) return false;
  }
  return at == text.size();
}

// from_chars reports a literal beyond the range of a double without giving a value: it then
// means infinity when its magnitude is large and zero when it is tiny.
double out_of_range_value(std::string_view literal) {
  const size_t e = literal.find_first_of("eE");
  const std::string_view mantissa = literal.substr(0, e);
  int64_t exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = literal.substr(e + 1);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    for (char c : digits) exponent = std::min<int64_t>(exponent * 10 + (c - '0'), int64_t{1} << 40);
    if (negative) exponent = -exponent;
  }
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return 0.0;
  // Digits of the leading non-zero digit's position: 1 for "1", 0 for ".1", -1 for ".01".
  const int64_t magnitude =
      first < point ? static_cast<int64_t>(point - first) : -static_cast<int64_t>(first - point - 1);
  return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

double parse_unsigned_float(std::string_view literal) {
  double value = 0;
  const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) return out_of_range_value(literal);
  return value;
}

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
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (!is_unsigned_float_literal(text)) return base::Error{"invalid float literal"};
  const double value = parse_unsigned_float(text);
  return negative ? -value : value;
}

double parse_number(std::string_view text) {
  std::string_view rest = trim_text(text);
  if (rest.empty()) return 0.0;
  const bool negative = rest[0] == '-';
  if (rest[0] == '-' || rest[0] == '+') rest.remove_prefix(1);
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    return negative ? kNaN : parse_hexadecimal(rest.substr(2));
  }
  // The decimal syntax takes one sign of its own, so "--5" reads as 5.
  const auto value = parse_float_literal(rest);
  if (!value) return kNaN;
  return negative ? -*value : *value;
}

int32_t whole_number(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(base::sat_i64(value))));
}

uint16_t whole_number_u16(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<uint16_t>(static_cast<uint64_t>(base::sat_i64(value)));
}

}  // namespace qlm::data
