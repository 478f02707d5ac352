#pragma once
// An image in memory: 4 bytes a pixel (red, green, blue, alpha; straight alpha), rows from the
// top without padding.

#include <cstdint>
#include <vector>

namespace qlm::render {

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes
};

}  // namespace qlm::render
