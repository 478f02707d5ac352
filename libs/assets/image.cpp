#include "assets/image.hpp"

#include <fmt/format.h>

#include <algorithm>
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

// A PNG whose chunk announces more bytes than the file holds would make the decoder reserve that
// much memory before it notices; such files are refused up front.
bool png_chunks_fit(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return true;  // not a PNG
  for (size_t at = 8; at + 8 <= bytes.size();) {
    const uint64_t length = uint64_t{bytes[at]} << 24 | uint64_t{bytes[at + 1]} << 16 | uint64_t{bytes[at + 2]} << 8 |
                            bytes[at + 3];
    if (length + 12 > bytes.size() - at) return false;  // length, type, data and CRC
    if (std::equal(bytes.begin() + at + 4, bytes.begin() + at + 8, "IEND")) break;  // what follows is not read
    at += static_cast<size_t>(length) + 12;
  }
  return true;
}

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

base::Result<RgbaImage, AssetError> decode_image(std::string_view name, std::span<const uint8_t> bytes) {
  const auto fail = [&](std::string message) { return AssetError::image(std::string(name), std::move(message)); };
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("file too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  if (!png_chunks_fit(bytes)) return fail("truncated PNG chunk");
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
