/*
 * Lays out a line of text word by word, with emote codes replaced by sprites. Drawing and
 * measuring share one walk over the words and differ in the callbacks they pass, so both move the
 * pen by the same rules. A text without a known code skips the walk and goes whole to the plain
 * text functions. Measuring through measure_text_with_emotes first looks in the tables kept inside
 * the glyph cache and adds what it had to work out.
 */
#include "gfx/emote_text.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "gfx/lookups.hpp"
#include "render/renderer.hpp"

namespace qlm::app {
namespace {

// Calls visit(word, first) for every word of the text split at each space; empty words included.
template <class Visit>
void for_each_word(std::string_view text, Visit&& visit) {
  // "a  b" is visited as "a", "" and "b", so a walker that adds one space before each later word
  // keeps double spaces. An empty text is visited once, as one empty word.
  size_t start = 0;
  bool first = true;
  while (true) {
    const size_t space = text.find(' ', start);
    visit(text.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start), first);
    first = false;
    if (space == std::string_view::npos) return;
    start = space + 1;
  }
}

// Walks the words like the drawing pen; `on_emote` and `on_word` draw (or not) at the pen.
template <class OnEmote, class OnWord>
float walk_words(const Sprites& sprites, GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer,
                 std::string_view text, float x, float size, uint8_t font, int32_t clock_ms, OnEmote&& on_emote,
                 OnWord&& on_word) {
  // Glyphs are measured at the whole pixel size, but emotes below are scaled by the unrounded
  // size.
  const uint32_t px = pixel_size(size);
  const float space = glyph_sprite(cache, fonts, renderer, GlyphKey{' ', px, font}).advance;
  float pen = x;
  for_each_word(text, [&](std::string_view word, bool first) {
    if (!first) pen += space;
    const EmoteRect emote = sprites.emote_rect(word, size, clock_ms);
    if (emote.found) {
      on_emote(emote, pen);
      // An emote moves the pen by its width plus a gap of 2 pixels: 16 wide at size 14 takes 18.
      pen += emote.width + 2;
    } else {
      on_word(word, pen);
      pen += text_advance(cache, fonts, renderer, word, px, font);
    }
  });
  return pen - x;
}

}  // namespace

bool Sprites::has_emote(std::string_view text) const {
  if (emotes.empty()) return false;
  bool found = false;
  // The walk can't be stopped early, so once a word has matched, the short circuit spares the
  // later words their lookup. A code counts here even if emote_rect can't show it.
  for_each_word(text, [&](std::string_view word, bool) { found = found || emotes.contains(word); });
  return found;
}

EmoteRect Sprites::emote_rect(std::string_view word, float size, int32_t clock_ms) const {
  const auto it = emotes.find(word);
  if (it == emotes.end() || it->second.frames.empty()) return {};
  const Emote& emote = it->second;
  // A frame lasts 100 ms and the list repeats: with three frames, clock 250 gives frame 2 and
  // clock 300 gives frame 0 again. A negative clock is held at 0, since the cast to size_t would
  // turn it into a huge index.
  const size_t frame = static_cast<size_t>(std::max(clock_ms, 0) / 100) % emote.frames.size();
  const auto& [set_name, k] = emote.frames[frame];
  const auto set = image_sets.find(set_name);
  // The frame must name a known set with a sheet, an index below its count and at least one
  // column. Otherwise the result is "not found", and the walk treats the code as an ordinary word.
  if (set == image_sets.end() || !set->second.sheet || k >= set->second.count || set->second.cols == 0) {
    return {};
  }
  const auto rect = sheet_atlas_rect(sheets, image_set_cell(set->second, k));
  if (!rect) return {};
  // Size 14 shows an emote at its set's own size times its scale. At size 21 the factor is 1.5, so
  // a 16 pixel cell becomes 24.
  const float factor = emote.scale * (size / 14.0f);
  return EmoteRect{true, static_cast<float>(set->second.w) * factor, *rect,
                   static_cast<float>(set->second.h) * factor};
}

void draw_text_with_emotes(const Sprites& sprites, const FontPair& fonts, GlyphCache& cache,
                           render::Renderer& renderer, std::string_view text, float x, float y,
                           const TextStyle& style, int32_t clock_ms) {
  if (!sprites.has_emote(text)) {
    draw_text_run(cache, fonts, renderer, text, x, y, style);
    return;
  }
  // The emote is centred in a line box of 1.22 times the text size. At size 14 that is 17.08, so a
  // 16 high emote at y 100 starts at 100.54, rounded to 101. A taller emote than the box starts
  // above y.
  const float box = 1.22f * style.size;
  walk_words(
      sprites, cache, fonts, renderer, text, x, style.size, style.font, clock_ms,
      [&](const EmoteRect& emote, float pen) {
        renderer.push_sprite(emote.rect, {0, 0, 1, 1},
                             render::QuadTransform{{std::round(pen), std::round((box - emote.height) * 0.5f + y)},
                                                   {emote.width, 0, 0, emote.height}},
                             render::ColourTransform{}, render::SpriteFilter::None);
      },
      [&](std::string_view word, float pen) { draw_text_run(cache, fonts, renderer, word, pen, y, style); });
}

float text_width_with_emotes(const Sprites& sprites, const FontPair& fonts, GlyphCache& cache,
                             render::Renderer& renderer, std::string_view text, float size, uint8_t font) {
  if (!sprites.has_emote(text)) return text_advance(cache, fonts, renderer, text, pixel_size(size), font);
  return walk_words(
      sprites, cache, fonts, renderer, text, 0, size, font, 0, [](const EmoteRect&, float) {},
      [](std::string_view, float) {});
}

TextMeasure measure_text_with_emotes(const Sprites& sprites, const FontPair& fonts, GlyphCache& cache,
                                     render::Renderer& renderer, std::string_view text, float size, uint8_t font) {
  MeasureCache& measures = cache.measures;
  // Sizes are matched by their exact bits, not by pixel size, because an emote's width follows the
  // unrounded size.
  const uint32_t size_bits = std::bit_cast<uint32_t>(size);
  auto sized = std::find_if(measures.sizes.begin(), measures.sizes.end(), [&](const MeasureCache::Sized& s) {
    return s.size_bits == size_bits && s.font == font;
  });
  if (sized != measures.sizes.end()) {
    if (const auto it = sized->texts.find(text); it != sized->texts.end()) return it->second;
  }
  const bool emote = sprites.has_emote(text);
  const TextMeasure measure{text_width_with_emotes(sprites, fonts, cache, renderer, text, size, font), emote};
  // A full cache is emptied as a whole. Clearing invalidates the iterator found above, so it goes
  // back to the end and a new table is made below.
  if (measures.entries >= MeasureCache::kMaxEntries || measures.text_bytes + text.size() > MeasureCache::kMaxTextBytes) {
    measures.sizes.clear();
    measures.entries = 0;
    measures.text_bytes = 0;
    sized = measures.sizes.end();
  }
  // A text larger than the whole byte budget wouldn't fit even in an empty cache, so it is
  // measured again on every call.
  if (text.size() > MeasureCache::kMaxTextBytes) return measure;
  if (sized == measures.sizes.end()) {
    measures.sizes.push_back({size_bits, font, {}});
    // Adding a table can move the others, so the iterator is taken after push_back.
    sized = measures.sizes.end() - 1;
  }
  // The lookup above missed, so this adds a new key and the two sums below stay in step with the
  // tables.
  sized->texts.emplace(std::string(text), measure);
  ++measures.entries;
  measures.text_bytes += text.size();
  return measure;
}

}  // namespace qlm::app
