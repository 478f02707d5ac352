#pragma once
// Text drawn as sprites from the atlas: glyphs (a white coverage image and a black halo image)
// rasterised on first use and cached by character, whole pixel size and font; runs laid out along
// a baseline without kerning or line breaks; and the three ways of drawing a run.

#include <any>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gfx/fonts.hpp"
#include "gfx/hashing.hpp"
#include "gfx/kept_text_run.hpp"
#include "render/frame_lists.hpp"

namespace qlm::render {
struct Renderer;
}

namespace qlm::app {

struct UiCtx;

struct TextStyle {
  float size = 14;       // pixels, rounded to a whole pixel size when drawn
  uint32_t colour = 0;   // 0xRRGGBB
  uint8_t font = 0;      // 0 regular, 1 bold
};

struct GlyphKey {
  uint32_t ch = 0;  // Unicode scalar value
  uint32_t px = 0;  // whole pixel size
  uint8_t font = 0;
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct Glyph {
  bool visible = false;       // both images are in the atlas
  render::SpriteRect rect;    // coverage image
  render::SpriteRect halo;    // halo image
  float offset_x = 0;         // top-left of both images from the pen point, y down
  float offset_y = 0;
  float advance = 0;          // pixels, not rounded; the only field of an invisible glyph
};

struct GlyphPlacement {
  float x = 0;
  render::SpriteRect rect;
  render::SpriteRect halo;
  float y = 0;
};

struct GlyphKeyHash {
  uint64_t key = random_hash_key();
  size_t operator()(const GlyphKey& k) const {
    return static_cast<size_t>(hash_mix(hash_mix(key, uint64_t{k.ch} << 8 | k.font), k.px));
  }
};

// A piece of text in one colour: a run handed to the word wrap, or a piece of a wrapped row.
struct ColouredText {
  std::string text;
  uint32_t colour = 0;  // 0xRRGGBB
  bool operator==(const ColouredText&) const = default;
};
using WrappedRows = std::vector<std::vector<ColouredText>>;

// The interface's word-wrapped rows, kept by everything that decides them, so that a long text
// shown every frame is measured once. Server text chooses the keys, so the hash is keyed.
struct WrapCache {
  struct Key {
    std::vector<ColouredText> runs;
    uint32_t px = 0;
    float max_width = 0;
    float start_x = 0;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    KeyedTextHash text;
    size_t operator()(const Key& k) const;
  };
  // Past either bound the whole cache is dropped and refilled by the next frames.
  static constexpr size_t kMaxEntries = 1024;
  static constexpr size_t kMaxTextBytes = size_t{8} << 20;
  std::unordered_map<Key, WrappedRows, KeyHash> entries;
  size_t text_bytes = 0;  // of the kept keys and rows
};

// A text's width as text_width_with_emotes gives it, and whether one of its words is an emote.
struct TextMeasure {
  float width = 0;
  bool emote = false;
};

// The measures of texts drawn again and again (the chat's lines), per size and font. Server text
// chooses the keys, so the hash is keyed, and past either bound everything is dropped.
struct MeasureCache {
  struct Sized {
    uint32_t size_bits = 0;  // of the float size: emotes scale with it unrounded
    uint8_t font = 0;
    KeyedTextMap<TextMeasure> texts;
  };
  static constexpr size_t kMaxEntries = 4096;
  static constexpr size_t kMaxTextBytes = size_t{1} << 20;
  std::vector<Sized> sizes;
  size_t entries = 0;
  size_t text_bytes = 0;
};

// One run of a block drawn together: its text, its left end, the top of its line and its style.
struct PlacedRun {
  std::string_view text;
  float x = 0, y = 0;
  TextStyle style;
};

// The sprite records of blocks of runs (a line of the chat box), kept by their texts, places and
// styles, so that a block drawn again where it was pushes the same records without laying it out.
// A block kept by texts and styles alone is drawn again anywhere, moved by whole pixels from the
// pen point it was laid out at. Server text chooses the keys, so the hash is keyed; past a bound
// the least recently drawn blocks are dropped.
struct DrawnBlocks {
  struct Block {
    std::vector<render::Instance> records;
    std::vector<std::pair<uint16_t, uint32_t>> groups;  // (page group, record count), in order
    float x = 0, baseline = 0;                          // the pen point of a block kept without its place
    uint64_t used = 0;                                  // the last use, in `uses`
  };
  static constexpr size_t kMaxBlocks = 1024;
  static constexpr size_t kMaxRecords = size_t{1} << 16;
  KeyedTextMap<Block> blocks;
  size_t records = 0;
  uint64_t uses = 0;  // lookups and keeps so far
  std::string key;    // the block being looked up, reused
};

// A panel's laid-out texts, kept between frames by the panel that made them: `key` holds every
// input the layout was made from, so a frame with the same key draws the kept layout. The layout's
// type is the panel's own.
struct PanelMemo {
  std::string key;
  std::any layout;
};

// Copies of the ASCII glyphs of one size and font, indexed by character: nearly all interface
// text is ASCII, and a run then needs no hash lookup per character.
struct AsciiGlyphPage {
  uint32_t px = 0;
  uint8_t font = 0;
  std::bitset<128> filled;
  std::array<Glyph, 128> glyphs{};
};

// Grows only: every miss adds an entry, visible or not. Characters the font lacks all share the
// one missing-glyph entry of their size and font, so unknown characters cannot grow the atlas.
// The wrapped rows are kept here too: they live as long as the glyphs they were measured with.
struct GlyphCache {
  std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> glyphs;
  std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> missing;  // keyed with ch = 0

  // A new glyph costs the frame its rasterising and its upload, and server texts can bring many
  // at once. Once the frame driver opens a frame's budget (image pixels), a glyph asked for when
  // it is spent waits for a later frame: meanwhile it takes its place in the text (its advance)
  // and is not drawn, and no text drawn with it is kept. The frame's first glyph is always made.
  // Without a budget every glyph is made when asked for.
  std::optional<uint64_t> frame_pixels_left;
  uint64_t frame_pixels_spent = 0;
  size_t deferred = 0;  // glyphs this frame put off
  Glyph waiting;        // what a glyph put off stands in as: its advance alone

  void open_frame_budget(uint64_t pixels) {
    frame_pixels_left = pixels;
    frame_pixels_spent = 0;
    deferred = 0;
  }

  // One page per size and font drawn so far (a handful); entries copy `glyphs` and `missing`.
  std::vector<AsciiGlyphPage> ascii_pages;
  WrapCache wraps;
  MeasureCache measures;
  DrawnBlocks drawn;
  DrawnBlocks drawn_shadowed;              // the interface's shadowed texts
  FastTextMap<PanelMemo> panels;           // by the panel's name
  std::vector<GlyphPlacement> placements;  // reused by the drawing calls, so they allocate nothing
};

// The image pixels (coverage and halo) a frame may spend on new glyphs: a few milliseconds.
inline constexpr uint64_t kFrameGlyphPixels = uint64_t{1} << 16;

// round(size) as an unsigned count, saturating (negative and NaN give 0).
uint32_t pixel_size(float size);
// The baseline of a line whose top is y: round(y + ascent × scale).
float text_baseline(const Font& font, float y, uint32_t px);

// The cached glyph of the key, made on a miss: a reference into the cache's maps, whose entries
// never move; a glyph put off by the frame's budget gives `waiting`, until the next call.
const Glyph& glyph_sprite(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer, GlyphKey key);

// One placement per visible glyph, in text order.
std::vector<GlyphPlacement> layout_text_run(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer,
                                            std::string_view text, float x, float baseline, uint32_t px,
                                            uint8_t font);
// The sum of the glyph advances of the text (0 for an empty text).
float text_advance(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer, std::string_view text,
                   uint32_t px, uint8_t font);

// x is the run's left end, y the top of the line; every halo of the run goes under every glyph.
void draw_text_run(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer, std::string_view text,
                   float x, float y, const TextStyle& style);
// draw_text_run, from the records kept in `kept` when there are any, else keeping them there.
void draw_text_run_kept(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer,
                        std::string_view text, float x, float y, const TextStyle& style, KeptTextRun& kept);
// The sprite records pushed since the list held `first` records in `first_batch` batches, with
// their page groups; false when triangles came between them (glyphs alone are kept).
bool records_since(const render::Renderer& renderer, size_t first, size_t first_batch,
                   std::vector<render::Instance>& records, std::vector<std::pair<uint16_t, uint32_t>>& groups);
// draw_text_run of each run in order; a block drawn before at the same places and sizes on this
// renderer's pages pushes the records those calls made then.
void draw_text_block(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer,
                     std::span<const PlacedRun> runs);
// As draw_text_run with x the run's horizontal centre.
void draw_text_centered(GlyphCache& cache, const FontPair& fonts, render::Renderer& renderer,
                        std::string_view text, float x, float y, const TextStyle& style);
// Interface text: no halo; light colours (luminance above 0.45) get a drop shadow.
void draw_shadowed_text(UiCtx& ui, std::string_view text, float x, float y, float size, uint8_t font,
                        uint32_t colour);

}  // namespace qlm::app
