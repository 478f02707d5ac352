#pragma once
// The one number reader of the definition files and the one conversion of its result to the
// integer fields.

#include <cstdint>
#include <string_view>

#include "base/result.hpp"

namespace qlm::data {

// A trimmed text as a 64-bit float: empty gives 0; an optional sign; "0x"/"0X" starts an unsigned
// hexadecimal integer (NaN after a minus sign, without digits or beyond 64 bits); otherwise the
// decimal floating-point syntax. Never fails: bad text gives NaN.
double parse_number(std::string_view text);

// The whole-number conversion of integer fields: NaN and infinities give 0; otherwise truncated,
// clamped to 64 bits, and the low 32 (or 16) bits kept, so 0xFFFFFFFF reads as -1.
int32_t whole_number(double value);
uint16_t whole_number_u16(double value);

// The plain decimal floating-point syntax alone (optional sign, digits with an optional fraction
// and exponent, inf, infinity or nan in any case), untrimmed. The error text is
// "invalid float literal".
base::Result<double> parse_float_literal(std::string_view text);

}  // namespace qlm::data
