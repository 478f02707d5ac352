/*
 * Pins down text drawing from font loading to finished sprite records, on a null device that keeps
 * what was uploaded to it. Tests in the fixture share one glyph cache and renderer within a test,
 * so earlier draws decide whether later ones hit the cache. Most of them draw once, read the
 * renderer's instance list, and compare it with values worked out from the font or with a second
 * drawing. begin_frame empties that list, so it has to come between two drawings that are
 * compared. Kept blocks are checked by comparing their replayed records byte for byte with a fresh
 * layout.
 */
#include "gfx/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "data/definitions.hpp"
#include "gfx/redraw.hpp"
#include "gfx/ui.hpp"
#include "render/null_renderer_fixture.hpp"
#include "gfx/test_fonts.hpp"

namespace qlm::app {
namespace {

using testing::read_font;

// Loaded on the first call and shared by the tests, since parsing the files is independent of any
// cache. Index 0 is the regular font and 1 the bold one, matching the font numbers in styles and
// keys. A file that fails to load makes value() throw in whichever test asks first.
const FontPair& dejavu() {
  static const FontPair fonts = load_fonts(read_font("DejaVuSans.ttf"), read_font("DejaVuSans-Bold.ttf")).value();
  return fonts;
}

// The test framework builds a new fixture for each test, so every test starts with an empty cache
// and no budget opened: glyphs are made as soon as they are asked for unless a test opens one.
class Text : public ::testing::Test {
 protected:
  // Must be set before the first glyph is made, as upload_of reads the bytes back from the
  // recorded writes.
  Text() { renderer.device->keep_texture_bytes = true; }
  render::Renderer& r() { return *renderer; }
  // Returns a copy, so a test can hold several glyphs at once even though a put-off glyph's
  // reference lasts only until the next call.
  Glyph glyph(char32_t ch, uint32_t px, uint8_t font = 0) {
    return glyph_sprite(cache, dejavu(), r(), GlyphKey{uint32_t(ch), px, font});
  }
  // The context works on the fixture's own cache, so tests can draw through it and then inspect or
  // clear `cache`.
  UiCtx ui() { return UiCtx{r(), sprites, definitions, redraw, dejavu(), cache}; }

  render::testing::NullRenderer renderer;
  GlyphCache cache;
  Sprites sprites;
  data::Definitions definitions;
  RedrawCache redraw;
};

// The premultiplied bytes that the atlas received for a glyph image.
const render::gpu::NullDevice::TextureWrite& upload_of(const render::gpu::NullDevice& device,
                                                       render::SpriteRect rect) {
  // An upload is found by its exact place and size in the atlas; the coverage and halo images of
  // one glyph have equal sizes and are told apart by their place.
  for (const auto& write : device.texture_writes) {
    if (write.x == rect.x && write.y == rect.y && write.w == rect.w && write.h == rect.h) return write;
  }
  throw std::runtime_error("no upload");
}

TEST(LoadFonts, BytesThatAreNoFontAreInvalidFontAfterTheFilesName) {
  auto fonts = load_fonts(read_font("DejaVuSans.ttf"), {1, 2, 3});
  ASSERT_FALSE(fonts);
  EXPECT_EQ(fonts.error().text, "InvalidFont");
  // The damaged file may be either one: here the regular font is empty while the bold one is good.
  EXPECT_FALSE(load_fonts({}, read_font("DejaVuSans.ttf")));
  // With the files' names, the error says which file is damaged.
  auto named = load_fonts(read_font("DejaVuSans.ttf"), {1, 2, 3}, "fonts/regular.ttf", "fonts/bold.ttf");
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().text, "fonts/bold.ttf: InvalidFont");
}

TEST(PixelSize, RoundsHalfAwayAndSaturates) {
  EXPECT_EQ(pixel_size(13.5f), 14u);
  EXPECT_EQ(pixel_size(12.49f), 12u);
  EXPECT_EQ(pixel_size(-3), 0u);
  EXPECT_EQ(pixel_size(NAN), 0u);
  // 1e20 is beyond 32 bits, so the result stops at the largest count, 2^32 - 1.
  EXPECT_EQ(pixel_size(1e20f), 4294967295u);
}

TEST_F(Text, AGlyphIsItsOutlineBoxPaddedByThreeWithAHaloOfTheBlurredCoverage) {
  const Font& font = dejavu()[0];
  const uint32_t id = font.glyph_id('A');
  const double k = font_scale(font, 20);
  const OutlineBox box = font.outline_box(id).value();
  const Glyph g = glyph('A', 20);
  ASSERT_TRUE(g.visible);
  // Font outlines have y pointing up and the screen has it pointing down, so the top edge comes
  // from the negated y_max. Floor here and ceil below grow the box outward to whole pixels, so no
  // partly covered pixel is cut off.
  const double left = std::floor(box.x_min * k), top = std::floor(-(box.y_max * k));
  // The 6 is the padding of three pixels on both sides; the offsets below move by 3 only, for the
  // left and top side.
  EXPECT_EQ(g.rect.w, std::ceil(box.x_max * k) - left + 6);
  EXPECT_EQ(g.rect.h, std::ceil(-(box.y_min * k)) - top + 6);
  EXPECT_EQ(g.offset_x, left - 3);
  EXPECT_EQ(g.offset_y, top - 3);
  EXPECT_FLOAT_EQ(g.advance, float(k * font.advance(id)));
  EXPECT_EQ(g.halo.w, g.rect.w);

  // Coverage is white (premultiplied: every channel equals alpha); the halo is black and spreads
  // the coverage's 3 × 3 mean, doubled.
  const auto& cov = upload_of(*renderer.device, g.rect);
  const auto& halo = upload_of(*renderer.device, g.halo);
  const auto at = [](const auto& w, uint32_t x, uint32_t y, int c) {
    return std::to_integer<int>(w.bytes[(size_t{y} * w.w + x) * 4 + c]);
  };
  int visible = 0;
  for (uint32_t y = 0; y < g.rect.h; ++y) {
    for (uint32_t x = 0; x < g.rect.w; ++x) {
      const int a = at(cov, x, y, 3);
      EXPECT_EQ(at(cov, x, y, 0), a);
      // The padding holds no coverage in its three outer pixels, which leaves the halo room to
      // spread past the outline.
      if (x < 3 || y < 3 || x >= g.rect.w - 3u || y >= g.rect.h - 3u) {
        EXPECT_EQ(a, 0);
      }
      visible += a > 0;
      double sum = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int xx = int(x) + dx, yy = int(y) + dy;
          // Neighbours outside the image count as zero, yet the sum is still divided by nine.
          if (xx >= 0 && yy >= 0 && xx < g.rect.w && yy < g.rect.h) sum += at(cov, xx, yy, 3) / 255.0;
        }
      }
      // With three of the nine neighbours fully covered the halo is 3 / 9 × 2 = 0.667, or 170;
      // from five on it passes 1 and is held at 255. The tolerance of 2 allows for coverage read
      // back as whole bytes, already rounded once.
      EXPECT_NEAR(at(halo, x, y, 3), std::round(std::min(sum / 9 * 2, 1.0) * 255), 2.0) << x << "," << y;
      EXPECT_EQ(at(halo, x, y, 0), 0);
    }
  }
  // Without this a blank image would satisfy every comparison above.
  EXPECT_GT(visible, 20);
}

TEST_F(Text, GlyphsAreCachedPerCharacterSizeAndFontAndMissingOnesShareOne) {
  glyph('a', 12);
  glyph('a', 13);
  glyph('a', 12, 1);
  glyph('a', 13, 1);
  // A repeat of the first key, so five requests leave four entries.
  glyph('a', 12);
  EXPECT_EQ(cache.glyphs.size(), 4u);

  // Two characters the font lacks: the second must reuse the first one's image, with no new upload
  // and no entry in `glyphs`.
  const Glyph first = glyph(0x10FFFD, 12);
  const size_t uploads = renderer.device->texture_writes.size();
  const Glyph second = glyph(0xE0FFF, 12);
  EXPECT_EQ(first.rect, second.rect);
  EXPECT_EQ(renderer.device->texture_writes.size(), uploads);
  EXPECT_EQ(cache.missing.size(), 1u);
  EXPECT_EQ(cache.glyphs.size(), 4u);

  // A space has an advance and no images.
  const Glyph space = glyph(' ', 12);
  EXPECT_FALSE(space.visible);
  EXPECT_GT(space.advance, 0);
}

TEST_F(Text, AnOversizedGlyphStaysInvisibleWithItsAdvance) {
  // Far too large for the atlas, but the advance must survive so that text around the glyph keeps
  // its place.
  const Glyph g = glyph('W', 5000);
  EXPECT_FALSE(g.visible);
  EXPECT_GT(g.advance, 3000);
}

TEST_F(Text, RunPlacementsFollowThePen) {
  const float baseline = 50;
  const auto ab = layout_text_run(cache, dejavu(), r(), "ab", 10.4f, baseline, 16, 0);
  const auto a_b = layout_text_run(cache, dejavu(), r(), "a b", 10.4f, baseline, 16, 0);
  ASSERT_EQ(ab.size(), 2u);
  ASSERT_EQ(a_b.size(), 2u);
  const Glyph a = glyph('a', 16), b = glyph('b', 16), space = glyph(' ', 16);
  // The pen starts at round(10.4) = 10. Advances then add up unrounded and only each glyph's final
  // x is rounded, so rounding errors don't build up along the run.
  EXPECT_EQ(ab[0].x, std::round(10.0f + a.offset_x));
  EXPECT_EQ(ab[0].y, baseline + a.offset_y);
  EXPECT_EQ(ab[1].x, std::round(10.0f + a.advance + b.offset_x));
  // The space leaves no placement of its own, which is why "a b" has two, but its advance still
  // moves the pen.
  EXPECT_EQ(a_b[1].x, std::round(10.0f + a.advance + space.advance + b.offset_x));
  EXPECT_EQ(a_b[1].rect, b.rect);
  EXPECT_TRUE(layout_text_run(cache, dejavu(), r(), "", 0, 0, 16, 0).empty());
}

TEST_F(Text, ARunDrawsEveryHaloBeforeEveryGlyph) {
  const TextStyle style{16, 0xFF8000, 0};
  draw_text_run(cache, dejavu(), r(), "Hi!", 5, 7, style);
  const auto& list = r().instances;
  ASSERT_EQ(list.size(), 6u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i].mul, (std::array<float, 4>{1, 1, 1, 1}));  // halos keep black
    // The colour 0xFF8000 splits into 255, 128 and 0, each divided by 255. Coverage is white, so
    // multiplying by this gives the text colour.
    EXPECT_EQ(list[i + 3].mul, (std::array<float, 4>{1, 128 / 255.0f, 0, 1}));
    EXPECT_EQ(list[i].origin, list[i + 3].origin);
  }
  const float baseline = text_baseline(dejavu()[0], 7, 16);
  EXPECT_EQ(baseline, std::round(7 + dejavu()[0].ascent() * font_scale(dejavu()[0], 16)));
  EXPECT_EQ(list[3].origin[1], baseline + glyph('H', 16).offset_y);

  r().begin_frame();
  draw_text_run(cache, dejavu(), r(), "", 5, 7, style);
  EXPECT_TRUE(r().instances.empty());
}

TEST_F(Text, RunsMeasureWhatTheirGlyphsAdvanceAtEverySizeInBothFontsPastTheIndexedPages) {
  // ASCII comes from a page per size and font, other characters from the maps; sizes beyond the
  // pages' number go through the maps alone.
  const std::string text = "Aé b\xC3";  // an accented letter and a broken sequence
  for (uint32_t px = 6; px < 90; ++px) {
    for (uint8_t font : {0, 1}) {
      // Added in text order, because the comparison is exact and float sums depend on their order.
      // The lone byte 0xC3 at the end starts a sequence that never finishes and counts as one
      // U+FFFD.
      const float expected = glyph('A', px, font).advance + glyph(U'é', px, font).advance +
                             glyph(' ', px, font).advance + glyph('b', px, font).advance +
                             glyph(0xFFFD, px, font).advance;
      EXPECT_EQ(text_advance(cache, dejavu(), r(), text, px, font), expected) << px << " px, font " << int(font);
    }
  }
}

// The sprite records of the current frame, as bytes.
std::string records_of(const render::Renderer& renderer) {
  // Comparing raw bytes catches a difference in any field of a record, including ones no test
  // names.
  return {reinterpret_cast<const char*>(renderer.instances.data()),
          renderer.instances.size() * sizeof(render::Instance)};
}

TEST_F(Text, AKeptBlockPushesWhatItsRunsDrawAndMovesWithThem) {
  const auto draw_runs = [&](std::span<const PlacedRun> runs) {
    r().begin_frame();
    for (const PlacedRun& run : runs) draw_text_run(cache, dejavu(), r(), run.text, run.x, run.y, run.style);
    return records_of(r());
  };
  const auto draw_block = [&](std::span<const PlacedRun> runs) {
    r().begin_frame();
    // Also puts the block's records at index 1 rather than 0, so a replay has to append to the
    // list; the rectangle's record is cut off again before comparing.
    r().fill_rect(0, 0, 4, 4, 0xFF0000, 1);  // a sprite before the block, whose batch it joins
    draw_text_block(cache, dejavu(), r(), runs);
    return records_of(r()).substr(sizeof(render::Instance));
  };
  std::vector<PlacedRun> runs{{"<Bob> ", 18, 40, {14, 0x00FF00, 0}}, {"hello there", 60.5f, 40, {14, 0xFFFFFF, 0}}};
  const std::string plain = draw_runs(runs);
  EXPECT_EQ(draw_block(runs), plain);
  EXPECT_EQ(draw_block(runs), plain) << "drawn again from the kept records";
  EXPECT_EQ(r().batches.size(), 1u);
  // Every field of the key matters: place, size, colour, font and text.
  for (auto change : std::initializer_list<void (*)(PlacedRun&)>{
           [](PlacedRun& p) { p.y += 18; }, [](PlacedRun& p) { p.x += 0.25f; },
           [](PlacedRun& p) { p.style.size = 15; }, [](PlacedRun& p) { p.style.colour = 0xFF0000; },
           [](PlacedRun& p) { p.style.font = 1; }, [](PlacedRun& p) { p.text = "hello thera"; }}) {
    // Only the second run changes, so a key that covered just the first run would replay the old
    // block here.
    std::vector<PlacedRun> moved = runs;
    change(moved[1]);
    EXPECT_EQ(draw_block(moved), draw_runs(moved));
  }
}

TEST_F(Text, CentredRunsStartHalfTheirWidthToTheLeft) {
  draw_text_centered(cache, dejavu(), r(), "ab", 100, 0, TextStyle{16, 0, 0});
  const float width = glyph('a', 16).advance + glyph('b', 16).advance;
  // Two halos come first, so index 2 is the coverage image of 'a'. Rounding happens twice: once
  // for the run's start, once for the glyph.
  EXPECT_EQ(r().instances[2].origin[0], std::round(std::round(100 - width * 0.5f) + glyph('a', 16).offset_x));
}

TEST_F(Text, LightInterfaceTextGetsADropShadowDarkTextNone) {
  struct Case {
    uint32_t colour;
    float size;
    size_t sprites;
    float drop;
  };
  // The greys sit on both sides of the 0.45 limit: 0x73 is 115 / 255 = 0.451 and gets a shadow,
  // 0x72 is 114 / 255 = 0.447 and gets none. The sizes show the drop growing from 1 to 2 pixels
  // between 20 and 21, and still 1 at size 7.
  const Case cases[] = {{0x737373, 20, 2, 1}, {0x727272, 20, 1, 0}, {0xFFFFFF, 21, 2, 2}, {0xFFFFFF, 7, 2, 1}};
  for (const Case& c : cases) {
    r().begin_frame();
    UiCtx context = ui();
    draw_shadowed_text(context, "x", 3, 4, c.size, 0, c.colour);
    const auto& list = r().instances;
    ASSERT_EQ(list.size(), c.sprites) << std::hex << c.colour;
    if (c.sprites == 2) {
      // The shadow is pushed first so that it lies under the text.
      EXPECT_EQ(list[0].mul, (std::array<float, 4>{0, 0, 0, 0.55f}));
      EXPECT_EQ(list[0].origin[1] - list[1].origin[1], c.drop);
      EXPECT_EQ(list[0].uv, list[1].uv);  // the coverage image, not the halo
    }
  }
}

TEST_F(Text, InterfaceTextDrawnAgainPushesWhatItDrewFirst) {
  struct Shown {
    std::string text;
    float x, y, size;
    uint8_t font;
    uint32_t colour;
  };
  const auto draw = [&](const Shown& t, bool fresh) {
    // Dropping the kept blocks forces a new layout, while the glyphs stay cached and keep their
    // atlas places, so the records remain comparable.
    if (fresh) cache.drawn_shadowed = {};
    r().begin_frame();
    r().fill_rect(0, 0, 4, 4, 0xFF0000, 1);  // a sprite before the text, whose batch it joins
    UiCtx context = ui();
    draw_shadowed_text(context, t.text, t.x, t.y, t.size, t.font, t.colour);
    // The batch count is appended so that a replay splitting the batch differently also fails.
    return records_of(r()) + std::to_string(r().batches.size());
  };
  const Shown first{"Vitality 12", 20.5f, 30, 14, 0, 0xFFFFFF};
  const std::string drawn = draw(first, true);
  EXPECT_EQ(draw(first, false), drawn);
  // Every field of the key matters: place, size, font, colour (with or without a shadow) and text.
  for (auto change : std::initializer_list<void (*)(Shown&)>{
           [](Shown& t) { t.x += 1; }, [](Shown& t) { t.y += 18; }, [](Shown& t) { t.size = 15; },
           [](Shown& t) { t.font = 1; }, [](Shown& t) { t.colour = 0x202020; },
           [](Shown& t) { t.text = "Vitality 13"; }}) {
    Shown changed = first;
    change(changed);
    const std::string kept = draw(changed, false);
    EXPECT_EQ(kept, draw(changed, true));
    // Shows that the change is visible in the records at all; otherwise the equality above would
    // prove nothing.
    EXPECT_NE(kept, drawn);
  }
}

TEST_F(Text, InterfaceTextThatMovesKeepsOneBlockAndDrawsAsLaidOutAfresh) {
  const auto draw = [&](float x, float y, bool fresh) {
    if (fresh) cache.drawn_shadowed = {};
    r().begin_frame();
    UiCtx context = ui();
    draw_shadowed_text(context, "Brin (level 12)", x, y, 14, 0, 0xFFFFFF);
    return records_of(r());
  };
  draw(0, 0, true);
  // A text following the pointer, across half pixels and off the left and top edges.
  for (const auto& [x, y] : {std::pair{10.0f, 20.0f}, {10.5f, 20.5f}, {-3.25f, -7.5f}, {1911.5f, 1070.49f}}) {
    // Stored before the fresh drawing below, which clears the cache. That drawing also leaves a
    // block laid out at this place, so the next position is reached by moving from here.
    const std::string moved = draw(x, y, false);
    EXPECT_EQ(cache.drawn_shadowed.blocks.size(), 1u);
    EXPECT_EQ(moved, draw(x, y, true)) << x << ", " << y;
  }
}

TEST_F(Text, AFullInterfaceTextCacheKeepsWhatIsDrawnAgainAndAgain) {
  UiCtx context = ui();
  const auto draw = [&](const std::string& text) {
    draw_shadowed_text(context, text, 5, 5, 14, 0, 0xFFFFFF);
  };
  // Three times the bound in one-off texts, with one text drawn every round so that it is never
  // the least recently used.
  for (size_t i = 0; i < DrawnBlocks::kMaxBlocks * 3; ++i) {
    r().begin_frame();
    draw("Always shown");
    draw("once " + std::to_string(i));
  }
  const size_t blocks = cache.drawn_shadowed.blocks.size();
  EXPECT_LE(blocks, DrawnBlocks::kMaxBlocks);
  EXPECT_GT(blocks, DrawnBlocks::kMaxBlocks / 2);  // room is made a few at a time, not all at once
  draw("Always shown");
  // An unchanged count means the text was found: a miss would have added a block.
  EXPECT_EQ(cache.drawn_shadowed.blocks.size(), blocks);  // still kept
}

// A frame past its glyph budget leaves the new glyphs for later frames: the text keeps its width,
// draws what is made, and is kept as drawn only once whole.
TEST_F(Text, AFrameMakesNewGlyphsUpToItsBudgetAndTheRestWaitUndrawnInTheirPlace) {
  const std::string text = "Flood of new glyphs: \u00e9\u00e8\u00ea";
  const auto draw = [&](render::Renderer& on, GlyphCache& glyphs) {
    on.begin_frame();
    UiCtx context{on, sprites, definitions, redraw, dejavu(), glyphs};
    draw_shadowed_text(context, text, 10, 20, 14, 0, 0xFFFFFF);
    return records_of(on);
  };
  // A second renderer and cache with no budget give the complete result to compare with, without
  // making glyphs in the cache under test.
  render::testing::NullRenderer unbudgeted;
  GlyphCache all_at_once;
  const std::string whole = draw(*unbudgeted, all_at_once);
  const float width = text_advance(all_at_once, dejavu(), *unbudgeted, text, 14, 0);

  size_t frames = 0;
  std::string drawn;
  do {
    // The first new glyph overspends a budget of one pixel and is made all the same; the others
    // are put off. Opening the budget again also resets `deferred`, which the loop reads.
    cache.open_frame_budget(1);  // one new glyph a frame
    drawn = draw(r(), cache);
    // Asked in the same frame, while glyphs are still missing: those put off must already count
    // with their true advance.
    EXPECT_EQ(text_advance(cache, dejavu(), r(), text, 14, 0), width) << "frame " << frames;
    if (cache.deferred > 0) {
      EXPECT_LT(drawn.size(), whole.size()) << "frame " << frames;
    }
    ++frames;
  } while (cache.deferred > 0 && frames < text.size());
  // Ensures the glyphs really were spread over frames. The loop's own limit is the text's 27
  // bytes, more than its 18 different characters, so it ends even if glyphs never stop being put
  // off.
  EXPECT_GT(frames, 5u);
  EXPECT_EQ(drawn, whole);
  cache.open_frame_budget(1);
  // The last frame put nothing off, so its block could be kept; a block kept from an earlier,
  // partial frame would come out short here.
  EXPECT_EQ(draw(r(), cache), whole) << "the kept records are the whole text's";
}

TEST_F(Text, InterfaceWidthsMeasureTheRegularFont) {
  UiCtx context = ui();
  EXPECT_EQ(context.text_width("", 14), 0);
  EXPECT_EQ(context.text_width("Wide", 14), text_advance(cache, dejavu(), r(), "Wide", 14, 0));
  // The two fonts must differ in width for the line above to tell which one was measured.
  EXPECT_NE(context.text_width("Wide", 14), text_advance(cache, dejavu(), r(), "Wide", 14, 1));
}

}  // namespace
}  // namespace qlm::app
