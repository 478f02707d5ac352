#include "assets/image.hpp"

#include <fmt/format.h>
#include <spng.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace qlm::assets {
namespace {

// Ancillary PNG chunks (text, colour profiles) are held in memory while a file is read; these
// bound one chunk and all of them together.
constexpr size_t kMaxPngChunkBytes = size_t{16} << 20;
constexpr size_t kMaxPngChunkCacheBytes = size_t{32} << 20;

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool is_png(std::span<const uint8_t> bytes) {
  return bytes.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, bytes.begin());
}

bool is_jpeg(std::span<const uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

// A PNG whose chunk announces more bytes than the file holds is refused up front, before any
// decoder reserves memory for that chunk.
bool png_chunks_fit(std::span<const uint8_t> bytes) {
  for (size_t at = 8; at + 8 <= bytes.size();) {
    const uint64_t length = uint64_t{bytes[at]} << 24 | uint64_t{bytes[at + 1]} << 16 | uint64_t{bytes[at + 2]} << 8 |
                            bytes[at + 3];
    if (length + 12 > bytes.size() - at) return false;  // length, type, data and CRC
    if (std::equal(bytes.begin() + at + 4, bytes.begin() + at + 8, "IEND")) break;  // what follows is not read
    at += static_cast<size_t>(length) + 12;
  }
  return true;
}

// The caps, checked on the header's size before the pixel buffer exists.
base::Result<size_t, std::string> pixel_bytes_within_caps(uint64_t width, uint64_t height) {
  const uint64_t total = width * height * 4;
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
      total > kMaxImageBytes) {
    return fmt::format("image too large: {}x{}", width, height);
  }
  return static_cast<size_t>(total);
}

struct SpngFree {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

base::Result<RgbaImage, std::string> decode_png(std::span<const uint8_t> bytes) {
  if (!png_chunks_fit(bytes)) return std::string("truncated PNG chunk");
  // Every chunk's CRC is still checked; the zlib stream's own checksum, recomputed for each short
  // row, would cost a third of the decoding for no further safety.
  const std::unique_ptr<spng_ctx, SpngFree> png(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
  if (!png) return std::string("out of memory");
  const auto png_error = [](int code) { return fmt::format("bad PNG: {}", spng_strerror(code)); };
  spng_set_chunk_limits(png.get(), kMaxPngChunkBytes, kMaxPngChunkCacheBytes);
  if (int e = spng_set_png_buffer(png.get(), bytes.data(), bytes.size())) return png_error(e);
  spng_ihdr header{};
  if (int e = spng_get_ihdr(png.get(), &header)) return png_error(e);
  auto size = pixel_bytes_within_caps(header.width, header.height);
  if (!size) return size.take_error();
  size_t decoded_size = 0;
  if (int e = spng_decoded_image_size(png.get(), SPNG_FMT_RGBA8, &decoded_size)) return png_error(e);
  if (decoded_size != *size) return png_error(SPNG_EINTERNAL);
  RgbaImage image{header.width, header.height, std::vector<uint8_t>(decoded_size)};
  // Transparency chunks apply, as they do for every viewer; gamma is left as stored.
  if (int e =
          spng_decode_image(png.get(), image.pixels.data(), decoded_size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
    return png_error(e);
  }
  return image;
}

struct TurboJpegFree {
  void operator()(void* handle) const { tjDestroy(handle); }
};

base::Result<RgbaImage, std::string> decode_jpeg(std::span<const uint8_t> bytes) {
  const std::unique_ptr<void, TurboJpegFree> jpeg(tjInitDecompress());
  if (!jpeg) return fmt::format("bad JPEG: {}", tjGetErrorStr2(nullptr));
  const auto jpeg_error = [&] { return fmt::format("bad JPEG: {}", tjGetErrorStr2(jpeg.get())); };
  const auto length = static_cast<unsigned long>(bytes.size());
  int width = 0, height = 0, subsampling = 0, colour_space = 0;
  // The header read covers every marker up to the first scan, Huffman and quantisation tables too.
  if (tjDecompressHeader3(jpeg.get(), bytes.data(), length, &width, &height, &subsampling, &colour_space) !=
      0) {
    return jpeg_error();
  }
  auto size = pixel_bytes_within_caps(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  if (!size) return size.take_error();
  RgbaImage image{static_cast<uint32_t>(width), static_cast<uint32_t>(height), std::vector<uint8_t>(*size)};
  // Corrupt data stops the decoding instead of leaving grey blocks, and a progressive file may not
  // make the decoder spin through thousands of scans.
  const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
  if (tjDecompress2(jpeg.get(), bytes.data(), length, image.pixels.data(), width, width * 4, height,
                    TJPF_RGBA, flags) != 0) {
    return jpeg_error();
  }
  return image;
}

bool holds_every_pixel(const RgbaImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() >= uint64_t{image.width} * image.height * 4;
}

}  // namespace

base::Result<RgbaImage, AssetError> decode_image(std::string_view name, std::span<const uint8_t> bytes) {
  const auto fail = [&](std::string message) { return AssetError::image(std::string(name), std::move(message)); };
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("file too large");
  if (!is_png(bytes) && !is_jpeg(bytes)) return fail("not a PNG or JPEG file");
  auto image = is_png(bytes) ? decode_png(bytes) : decode_jpeg(bytes);
  if (!image) return fail(image.take_error());
  return std::move(image).value();
}

base::Result<std::vector<uint8_t>> encode_png(const RgbaImage& image, PngEncoding encoding) {
  if (!holds_every_pixel(image)) return base::Error{"the image is empty"};
  std::vector<uint8_t> rgb;
  if (!encoding.alpha) {
    rgb.resize(size_t{image.width} * image.height * 3);
    for (size_t i = 0, o = 0; o < rgb.size(); i += 4, o += 3) std::copy_n(&image.pixels[i], 3, &rgb[o]);
  }
  const std::unique_ptr<spng_ctx, SpngFree> png(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!png) return base::Error{"out of memory"};
  const auto png_error = [](int code) {
    return base::Error{fmt::format("PNG encoding failed: {}", spng_strerror(code))};
  };
  spng_ihdr header{};
  header.width = image.width;
  header.height = image.height;
  header.bit_depth = 8;
  header.color_type = encoding.alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
  if (int e = spng_set_option(png.get(), SPNG_ENCODE_TO_BUFFER, 1)) return png_error(e);
  if (encoding.compression_level >= 0) {
    if (int e = spng_set_option(png.get(), SPNG_IMG_COMPRESSION_LEVEL, encoding.compression_level)) {
      return png_error(e);
    }
  }
  if (int e = spng_set_ihdr(png.get(), &header)) return png_error(e);
  const std::span<const uint8_t> pixels = encoding.alpha ? std::span<const uint8_t>(image.pixels) : rgb;
  if (int e = spng_encode_image(png.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
    return png_error(e);
  }
  size_t length = 0;
  int error = 0;
  const std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(png.get(), &length, &error),
                                                           &std::free);
  if (!buffer) return png_error(error);
  const auto* begin = static_cast<const uint8_t*>(buffer.get());
  return std::vector<uint8_t>(begin, begin + length);
}

base::Result<std::vector<uint8_t>> encode_jpeg(const RgbaImage& image, int quality) {
  if (!holds_every_pixel(image)) return base::Error{"the image is empty"};
  const std::unique_ptr<void, TurboJpegFree> jpeg(tjInitCompress());
  if (!jpeg) return base::Error{fmt::format("JPEG encoding failed: {}", tjGetErrorStr2(nullptr))};
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
  const int failed = tjCompress2(jpeg.get(), image.pixels.data(), w, w * 4, h, TJPF_RGBA, &buffer, &length,
                                 TJSAMP_420, quality, 0);
  const std::unique_ptr<unsigned char, decltype(&tjFree)> owned(buffer, &tjFree);
  if (failed) return base::Error{fmt::format("JPEG encoding failed: {}", tjGetErrorStr2(jpeg.get()))};
  return std::vector<uint8_t>(buffer, buffer + length);
}

}  // namespace qlm::assets
