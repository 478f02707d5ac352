#pragma once
// Test support: decodes a written screenshot back into pixels. Include in one file per test binary.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

#include "render/rgba_image.hpp"

#include <optional>
#include <string>

namespace qlm::app::testing {

inline std::optional<render::RgbaImage> decode_file(const std::string& path) {
  int w = 0, h = 0, channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) return std::nullopt;
  render::RgbaImage image{static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                          std::vector<uint8_t>(data, data + size_t(w) * h * 4)};
  stbi_image_free(data);
  return image;
}

}  // namespace qlm::app::testing
