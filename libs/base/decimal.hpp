#pragma once
// The one reader of decimal floating-point text in the program (definition files, settings,
// command-line hooks), so that every reader agrees on the syntax and on values out of range.

#include <optional>
#include <string_view>

namespace qlm::base {

// An optional sign, then digits with an optional fraction (at least one digit on either side of
// the point) and an optional exponent, or inf, infinity or nan in any letter case; nothing else
// (no white space, no hexadecimal, no "nan(...)"). A value beyond the type's range reads as
// infinity and one too small for it as zero, each with its sign, as a correctly rounding reader
// gives them. Float is float or double; the text is rounded once, straight to that type.
template <class Float>
std::optional<Float> parse_decimal(std::string_view text);

extern template std::optional<float> parse_decimal<float>(std::string_view);
extern template std::optional<double> parse_decimal<double>(std::string_view);

}  // namespace qlm::base
