/*
 * Feeds decode_image small files made in memory and checks the pixels or the error text that come
 * back. PNGs are put together chunk by chunk, so that a header can claim more than the rows hold;
 * JPEGs come from encode_jpeg and are damaged at offsets found by walking their segments. The test
 * of hostile files also watches the largest allocation through the address sanitizer's hooks,
 * whose shared counter is reset before each measured call. The last test applies thousands of
 * random edits to good files.
 */
#include "assets/image.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QLM_HAS_MALLOC_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QLM_HAS_MALLOC_HOOKS 1
#endif
#endif

#ifdef QLM_HAS_MALLOC_HOOKS
// Defined by the sanitizer runtime, so it is declared only in builds that link it. A return of 0
// means the hooks were not installed.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

using namespace qlm::assets;

namespace {

// Most significant byte first, as PNG stores its numbers: 16384 (0x4000) becomes 00 00 40 00.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers type and data, hence the joined
// body. `type` must point to at least four characters.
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
  // With the two sizes these make 13 bytes; the three zeros are deflate compression, the standard
  // filter method and no interlacing. Length, type and checksum bring the chunk to 25 bytes, so
  // the next one starts at offset 33.
  header.insert(header.end(), {depth, colour_type, 0, 0, 0});
  put_chunk(out, "IHDR", header);
  std::vector<uint8_t> raw;
  for (const auto& row : rows) {
    raw.push_back(0);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  // compressBound gives room for the worst case, and compress then puts the real size into
  // packed_size. `rows` is not compared with `height`: an empty list still gives a valid stream,
  // which keeps a file claiming 20000 x 20000 pixels tiny.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packed_size);
  compress(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
}

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A 16 x 8 JPEG of one grey.
std::vector<uint8_t> grey_jpeg(uint8_t level) {
  RgbaImage image{16, 8, {}};
  for (int i = 0; i < 16 * 8; ++i) image.pixels.insert(image.pixels.end(), {level, level, level, 255});
  return encode_jpeg(image, 95).value();
}

// Where the JPEG segment with this marker starts (at its length field).
size_t jpeg_segment(const std::vector<uint8_t>& jpeg, uint8_t marker) {
  // Starts behind the two-byte start marker. A segment's length includes its own two bytes but not
  // the marker's, so a length of 16 moves `at` on by 18.
  for (size_t at = 2; at + 4 <= jpeg.size();) {
    if (jpeg[at] != 0xFF) break;
    if (jpeg[at + 1] == marker) return at + 2;
    at += 2 + (size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
  }
  ADD_FAILURE() << "no segment " << int(marker);
  return 0;
}

// The largest single allocation while `work` runs, where the sanitizer lets us watch them.
std::atomic<size_t> largest_allocation{0};
std::optional<size_t> largest_allocation_during(const std::function<void()>& work) {
#ifdef QLM_HAS_MALLOC_HOOKS
  // Static, so the hooks go in once and stay for the rest of the process; later calls just reset
  // the counter below.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(
      [](const volatile void*, size_t size) {
        // Keeps the maximum without a lock: a failed exchange reloads `seen`, and the loop ends
        // once the stored value is at least `size`. The hook must not allocate, or it would call
        // itself.
        size_t seen = largest_allocation.load();
        while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
        }
      },
      [](const volatile void*) {});
  largest_allocation = 0;
  work();
  if (installed) return largest_allocation.load();
  return std::nullopt;
#else
  work();
  return std::nullopt;
#endif
}

}  // namespace

TEST(DecodeImage, EveryPixelFormatBecomes8BitRgba) {
  // In the 16-bit case a pixel takes six bytes, high byte first, and the high byte is what
  // remains: 0x12 0x34 gives 0x12, and 0x80 0x00 gives 0x80.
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
  const std::vector<uint8_t> jpeg = grey_jpeg(90);
  const auto image = decode_image("named.png", jpeg);
  ASSERT_TRUE(image.ok()) << image.error().fmt();
  EXPECT_EQ(image->width, 16u);
  EXPECT_EQ(image->height, 8u);
  ASSERT_EQ(image->pixels.size(), 16u * 8 * 4);
  // JPEG is lossy, so the grey may come back slightly off.
  EXPECT_NEAR(image->pixels[0], 90, 2);
  EXPECT_EQ(image->pixels[3], 255);
}

TEST(DecodeImage, FailuresNameTheManifestsFile) {
  std::vector<uint8_t> truncated = png(4, 4, 6, 8, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(16, 1)));
  // The end chunk takes 12 of these 20 bytes; the other 8 are the pixel chunk's checksum and the
  // last 4 bytes of its data.
  truncated.resize(truncated.size() - 20);
  // A header that announces 20000 x 20000 pixels is refused before decoding.
  std::vector<uint8_t> huge = png(20000, 20000, 6, 8, {});
  // 16384 x 8192 x 4 bytes are 512 MiB, twice kMaxImageBytes.
  std::vector<uint8_t> wide = png(16384, 8192, 6, 8, {});  // within the side limit, beyond the byte limit
  // A chunk that announces 2 GiB in a small file is refused before the decoder reserves memory.
  std::vector<uint8_t> greedy = png(2, 2, 6, 8, {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}});
  // Offset 33 lies between the header chunk and the real pixel chunk, so the false length is met
  // first.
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

TEST(DecodeImage, HostileFilesAreClearErrors) {
  // The zlib stream of the pixels stops half way, inside well-formed chunks.
  std::vector<uint8_t> cut_stream;
  {
    const std::vector<uint8_t> whole =
        png(8, 8, 6, 8, std::vector<std::vector<uint8_t>>(8, std::vector<uint8_t>(32, 7)));
    const size_t idat = 8 + 25;  // signature and header chunk
    const uint32_t length = uint32_t{whole[idat]} << 24 | uint32_t{whole[idat + 1]} << 16 |
                            uint32_t{whole[idat + 2]} << 8 | whole[idat + 3];
    // The 8 skips length and type. put_chunk then writes a new length and checksum for the half,
    // so that what fails is the stream itself, not the chunk around it.
    const std::vector<uint8_t> half(whole.begin() + idat + 8, whole.begin() + idat + 8 + length / 2);
    cut_stream.assign(whole.begin(), whole.begin() + idat);
    put_chunk(cut_stream, "IDAT", half);
    put_chunk(cut_stream, "IEND", {});
  }
  // The first Huffman table announces 16 x 255 codes.
  std::vector<uint8_t> huffman_counts = grey_jpeg(90);
  // The 3 skips the segment's two-byte length and the byte naming the table; the 16 counts, one
  // per code length, follow. Their sum of 4080 is far beyond the 256 symbols a table can hold.
  std::fill_n(huffman_counts.begin() + jpeg_segment(huffman_counts, 0xC4) + 3, 16, 255);
  // The first Huffman table keeps its code count but claims three codes of one bit.
  std::vector<uint8_t> huffman_codes = grey_jpeg(90);
  {
    uint8_t* counts = &huffman_codes[jpeg_segment(huffman_codes, 0xC4) + 3];
    int total = 0;
    for (int i = 0; i < 16; ++i) total += counts[i];
    // Keeps `total - 3` below from going negative and wrapping in the byte.
    ASSERT_GE(total, 3);
    std::fill_n(counts, 16, 0);
    // One bit gives just two codes, so three cannot exist. The rest go to length 16, which leaves
    // the sum in agreement with the symbols that follow and with the segment's length.
    counts[0] = 3;
    counts[15] = static_cast<uint8_t>(total - 3);
  }
  const auto with_frame_size = [](uint16_t width, uint16_t height) {
    std::vector<uint8_t> jpeg = grey_jpeg(90);
    // Behind the two-byte length and the precision byte stands the height, then the width, both
    // high byte first: 20000 (0x4E20) is stored as 4E 20. The scan still holds 16 x 8 pixels.
    const size_t frame = jpeg_segment(jpeg, 0xC0);
    jpeg[frame + 3] = static_cast<uint8_t>(height >> 8);
    jpeg[frame + 4] = static_cast<uint8_t>(height);
    jpeg[frame + 5] = static_cast<uint8_t>(width >> 8);
    jpeg[frame + 6] = static_cast<uint8_t>(width);
    return jpeg;
  };
  std::vector<uint8_t> cut_jpeg = grey_jpeg(90);
  cut_jpeg.resize(cut_jpeg.size() - 6);  // inside the scan

  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::string message;  // empty: any "bad PNG"/"bad JPEG" text
  } cases[] = {
      {"PNG stream cut short", cut_stream, ""},
      {"PNG over the side cap", png(20000, 20000, 6, 8, {}), "image too large: 20000x20000"},
      {"PNG over the byte cap", png(16384, 8192, 6, 8, {}), "image too large: 16384x8192"},
      {"JPEG Huffman counts", huffman_counts, ""},
      {"JPEG Huffman codes", huffman_codes, ""},
      {"JPEG over the side cap", with_frame_size(20000, 20000), "image too large: 20000x20000"},
      {"JPEG over the byte cap", with_frame_size(16384, 8192), "image too large: 16384x8192"},
      {"JPEG cut short", cut_jpeg, ""},
  };
  for (const auto& c : cases) {
    std::optional<qlm::base::Result<RgbaImage, AssetError>> image;
    const auto largest =
        largest_allocation_during([&] { image.emplace(decode_image("hostile.img", c.file)); });
    ASSERT_FALSE(image->ok()) << c.what;
    const std::string& message = image->error().message;
    if (c.message.empty()) {
      EXPECT_TRUE(message.rfind("bad PNG: ", 0) == 0 || message.rfind("bad JPEG: ", 0) == 0)
          << c.what << ": " << message;
    } else {
      EXPECT_EQ(message, c.message) << c.what;
    }
    // Nothing the size of the claimed image was allocated.
    if (largest) {
      // The oversized claims would need 512 MiB and about 1.5 GiB; 4 MiB leaves room for the
      // decoders' own tables and buffers.
      EXPECT_LT(*largest, size_t{4} << 20) << c.what;
    }
  }
}

TEST(DecodeImage, EncodedFilesDecodeToTheirPixels) {
  RgbaImage image{5, 3, {}};
  // 15 pixels keep the products within a byte (14 x 17 = 238). Alpha runs from 0 to 126, so the
  // colours of transparent pixels must survive too.
  for (uint8_t i = 0; i < 15; ++i)
    image.pixels.insert(image.pixels.end(), {i, uint8_t(i * 17), uint8_t(255 - i), uint8_t(i * 9)});
  const auto png_file = encode_png(image);
  ASSERT_TRUE(png_file.ok()) << png_file.error().text;
  const auto from_png = decode_image("a.png", *png_file);
  ASSERT_TRUE(from_png.ok()) << from_png.error().fmt();
  EXPECT_EQ(from_png->pixels, image.pixels);

  EXPECT_FALSE(encode_png(RgbaImage{}));
  EXPECT_FALSE(encode_jpeg(RgbaImage{2, 2, {1, 2, 3}}, 75));
}

// Damaged chunks get their checksums recomputed, so that the damage reaches the decoder and not
// only its checksum test.
void fix_png_checksums(std::vector<uint8_t>& file) {
  // JPEGs, and PNGs whose first two bytes were damaged, stay as they are.
  if (file.size() < 8 || file[0] != 0x89 || file[1] != 'P') return;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length =
        size_t{file[at]} << 24 | size_t{file[at + 1]} << 16 | size_t{file[at + 2]} << 8 | file[at + 3];
    // The loop condition keeps this subtraction from wrapping, and a damaged length is compared
    // with what is left before it is used in an index.
    if (length > file.size() - at - 12) return;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, &file[at + 4], static_cast<uInt>(length + 4)));
    for (int k = 0; k < 4; ++k) file[at + 8 + length + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    at += length + 12;
  }
}

// Fixed-seed damage to good files: each decodes to a whole image within the caps or gives an
// error text, never a crash (the sanitizers watch the decoders' memory).
TEST(DecodeImage, DamagedFilesAreImagesOrErrors) {
  RgbaImage pattern{24, 16, {}};
  for (uint32_t i = 0; i < 24 * 16; ++i) {
    pattern.pixels.insert(pattern.pixels.end(),
                          {uint8_t(i * 7), uint8_t(i >> 2), uint8_t(i * 31), uint8_t(i)});
  }
  const std::vector<uint8_t> originals[] = {
      encode_png(pattern).value(),
      encode_jpeg(pattern, 80).value(),
      png(3, 2, 0, 8, {{1, 2, 3}, {4, 5, 6}}),
      png(2, 2, 4, 16, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}),
  };
  std::mt19937 random(20261216);
  for (int round = 0; round < 4000; ++round) {
    std::vector<uint8_t> file = originals[round % std::size(originals)];
    const int edits = std::uniform_int_distribution<int>(1, 6)(random);
    // An emptied file ends the edits, since size() - 1 would wrap.
    for (int i = 0; i < edits && !file.empty(); ++i) {
      const size_t at = std::uniform_int_distribution<size_t>(0, file.size() - 1)(random);
      const auto byte = static_cast<uint8_t>(random());
      switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0:
          file[at] = byte;
          break;
        case 1:
          file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), byte);
          break;
        case 2:
          file.erase(file.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        default:
          // `at` is below the size, so this always shortens the file, to nothing when it is 0.
          file.resize(at);
          break;
      }
    }
    // The four originals alternate by round, so dividing by 4 gives whole groups: rounds 0 to 3
    // get their checksums repaired, 4 to 7 do not. Each original is thus damaged 500 times either
    // way.
    if (round / 4 % 2 == 0) fix_png_checksums(file);
    const auto image = decode_image("damaged.img", file);
    if (image) {
      EXPECT_EQ(image->pixels.size(), uint64_t{image->width} * image->height * 4) << "round " << round;
    } else {
      EXPECT_FALSE(image.error().message.empty()) << "round " << round;
    }
  }
}
