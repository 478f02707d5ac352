// The colours hit sparks take from what was struck: every opaque pixel of the type's picture.

#include "gfx/lookups.hpp"
#include "gfx/sprites.hpp"
#include "view/effects.hpp"

namespace qlm::app {
namespace {

std::vector<uint32_t> opaque_colours(const Sprites& sprites, const data::ObjectDef* def) {
  std::vector<uint32_t> colours;
  if (!def) return colours;
  const std::optional<SheetRegion> region = first_texture_region(sprites, def->texture);
  if (!region || region->sheet >= sprites.sheets.size()) return colours;
  const Image& image = sprites.sheets[region->sheet].image;
  // Cut to the image, so the loops stay within its width and height: x 6 with w 4 in an image 8
  // wide ends at 8, and a region starting past the edge yields nothing.
  const uint32_t x_end = std::min<uint32_t>(uint32_t{region->x} + region->w, image.width);
  const uint32_t y_end = std::min<uint32_t>(uint32_t{region->y} + region->h, image.height);
  for (uint32_t y = region->y; y < y_end; ++y) {
    for (uint32_t x = region->x; x < x_end; ++x) {
      const uint8_t* p = &image.pixels[(size_t{y} * image.width + x) * 4];
      // Faint pixels count too, and alpha is dropped: bytes 4, 5, 6, 1 give 0x040506. Repeated
      // colours stay, one per pixel.
      if (p[3] != 0) colours.push_back(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    }
  }
  return colours;
}

}  // namespace

const std::vector<uint32_t>& Effects::sprite_colors(uint16_t type, const Sprites& sprites,
                                                    const data::Definitions& defs) {
  if (const auto cached = palettes.find(type); cached != palettes.end()) return cached->second;
  // Empty lists are kept as well, so later changes to the sprites or definitions don't reach a
  // type already asked for.
  return palettes.emplace(type, opaque_colours(sprites, defs.object(type))).first->second;
}

}  // namespace qlm::app
