#pragma once
// Strict decimal readers: a decimal integer is an optional "+" (for signed types also "-") and one
// or more digits that fit the type; a decimal number is read like the standard floating-point
// reader (sign, digits, fraction, exponent, or inf, infinity, nan in any case). Nothing is trimmed.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qlm::base {

std::optional<int32_t> parse_decimal_i32(std::string_view text);
std::optional<uint32_t> parse_decimal_u32(std::string_view text);
std::optional<uint8_t> parse_decimal_u8(std::string_view text);
std::optional<double> parse_decimal_f64(std::string_view text);
std::optional<float> parse_decimal_f32(std::string_view text);

}  // namespace qlm::base
