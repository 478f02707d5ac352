#pragma once
// The RGBA image shared by the game data and the renderer, the decoding of PNG and JPEG files
// into it, and the encoding of it as either (screenshots, test fixtures).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "assets/error.hpp"
#include "base/result.hpp"

namespace qlm::assets {

// Width × height pixels of 4 bytes (red, green, blue, alpha; straight alpha), rows from the top
// without padding.
struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;
};

// Images beyond these limits are refused on their header, before the pixel buffer is allocated.
inline constexpr uint32_t kMaxImageSide = 16384;
inline constexpr uint64_t kMaxImageBytes = uint64_t{256} << 20;

// Decodes PNG or JPEG data (recognised from the bytes, not the name) into 8-bit RGBA; grey and
// RGB sources get alpha 255, 16-bit channels are reduced to 8 bits. Errors are the Image variant
// naming `name`.
base::Result<RgbaImage, AssetError> decode_image(std::string_view name, std::span<const uint8_t> bytes);

// How a PNG is written: 8-bit RGBA at the library's default compression, or without the alpha
// channel at the strongest, for pictures kept in the repository, where their size counts.
struct PngEncoding {
  bool alpha = true;
  int compression_level = -1;  // 0 to 9; -1 leaves the library's default
};

// A PNG file of the image, with adaptive filtering.
base::Result<std::vector<uint8_t>> encode_png(const RgbaImage& image, PngEncoding encoding = {});

// A JPEG file of the image at `quality` (1 to 100), chroma halved both ways, alpha dropped.
base::Result<std::vector<uint8_t>> encode_jpeg(const RgbaImage& image, int quality);

}  // namespace qlm::assets
