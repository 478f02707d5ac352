// Text from outside (chat, names, speech) through the emote walk, the glyph cache and the layout,
// and font bytes through the font reader and the rasteriser. The first byte picks which.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>

#include "gfx/emote_text.hpp"
#include "render/gpu_null.hpp"
#include "render/renderer.hpp"

namespace {

using namespace qlm;

std::vector<uint8_t> read_font(const char* name) {
  std::ifstream in(std::string(QLM_SOURCE_DIR) + "/assets/fonts/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct World {
  app::FontPair fonts = app::load_fonts(read_font("DejaVuSans.ttf"), read_font("DejaVuSans-Bold.ttf")).value();
  app::Sprites sprites;
  app::GlyphCache cache;  // kept across inputs, as in the game: the atlas grows only with new glyphs
  render::Renderer renderer = render::Renderer::create(std::make_unique<render::gpu::NullDevice>(), 64, 64).value();
  World() {
    app::Sheet sheet;
    sheet.image = app::blank_image(16, 16);
    sheet.tile_w = sheet.tile_h = 16;
    sheet.tiles_per_row = 1;
    sheet.tiles = {render::SpriteRect{0, 0, 0, 16, 16}};
    sprites.sheets.push_back(std::move(sheet));
    sprites.image_sets["e"] = app::ImageSet{0, 8, 8, 2, 4};
    sprites.emotes[":a:"] = app::Emote{":a:", {{"e", 0}, {"e", 3}}, 1.5f};
    sprites.emotes[":b:"] = app::Emote{":b:", {{"e", 9}}, 1};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size == 0) return 0;
  if (data[0] == 0) {
    auto fonts = app::load_fonts(std::vector<uint8_t>(data + 1, data + size), read_font("DejaVuSans.ttf"));
    if (!fonts) return 0;
    // A fresh atlas for each font, so that glyphs of past inputs do not pile up.
    render::Renderer renderer = render::Renderer::create(std::make_unique<render::gpu::NullDevice>(), 64, 64).value();
    app::GlyphCache cache;
    for (char32_t ch : {U'A', U'g', U' ', U'\u00E9', U'\U0001F600'}) {
      app::glyph_sprite(cache, *fonts, renderer, app::GlyphKey{uint32_t(ch), 24, 0});
    }
    return 0;
  }
  const float size_px = static_cast<float>(data[0] % 40);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  app::draw_text_with_emotes(world.sprites, world.fonts, world.cache, world.renderer, text, 3, 4,
                             app::TextStyle{size_px, 0xFFFFFF, uint8_t(data[0] & 1)}, data[0] * 37);
  app::text_width_with_emotes(world.sprites, world.fonts, world.cache, world.renderer, text, size_px, 0);
  world.renderer.begin_frame();
  return 0;
}
