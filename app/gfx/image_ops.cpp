/*
 * Plain copies of four-byte pixels between images held row by row without padding, plus the
 * hand-over of a finished image to the atlas.
 */
#include "gfx/image_ops.hpp"

#include <algorithm>
#include <cstring>

#include "render/renderer.hpp"

namespace qlm::app {

Image blank_image(uint32_t width, uint32_t height) {
  // Widening to size_t first keeps large sizes from overflowing 32 bits.
  return Image{width, height, std::vector<uint8_t>(size_t{width} * height * 4, 0)};
}

Image crop_clamped(const Image& image, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  // The corner is clamped first so the subtractions below cannot wrap. In an image 10 wide, x = 8
  // and w = 5 give 2 columns, and x = 12 gives none.
  const uint32_t x0 = std::min(x, image.width), y0 = std::min(y, image.height);
  const uint32_t cw = std::min(w, image.width - x0), ch = std::min(h, image.height - y0);
  Image out = blank_image(cw, ch);
  // With no columns but some rows, the loop would index an empty pixel buffer.
  if (cw == 0) return out;
  for (uint32_t row = 0; row < ch; ++row) {
    const size_t from = (size_t{y0 + row} * image.width + x0) * 4;
    std::memcpy(&out.pixels[size_t{row} * cw * 4], &image.pixels[from], size_t{cw} * 4);
  }
  return out;
}

Image flip_horizontal(const Image& image) {
  Image out = blank_image(image.width, image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const size_t from = (size_t{y} * image.width + (image.width - 1 - x)) * 4;
      std::memcpy(&out.pixels[(size_t{y} * image.width + x) * 4], &image.pixels[from], 4);
    }
  }
  return out;
}

std::optional<render::SpriteRect> pack(render::Renderer& renderer, Image image) {
  return renderer.pack_image(render::RgbaImage{image.width, image.height, std::move(image.pixels)});
}

}  // namespace qlm::app
