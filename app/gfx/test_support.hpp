#pragma once
// Test helpers: images made in code, PNG files in a temporary folder, a renderer over the null
// device, and sprite stores built by the real loader from such files.

#include <cstdint>
#include <filesystem>
#include <string>

#include "assets/manifest.hpp"
#include "assets/source.hpp"
#include "gfx/image_ops.hpp"
#include "gfx/sprites.hpp"

namespace qlm::app::testing {

// w × h pixels of one colour (0xRRGGBB) at the given alpha.
Image solid(uint32_t w, uint32_t h, uint32_t colour, uint8_t alpha = 255);
void set_pixel(Image& image, uint32_t x, uint32_t y, uint32_t colour, uint8_t alpha = 255);
uint32_t colour_at(const Image& image, uint32_t x, uint32_t y);  // 0xRRGGBB
uint8_t alpha_at(const Image& image, uint32_t x, uint32_t y);

// A fresh folder under the system's temporary folder, removed with the object.
struct TempFolder {
  std::filesystem::path path;
  TempFolder();
  ~TempFolder();
  assets::AssetSource source() const;
  void write_png(const std::string& name, const Image& image) const;
  void write_bytes(const std::string& name, const std::string& bytes) const;
};

assets::ImageSetDef image_set(std::string name, std::string file, uint32_t w, uint32_t h);

}  // namespace qlm::app::testing
