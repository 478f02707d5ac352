#pragma once
// Text runs whose space-separated words may be emote codes: such a word is drawn as the emote's
// current frame, scaled to the text size and centred on the line; other words are plain text.

#include <cstdint>
#include <string_view>

#include "gfx/sprites.hpp"
#include "gfx/text.hpp"

namespace qlm::app {

// x is the run's left end, y the top of the line; clock_ms animates the emotes.
void draw_text_with_emotes(const Sprites& sprites, const FontPair& fonts, GlyphCache& cache,
                           render::Renderer& renderer, std::string_view text, float x, float y,
                           const TextStyle& style, int32_t clock_ms);

// The distance the drawing pen travels, with emotes measured at clock 0.
float text_width_with_emotes(const Sprites& sprites, const FontPair& fonts, GlyphCache& cache,
                             render::Renderer& renderer, std::string_view text, float size, uint8_t font);

// text_width_with_emotes and whether a word is an emote, kept in the cache for the next call.
// The cache answers for the one Sprites it is used with (the graphics state's).
TextMeasure measure_text_with_emotes(const Sprites& sprites, const FontPair& fonts, GlyphCache& cache,
                                     render::Renderer& renderer, std::string_view text, float size, uint8_t font);

}  // namespace qlm::app
