/*
 * Turns text into atlas sprites and pushes them to the renderer. A run goes character by character
 * through for_each_glyph to glyph_sprite, which finds a glyph or builds its coverage and halo
 * images within the frame's pixel budget; layout_into then makes placements that the draw
 * functions push. Blocks, shadowed texts and kept runs also store the pushed records and replay
 * them later. They share the GlyphCache, whose deferred counter tells them whether a drawing was
 * complete and may be kept.
 */
#include "gfx/text.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <tuple>

#include "base/numbers.hpp"
#include "base/utf8.hpp"
#include "gfx/image_ops.hpp"
#include "gfx/ui.hpp"
#include "render/renderer.hpp"

namespace qlm::app {
namespace {

constexpr int kPad = 3;  // transparent border around both glyph images

uint8_t alpha_byte(double v) { return static_cast<uint8_t>(std::clamp(std::round(v * 255.0), 0.0, 255.0)); }

// Rasterises and packs the glyph's two images; `glyph` comes in with its advance.
void build_images(const Font& font, uint32_t id, double k, render::Renderer& renderer, Glyph& glyph) {
  const auto box = font.outline_box(id);
  if (!box) return;  // a space, for example
  // Font outlines have y going up and images have it going down, so the top comes from y_max with
  // its sign turned. Rounding outwards keeps partly covered edge pixels: with k = 1/64, y from
  // -160 to 720 gives top -12 and bottom 3, 15 rows, or 21 with the border.
  const double left = std::floor(box->x_min * k), top = std::floor(-(box->y_max * k));
  const double right = std::ceil(box->x_max * k), bottom = std::ceil(-(box->y_min * k));
  const int32_t w = base::sat_i32((right - left) + 2 * kPad), h = base::sat_i32((bottom - top) + 2 * kPad);
  // An image the packer could not place is never made, so huge sizes cost no memory.
  if (w <= 0 || h <= 0 || uint64_t(w) + 1 > renderer.page_size || uint64_t(h) + 1 > renderer.page_size) {
    return;
  }
  const uint32_t gw = base::sat_u32(right - left), gh = base::sat_u32(bottom - top);
  const std::vector<float> raster = font.rasterize(id, k, left, top, gw, gh);

  const auto W = static_cast<uint32_t>(w), H = static_cast<uint32_t>(h);
  std::vector<float> field(size_t{W} * H, 0.0f);
  for (uint32_t j = 0; j < gh && j + kPad < H; ++j) {
    // Copies the raster into the larger field, inset by the border on the left and top; the rest
    // stays zero.
    for (uint32_t i = 0; i < gw && i + kPad < W; ++i) field[(j + kPad) * W + i + kPad] = raster[j * gw + i];
  }
  Image coverage = blank_image(W, H), halo = blank_image(W, H);
  for (uint32_t y = 0; y < H; ++y) {
    for (uint32_t x = 0; x < W; ++x) {
      uint8_t* c = &coverage.pixels[(size_t{y} * W + x) * 4];
      // White everywhere, with the shape in the alpha alone, so that the colour can come from the
      // transform pushed with the sprite and one image serves all text colours.
      c[0] = c[1] = c[2] = 255;
      c[3] = alpha_byte(field[y * W + x]);
      // The halo is the 3 × 3 average of the coverage, doubled and capped at 1. Just outside a
      // long straight edge three of nine pixels are full: 3 / 9 × 2 = 0.67, alpha 170. It reaches
      // one pixel beyond the coverage, well inside the border. At the image's edge the sum has
      // fewer terms but is still divided by 9.
      double sum = 0;
      for (uint32_t yy = y == 0 ? 0 : y - 1; yy <= std::min(y + 1, H - 1); ++yy) {
        for (uint32_t xx = x == 0 ? 0 : x - 1; xx <= std::min(x + 1, W - 1); ++xx) sum += field[yy * W + xx];
      }
      halo.pixels[(size_t{y} * W + x) * 4 + 3] = alpha_byte(std::min(sum / 9.0 * 2.0, 1.0));
    }
  }
  const auto rect = pack(renderer, std::move(coverage));
  if (!rect) return;
  const auto halo_rect = pack(renderer, std::move(halo));
  if (!halo_rect) return;
  // Set only after both images have a place, so a visible glyph can be drawn with either rect.
  glyph.visible = true;
  glyph.rect = *rect;
  glyph.halo = *halo_rect;
  // Takes the border off again, so that the shape itself, not its transparent margin, lands at
  // `left` from the pen.
  glyph.offset_x = static_cast<float>(left - kPad);
  glyph.offset_y = static_cast<float>(top - kPad);
}

Glyph glyph_advance(const Font& font, uint32_t id, uint32_t px) {
  Glyph glyph;
  // Not rounded: the pen adds up fractions, and layout_into rounds only the places.
  glyph.advance = static_cast<float>(font_scale(font, px) * font.advance(id));
  return glyph;
}

// The glyph with its images, their pixels taken from the frame's budget; while the budget is
// spent, the glyph's advance alone in `waiting`.
const Glyph& build_or_wait(GlyphCache& cache, const Font& font, uint32_t id, uint32_t px, render::Renderer& renderer,
                           std::unordered_map<GlyphKey, Glyph, GlyphKeyHash>& into, GlyphKey key) {
  // Waiting requires a budget, none of it left, and something already spent. The first new glyph
  // of a frame is therefore built even with a budget of zero, and a text always gets completed
  // over some number of frames.
  if (cache.frame_pixels_left && cache.frame_pixels_spent > 0 && *cache.frame_pixels_left == 0) {
    ++cache.deferred;
    // `waiting` is a single slot that the next deferred glyph overwrites, so the returned
    // reference must be used before another lookup. Nothing goes into the map, and the next
    // request tries again.
    cache.waiting = glyph_advance(font, id, px);
    return cache.waiting;
  }
  Glyph glyph = glyph_advance(font, id, px);
  build_images(font, id, font_scale(font, px), renderer, glyph);
  // An invisible glyph counts as one pixel, so a long row of them still uses up the budget.
  const uint64_t pixels =
      glyph.visible ? uint64_t{glyph.rect.w} * glyph.rect.h + uint64_t{glyph.halo.w} * glyph.halo.h : 1;
  cache.frame_pixels_spent += pixels;
  // The last glyph may cost more than what is left: with 500 left, two images of 24 × 21 cost 1008
  // and the budget ends at 0 instead of wrapping around.
  if (cache.frame_pixels_left) *cache.frame_pixels_left -= std::min(*cache.frame_pixels_left, pixels);
  // References into an unordered_map survive rehashing, so this one holds until the entry is
  // erased.
  return into.emplace(key, glyph).first->second;
}

}  // namespace

// Looks in the cache before asking the font. Characters that the font lacks have glyph id 0 and
// share one entry per size and font in `missing`, so a text full of different unsupported
// characters takes up the atlas space of one glyph.
const Glyph& glyph_sprite(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer, GlyphKey key) {
  // The font is both an index into the pair and part of the key; any value other than 0 means 1,
  // which keeps equal glyphs under one key.
  key.font = key.font == 0 ? 0 : 1;
  if (const auto it = cache.glyphs.find(key); it != cache.glyphs.end()) return it->second;
  const Font& font = fonts[key.font];
  const uint32_t id = font.glyph_id(key.ch);
  if (id == 0) {
    const GlyphKey shared{0, key.px, key.font};
    if (const auto it = cache.missing.find(shared); it != cache.missing.end()) return it->second;
    return build_or_wait(cache, font, 0, key.px, renderer, cache.missing, shared);
  }
  return build_or_wait(cache, font, id, key.px, renderer, cache.glyphs, key);
}

namespace {

// Sizes animated through many values would each add a page; past this many the rest go through
// the maps alone.
constexpr size_t kMaxAsciiPages = 64;

// Finds or adds the direct table for one size and font. Null is no error: for_each_glyph then
// looks up ASCII through the maps too. The caller keeps the pointer for one run, during which no
// page is added.
AsciiGlyphPage* ascii_page(GlyphCache& cache, uint32_t px, uint8_t font) {
  for (AsciiGlyphPage& page : cache.ascii_pages)
    if (page.px == px && page.font == font) return &page;
  if (cache.ascii_pages.size() >= kMaxAsciiPages) return nullptr;
  AsciiGlyphPage& page = cache.ascii_pages.emplace_back();
  page.px = px;
  page.font = font;
  return &page;
}

// The pen steps of a run: calls `visit(glyph)` per character.
template <class Visit>
void for_each_glyph(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer, std::string_view text,
                    uint32_t px, uint8_t font, Visit&& visit) {
  // Server text may be invalid UTF-8; decoded as it stands, a broken sequence would swallow the
  // bytes after it (a space, say), so such text is measured and drawn from its lossy decoding.
  std::string decoded;
  if (!base::is_valid_utf8(text)) {
    decoded = base::decode_utf8_lossy(text);
    // `decoded` is declared outside this block because `text` now points into it for the whole
    // loop.
    text = decoded;
  }
  font = font == 0 ? 0 : 1;
  AsciiGlyphPage* page = ascii_page(cache, px, font);
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (page && byte < 128) {
      ++i;
      if (!page->filled[byte]) {
        // A change in this counter is how a deferred glyph is recognised. If it were copied to the
        // page and marked filled, the character would stay invisible there for good.
        const size_t deferred = cache.deferred;
        const Glyph& made = glyph_sprite(cache, fonts, renderer, GlyphKey{byte, px, font});
        if (cache.deferred != deferred) {
          visit(made);  // not made yet: the page stays unfilled
          continue;
        }
        page->glyphs[byte] = made;
        page->filled.set(byte);
      }
      visit(page->glyphs[byte]);
      continue;
    }
    // Moves `i` past the whole sequence, as the loop header has no step of its own. ASCII also
    // comes this way when there is no page.
    const char32_t ch = base::next_code_point(text, i);
    visit(glyph_sprite(cache, fonts, renderer, GlyphKey{static_cast<uint32_t>(ch), px, font}));
  }
}

void layout_into(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer, std::string_view text,
                 float x, float baseline, uint32_t px, uint8_t font, std::vector<GlyphPlacement>& placements) {
  placements.clear();
  placements.reserve(text.size());
  // The pen starts on a whole pixel and then keeps its fractions; each glyph is rounded on its
  // own, so errors don't add up. From x = 10.4 with advances of 7.3 and offset -2, the pen is at
  // 10, 17.3 and 24.6 and the glyphs at 8, 15 and 23. The y place is whole only if the baseline
  // is, as text_baseline makes it.
  float pen = std::round(x);
  for_each_glyph(cache, fonts, renderer, text, px, font, [&](const Glyph& g) {
    if (g.visible) placements.push_back({std::round(pen + g.offset_x), g.rect, g.halo, baseline + g.offset_y});
    pen += g.advance;
  });
}

render::ColourTransform tint(uint32_t colour, float alpha) {
  return render::ColourTransform{render::colour_rgba(colour, alpha), {0, 0, 0}};
}

void push_image(render::Renderer& renderer, render::SpriteRect rect, float x, float y,
                const render::ColourTransform& colour) {
  // The quad has the size of the atlas rect and no filter, so glyphs stay sharp only at
  // whole-pixel places.
  renderer.push_sprite(rect, {0, 0, 1, 1},
                       render::QuadTransform{{x, y}, {static_cast<float>(rect.w), 0, 0, static_cast<float>(rect.h)}},
                       colour, render::SpriteFilter::None);
}

}  // namespace

// Glyphs are cached by whole sizes: 13.5 and 14.4 both become 14 and share their images.
uint32_t pixel_size(float size) { return base::sat_u32(std::round(static_cast<double>(size))); }

// Here y is the top of the line. The scaled ascent is added and the sum rounded: 100 with an
// ascent of 18.6 pixels gives 119.
float text_baseline(const Font& font, float y, uint32_t px) {
  return static_cast<float>(std::round(static_cast<double>(y) + font.ascent() * font_scale(font, px)));
}

// Takes the baseline itself, unlike draw_text_run, and returns a vector of its own instead of the
// cache's shared scratch one. Deferred glyphs are left out of the result.
std::vector<GlyphPlacement> layout_text_run(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer,
                                            std::string_view text, float x, float baseline, uint32_t px,
                                            uint8_t font) {
  std::vector<GlyphPlacement> placements;
  layout_into(cache, fonts, renderer, text, x, baseline, px, font, placements);
  return placements;
}

// Sums the same advances that move the pen in layout_into. Measuring also builds glyphs and spends
// the frame's budget, but a deferred glyph has its true advance already, so the width doesn't
// change when its image arrives.
float text_advance(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer, std::string_view text,
                   uint32_t px, uint8_t font) {
  float width = 0;
  for_each_glyph(cache, fonts, renderer, text, px, font, [&](const Glyph& g) { width += g.advance; });
  return width;
}

void draw_text_run(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer, std::string_view text,
                   float x, float y, const TextStyle& style) {
  const uint32_t px = pixel_size(style.size);
  const float baseline = text_baseline(fonts[style.font], y, px);
  std::vector<GlyphPlacement>& placements = cache.placements;
  layout_into(cache, fonts, renderer, text, x, baseline, px, style.font, placements);
  // All halos go before all fills, otherwise the halo of one letter would darken the edge of the
  // letter before it.
  for (const GlyphPlacement& p : placements) push_image(renderer, p.halo, p.x, p.y, render::ColourTransform{});
  const render::ColourTransform colour = tint(style.colour, 1);
  for (const GlyphPlacement& p : placements) push_image(renderer, p.rect, p.x, p.y, colour);
}

bool records_since(const render::Renderer& renderer, size_t first, size_t first_batch,
                   std::vector<render::Instance>& records,
                   std::vector<std::pair<uint16_t, uint32_t>>& groups) {
  // Copies the instances from `first` on and splits them into pairs of group and count, in drawing
  // order. With first = 10, a batch open from 6 to 14 adds 4 and the next one, 14 to 20, adds 6,
  // so the counts add up to the records copied.
  records.assign(renderer.instances.begin() + first, renderer.instances.end());
  groups.clear();
  // The first records may have joined the batch that was open before them.
  for (size_t b = first_batch == 0 ? 0 : first_batch - 1; b < renderer.batches.size(); ++b) {
    const render::Batch& batch = renderer.batches[b];
    if (batch.kind != render::BatchKind::Sprites) {
      if (b + 1 == first_batch) continue;  // triangles drawn before them
      // Triangles among the records can't be replayed as sprites. The output may be half filled by
      // now and must not be used.
      return false;
    }
    const uint32_t from = std::max<uint32_t>(batch.start, static_cast<uint32_t>(first));
    if (batch.end > from) groups.emplace_back(batch.group, batch.end - from);
  }
  return true;
}


namespace {

// Pushes the records kept for `drawn.key`, moved by (dx, dy) from the pen point they were laid
// out at when one is given; false when there are none.
bool push_kept_block(DrawnBlocks& drawn, render::Renderer& renderer,
                     std::optional<std::pair<float, float>> pen = std::nullopt) {
  // The caller must have written the key already; keep_block later stores under the same one.
  const auto it = drawn.blocks.find(drawn.key);
  if (it == drawn.blocks.end()) return false;
  DrawnBlocks::Block& block = it->second;
  // `uses` works as a clock: a larger value means a more recent use, and no two blocks get the
  // same one.
  block.used = ++drawn.uses;
  const std::span<const render::Instance> records(block.records);
  size_t at = 0;
  for (const auto& [group, count] : block.groups) {
    if (pen) {
      // Only the difference between the pens is applied: records laid out at (100, 40) and wanted
      // at (103, 38) move by (3, -2).
      renderer.push_sprites_moved(records.subspan(at, count), group, pen->first - block.x,
                                  pen->second - block.baseline);
    } else {
      renderer.push_sprites(records.subspan(at, count), group);
    }
    at += count;
  }
  return true;
}

// Drops the least recently used eighth of the blocks, so that a full cache keeps what is drawn
// again and again and makes room a batch at a time.
void drop_least_recent_blocks(DrawnBlocks& drawn) {
  // The map must not be empty, since at least one block is always dropped; keep_block checks that
  // first.
  std::vector<std::pair<uint64_t, std::string_view>> by_use;
  by_use.reserve(drawn.blocks.size());
  for (const auto& [key, block] : drawn.blocks) by_use.emplace_back(block.used, key);
  const size_t drop = std::max<size_t>(by_use.size() / 8, 1);
  std::nth_element(by_use.begin(), by_use.begin() + static_cast<std::ptrdiff_t>(drop - 1), by_use.end());
  // Despite its name this is the highest use count that is dropped. With 40 blocks, `drop` is 5
  // and element 4 holds the fifth-lowest count; because the counts differ, exactly five blocks go.
  const uint64_t oldest_kept = by_use[drop - 1].first;
  for (auto it = drawn.blocks.begin(); it != drawn.blocks.end();) {
    if (it->second.used <= oldest_kept) {
      // Subtracted before the erase, which destroys the block; the total has to match the blocks
      // held for the limit in keep_block to work.
      drawn.records -= it->second.records.size();
      it = drawn.blocks.erase(it);
    } else {
      ++it;
    }
  }
}

// Keeps, under `drawn.key`, the records pushed since the list held `first` records in
// `first_batch` batches, laid out from the pen point `pen` when it is given.
void keep_block(DrawnBlocks& drawn, const render::Renderer& renderer, size_t first, size_t first_batch,
                std::pair<float, float> pen = {}) {
  DrawnBlocks::Block block;
  if (!records_since(renderer, first, first_batch, block.records, block.groups)) return;
  // A block above the limit on its own would empty the whole cache below and still not fit.
  if (block.records.size() > DrawnBlocks::kMaxRecords) return;
  // Each pass removes at least one block, so the loop ends, at the latest with an empty cache.
  while (!drawn.blocks.empty() && (drawn.blocks.size() >= DrawnBlocks::kMaxBlocks ||
                                   drawn.records + block.records.size() > DrawnBlocks::kMaxRecords)) {
    drop_least_recent_blocks(drawn);
  }
  std::tie(block.x, block.baseline) = pen;
  block.used = ++drawn.uses;
  drawn.records += block.records.size();
  // emplace wouldn't replace an existing entry, and the total above would then count too much.
  // That can't happen here because both callers come only after push_kept_block has found nothing
  // under this key.
  drawn.blocks.emplace(drawn.key, std::move(block));
}

}  // namespace

// Each run's exact position is part of the key, so a hit is replayed without moving, and a block
// shifted by even a fraction is laid out and kept anew.
void draw_text_block(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer,
                     std::span<const PlacedRun> runs) {
  DrawnBlocks& drawn = cache.drawn;
  std::string& key = drawn.key;
  key.clear();
  // The records refer to places in the atlas, so those made with another page size must not match.
  append_key_bytes(key, renderer.page_size);
  for (const PlacedRun& run : runs) {
    append_key_bytes(key, run.x);
    append_key_bytes(key, run.y);
    append_key_bytes(key, run.style.size);
    append_key_bytes(key, run.style.colour);
    append_key_bytes(key, run.style.font);
    append_key_text(key, run.text);
  }
  if (push_kept_block(drawn, renderer)) return;
  // Both counts must be taken before anything is drawn, as they mark where this block's records
  // begin.
  const size_t first = renderer.instance_count(), first_batch = renderer.batches.size();
  const size_t deferred = cache.deferred;
  for (const PlacedRun& run : runs) draw_text_run(cache, fonts, renderer, run.text, run.x, run.y, run.style);
  // A replay never asks for glyphs, so a block kept with some of them deferred would go on without
  // them. It is drawn in full again until none is missing.
  if (cache.deferred == deferred) keep_block(drawn, renderer, first, first_batch);
}

// Replays the caller's own records instead of searching a shared cache. Only the page size is
// compared, so for another text, size, colour or font the caller must pass a KeptTextRun whose
// page_size is 0.
void draw_text_run_kept(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer,
                        std::string_view text, float x, float y, const TextStyle& style, KeptTextRun& kept) {
  const uint32_t px = pixel_size(style.size);
  // Has to round x exactly as layout_into does, so that kept.x is the pen point the records really
  // started from.
  const float left = std::round(x), baseline = text_baseline(fonts[style.font], y, px);
  if (kept.page_size == renderer.page_size && kept.page_size != 0) {
    // Every place in the run is a whole pixel from its pen point, so the move is exact.
    const std::span<const render::Instance> records(kept.records);
    size_t at = 0;
    for (const auto& [group, count] : kept.groups) {
      renderer.push_sprites_moved(records.subspan(at, count), group, left - kept.x, baseline - kept.baseline);
      at += count;
    }
    return;
  }
  const size_t first = renderer.instance_count(), first_batch = renderer.batches.size();
  const size_t deferred = cache.deferred;
  draw_text_run(cache, fonts, renderer, text, x, y, style);
  // Returning before page_size is set leaves the run unmatched, and the next call lays it out
  // again.
  if (cache.deferred != deferred || !records_since(renderer, first, first_batch, kept.records, kept.groups))
    return;
  kept.x = left;
  kept.baseline = baseline;
  // This marks the records as usable, so it comes after everything else is in place.
  kept.page_size = renderer.page_size;
}

// Centres horizontally only; y remains the top of the line. With x = 100 and a width of 51 the run
// starts at 74.5, which layout_into rounds to 75.
void draw_text_centered(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer,
                        std::string_view text, float x, float y, const TextStyle& style) {
  const float width = text_advance(cache, fonts, renderer, text, pixel_size(style.size), style.font);
  draw_text_run(cache, fonts, renderer, text, x - width * 0.5f, y, style);
}

void draw_shadowed_text(UiCtx& ui, std::string_view text, float x, float y, float size, uint8_t font,
                        uint32_t colour) {
  // The interface draws most of its texts frame after frame, some of them following the pointer:
  // those are laid out once and their records pushed again, moved to where the text is now.
  DrawnBlocks& drawn = ui.glyphs.drawn_shadowed;
  std::string& key = drawn.key;
  key.clear();
  // The position is left out of this key, unlike in draw_text_block, so a text that moves still
  // finds its records.
  append_key_bytes(key, ui.renderer.page_size);
  append_key_bytes(key, size);
  append_key_bytes(key, colour);
  append_key_bytes(key, font);
  append_key_text(key, text);
  const uint32_t px = pixel_size(size);
  const float baseline = text_baseline(ui.fonts[font], y, px);
  const std::pair<float, float> pen{std::round(x), baseline};
  if (push_kept_block(drawn, ui.renderer, pen)) return;
  const size_t first = ui.renderer.instance_count(), first_batch = ui.renderer.batches.size();
  const size_t deferred = ui.glyphs.deferred;

  std::vector<GlyphPlacement>& placements = ui.glyphs.placements;
  layout_into(ui.glyphs, ui.fonts, ui.renderer, text, x, baseline, px, font, placements);
  // The weights add up to 1, so white gives 1.0. Only light text gets a shadow: 0x808080 gives
  // 0.50 and has one, 0x404040 gives 0.25 and has none. The colour is in the key, so a replay has
  // the shadow exactly when the first drawing had it.
  const double luminance = (0.299 * ((colour >> 16) & 0xFF) + 0.587 * ((colour >> 8) & 0xFF) +
                            0.114 * (colour & 0xFF)) / 255.0;
  if (luminance > 0.45) {
    // The shadow moves down by a fourteenth of the size in whole pixels and at least one: 24 px
    // gives 2, and 6 px, which would round to 0, gives 1.
    const float d = std::max(std::round(static_cast<float>(px) / 14.0f), 1.0f);
    const render::ColourTransform shadow{{0, 0, 0, 0.55f}, {0, 0, 0}};
    // Shadows use the coverage image, not the halo, and all go before the fills so that none
    // covers a neighbouring letter.
    for (const GlyphPlacement& p : placements) push_image(ui.renderer, p.rect, p.x, p.y + d, shadow);
  }
  const render::ColourTransform fill = tint(colour, 1);
  for (const GlyphPlacement& p : placements) push_image(ui.renderer, p.rect, p.x, p.y, fill);
  // Stores the pen with the records, since later calls move them relative to it.
  if (ui.glyphs.deferred == deferred) keep_block(drawn, ui.renderer, first, first_batch, pen);
}

size_t WrapCache::KeyHash::operator()(const Key& k) const {
  // The size fills the upper 32 bits and the width's bit pattern the lower, so neither disturbs
  // the other. The state then passes through each run's text and colour in turn, which makes the
  // order of the runs count.
  uint64_t state = hash_mix(text.key, uint64_t{k.px} << 32 | std::bit_cast<uint32_t>(k.max_width));
  state = hash_mix(state, std::bit_cast<uint32_t>(k.start_x));
  for (const ColouredText& run : k.runs) state = hash_mix(hash_mix(state, text(run.text)), run.colour);
  return static_cast<size_t>(state);
}

// Measures in font 0, so text drawn in the other font needs text_advance directly.
float UiCtx::text_width(std::string_view text, float size) {
  return text_advance(glyphs, fonts, renderer, text, pixel_size(size), 0);
}

}  // namespace qlm::app
