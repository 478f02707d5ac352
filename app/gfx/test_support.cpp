/*
 * Makes and inspects test images pixel by pixel and puts files into a scratch folder for the real
 * loader. The pixel functions share one layout: four bytes per pixel in the order red, green,
 * blue, alpha, rows following each other without gaps.
 */
#include "gfx/test_support.hpp"

#include <fstream>
#include <random>

namespace qlm::app::testing {

Image solid(uint32_t w, uint32_t h, uint32_t colour, uint8_t alpha) {
  Image image = blank_image(w, h);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) set_pixel(image, x, y, colour, alpha);
  }
  return image;
}

void set_pixel(Image& image, uint32_t x, uint32_t y, uint32_t colour, uint8_t alpha) {
  // at() throws for an index past the buffer, but x must itself stay below the width: in a 4-wide
  // image, (5, 0) is the same pixel as (1, 1).
  uint8_t* p = &image.pixels.at((size_t{y} * image.width + x) * 4);
  p[0] = static_cast<uint8_t>(colour >> 16);
  p[1] = static_cast<uint8_t>(colour >> 8);
  p[2] = static_cast<uint8_t>(colour);
  p[3] = alpha;
}

uint32_t colour_at(const Image& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.pixels.at((size_t{y} * image.width + x) * 4);
  return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

uint8_t alpha_at(const Image& image, uint32_t x, uint32_t y) {
  return image.pixels.at((size_t{y} * image.width + x) * 4 + 3);
}

TempFolder::TempFolder() {
  std::random_device device;
  // Two random numbers in the name keep test processes running side by side apart.
  path = std::filesystem::temp_directory_path() / ("gfx_test_" + std::to_string(device()) + std::to_string(device()));
  std::filesystem::create_directories(path);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // With the error code a failed removal isn't thrown out of the destructor, which would end the
  // program.
  std::filesystem::remove_all(path, ignored);
}

assets::AssetSource TempFolder::source() const {
  return assets::AssetSource((path / "manifest.json").string(), path.string());
}

void TempFolder::write_png(const std::string& name, const Image& image) const {
  const auto file = path / name;
  // Lets a name contain subfolders, such as sheets/x.png.
  std::filesystem::create_directories(file.parent_path());
  const std::vector<uint8_t> png = assets::encode_png(image).value();
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // loader opens it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

void TempFolder::write_bytes(const std::string& name, const std::string& bytes) const {
  const auto file = path / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

assets::ImageSetDef image_set(std::string name, std::string file, uint32_t w, uint32_t h) {
  return assets::ImageSetDef{std::move(name), std::move(file), w, h};
}

}  // namespace qlm::app::testing
