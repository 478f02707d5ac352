/*
 * Measures how far a drawn frame strays from its reference, judges that measure, paints the
 * differences and moves pictures to and from PNG files. Comparing and painting share one size
 * check and one per-pixel step, so with the same tolerance the red pixels of the picture are
 * exactly those the comparison counted.
 */
#include "golden_images.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qlm::golden {
namespace {

// The largest step among red, green and blue, not their sum; alpha is left out.
int channel_step(const uint8_t* a, const uint8_t* b) {
  int step = 0;
  for (int c = 0; c < 3; ++c) step = std::max(step, std::abs(int{a[c]} - int{b[c]}));
  return step;
}

// The buffer lengths are checked as well, so one offset can index both images.
bool sizes_match(const assets::RgbaImage& a, const assets::RgbaImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size() &&
         a.pixels.size() == size_t{a.width} * a.height * 4;
}


}  // namespace

Comparison compare_frames(const assets::RgbaImage& drawn, const assets::RgbaImage& reference,
                          int channel_tolerance) {
  Comparison c;
  c.same_size = sizes_match(drawn, reference);
  if (!c.same_size) return c;
  // The box starts inside out, so the first differing pixel sets all four sides.
  c.left = drawn.width;
  c.top = drawn.height;
  for (uint32_t y = 0; y < drawn.height; ++y) {
    for (uint32_t x = 0; x < drawn.width; ++x) {
      const size_t at = (size_t{y} * drawn.width + x) * 4;
      const int step = channel_step(&drawn.pixels[at], &reference.pixels[at]);
      c.largest_channel_step = std::max(c.largest_channel_step, step);
      if (step <= channel_tolerance) continue;
      ++c.differing_pixels;
      c.left = std::min(c.left, x);
      c.top = std::min(c.top, y);
      c.right = std::max(c.right, x);
      c.bottom = std::max(c.bottom, y);
    }
  }
  return c;
}

// The largest step plays no part: with the default tolerance 256 wildly wrong pixels pass and 257
// fail.
bool within(const Comparison& c, const Tolerance& t) {
  return c.same_size && c.differing_pixels <= t.differing_pixels;
}

assets::RgbaImage difference_picture(const assets::RgbaImage& drawn, const assets::RgbaImage& reference,
                                     int channel_tolerance) {
  assets::RgbaImage out = reference;
  if (!sizes_match(drawn, reference)) return out;
  for (size_t at = 0; at < out.pixels.size(); at += 4) {
    const bool differs = channel_step(&drawn.pixels[at], &reference.pixels[at]) > channel_tolerance;
    for (int c = 0; c < 3; ++c) out.pixels[at + c] = differs ? (c == 0 ? 255 : 0) : out.pixels[at + c] / 4;
    out.pixels[at + 3] = 255;
  }
  return out;
}

base::Status write_rgb_png(const std::string& path, const assets::RgbaImage& image) {
  const auto png = assets::encode_png(image, {.alpha = false, .compression_level = 9});
  if (!png) return base::Error{path + ": " + png.error().text};
  const std::string partial = path + ".partial";
  {
    // The stream closes at the end of this block, before the rename; a failed write leaves the
    // file at `path` as it was.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    if (!out.flush()) return base::Error{partial + ": could not be written"};
  }
  std::error_code moved;
  std::filesystem::rename(partial, path, moved);
  if (moved) return base::Error{path + ": " + moved.message()};
  return {};
}

base::Result<assets::RgbaImage> read_png(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Error{path + ": no such file"};
  // Stream-buffer iterators take the bytes raw, whitespace included.
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  auto image = assets::decode_image(path, bytes);
  if (!image) return base::Error{path + ": not a PNG the test can read"};
  return std::move(image).value();
}

}  // namespace qlm::golden
