#pragma once
// Unicode character properties and case mapping, served by ICU. Texts are UTF-8; invalid bytes are
// never white space and are lower-cased as U+FFFD.

#include <string>
#include <string_view>

namespace qlm::base {

// The Unicode White_Space property (space, tab, line ends, no-break space, ideographic space, ...).
bool is_white_space(char32_t code_point);

// The Unicode Uppercase property.
bool is_uppercase(char32_t code_point);

// The text without White_Space characters at either end (a view into `text`).
std::string_view trim_white_space(std::string_view text);

// Full, locale-independent lower-casing: one character may become several ("İ" gives "i̇"), and a
// capital sigma at the end of a word becomes the final sigma.
std::string to_lower_full(std::string_view text);

// Simple upper-casing, one code point at a time (the way a case-blind file system compares
// names); invalid bytes become U+FFFD.
std::string to_upper_simple(std::string_view text);

}  // namespace qlm::base
