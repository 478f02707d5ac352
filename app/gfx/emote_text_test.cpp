/*
 * Checks how emote codes are recognised, animated, drawn and measured, on a null renderer whose
 * instance list shows what was drawn. The fixture builds one working emote and three broken ones
 * by hand, with real fonts for the glyph widths. Expected positions are put together from the same
 * advances that the code uses, so they don't depend on fixed glyph sizes.
 */
#include "gfx/emote_text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "gfx/test_support.hpp"
#include "render/null_renderer_fixture.hpp"
#include "gfx/test_fonts.hpp"

namespace qlm::app {
namespace {

using testing::read_font;

// A 64 × 16 sheet in one tile at (0, 100) of page 1: 16 × 16 cells, four in a row.
class EmoteText : public ::testing::Test {
 protected:
  // ":cat:" has three good frames. The others each fail one check of emote_rect: ":gone:" asks for
  // cell 9 of a set of 4, ":none:" has no frames, and ":flat:" uses a set with 0 columns.
  EmoteText() : fonts(load_fonts(read_font("DejaVuSans.ttf"), read_font("DejaVuSans-Bold.ttf")).value()) {
    Sheet sheet;
    sheet.image = testing::solid(64, 16, 0xFFFFFF);
    sheet.tile_w = sheet.tile_h = 4080;
    sheet.tiles_per_row = 1;
    sheet.tiles = {render::SpriteRect{1, 0, 100, 64, 16}};
    sprites.sheets.push_back(std::move(sheet));
    sprites.image_sets["emotes"] = ImageSet{0, 16, 16, 4, 4};
    sprites.emotes[":cat:"] = Emote{":cat:", {{"emotes", 0}, {"emotes", 1}, {"emotes", 2}}, 1};
    sprites.emotes[":gone:"] = Emote{":gone:", {{"emotes", 9}}, 1};
    sprites.emotes[":none:"] = Emote{":none:", {}, 1};
    sprites.image_sets["nocols"] = ImageSet{0, 16, 16, 0, 4};
    sprites.emotes[":flat:"] = Emote{":flat:", {{"nocols", 1}}, 1};
  }
  float advance(std::string_view text, uint32_t px) { return text_advance(glyphs, fonts, *renderer, text, px, 0); }

  FontPair fonts;
  Sprites sprites;
  GlyphCache glyphs;
  render::testing::NullRenderer renderer;
};

// A code must fill the whole space-separated word and match in case; punctuation stuck to it makes
// it plain text.
TEST_F(EmoteText, OnlyWholeWordsAreEmotes) {
  EXPECT_TRUE(sprites.has_emote("hello :cat:"));
  EXPECT_TRUE(sprites.has_emote(":cat:"));
  EXPECT_FALSE(sprites.has_emote(":cat:!"));
  EXPECT_FALSE(sprites.has_emote("a:cat:b"));
  EXPECT_FALSE(sprites.has_emote(":CAT:"));
  EXPECT_FALSE(Sprites{}.has_emote(":cat:"));
}

TEST_F(EmoteText, FramesAdvanceEvery100Milliseconds) {
  struct Case {
    int32_t clock;
    uint16_t x;
  };
  // Cells are 16 wide, so x is the frame times 16: 250 ms is frame 2 at 32, 300 ms wraps to frame
  // 0, and 199 ms is still frame 1 at 16. The negative clock stays on frame 0.
  for (const Case c : {Case{250, 32}, Case{300, 0}, Case{-50, 0}, Case{199, 16}}) {
    const EmoteRect rect = sprites.emote_rect(":cat:", 14, c.clock);
    ASSERT_TRUE(rect.found);
    EXPECT_EQ(rect.rect, (render::SpriteRect{1, c.x, 100, 16, 16})) << c.clock;
  }
  EXPECT_FALSE(sprites.emote_rect(":gone:", 14, 0).found);
  EXPECT_FALSE(sprites.emote_rect(":none:", 14, 0).found);
  EXPECT_FALSE(sprites.emote_rect(":flat:", 14, 0).found);  // a set without columns
  // 21 / 14 is 1.5, and 16 × 1.5 is 24.
  const EmoteRect big = sprites.emote_rect(":cat:", 21, 0);
  EXPECT_EQ(big.width, 24);
  EXPECT_EQ(big.height, 24);
}

TEST_F(EmoteText, TextWithoutEmotesIsAPlainRun) {
  const TextStyle style{14, 0xFFFFFF, 0};
  // The double space and the fractional x would show a difference in pen position if this text
  // were walked word by word with other rounding.
  draw_text_with_emotes(sprites, fonts, glyphs, *renderer, "two  spaces :CAT:", 3.6f, 10, style, 0);
  // A copy, because the list is refilled after begin_frame.
  const std::vector<render::Instance> with_emote_path = renderer->instances;
  renderer->begin_frame();
  draw_text_run(glyphs, fonts, *renderer, "two  spaces :CAT:", 3.6f, 10, style);
  ASSERT_EQ(renderer->instances.size(), with_emote_path.size());
  for (size_t i = 0; i < with_emote_path.size(); ++i) EXPECT_EQ(renderer->instances[i].origin, with_emote_path[i].origin);
}

TEST_F(EmoteText, KeptMeasuresAnswerPerTextSizeAndFont) {
  // ":gone:" is a known code that can't be shown: its emote flag is true while its width is that
  // of the plain word. The sizes 14 and 14.4 lie close together but must keep separate entries.
  for (const std::string_view text : {"plain words", "a :cat: here", ":gone:"}) {
    for (const float size : {14.0f, 14.4f, 20.0f}) {
      for (uint8_t font : {0, 1}) {
        for (int pass = 0; pass < 2; ++pass) {  // made, then kept
          const TextMeasure m = measure_text_with_emotes(sprites, fonts, glyphs, *renderer, text, size, font);
          EXPECT_EQ(m.width, text_width_with_emotes(sprites, fonts, glyphs, *renderer, text, size, font)) << text;
          EXPECT_EQ(m.emote, sprites.has_emote(text)) << text;
        }
      }
    }
  }
}

TEST_F(EmoteText, AnEmoteIsDrawnCentredOnTheLineAndMovesThePen) {
  const TextStyle style{14, 0xFFFFFF, 0};
  draw_text_with_emotes(sprites, fonts, glyphs, *renderer, "hi :cat: yo", 10, 100, style, 0);
  const auto& list = renderer->instances;
  // "hi": two halos and two glyphs; the emote; "yo": four more.
  ASSERT_EQ(list.size(), 9u);
  // Spaces add no instances, so the emote follows directly on the four of "hi".
  const render::Instance& emote = list[4];
  const float space = glyph_sprite(glyphs, fonts, *renderer, GlyphKey{' ', 14, 0}).advance;
  const float pen = 10 + advance("hi", 14) + space;
  EXPECT_EQ(emote.origin, (std::array<float, 2>{std::round(pen), 101}));  // round(100.54)
  EXPECT_EQ(emote.axes, (std::array<float, 4>{16, 0, 0, 16}));

  const float width = text_width_with_emotes(sprites, fonts, glyphs, *renderer, "hi :cat: yo", 14, 0);
  // The emote takes 18: its 16 pixels and the gap of 2. The spaces on both sides are added as
  // well.
  EXPECT_FLOAT_EQ(width, advance("hi", 14) + space + 18 + space + advance("yo", 14));
  // Codes that cannot be shown are measured as words.
  EXPECT_FLOAT_EQ(text_width_with_emotes(sprites, fonts, glyphs, *renderer, ":gone: :cat:", 14, 0),
                  advance(":gone:", 14) + space + 18);
  EXPECT_FLOAT_EQ(text_width_with_emotes(sprites, fonts, glyphs, *renderer, "a  b", 14, 0), advance("a  b", 14));
}

}  // namespace
}  // namespace qlm::app
