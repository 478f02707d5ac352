#include "assets/image.hpp"

#include <fmt/format.h>

#include <climits>
#include <memory>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>

namespace qlm::assets {
namespace {

static_assert(STBI_MAX_DIMENSIONS == kMaxImageSide);

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

base::Result<RgbaImage, AssetError> decode_image(std::string_view name, std::span<const uint8_t> bytes) {
  const auto fail = [&](std::string message) { return AssetError::image(std::string(name), std::move(message)); };
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("file too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return fail(stbi_failure_reason());
  const uint64_t total = uint64_t(width) * uint64_t(height) * 4;
  if (width <= 0 || height <= 0 || uint32_t(width) > kMaxImageSide || uint32_t(height) > kMaxImageSide ||
      total > kMaxImageBytes) {
    return fail(fmt::format("image too large: {}x{}", width, height));
  }
  std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
  if (!pixels) return fail(stbi_failure_reason());
  RgbaImage image;
  image.width = static_cast<uint32_t>(width);
  image.height = static_cast<uint32_t>(height);
  image.pixels.assign(pixels.get(), pixels.get() + uint64_t(width) * uint64_t(height) * 4);
  return image;
}

}  // namespace qlm::assets
