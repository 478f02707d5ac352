#pragma once
// Test support: reads a written screenshot back into pixels.

#include "assets/image.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace qlm::app::testing {

inline std::optional<assets::RgbaImage> decode_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto image = assets::decode_image(path, bytes);
  if (!image) return std::nullopt;
  return std::move(image).value();
}

}  // namespace qlm::app::testing
