#pragma once
// Stand-in until base/unicode.hpp lands: the Unicode White_Space property and trimming by it.

#include <string_view>

#include "base/utf8.hpp"

namespace qlm::net::detail {

constexpr bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text without White_Space at either end; `text` must be valid UTF-8.
inline std::string_view trim_white_space(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t next = start;
    if (!is_white_space(base::next_code_point(text, next))) break;
    start = next;
  }
  size_t end = text.size();
  while (end > start) {
    size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    size_t probe = begin;
    if (!is_white_space(base::next_code_point(text, probe))) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

}  // namespace qlm::net::detail
