#pragma once
// Trimming of White_Space for the readers, which trim every text they touch: ASCII ends are
// handled here, and only a non-ASCII end asks the Unicode tables.

#include <string_view>

#include "base/unicode.hpp"

namespace qlm::data {

inline bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline std::string_view trim_text(std::string_view text) {
  while (!text.empty() && is_ascii_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_white_space(text.back())) text.remove_suffix(1);
  const bool ascii_ends = text.empty() || (static_cast<unsigned char>(text.front()) < 0x80 &&
                                           static_cast<unsigned char>(text.back()) < 0x80);
  return ascii_ends ? text : base::trim_white_space(text);
}

}  // namespace qlm::data
