// Fixed-seed random inputs through the readers of outside text and font bytes: chat-like text
// (spaces, emote codes, invalid UTF-8) through the emote walk and the layout, and damaged font
// files through the font reader and the rasteriser. Nothing may crash, and the measured width
// must match what the drawing did.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "gfx/emote_text.hpp"
#include "gfx/test_support.hpp"
#include "render/null_renderer_fixture.hpp"
#include "gfx/test_fonts.hpp"

namespace qlm::app {
namespace {

using testing::read_font;

TEST(RandomInput, ChatTextThroughTheEmoteWalk) {
  const FontPair fonts = load_fonts(read_font("DejaVuSans.ttf"), read_font("DejaVuSans-Bold.ttf")).value();
  render::testing::NullRenderer renderer;
  Sprites sprites;
  Sheet sheet;
  sheet.image = testing::solid(16, 16, 0xFFFFFF);
  sheet.tile_w = sheet.tile_h = 16;
  sheet.tiles_per_row = 1;
  sheet.tiles = {render::SpriteRect{0, 0, 0, 16, 16}};
  sprites.sheets.push_back(std::move(sheet));
  sprites.image_sets["e"] = ImageSet{0, 8, 8, 2, 4};
  sprites.emotes[":a:"] = Emote{":a:", {{"e", 0}, {"e", 3}}, 1.5f};
  sprites.emotes[":b:"] = Emote{":b:", {{"e", 9}}, 1};
  GlyphCache cache;

  std::mt19937 random(20261215);
  const std::vector<std::string> pieces{" ", "  ", ":a:", ":b:", "x", "\xC3\xA9", "\xFF", "\xE2\x82", "\xF0\x9F\x98\x80",
                                        "\n", ":a:!", "hello"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution(0, 12)(random);
    for (int i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
    const float size = std::uniform_real_distribution<float>(-2, 40)(random);
    renderer->begin_frame();
    draw_text_with_emotes(sprites, fonts, cache, *renderer, text, 0, 0, TextStyle{size, 0xFFFFFF, 0}, 0);
    const float width = text_width_with_emotes(sprites, fonts, cache, *renderer, text, size, 0);
    EXPECT_TRUE(std::isfinite(width)) << text;
    EXPECT_GE(width, 0) << text;
    EXPECT_LE(renderer->instances.size(), 2 * text.size()) << text;
    // The drawing pen ends where the measure says: an emote drawn after the text, one space on,
    // lands there (the emote is the run's last instance, at its rounded pen).
    renderer->begin_frame();
    draw_text_with_emotes(sprites, fonts, cache, *renderer, text + " :a:", 0, 0, TextStyle{size, 0xFFFFFF, 0}, 0);
    ASSERT_FALSE(renderer->instances.empty()) << text;
    const float space = text_width_with_emotes(sprites, fonts, cache, *renderer, " ", size, 0);
    EXPECT_NEAR(renderer->instances.back().origin[0], width + space, 0.501f) << text;
  }
  // Unknown characters share one glyph per size and font, however many there were.
  EXPECT_LE(cache.missing.size(), 42u);
}

TEST(RandomInput, DamagedFontFiles) {
  const std::vector<uint8_t> original = read_font("DejaVuSans.ttf");
  std::mt19937 random(99);
  render::testing::NullRenderer renderer;
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> bytes = original;
    if (round % 4 == 0) bytes.resize(random() % 2000);
    const int flips = std::uniform_int_distribution(1, 200)(random);
    for (int i = 0; i < flips && !bytes.empty(); ++i) bytes[random() % bytes.size()] = uint8_t(random());
    auto fonts = load_fonts(std::move(bytes), original);
    if (!fonts) {
      EXPECT_EQ(fonts.error().text, "InvalidFont");
      continue;
    }
    GlyphCache cache;
    for (char32_t ch : {U'A', U'g', U'@', U'\u00E9', U'\u4E2D'}) {
      const Glyph glyph = glyph_sprite(cache, *fonts, *renderer, GlyphKey{uint32_t(ch), 18, 0});
      EXPECT_FALSE(std::isnan(glyph.advance));
    }
  }
}

}  // namespace
}  // namespace qlm::app
