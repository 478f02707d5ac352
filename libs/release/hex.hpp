#pragma once
// Hexadecimal text: the encoding of digests and the decoding of keys and signatures.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::release {

// Two lowercase digits per byte, high digit first.
std::string hex_encode(std::string_view bytes);

// The bytes of a hexadecimal text (either case), ignoring white space at both ends; absent when
// the rest is not pairs of hexadecimal digits.
std::optional<std::vector<uint8_t>> hex_decode(std::string_view text);

}  // namespace qlm::release
