/*
 * Drawing data is resolved in two steps: a name or texture reference becomes a pixel region on a
 * source sheet, and that region becomes a rectangle on an atlas page. The first step works from
 * grid numbers alone, so a region may still reach past its sheet; sheet_atlas_rect checks that in
 * the second. The remaining code reads sheet pixels directly, to find blank regions, copy out
 * cells and pick the commonest colour.
 */
#include "gfx/lookups.hpp"

#include <algorithm>
#include <unordered_map>

namespace qlm::app {
namespace {

using data::TextureKind;

uint16_t low16(uint32_t v) { return static_cast<uint16_t>(v); }

// Whether a character or a cell can be indexed at all: a sheet without a whole block (or cell)
// per row has nothing to show.
bool has_character(const AnimatedSheet& entry, uint32_t a) { return a < entry.count && entry.cols != 0; }
// A set without a sheet must be refused here, because image_set_cell would fall back to sheet 0;
// with cols 0 it would divide by zero.
bool has_cell(const ImageSet& set, uint32_t k) { return set.sheet && k < set.count && set.cols != 0; }

// The block origin of character a.
std::pair<uint32_t, uint32_t> block_origin(const AnimatedSheet& entry, uint32_t a) {
  // Characters fill the sheet row by row: with 4 blocks of 56 × 24 to a row, character 5 starts at
  // (1 × 56, 1 × 24).
  return {(a % entry.cols) * entry.block_w, (a / entry.cols) * entry.block_h};
}

// Frame rows stacked in one block: 24 / 8 gives 3. A frame height of 0 divides as 1, and a block
// shorter than one frame still counts as one row.
uint32_t frame_rows(const AnimatedSheet& entry) {
  return std::max(entry.block_h / std::max(entry.h, 1u), 1u);
}

// The plain image-set cell that random lists lead to with `variant`, and its set.
const ImageSet* plain_cell(const Sprites& sprites, const data::TextureRef& resolved, uint32_t& k) {
  if (resolved.kind != TextureKind::Texture) return nullptr;
  const auto it = sprites.image_sets.find(resolved.cell.file);
  if (it == sprites.image_sets.end()) return nullptr;
  // A negative index becomes a huge unsigned one, -1 turning into 4294967295, so the count check
  // in has_cell covers it too.
  k = static_cast<uint32_t>(resolved.cell.index);
  if (!has_cell(it->second, k)) return nullptr;
  return &it->second;
}

}  // namespace

SheetRegion image_set_cell(const ImageSet& set, uint32_t k) {
  return SheetRegion{low16(set.sheet.value_or(0)), low16((k % set.cols) * set.w), low16((k / set.cols) * set.h),
                     low16(set.w), low16(set.h)};
}

std::optional<SheetRegion> image_set_cell_region(const Sprites& sprites, std::string_view set_name, uint32_t k) {
  const auto it = sprites.image_sets.find(set_name);
  if (it == sprites.image_sets.end() || !has_cell(it->second, k)) return std::nullopt;
  return image_set_cell(it->second, k);
}

std::optional<SheetRegion> texture_region(const Sprites& sprites, const data::TextureRef& texture, int32_t variant) {
  const data::TextureRef& r = texture.resolve(variant);
  if (r.kind == TextureKind::Texture) {
    uint32_t k = 0;
    const ImageSet* set = plain_cell(sprites, r, k);
    if (!set) return std::nullopt;
    return image_set_cell(*set, k);
  }
  if (r.kind == TextureKind::AnimatedTexture) {
    const auto it = sprites.animated.find(r.cell.file);
    const auto a = static_cast<uint32_t>(r.cell.index);
    if (it == sprites.animated.end() || !has_character(it->second, a)) return std::nullopt;
    const AnimatedSheet& entry = it->second;
    const auto [bx, by] = block_origin(entry, a);
    return SheetRegion{low16(entry.sheet), low16(bx), low16(by), low16(entry.w), low16(entry.h)};
  }
  return std::nullopt;
}

std::optional<SheetRegion> first_texture_region(const Sprites& sprites, const data::TextureRef& texture) {
  return texture_region(sprites, texture, 0);
}

// Takes the second frame column of the block at row b: for character 5 with 8 × 8 frames and b 2,
// (56 + 8, 24 + 2 × 8) is (64, 40).
std::optional<SheetRegion> animated_frame1_region(const AnimatedSheet& entry, uint32_t a, uint32_t b) {
  if (!has_character(entry, a) || b >= frame_rows(entry)) return std::nullopt;
  const auto [bx, by] = block_origin(entry, a);
  return SheetRegion{low16(entry.sheet), low16(bx + entry.w), low16(by + b * entry.h), low16(entry.w),
                     low16(entry.h)};
}

// The mask sheet is read with the same block layout as the main one. The frame column c is taken
// as given, so the caller must keep it inside the block.
std::optional<SheetRegion> animated_mask_region(const AnimatedSheet& entry, uint32_t a, uint32_t b, uint32_t c) {
  if (!has_character(entry, a) || b >= frame_rows(entry) || !entry.mask) return std::nullopt;
  const auto [bx, by] = block_origin(entry, a);
  return SheetRegion{low16(*entry.mask), low16(bx + c * entry.w), low16(by + b * entry.h), low16(entry.w),
                     low16(entry.h)};
}

std::optional<SheetRegion> Sprites::animated_frame1_region(std::string_view name, uint32_t a, uint32_t b) const {
  const auto it = animated.find(name);
  if (it == animated.end()) return std::nullopt;
  // The qualifier is needed: inside the member function the plain name would find the member
  // itself, which takes a name, not a sheet.
  return app::animated_frame1_region(it->second, a, b);
}

std::optional<SheetRegion> Sprites::animated_mask_region(std::string_view name, uint32_t a, uint32_t b,
                                                         uint32_t c) const {
  const auto it = animated.find(name);
  if (it == animated.end()) return std::nullopt;
  return app::animated_mask_region(it->second, a, b, c);
}

std::optional<render::SpriteRect> sheet_atlas_rect(std::span<const Sheet> sheets, SheetRegion region) {
  if (region.sheet >= sheets.size()) return std::nullopt;
  const Sheet& sheet = sheets[region.sheet];
  if (uint32_t{region.x} + region.w > sheet.image.width || uint32_t{region.y} + region.h > sheet.image.height) {
    return std::nullopt;
  }
  if (sheet.tile_w == 0 || sheet.tile_h == 0) return std::nullopt;
  // Splits the position into a tile and an offset within it: with tiles 4088 wide, x 8192 lies in
  // tile 2 at offset 16.
  const uint32_t tx = region.x / sheet.tile_w, ox = region.x % sheet.tile_w;
  const uint32_t ty = region.y / sheet.tile_h, oy = region.y % sheet.tile_h;
  const uint64_t index = uint64_t{ty} * sheet.tiles_per_row + tx;
  if (index >= sheet.tiles.size()) return std::nullopt;
  const render::SpriteRect& t = sheet.tiles[index];
  // Tested against the tile's own rectangle, since the last tile of a row can be narrower than
  // tile_w. A region over a tile edge has no single rectangle, as neighbouring tiles may lie on
  // different pages.
  if (ox + region.w > t.w || oy + region.h > t.h) return std::nullopt;
  return render::SpriteRect{t.page, low16(t.x + ox), low16(t.y + oy), region.w, region.h};
}

std::pair<std::optional<render::SpriteRect>, std::array<float, 2>> texture_atlas_rect(
    const Sprites& sprites, float scale, const data::TextureRef& texture) {
  uint32_t k = 0;
  const ImageSet* set = plain_cell(sprites, texture.resolve(0), k);
  if (!set) return {std::nullopt, {0, 0}};
  const auto rect = sheet_atlas_rect(sprites.sheets, image_set_cell(*set, k));
  if (!rect) return {std::nullopt, {0, 0}};
  return {rect, {static_cast<float>(low16(set->w)) * scale, static_cast<float>(low16(set->h)) * scale}};
}

bool region_is_blank(std::span<const Sheet> sheets, SheetRegion region) {
  if (region.sheet >= sheets.size()) return true;
  const uint16_t x_end = static_cast<uint16_t>(region.x + region.w);
  const uint16_t y_end = static_cast<uint16_t>(region.y + region.h);
  if (x_end <= region.x || y_end <= region.y) return true;
  const Image& image = sheets[region.sheet].image;
  const uint32_t x1 = std::min<uint32_t>(x_end, image.width), y1 = std::min<uint32_t>(y_end, image.height);
  for (uint32_t y = region.y; y < y1; ++y) {
    for (uint32_t x = region.x; x < x1; ++x) {
      if (image.pixels[(size_t{y} * image.width + x) * 4 + 3] != 0) return false;
    }
  }
  return true;
}

std::optional<Image> next_image_set_frame(ImageSetFrames& frames) {
  while (frames.next < frames.end) {
    // Advanced before the lookup, so an index that does not resolve is passed over once and cannot
    // stall the loop.
    const uint32_t k = frames.next++;
    const auto region = image_set_cell_region(*frames.sprites, frames.name, k);
    if (!region) continue;
    const Image& sheet = frames.sprites->sheets[region->sheet].image;
    return crop_clamped(sheet, region->x, region->y, region->w, region->h);
  }
  return std::nullopt;
}

uint32_t dominant_colour(const Image& image) {
  std::unordered_map<uint32_t, uint32_t> counts;
  const size_t n = size_t{image.width} * image.height;
  for (size_t i = 0; i < n && i * 4 + 3 < image.pixels.size(); ++i) {
    const uint8_t* p = &image.pixels[i * 4];
    if (p[3] == 0) continue;
    // Alpha sits in the top byte, so one colour at two alphas counts as two values.
    ++counts[uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]];
  }
  uint32_t best_key = 0, best_count = 0;
  for (const auto& [key, count] : counts) {
    // The map has no fixed order, so the tie rule on the key makes the result repeatable. Because
    // alpha leads the key, the more opaque value wins a tie.
    if (count > best_count || (count == best_count && key > best_key)) {
      best_key = key;
      best_count = count;
    }
  }
  return best_key & 0xFFFFFF;
}

}  // namespace qlm::app
