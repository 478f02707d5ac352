#include "gfx/redraw.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include "assets/image.hpp"
#include "base/log.hpp"
#include "base/numbers.hpp"
#include "data/definitions.hpp"
#include "data/object_def.hpp"
#include "gfx/lookups.hpp"
#include "gfx/ui.hpp"
#include "render/renderer.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kMargin = 12;     // left, right and top of every canvas
constexpr int32_t kDyeZoom = 5;      // dyed images are built at five times the cell's size
constexpr int64_t kIconPad = 2;      // transparent border around an outlined icon

uint64_t region_bits(SheetRegion r) {
  return uint64_t{r.sheet} << 48 ^ uint64_t{r.x} << 32 ^ uint64_t{r.y} << 16 ^ r.w ^ uint64_t{r.h} << 56;
}

// Whether an image of this size can go into the atlas at all (the packer adds a one-pixel gap).
bool fits_page(const render::Renderer& renderer, uint64_t w, uint64_t h) {
  return w + 1 <= renderer.page_size && h + 1 <= renderer.page_size;
}

uint8_t* pixel(Image& image, uint64_t x, uint64_t y) { return &image.pixels[(y * image.width + x) * 4]; }
const uint8_t* pixel(const Image& image, uint64_t x, uint64_t y) { return &image.pixels[(y * image.width + x) * 4]; }

// An empty image for a sheet that does not exist.
Image crop_region(const Sprites& sprites, SheetRegion r) {
  if (r.sheet >= sprites.sheets.size()) return Image{};
  return crop_clamped(sprites.sheets[r.sheet].image, r.x, r.y, r.w, r.h);
}

// What the outline does to one pixel of alpha a (0..255): its new alpha, and its colour
// channels by their old value. Worked out once, as the per-pixel sums would work them out.
struct OutlineTables {
  std::array<uint8_t, 256> alpha{};
  std::array<std::array<uint8_t, 256>, 256> colour{};  // [alpha][channel]
  OutlineTables() {
    for (int alpha8 = 0; alpha8 < 256; ++alpha8) {
      const double a = alpha8 / 255.0;
      const double A = a + (1 - a) * 0.8;
      alpha[alpha8] = static_cast<uint8_t>(std::clamp(std::round(A * 255), 0.0, 255.0));
      for (int c = 0; c < 256; ++c)
        colour[alpha8][c] = static_cast<uint8_t>(std::clamp(std::round(c * a / A), 0.0, 255.0));
    }
  }
};

// The dark outline: every pixel within one of a visible one is laid over black at 0.8. An enlarged
// picture repeats its rows, so each canvas row has a kind: rows of one kind hold the same pixels,
// and kind 0 has none visible. Which pixels have a visible one beside them along the row is found
// once per kind; a row whose kind and neighbours' kinds are those of the row above comes out as
// that row did and is copied from it. An opaque pixel stays as it is.
void outline_pass(Image& canvas, std::span<const uint32_t> row_kinds, uint32_t kinds) {
  static const OutlineTables tables;
  const uint32_t w = canvas.width, h = canvas.height;
  if (w == 0 || h == 0) return;
  const size_t row_bytes = size_t{w} * 4;
  // near[k × w + x] is 1 when a row of kind k has a visible pixel at x − 1, x or x + 1.
  std::vector<uint8_t> near(size_t{kinds} * w, 0);
  std::vector<uint8_t> seen(kinds, 0);
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t kind = row_kinds[y];
    if (kind == 0 || seen[kind]) continue;
    seen[kind] = 1;
    const uint8_t* row = &canvas.pixels[y * row_bytes];
    uint8_t* out = &near[size_t{kind} * w];
    for (uint32_t x = 0; x < w; ++x) {
      if (row[x * 4 + 3] == 0) continue;
      out[x] = 1;
      if (x > 0) out[x - 1] = 1;
      if (x + 1 < w) out[x + 1] = 1;
    }
  }
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t up = row_kinds[y == 0 ? 0 : y - 1], mid = row_kinds[y], down = row_kinds[std::min(y + 1, h - 1)];
    if ((up | mid | down) == 0) continue;
    uint8_t* row = &canvas.pixels[y * row_bytes];
    if (y >= 2 && row_kinds[y - 2] == up && up == mid && mid == down) {
      std::memcpy(row, row - row_bytes, row_bytes);
      continue;
    }
    const uint8_t* near_up = &near[size_t{up} * w];
    const uint8_t* near_mid = &near[size_t{mid} * w];
    const uint8_t* near_down = &near[size_t{down} * w];
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = row + size_t{x} * 4;
      if ((near_up[x] | near_mid[x] | near_down[x]) == 0 || p[3] == 255) continue;
      const auto& colour = tables.colour[p[3]];
      for (int c = 0; c < 3; ++c) p[c] = colour[p[c]];
      p[3] = tables.alpha[p[3]];
    }
  }
}

void apply_pattern(uint8_t* out, const Image& pattern, uint64_t xo, uint64_t yo, uint8_t strength) {
  const uint8_t* p = pixel(pattern, xo % pattern.width, yo % pattern.height);
  for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(p[c] * strength / 255);
}

// The crop dyed at five times its size: mask red picks tex1, mask green tex2 (which wins).
Image dye_image(const Image& crop, const Image& mask, const std::optional<Image>& p1, const std::optional<Image>& p2) {
  Image out = blank_image(crop.width * kDyeZoom, crop.height * kDyeZoom);
  for (uint64_t yo = 0; yo < out.height; ++yo) {
    for (uint64_t xo = 0; xo < out.width; ++xo) {
      const uint64_t sx = xo / kDyeZoom, sy = yo / kDyeZoom;
      const uint8_t* s = pixel(crop, sx, sy);
      uint8_t* o = pixel(out, xo, yo);
      std::memcpy(o, s, 4);
      if (sx >= mask.width || sy >= mask.height) continue;
      const uint8_t* m = pixel(mask, sx, sy);
      if (p1 && m[0] != 0) apply_pattern(o, *p1, xo, yo, m[0]);
      if (p2 && m[1] != 0) apply_pattern(o, *p2, xo, yo, m[1]);
    }
  }
  return out;
}

// A dye pattern with no pixels cannot tile; it counts as no dye.
std::optional<Image> usable_pattern(const Sprites& sprites, uint32_t dye) {
  auto pattern = dye_pattern(sprites, dye);
  if (pattern && (pattern->width == 0 || pattern->height == 0)) return std::nullopt;
  return pattern;
}

RedrawnSprite pack_canvas(render::Renderer& renderer, Image canvas) {
  RedrawnSprite out{false, canvas.width, canvas.height, {}};
  if (const auto rect = pack(renderer, std::move(canvas))) {
    out.found = true;
    out.rect = *rect;
  }
  return out;
}

void push_centred_on_cell(render::Renderer& renderer, const RedrawnSprite& sprite, float x, float y) {
  const auto w = static_cast<float>(sprite.width), h = static_cast<float>(sprite.height);
  // 5.5 is half the difference of the canvas's top and bottom margins (12 and 1).
  renderer.push_sprite(sprite.rect, {0, 0, 1, 1},
                       render::QuadTransform{{std::round(x - w * 0.5f), std::round(y - h * 0.5f - 5.5f)}, {w, 0, 0, h}},
                       render::ColourTransform{}, render::SpriteFilter::None);
}

bool over_frame_budget(const RedrawCache& cache, uint64_t pixels) {
  return cache.frame_pixels_left && cache.frame_pixels_spent > 0 &&
         (pixels > *cache.frame_pixels_left || cache.frame_pictures_left == 0);
}

void spend_frame_budget(RedrawCache& cache, uint64_t pixels) {
  cache.frame_pixels_spent += pixels;
  if (!cache.frame_pixels_left) return;
  *cache.frame_pixels_left -= std::min(*cache.frame_pixels_left, pixels);
  if (cache.frame_pictures_left > 0) --cache.frame_pictures_left;
}

int32_t size_percent(double value) { return std::max(base::sat_i32(std::round(value)), 1); }

}  // namespace

size_t RedrawKeyHash::operator()(const RedrawKey& key) const {
  uint64_t h = hash_mix(0x5EED, region_bits(key.region));
  h = hash_mix(h, uint64_t{key.mirrored} | uint64_t{static_cast<uint32_t>(key.size)} << 8 |
                      uint64_t{key.dyes.has_value()} << 40);
  if (key.dyes) {
    h = hash_mix(h, region_bits(key.dyes->mask));
    h = hash_mix(h, uint64_t{key.dyes->tex1} << 32 | key.dyes->tex2);
  }
  return static_cast<size_t>(hash_mix(h, key.centred));
}

size_t IconKeyHash::operator()(const IconKey& key) const {
  return static_cast<size_t>(hash_mix(hash_mix(0x1C0, region_bits(key.region)), key.scale));
}

CanvasSize canvas_size(uint32_t w, uint32_t h, int32_t size, uint32_t bottom_margin) {
  const double f = static_cast<double>(size) / 100.0 * 5.0;
  const uint64_t sw = base::sat_u32(std::floor(std::max(0.0, f * w)));
  const uint64_t sh = base::sat_u32(std::floor(std::max(0.0, f * h)));
  return {base::clamp_cast<uint32_t>(sw + 2 * kMargin), base::clamp_cast<uint32_t>(sh + kMargin + bottom_margin)};
}

Image upscale_into_canvas(const Image& image, bool mirrored, int32_t size, uint32_t bottom_margin) {
  const CanvasSize canvas_dims = canvas_size(image.width, image.height, size, bottom_margin);
  Image canvas = blank_image(canvas_dims.width, canvas_dims.height);
  const double f = static_cast<double>(size) / 100.0 * 5.0;
  const uint64_t sw = base::sat_u32(std::floor(std::max(0.0, f * image.width)));
  const uint64_t sh = base::sat_u32(std::floor(std::max(0.0, f * image.height)));
  // A canvas row's kind for the outline: 0 in the margins, 1 + its source row in the picture.
  std::vector<uint32_t> row_kinds(canvas.height, 0);
  uint32_t kinds = 1;
  if (sw > 0 && sh > 0 && image.width > 0 && image.height > 0) {
    const uint32_t w = image.width, h = image.height;
    std::vector<uint32_t> columns(sw);  // the source column of each canvas column
    for (uint64_t x = 0; x < sw; ++x) {
      const auto sx = std::min<uint64_t>(w - 1, static_cast<uint64_t>(std::floor((x + 0.5) * w / sw)));
      columns[x] = static_cast<uint32_t>(mirrored ? (w - 1) - sx : sx);
    }
    const size_t row_bytes = size_t{canvas.width} * 4;
    uint64_t previous = h;
    for (uint64_t y = 0; y < sh; ++y) {
      const auto sy = std::min<uint64_t>(h - 1, static_cast<uint64_t>(std::floor((y + 0.5) * h / sh)));
      uint8_t* out = pixel(canvas, kMargin, kMargin + y);
      if (sy == previous) {
        std::memcpy(out, out - row_bytes, sw * 4);  // the row above comes from the same source row
      } else {
        for (uint64_t x = 0; x < sw; ++x) std::memcpy(out + x * 4, pixel(image, columns[x], sy), 4);
      }
      previous = sy;
      row_kinds[kMargin + y] = static_cast<uint32_t>(sy + 1);
    }
    kinds = h + 1;
  }
  outline_pass(canvas, row_kinds, kinds);
  return canvas;
}

namespace {

// The size crop_region gives the region, without cropping it.
CanvasSize crop_extent(const Sprites& sprites, SheetRegion r) {
  if (r.sheet >= sprites.sheets.size()) return {};
  const Image& image = sprites.sheets[r.sheet].image;
  const uint32_t x0 = std::min<uint32_t>(r.x, image.width), y0 = std::min<uint32_t>(r.y, image.height);
  return {std::min<uint32_t>(r.w, image.width - x0), std::min<uint32_t>(r.h, image.height - y0)};
}

// The freed cell that holds w × h with the least area to spare, taken from the list.
std::optional<render::SpriteRect> take_free_cell(RedrawCache& cache, uint32_t w, uint32_t h) {
  std::optional<size_t> best;
  for (size_t i = 0; i < cache.free_cells.size(); ++i) {
    const render::SpriteRect& c = cache.free_cells[i];
    if (c.w < w || c.h < h) continue;
    if (!best || uint64_t{c.w} * c.h < uint64_t{cache.free_cells[*best].w} * cache.free_cells[*best].h)
      best = i;
  }
  if (!best) return std::nullopt;
  const render::SpriteRect cell = cache.free_cells[*best];
  cache.free_cells[*best] = cache.free_cells.back();
  cache.free_cells.pop_back();
  return cell;
}

bool evictable(const RedrawCache& cache, const RedrawCache::Entry& entry) {
  return entry.variant && entry.drawn + 1 < cache.frame;
}

// Removes the least recently drawn variant that no picture of this frame or the one before uses,
// its cell going to the free ones; false when there is none. The candidates are gathered at most
// once a frame, so a crowd that needs every picture it has costs one walk a frame.
bool evict_least_recent(RedrawCache& cache) {
  while (true) {
    if (cache.eviction_order.empty()) {
      if (cache.eviction_scan_frame == cache.frame) return false;
      cache.eviction_scan_frame = cache.frame;
      std::vector<std::pair<uint64_t, RedrawKey>> candidates;
      for (const auto& [key, entry] : cache.sprites) {
        if (evictable(cache, entry)) candidates.emplace_back(entry.drawn, key);
      }
      std::sort(candidates.begin(), candidates.end(),
                [](const auto& a, const auto& b) { return a.first > b.first; });
      for (auto& candidate : candidates) cache.eviction_order.push_back(std::move(candidate.second));
      if (cache.eviction_order.empty()) return false;
    }
    const RedrawKey key = std::move(cache.eviction_order.back());
    cache.eviction_order.pop_back();
    const auto it = cache.sprites.find(key);
    if (it == cache.sprites.end() || !evictable(cache, it->second)) continue;  // drawn again since
    if (it->second.sprite.found) cache.free_cells.push_back(it->second.cell);
    --cache.variants;
    cache.sprites.erase(it);
    ++cache.generation;
    return true;
  }
}

// Evictions one new picture may make: cells of other sizes may not fit it.
constexpr int kEvictionsPerPicture = 16;

// Room for a new sized or dyed picture of w × h: a freed cell (returned), or room within the
// atlas area of the bound (none returned); false when neither can be had.
bool make_variant_room(RedrawCache& cache, const render::Renderer& renderer, uint32_t w, uint32_t h,
                       std::optional<render::SpriteRect>& cell) {
  const uint64_t bound = cache.variant_pages * uint64_t{renderer.page_size} * renderer.page_size;
  const uint64_t area = (uint64_t{w} + 1) * (uint64_t{h} + 1);
  for (int evictions = 0;; ++evictions) {
    if (cache.variants < cache.variant_limit) {
      if ((cell = take_free_cell(cache, w, h))) return true;
      if (cache.variant_area + area <= bound) return true;
    }
    if (evictions == kEvictionsPerPicture || !evict_least_recent(cache)) return false;
  }
}

// The canvas written over a freed cell: all of it, the picture at its top-left and transparent
// beside it, so that nothing of the picture before shows.
RedrawnSprite write_into_cell(render::Renderer& renderer, render::SpriteRect cell, const Image& canvas) {
  std::vector<uint8_t> pixels(size_t{cell.w} * cell.h * 4, 0);
  const size_t row = size_t{canvas.width} * 4;
  for (uint32_t y = 0; y < canvas.height; ++y) {
    render::premultiply_into(std::span(canvas.pixels).subspan(size_t{y} * row, row),
                             std::span(pixels).subspan(size_t{y} * cell.w * 4, row));
  }
  renderer.device->write_texture(renderer.pages[cell.page].texture, cell.x, cell.y, cell.w, cell.h,
                                 std::as_bytes(std::span(pixels)), cell.w * 4);
  return RedrawnSprite{true, canvas.width, canvas.height,
                       render::SpriteRect{cell.page, cell.x, cell.y, static_cast<uint16_t>(canvas.width),
                                          static_cast<uint16_t>(canvas.height)}};
}

}  // namespace

std::optional<RedrawnSprite> redraw_again(RedrawCache& cache, const HeldRedraw& held) {
  if (!held.entry || held.generation != cache.generation) return std::nullopt;
  // A stand-in holds for the rest of the frame that found no room, as redraw_texture gives it.
  if (held.no_room && cache.no_room_frame != cache.frame) return std::nullopt;
  held.entry->drawn = cache.frame;
  return held.entry->sprite;
}

RedrawnSprite redraw_texture(RedrawCache& cache, const Sprites& sprites, render::Renderer& renderer,
                             SheetRegion region, bool mirrored, int32_t size, std::optional<Dyes> dyes,
                             bool centred, HeldRedraw* held) {
  if (dyes && dyes->tex1 == 0 && dyes->tex2 == 0) dyes.reset();
  const RedrawKey key{region, mirrored, size, dyes, centred};
  if (const auto it = cache.sprites.find(key); it != cache.sprites.end()) {
    it->second.drawn = cache.frame;
    if (held) *held = {&it->second, false, cache.generation};
    return it->second.sprite;
  }

  const bool plain = !dyes && size == kPlainRedrawSize;
  const auto draw_plain = [&] {
    return redraw_texture(cache, sprites, renderer, region, mirrored, kPlainRedrawSize, std::nullopt, centred, held);
  };
  // The plain picture in place of this one, for as long as the frame finds no room.
  const auto stand_in = [&] {
    const RedrawnSprite plain_sprite = draw_plain();
    if (held) held->no_room = true;
    return plain_sprite;
  };
  const auto no_room = [&] {
    cache.no_room_frame = cache.frame;
    if (!cache.variants_full_logged) {
      cache.variants_full_logged = true;
      base::log("quillmoor")
          .warn(
              "redraw cache: {} sized or dyed images fill their bound; the least recently drawn make way for "
              "new ones",
              cache.variants);
    }
    return stand_in();
  };
  if (!plain && cache.no_room_frame == cache.frame) return stand_in();

  // The canvas that would be made; one no page can hold is never built (it stays not found).
  const CanvasSize extent = crop_extent(sprites, region);
  const CanvasSize planned =
      dyes ? canvas_size(extent.width * kDyeZoom, extent.height * kDyeZoom, size / kDyeZoom, 1)
           : canvas_size(extent.width, extent.height, size, centred ? kMargin : 1);
  RedrawnSprite made{false, planned.width, planned.height, {}};
  const bool fits = fits_page(renderer, planned.width, planned.height);
  if (fits && !plain && over_frame_budget(cache, uint64_t{planned.width} * planned.height)) {
    ++cache.deferred;
    const RedrawnSprite plain_sprite = draw_plain();
    if (held) held->entry = nullptr;  // a later frame builds it
    return plain_sprite;
  }
  std::optional<render::SpriteRect> cell;
  if (fits && !plain && !make_variant_room(cache, renderer, planned.width, planned.height, cell))
    return no_room();
  if (fits) {
    spend_frame_budget(cache, uint64_t{planned.width} * planned.height);
    Image crop = crop_region(sprites, region);
    Image canvas;
    if (!dyes) {
      canvas = upscale_into_canvas(crop, mirrored, size, centred ? kMargin : 1);
    } else {
      Image mask = crop_region(sprites, dyes->mask);
      if (mirrored) {
        crop = flip_horizontal(crop);
        mask = flip_horizontal(mask);
      }
      const Image dyed = dye_image(crop, mask, usable_pattern(sprites, dyes->tex1), usable_pattern(sprites, dyes->tex2));
      canvas = upscale_into_canvas(dyed, false, size / kDyeZoom, 1);
    }
    made = cell ? write_into_cell(renderer, *cell, canvas) : pack_canvas(renderer, std::move(canvas));
    if (!plain && !made.found) {
      // The atlas is at its bound: new variants take the cells of evicted ones from now on.
      cache.variant_area = std::max(cache.variant_area,
                                    cache.variant_pages * uint64_t{renderer.page_size} * renderer.page_size);
      return no_room();
    }
  }
  RedrawCache::Entry entry{made, cell.value_or(made.rect), cache.frame, !plain};
  if (!plain) {
    ++cache.variants;
    if (made.found && !cell) cache.variant_area += (uint64_t{made.width} + 1) * (uint64_t{made.height} + 1);
  }
  const auto kept = cache.sprites.emplace(key, std::move(entry)).first;
  ++cache.generation;
  if (held) *held = {&kept->second, false, cache.generation};
  return made;
}

std::optional<Image> dye_pattern(const Sprites& sprites, uint32_t dye) {
  const uint32_t kind = dye >> 24, argument = dye & 0xFFFFFF;
  if (kind == 1) return Image{1, 1, {uint8_t(argument >> 16), uint8_t(argument >> 8), uint8_t(argument), 255}};
  const char* set = kind == 4 ? "textile4x4" : kind == 5 ? "textile5x5" : kind == 9 ? "textile9x9"
                  : kind == 10 ? "textile10x10" : nullptr;
  if (!set) return std::nullopt;
  const auto region = image_set_cell_region(sprites, set, argument);
  if (!region) return std::nullopt;
  return crop_region(sprites, *region);
}

std::optional<Dyes> object_dyes(const Sprites& sprites, const data::ObjectDef& def) {
  if (!def.texture.mask) return std::nullopt;
  const auto mask = image_set_cell_region(sprites, def.texture.mask->file, static_cast<uint32_t>(def.texture.mask->index));
  if (!mask) return std::nullopt;
  return Dyes{*mask, static_cast<uint32_t>(def.element.child_int("Tex1", 0)),
              static_cast<uint32_t>(def.element.child_int("Tex2", 0))};
}

bool is_source_pixel_opaque(const Image& crop, uint32_t scale, int64_t x, int64_t y) {
  if (x - kIconPad < 0 || y - kIconPad < 0 || scale == 0) return false;
  const int64_t sx = (x - kIconPad) / scale, sy = (y - kIconPad) / scale;
  if (sx >= crop.width || sy >= crop.height) return false;
  return pixel(crop, sx, sy)[3] != 0;
}

bool has_opaque_neighbour(const Image& crop, uint32_t scale, int64_t x, int64_t y, int64_t radius) {
  for (int64_t dy = -radius; dy <= radius; ++dy) {
    for (int64_t dx = -radius; dx <= radius; ++dx) {
      if (is_source_pixel_opaque(crop, scale, x + dx, y + dy)) return true;
    }
  }
  return false;
}

OutlinedIcons::OutlinedIcons(std::span<const IconRef> refs, const Sprites& sprites, RedrawCache& cache,
                             render::Renderer& renderer, uint32_t scale)
    : refs_(refs), sprites_(sprites), cache_(cache), renderer_(renderer), scale_(std::max(scale, 1u)) {}

std::optional<RedrawnSprite> OutlinedIcons::next() {
  while (at_ < refs_.size()) {
    const IconRef& ref = refs_[at_++];
    const auto region =
        image_set_cell_region(sprites_, ref.sheet_flag == 0 ? "lofiInterface2" : "lofiInterfaceBig", ref.cell);
    if (!region) continue;
    const IconKey key{*region, scale_};
    auto it = cache_.icons.find(key);
    if (it == cache_.icons.end()) {
      const Image crop = crop_region(sprites_, *region);
      const uint64_t w = uint64_t{scale_} * crop.width + 2 * kIconPad, h = uint64_t{scale_} * crop.height + 2 * kIconPad;
      RedrawnSprite made{false, base::clamp_cast<uint32_t>(w), base::clamp_cast<uint32_t>(h), {}};
      if (fits_page(renderer_, w, h)) {
        Image icon = blank_image(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
        for (uint64_t y = 0; y < h; ++y) {
          for (uint64_t x = 0; x < w; ++x) {
            uint8_t* out = pixel(icon, x, y);
            const auto ix = static_cast<int64_t>(x), iy = static_cast<int64_t>(y);
            if (is_source_pixel_opaque(crop, scale_, ix, iy)) {
              std::memcpy(out, pixel(crop, (ix - kIconPad) / scale_, (iy - kIconPad) / scale_), 4);
            } else if (has_opaque_neighbour(crop, scale_, ix, iy, 1)) {
              std::memset(out, 255, 4);
            } else if (has_opaque_neighbour(crop, scale_, ix, iy, 2)) {
              out[3] = 0x96;
            }
          }
        }
        made = pack_canvas(renderer_, std::move(icon));
      }
      it = cache_.icons.emplace(key, made).first;
    }
    if (it->second.found) return it->second;
  }
  return std::nullopt;
}

OutlinedIcons build_outlined_icon(std::span<const IconRef> refs, const Sprites& sprites, RedrawCache& cache,
                                  render::Renderer& renderer, uint32_t scale) {
  return OutlinedIcons(refs, sprites, cache, renderer, scale);
}

void draw_item_icon(UiCtx& ui, uint16_t type, uint32_t base_size, float x, float y, float factor) {
  const data::ObjectDef* def = ui.definitions.object(type);
  if (!def) return;
  const auto region = first_texture_region(ui.sprites, def->texture);
  if (!region) return;
  const uint32_t n = region->h == 16 ? base_size >> 1 : base_size;
  const int32_t size = size_percent(static_cast<double>(factor * static_cast<float>(n)));
  const RedrawnSprite sprite =
      redraw_texture(ui.redraw, ui.sprites, ui.renderer, *region, false, size, object_dyes(ui.sprites, *def), false);
  if (sprite.found) push_centred_on_cell(ui.renderer, sprite, x, y);
}

void draw_portrait(UiCtx& ui, const data::ObjectDef& def, uint32_t tex1, uint32_t tex2, float x, float y,
                   float scale) {
  const data::TextureRef* texture = &def.texture;
  while (texture->kind == data::TextureKind::RandomTexture && !texture->choices.empty()) {
    texture = &texture->choices.front();
  }
  if (texture->kind != data::TextureKind::AnimatedTexture) return;
  const auto it = ui.sprites.animated.find(texture->cell.file);
  const auto e = static_cast<uint32_t>(texture->cell.index);
  if (it == ui.sprites.animated.end() || e >= it->second.count) return;
  const AnimatedSheet& entry = it->second;
  const auto region = first_texture_region(ui.sprites, *texture);
  if (!region) return;
  std::optional<Dyes> dyes;
  if (entry.mask) {
    dyes = Dyes{SheetRegion{static_cast<uint16_t>(*entry.mask), region->x, region->y, region->w, region->h}, tex1, tex2};
  }
  const RedrawnSprite sprite = redraw_texture(ui.redraw, ui.sprites, ui.renderer, *region, false,
                                              size_percent(static_cast<double>(scale * 100.0f)), dyes, false);
  if (sprite.found) push_centred_on_cell(ui.renderer, sprite, x, y);
}

void draw_star_badge_cached(RedrawCache& cache, render::Renderer& renderer, float cx, float cy, float s,
                            uint32_t colour) {
  auto it = cache.badges.find(std::bit_cast<uint32_t>(s));
  if (it == cache.badges.end()) {
    if (cache.badges.size() >= kMaxBadgeScales) return draw_star_badge(renderer, cx, cy, s, colour);
    std::optional<std::array<render::SpriteRect, 2>> masks;
    const std::optional<render::SpriteRect> disc = renderer.pack_image(star_badge_mask(s, false));
    const std::optional<render::SpriteRect> star =
        disc ? renderer.pack_image(star_badge_mask(s, true)) : std::nullopt;
    if (disc && star) masks = std::array{*disc, *star};
    it = cache.badges.emplace(std::bit_cast<uint32_t>(s), masks).first;
  }
  if (!it->second) return draw_star_badge(renderer, cx, cy, s, colour);
  const auto& [disc, star] = *it->second;
  // The masks are centred on their canvas: pixel centres fall as the fans' would, within half a pixel.
  const float side = disc.w;
  const render::QuadTransform at{{std::round(cx - side / 2), std::round(cy - side / 2)}, {side, 0, 0, side}};
  renderer.push_sprite(disc, {0, 0, 1, 1}, at,
                       render::ColourTransform{render::colour_rgba(0x000000, 0.4f), {0, 0, 0}},
                       render::SpriteFilter::None);
  renderer.push_sprite(star, {0, 0, 1, 1}, at,
                       render::ColourTransform{render::colour_rgba(colour, 1), {0, 0, 0}},
                       render::SpriteFilter::None);
}

}  // namespace qlm::app
