#include "assets/image.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

using namespace qlm::assets;

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put_u32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG of the given colour type and bit depth whose rows are `rows` (filter bytes added here).
std::vector<uint8_t> png(uint32_t width, uint32_t height, uint8_t colour_type, uint8_t depth,
                         const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put_u32(header, width);
  put_u32(header, height);
  header.insert(header.end(), {depth, colour_type, 0, 0, 0});
  put_chunk(out, "IHDR", header);
  std::vector<uint8_t> raw;
  for (const auto& row : rows) {
    raw.push_back(0);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

TEST(DecodeImage, EveryPixelFormatBecomes8BitRgba) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<uint8_t> pixels;  // 2 x 1 RGBA
  } cases[] = {
      {"grey", png(2, 1, 0, 8, {{7, 200}}), {7, 7, 7, 255, 200, 200, 200, 255}},
      {"grey+alpha", png(2, 1, 4, 8, {{7, 9, 200, 0}}), {7, 7, 7, 9, 200, 200, 200, 0}},
      {"rgb", png(2, 1, 2, 8, {{1, 2, 3, 4, 5, 6}}), {1, 2, 3, 255, 4, 5, 6, 255}},
      {"rgba", png(2, 1, 6, 8, {{1, 2, 3, 4, 5, 6, 7, 8}}), {1, 2, 3, 4, 5, 6, 7, 8}},
      {"rgb16", png(2, 1, 2, 16, {{0x12, 0x34, 0xFF, 0xFF, 0, 0, 0x80, 0, 0x40, 0, 0x20, 0}}),
       {0x12, 0xFF, 0, 255, 0x80, 0x40, 0x20, 255}},
  };
  for (const auto& c : cases) {
    const auto image = decode_image("x.png", c.file);
    ASSERT_TRUE(image.ok()) << c.what << ": " << image.error().fmt();
    EXPECT_EQ(image->width, 2u) << c.what;
    EXPECT_EQ(image->height, 1u) << c.what;
    EXPECT_EQ(image->pixels, c.pixels) << c.what;
  }
}

TEST(DecodeImage, JpegByItsBytesNotItsName) {
  const std::vector<uint8_t> grey(16 * 8, 90);
  std::vector<uint8_t> jpeg;
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &jpeg, 16, 8, 1, grey.data(), 95);
  const auto image = decode_image("named.png", jpeg);
  ASSERT_TRUE(image.ok()) << image.error().fmt();
  EXPECT_EQ(image->width, 16u);
  EXPECT_EQ(image->height, 8u);
  ASSERT_EQ(image->pixels.size(), 16u * 8 * 4);
  EXPECT_NEAR(image->pixels[0], 90, 2);
  EXPECT_EQ(image->pixels[3], 255);
}

TEST(DecodeImage, FailuresNameTheManifestsFile) {
  std::vector<uint8_t> truncated = png(4, 4, 6, 8, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(16, 1)));
  truncated.resize(truncated.size() - 20);
  // A header that announces 20000 x 20000 pixels is refused before decoding.
  std::vector<uint8_t> huge = png(20000, 20000, 6, 8, {});
  std::vector<uint8_t> wide = png(16384, 8192, 6, 8, {});  // within the side limit, beyond the byte limit
  // A chunk that announces 2 GiB in a small file is refused before the decoder reserves memory.
  std::vector<uint8_t> greedy = png(2, 2, 6, 8, {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}});
  greedy.insert(greedy.begin() + 33, {0x7F, 0xFF, 0xFF, 0xF0, 'I', 'D', 'A', 'T', 1, 2, 3});
  const std::vector<uint8_t> inputs[] = {bytes("GIF89a\x01\x00\x01\x00"), bytes("plain text"), {}, truncated, huge, wide,
                                         greedy};
  for (const auto& input : inputs) {
    const auto image = decode_image("sheets/a.png", input);
    ASSERT_FALSE(image.ok());
    EXPECT_EQ(image.error().kind, AssetError::Kind::Image);
    EXPECT_EQ(image.error().path, "sheets/a.png");
    EXPECT_EQ(image.error().fmt().rfind("sheets/a.png: ", 0), 0u) << image.error().fmt();
  }
  EXPECT_EQ(decode_image("g.png", greedy).error().message, "truncated PNG chunk");

  // Bytes after the end chunk are not looked at.
  std::vector<uint8_t> trailing = png(1, 1, 6, 8, {{1, 2, 3, 4}});
  trailing.insert(trailing.end(), {0x7F, 0xFF, 0xFF, 0xF0, 'j', 'u', 'n', 'k'});
  EXPECT_TRUE(decode_image("t.png", trailing).ok());
}
