#pragma once
// Test support: bytes written as hexadecimal pairs, spaces allowed ("00 00 00 05 0A").

#include <ostream>
#include <string_view>

#include "proto/wire.hpp"

namespace qlm::proto::testing {

inline Bytes hex(std::string_view text) {
  const auto nibble = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return static_cast<uint8_t>(c - 'A' + 10);
  };
  Bytes out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    out.push_back(static_cast<uint8_t>(nibble(text[i]) << 4 | nibble(text[i + 1])));
    ++i;
  }
  return out;
}

}  // namespace qlm::proto::testing

namespace qlm::proto {

// Lets test failures show a WireError as its text.
inline void PrintTo(const WireError& error, std::ostream* os) { *os << error.text(); }

}  // namespace qlm::proto
