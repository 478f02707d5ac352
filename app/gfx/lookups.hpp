#pragma once
// Lookups over the sprite store: texture references and names to sheet regions, sheet regions to
// atlas rectangles, and two pixel tests on the kept sheet images. All are pure reads.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "data/texture.hpp"
#include "gfx/sprites.hpp"

namespace qlm::app {

// Cell k of an image set (no validity check): (k mod cols × w, k div cols × h), size w × h, in
// 16 bits. `cols` must not be 0.
SheetRegion image_set_cell(const ImageSet& set, uint32_t k);
// Cell k of the named image set when the set exists, has a sheet and columns, and k is below its
// count.
std::optional<SheetRegion> image_set_cell_region(const Sprites& sprites, std::string_view set_name, uint32_t k);

// The region of a texture reference: random choices followed with `variant`; a plain texture
// gives its image-set cell, an animated texture the first frame of its character.
std::optional<SheetRegion> texture_region(const Sprites& sprites, const data::TextureRef& texture, int32_t variant);
std::optional<SheetRegion> first_texture_region(const Sprites& sprites, const data::TextureRef& texture);

// The frames of Sprites::animated_frame1_region and Sprites::animated_mask_region, on a sheet
// already found.
std::optional<SheetRegion> animated_frame1_region(const AnimatedSheet& entry, uint32_t a, uint32_t b);
std::optional<SheetRegion> animated_mask_region(const AnimatedSheet& entry, uint32_t a, uint32_t b, uint32_t c);

// The atlas rectangle of the region's pixels; none when it leaves its sheet or crosses a tile edge.
std::optional<render::SpriteRect> sheet_atlas_rect(std::span<const Sheet> sheets, SheetRegion region);

// The atlas rectangle of a plain image-set texture and its size at `scale` ((0, 0) when none).
std::pair<std::optional<render::SpriteRect>, std::array<float, 2>> texture_atlas_rect(
    const Sprites& sprites, float scale, const data::TextureRef& texture);

// True when every pixel of the region has alpha 0; pixels outside the sheet, or on a sheet that
// does not exist, count as transparent.
bool region_is_blank(std::span<const Sheet> sheets, SheetRegion region);

// Copies out the cells [next, end) of an image set one by one, skipping indices that do not
// resolve; a cell reaching beyond its sheet comes out clipped.
struct ImageSetFrames {
  const Sprites* sprites = nullptr;
  std::string name;
  uint32_t next = 0;
  uint32_t end = 0;
};
std::optional<Image> next_image_set_frame(ImageSetFrames& frames);

// The most frequent non-transparent pixel value (alpha counted as part of it), ties to the
// numerically largest; 0xRRGGBB, or 0 for a fully transparent image.
uint32_t dominant_colour(const Image& image);

}  // namespace qlm::app
