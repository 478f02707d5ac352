#pragma once
// Pixel copies shared by the sprite store, the lookups and the redraw cache, and the one place
// where an image in memory is handed to the atlas.

#include <cstdint>
#include <optional>

#include "assets/image.hpp"
#include "render/frame_lists.hpp"

namespace qlm::render {
struct Renderer;
}

namespace qlm::app {

using Image = assets::RgbaImage;

// A blank (transparent) image of the given size.
Image blank_image(uint32_t width, uint32_t height);

// Copies the part of `image` at (x, y) of size w × h, clamped to the image: a part that reaches
// beyond an edge comes out smaller, one that starts beyond it comes out empty.
Image crop_clamped(const Image& image, uint32_t x, uint32_t y, uint32_t w, uint32_t h);

// The mirror image: pixel (x, y) comes from (width − 1 − x, y).
Image flip_horizontal(const Image& image);

// Copies `image` into the renderer's atlas (none when no page has room).
std::optional<render::SpriteRect> pack(render::Renderer& renderer, Image image);

}  // namespace qlm::app
