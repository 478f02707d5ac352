// One frame of every interface primitive, drawn by OpenGL on a real window (run under xvfb-run),
// saved as gfx_frame.png in the build folder for a person to look at, and checked at a few pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gfx/emote_text.hpp"
#include "gfx/redraw.hpp"
#include "gfx/startup_window.hpp"
#include "render/gl_test_window.hpp"

namespace qlm::app {
namespace {

constexpr int kWidth = 480, kHeight = 300;
constexpr uint32_t kClear = 0x101820;

struct Rgb {
  int r, g, b;
};
Rgb at(const render::RgbaImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.pixels.at((size_t{y} * image.width + x) * 4);
  return {p[0], p[1], p[2]};
}
::testing::AssertionResult near(Rgb actual, Rgb expected, int tolerance) {
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b
                                       << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b
                                       << ")";
}

void draw_every_primitive(Graphics& g) {
  UiCtx ui = g.ui();
  render::Renderer& r = g.renderer;
  draw_window_panel(r, {10, 10, 300, 220}, 1);
  draw_button(ui, {30, 30, 120, 32}, "Play", 0, false, 1);
  draw_button(ui, {30, 72, 120, 32}, "Classes", 1, true, 1);
  draw_button(ui, {30, 114, 120, 32}, "Delete", 2, false, 1);

  draw_slot(r, {170, 30, 44, 44}, std::nullopt, false, 1);
  draw_slot(r, {222, 30, 44, 44}, 0x00C0FF, false, 1);
  draw_slot(r, {170, 82, 44, 44}, std::nullopt, true, 1);
  draw_slot(r, {222, 82, 44, 44}, std::nullopt, false, 1);
  draw_item_icon(ui, 0x1010, 100, 192, 104, 0.8f);  // Oak Wand
  if (const data::ObjectDef* wizard = g.definitions.object(0x030E)) {
    draw_portrait(ui, *wizard, 0x01C03030, 0x04000001, 244, 104, 0.8f);
  }
  const std::vector<IconRef> conditions{{0, 0}, {0, 1}, {0, 2}};
  auto icons = build_outlined_icon(conditions, g.sprites, g.redraw, r, 2);
  float icon_x = 170;
  while (const auto icon = icons.next()) {
    r.push_sprite(icon->rect, {0, 0, 1, 1},
                  render::QuadTransform{{icon_x, 134}, {float(icon->width), 0, 0, float(icon->height)}},
                  render::ColourTransform{}, render::SpriteFilter::None);
    icon_x += float(icon->width) + 4;
  }

  draw_field_frame(r, {30, 160, 130, 26}, true, 1);
  draw_field_frame(r, {170, 160, 130, 26}, false, 1);
  draw_shadowed_text(ui, "Wizard", 178, 164, 15, 0, 0xF1ECFF);
  draw_text_run(g.glyphs, g.fonts, r, "ada@mail", 38, 165, TextStyle{14, 0xB0A8C8, 0});

  draw_star(r, 340, 40, 14, 0xFFD700);
  draw_star_badge(r, 380, 40, 1.5f, 0xFF7A3D);
  draw_text_with_emotes(g.sprites, g.fonts, g.glyphs, r, "hello :smile: friend", 330, 80, TextStyle{16, 0xFFFFFF, 0},
                        0);
  draw_text_centered(g.glyphs, g.fonts, r, "Zarnhollow", 400, 120, TextStyle{20, 0xFFD27A, 1});
}

TEST(FrameGl, EveryPrimitiveInOneFrame) {
  ASSERT_EQ(render::testing::init_test_video(), 0) << SDL_GetError() << " (run under xvfb-run)";
  render::gpu::set_gl_window_attributes();
  SDL_Window* window = SDL_CreateWindow("gfx test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                        render::gpu::gl_window_flags());
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    StartupResult started = start_renderer_and_assets(window);
    ASSERT_TRUE(started) << started.error().text;
    Graphics& g = **started;
    g.renderer.begin_frame();
    g.renderer.end_world(render::PostFilter::None, 0);
    draw_every_primitive(g);
    ASSERT_TRUE(g.renderer.request_capture());
    ASSERT_EQ(g.renderer.render(kClear), render::gpu::SurfaceStatus::Success);
    const auto shot = g.renderer.take_capture();
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, uint32_t(kWidth));

    const std::string file = std::string(QLM_BINARY_DIR) + "/gfx_frame.png";
    const auto png = assets::encode_png(*shot);
    ASSERT_TRUE(png) << png.error().text;
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    std::printf("frame saved to %s\n", file.c_str());

    EXPECT_TRUE(near(at(*shot, 470, 290), {0x10, 0x18, 0x20}, 1));  // background
    EXPECT_TRUE(near(at(*shot, 340, 40), {0xFF, 0xD7, 0x00}, 1));   // the star's centre
    // The orange button halfway down, left of its label: the mean of its two gradient ends.
    EXPECT_TRUE(near(at(*shot, 40, 46), {232, 123, 73}, 4));
    // The focused field's rim at the left edge: orange between 0xFF7A3D and three quarters of it.
    const Rgb rim = at(*shot, 30, 173);
    EXPECT_GT(rim.r, 180);
    EXPECT_LT(rim.b, 70);
    // The panel's inside, below the buttons: dark violet.
    EXPECT_TRUE(near(at(*shot, 60, 215), {0x17, 0x11, 0x27}, 6));
    // Some pixel of the white text right of the emote is white.
    bool white = false;
    for (uint32_t y = 80; y < 100 && !white; ++y) {
      for (uint32_t x = 380; x < 470 && !white; ++x) white = near(at(*shot, x, y), {255, 255, 255}, 2);
    }
    EXPECT_TRUE(white);
  }
  SDL_DestroyWindow(window);
  // No SDL_Quit: it drops SDL's D-Bus connection, whose blocks (allocated where no stack can be
  // unwound) would then be reported as leaks at exit.
}

// The star badge from its cached masks against the badge drawn as fans: the same pixels but for
// a few along the shapes' edges, at whole and fractional scales.
TEST(FrameGl, CachedStarBadgeLooksLikeItsFans) {
  ASSERT_EQ(render::testing::init_test_video(), 0) << SDL_GetError() << " (run under xvfb-run)";
  render::gpu::set_gl_window_attributes();
  SDL_Window* window = SDL_CreateWindow("badge test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        kWidth, kHeight, render::gpu::gl_window_flags());
  ASSERT_NE(window, nullptr) << SDL_GetError();
  {
    StartupResult started = start_renderer_and_assets(window);
    ASSERT_TRUE(started) << started.error().text;
    Graphics& g = **started;
    struct Case {
      float s;
      uint32_t colour;
    };
    const Case cases[] = {{1, 0xFF7A3D}, {1.5f, 0x8A98DE}, {2.25f, 0x00FF50}, {3, 0xFFFF00}};
    g.renderer.begin_frame();
    g.renderer.end_world(render::PostFilter::None, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
      const float y = 40 + 60 * float(i);
      draw_star_badge(g.renderer, 100, y, cases[i].s, cases[i].colour);
      draw_star_badge_cached(g.redraw, g.renderer, 300, y, cases[i].s, cases[i].colour);
    }
    ASSERT_TRUE(g.renderer.request_capture());
    ASSERT_EQ(g.renderer.render(kClear), render::gpu::SurfaceStatus::Success);
    const auto shot = g.renderer.take_capture();
    ASSERT_TRUE(shot);
    EXPECT_EQ(g.redraw.badges.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].s);
      const uint32_t y0 = 40 + 60 * uint32_t(i);
      const uint32_t half = uint32_t(std::ceil(9 * cases[i].s));
      int covered = 0, differing = 0;
      for (uint32_t y = y0 - half; y <= y0 + half; ++y) {
        for (uint32_t dx = 0; dx <= 2 * half; ++dx) {
          const Rgb fans = at(*shot, 100 - half + dx, y), cached = at(*shot, 300 - half + dx, y);
          covered += !near(fans, {0x10, 0x18, 0x20}, 1);
          differing += !near(cached, fans, 2);
        }
      }
      EXPECT_GT(covered, 0);
      EXPECT_LE(differing * 50, covered) << differing << " of " << covered << " pixels differ";
      const Rgb star = {int(cases[i].colour >> 16), int((cases[i].colour >> 8) & 255),
                        int(cases[i].colour & 255)};
      EXPECT_TRUE(near(at(*shot, 300, y0), star, 1));  // the star's centre
    }
  }
  SDL_DestroyWindow(window);
}

}  // namespace
}  // namespace qlm::app
