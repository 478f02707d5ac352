// Pixel tests: real frames drawn by OpenGL (Mesa's software renderer under a virtual X display),
// read back through the renderer's capture.
#include <epoxy/gl.h>

#include "render/gl_test_window.hpp"

#include <algorithm>

using namespace qlm::render;
using qlm::render::testing::DriverAllocations;

namespace {

constexpr uint32_t kWidth = 64, kHeight = 48;

struct Rgb {
  int r, g, b;
};

// A window of the given size, shared by the tests of one suite, and a renderer made per test.
template <uint32_t Width, uint32_t Height>
class GlFrameOf : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { window_ = new qlm::render::testing::GlTestWindow(Width, Height); }
  static void TearDownTestSuite() { delete window_; }

  void SetUp() override {
    renderer_ = window_->make_renderer();
    ASSERT_TRUE(renderer_);
    r().begin_frame();
  }
  void TearDown() override { renderer_.reset(); }

  Renderer& r() { return *renderer_; }

  RgbaImage frame(uint32_t clear = 0) {
    const DriverAllocations driver;
    EXPECT_TRUE(r().request_capture());
    EXPECT_EQ(r().render(clear), gpu::SurfaceStatus::Success);
    auto image = r().take_capture();
    EXPECT_TRUE(image);
    return image ? std::move(*image) : RgbaImage{};
  }

  static Rgb at(const RgbaImage& image, uint32_t x, uint32_t y) {
    const uint8_t* p = &image.pixels.at((size_t{y} * image.width + x) * 4);
    return {p[0], p[1], p[2]};
  }

  SpriteRect pack(uint32_t w, uint32_t h, std::vector<uint8_t> pixels) {
    auto rect = r().pack_image(RgbaImage{w, h, std::move(pixels)});
    EXPECT_TRUE(rect);
    return rect.value_or(SpriteRect{});
  }

  void sprite(SpriteRect rect, float x, float y, float w, float h, SpriteFilter filter = SpriteFilter::None) {
    r().push_sprite(rect, {0, 0, 1, 1}, QuadTransform{{x, y}, {w, 0, 0, h}}, ColourTransform{}, filter);
  }

  inline static qlm::render::testing::GlTestWindow* window_ = nullptr;
  std::optional<Renderer> renderer_;
};

using GlFrame = GlFrameOf<kWidth, kHeight>;

// Within one step of the expected colour: GPUs may round either way.
::testing::AssertionResult near(Rgb actual, int r, int g, int b) {
  if (std::abs(actual.r - r) <= 1 && std::abs(actual.g - g) <= 1 && std::abs(actual.b - b) <= 1) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b
                                       << "), expected (" << r << ", " << g << ", " << b << ")";
}

TEST_F(GlFrame, TheContextIsOpenGl33Core) {
  EXPECT_TRUE(epoxy_is_desktop_gl());
  EXPECT_GE(epoxy_gl_version(), 33);
  GLint profile = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
  EXPECT_TRUE(r().capture_possible);
}

TEST_F(GlFrame, HalfTransparentFillOverBlack) {
  r().fill_rect(0, 0, kWidth, kHeight, 0xFF8000, 0.5f);
  const RgbaImage image = frame();
  EXPECT_TRUE(near(at(image, 10, 10), 128, 64, 0));
  EXPECT_EQ(image.pixels[3], 255);
}

TEST_F(GlFrame, ReadBackKeepsTheTopLeftAtTheTopLeft) {
  r().fill_rect(0, 0, 4, 4, 0xFFFFFF, 1);
  r().fill_rect(kWidth - 2, kHeight - 2, 2, 2, 0x0000FF, 1);
  const RgbaImage image = frame(0x102030);
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);
  EXPECT_TRUE(near(at(image, 0, 0), 255, 255, 255));
  EXPECT_TRUE(near(at(image, 3, 3), 255, 255, 255));
  EXPECT_TRUE(near(at(image, 4, 4), 0x10, 0x20, 0x30));
  EXPECT_TRUE(near(at(image, 0, kHeight - 1), 0x10, 0x20, 0x30));
  EXPECT_TRUE(near(at(image, kWidth - 1, kHeight - 1), 0, 0, 255));
}

TEST_F(GlFrame, WorldFiltersLeaveTheInterfaceInColour) {
  struct Case {
    PostFilter filter;
    int world;  // grey level of the red world
  };
  for (const Case c : {Case{PostFilter::Grey, 77}, Case{PostFilter::Blind, 13}}) {
    r().begin_frame();
    r().fill_rect(0, 0, kWidth, kHeight, 0xFF0000, 1);
    r().end_world(c.filter, 0);
    r().fill_rect(0, 0, 8, 8, 0x00FF00, 1);
    const RgbaImage image = frame();
    EXPECT_TRUE(near(at(image, 30, 30), c.world, c.world, c.world));
    EXPECT_TRUE(near(at(image, 30, 2), c.world, c.world, c.world));  // not flipped
    EXPECT_TRUE(near(at(image, 2, 2), 0, 255, 0));
  }
}

TEST_F(GlFrame, BlurSpreadsAnEdge) {
  r().fill_rect(0, 0, kWidth / 2, kHeight, 0xFFFFFF, 1);
  r().end_world(PostFilter::Blur, 6);
  const RgbaImage image = frame();
  EXPECT_TRUE(near(at(image, 4, 20), 255, 255, 255));
  EXPECT_TRUE(near(at(image, 60, 20), 0, 0, 0));
  const int edge = at(image, kWidth / 2, 20).r;
  EXPECT_GT(edge, 40);
  EXPECT_LT(edge, 215);
}

TEST_F(GlFrame, SpriteFiltersAndPremultipliedTexels) {
  const SpriteRect colour = pack(2, 2, std::vector<uint8_t>{200, 100, 50, 255, 200, 100, 50, 255,  //
                                                            200, 100, 50, 255, 200, 100, 50, 255});
  const SpriteRect half_red = pack(1, 1, {255, 0, 0, 128});
  sprite(colour, 0, 0, 8, 8);
  sprite(colour, 8, 0, 8, 8, SpriteFilter::Grey);
  sprite(colour, 16, 0, 8, 8, SpriteFilter::Red);
  sprite(half_red, 24, 0, 8, 8);
  const RgbaImage image = frame(0xFFFFFF);
  // l = 0.3 * 200 + 0.59 * 100 + 0.11 * 50 = 124.5
  EXPECT_TRUE(near(at(image, 4, 4), 200, 100, 50));
  EXPECT_TRUE(near(at(image, 12, 4), 124, 124, 124));
  EXPECT_TRUE(near(at(image, 20, 4), 124, 0, 0));
  EXPECT_TRUE(near(at(image, 28, 4), 255, 127, 127));  // (128, 0, 0, 128) over white
}

// A grown page's texture holds what the small one held, and sources in units of the page size
// still find their texels in it, for sprites and triangles alike.
TEST_F(GlFrame, APageThatGrewDrawsWhatItHeldBefore) {
  const SpriteRect pair = pack(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
  ASSERT_EQ(r().pages[0].extent, kFirstPageExtent);
  const SpriteRect wide = pack(300, 1, std::vector<uint8_t>(300 * 4, 255));
  ASSERT_EQ(r().pages.size(), 1u);
  ASSERT_EQ(r().pages[0].extent, 2 * kFirstPageExtent);
  sprite(pair, 0, 0, 16, 8);
  sprite(wide, 0, 16, 30, 4);
  const std::array<float, 4> white{1, 1, 1, 1};
  r().push_triangle(pair, {{{32, 0}, {64, 0}, {32, 8}}}, {{{0, 0}, {2, 0}, {0, 1}}}, {white, white, white}, true);
  const RgbaImage image = frame(0x102030);
  EXPECT_TRUE(near(at(image, 4, 4), 255, 0, 0));
  EXPECT_TRUE(near(at(image, 12, 4), 0, 0, 255));
  EXPECT_TRUE(near(at(image, 20, 18), 255, 255, 255));
  EXPECT_TRUE(near(at(image, 34, 1), 255, 0, 0));
  EXPECT_TRUE(near(at(image, 42, 1), 0, 0, 255));
  EXPECT_TRUE(near(at(image, 50, 1), 255, 0, 0));  // repeated
}

// Sprites, triangles and fills drawn while the atlas has one page (the one-page programs) and again
// once it has two (the full programs) come out the same to the last bit.
TEST_F(GlFrame, TheOnePageProgramsDrawTheSamePixelsAsTheFullOnes) {
  const SpriteRect texels = pack(3, 2, {200, 100, 50, 255, 255, 0, 0, 128, 10, 240, 90, 30,  //
                                        0, 0, 0, 0, 90, 90, 250, 200, 255, 255, 255, 255});
  const auto draw = [&] {
    r().begin_frame();
    r().fill_rect(2, 2, 20, 9, 0x3377EE, 0.6f);
    r().fill_rect(12, 5, 30, 30, 0xFFAA00, 1);
    const std::array<float, 4> teal{0.1f, 0.8f, 0.7f, 0.45f};
    r().push_flat_fan({32, 24}, teal, std::array<Point, 3>{{{10, 10}, {60, 14}, {40, 44}}},
                      std::array<std::array<float, 4>, 3>{teal, {0.9f, 0.2f, 0.4f, 0.8f}, teal});
    r().push_sprite(texels, {0, 0, 1, 1}, QuadTransform{{0, 0}, {30, 0, 0, 20}}, ColourTransform{}, SpriteFilter::None);
    r().push_sprite(texels, {1, 0, 0, 1}, QuadTransform{{30, 0}, {30, 0, 3, 20}},
                    ColourTransform{{0.7f, 0.4f, 1, 0.6f}, {0.3f, 0.1f, 0.5f}}, SpriteFilter::None);
    r().push_sprite(texels, {0, 0, 1, 1}, QuadTransform{{5, 22}, {50, 7, -7, 20}},
                    ColourTransform{{1, 1, 1, 0.35f}, {0.9f, 0, 0}}, SpriteFilter::None);
    const std::array<float, 4> tint{0.8f, 0.5f, 1, 0.7f}, white{1, 1, 1, 1};
    r().push_triangle(texels, {{{0, 30}, {40, 28}, {8, 48}}}, {{{0, 0}, {2.5f, 0}, {0, 1.5f}}}, {tint, white, tint},
                      true);
    r().push_triangle(texels, {{{40, 30}, {64, 48}, {30, 46}}}, {{{-0.2f, 0}, {1.3f, 0.4f}, {0, 1.2f}}},
                      {white, tint, white}, false);
    return frame(0x204060);
  };
  const RgbaImage one_page = draw();
  ASSERT_TRUE(r().pack_image(RgbaImage{4095, 4095, {}}));
  ASSERT_EQ(r().pages.size(), 2u);
  const RgbaImage full = draw();
  EXPECT_TRUE(near(at(one_page, 5, 5), 200, 100, 50));
  EXPECT_TRUE(one_page.pixels == full.pixels);
}

// Filled shapes come out the same from the program without a texel as from the textured one,
// which a textured triangle in their batch brings, in shades and alphas over a backdrop.
TEST_F(GlFrame, TheFillProgramDrawsTheSamePixelsAsTheTexturedOne) {
  const SpriteRect texels = pack(2, 1, {200, 100, 50, 255, 10, 240, 90, 30});
  const auto draw = [&](bool textured) {
    r().begin_frame();
    r().fill_rect(0, 0, kWidth, kHeight, 0x336699, 1);
    const std::array<Point, 6> rim{{{-20, -10}, {70, -4}, {90, 30}, {50, 60}, {10, 52}, {-5, 20}}};
    const std::array<std::array<float, 4>, 6> colours{{{1, 0.5f, 0, 1},
                                                       {0.2f, 0.9f, 0.4f, 0.55f},
                                                       {0.7f, 0.1f, 0.8f, 0.3f},
                                                       {0, 0, 0, 0.105f},
                                                       {1, 1, 1, 0.08f},
                                                       {0.13f, 0.1f, 0.2f, 0.93f}}};
    r().push_flat_fan({30, 20}, {0.5f, 0.4f, 0.3f, 0.7f}, rim, colours);
    if (textured) {
      const std::array<float, 4> white{1, 1, 1, 1};
      r().push_triangle(texels, {{{-9, -9}, {-8, -9}, {-9, -8}}}, {{{0, 0}, {1, 0}, {0, 1}}},
                        {white, white, white}, false);
    }
    return frame();
  };
  const RgbaImage fill = draw(false);
  const RgbaImage textured = draw(true);
  EXPECT_FALSE(near(at(fill, 30, 20), 0x33, 0x66, 0x99));  // the fan covers the backdrop
  EXPECT_TRUE(fill.pixels == textured.pixels);
}

// A window of several 64-pixel tiles, the blocks in which a software rasteriser shades a triangle
// that covers one whole on a path of its own.
class GlTiles : public GlFrameOf<320, 256> {};

// Panels over a picture and under and over a label, the ones that interface windows are made of,
// come out the same from the fill program as from the textured one in every frame, with no tile
// left near-black: the software rasteriser's own path for whole tiles once drew them so from the
// second frame on.
TEST_F(GlTiles, FilledPanelsComeOutAsTexturedOnesFrameAfterFrame) {
  const SpriteRect texels =
      pack(2, 2, {200, 100, 50, 255, 10, 240, 90, 255, 50, 60, 200, 255, 250, 250, 20, 255});
  const auto panel = [&](Point centre, const std::array<Point, 4>& rim, const std::array<float, 4>& colour,
                         bool textured) {
    r().push_flat_fan(centre, colour, rim,
                      std::array<std::array<float, 4>, 4>{colour, colour, colour, colour});
    if (textured) {
      const std::array<float, 4> white{1, 1, 1, 1};
      r().push_triangle(texels, {{{-9, -9}, {-8, -9}, {-9, -8}}}, {{{0, 0}, {1, 0}, {0, 1}}},
                        {white, white, white}, false);
    }
  };
  const auto draw = [&](bool textured) {
    r().begin_frame();
    sprite(texels, 0, 0, 320, 256);
    panel({160, 128}, {{{0, 0}, {320, 0}, {320, 256}, {0, 256}}}, {0.1f, 0.1f, 0.2f, 0.93f}, textured);
    sprite(texels, 30, 90, 70, 14);
    panel({200, 150}, {{{130, 70}, {300, 70}, {300, 240}, {130, 240}}}, {0.9f, 0.5f, 0.2f, 0.6f}, textured);
    return frame(0x050505);
  };
  const auto differing = [](const RgbaImage& a, const RgbaImage& b) {
    int count = 0;
    for (size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); i += 4) {
      count += !std::equal(&a.pixels[i], &a.pixels[i] + 3, &b.pixels[i]);
    }
    return count;
  };
  const RgbaImage textured = draw(true);
  // (0.1, 0.1, 0.2) at 0.93 over the picture's (200, 100, 50) in the tile the top triangle covers whole.
  EXPECT_TRUE(near(at(textured, 150, 32), 38, 31, 51));
  for (int f = 1; f <= 3; ++f) {
    const RgbaImage fill = draw(false);
    ASSERT_EQ(fill.pixels.size(), textured.pixels.size());
    EXPECT_EQ(differing(fill, textured), 0) << "frame " << f;
  }
}

TEST_F(GlFrame, TrianglesRepeatOrClampInsideTheirRectangle) {
  // Red and blue texels; the packer leaves a transparent gap, then a green neighbour follows.
  const SpriteRect pair = pack(2, 1, {255, 0, 0, 255, 0, 0, 255, 255});
  const SpriteRect green = pack(2, 1, {0, 255, 0, 255, 0, 255, 0, 255});
  ASSERT_EQ(green.page, pair.page);
  ASSERT_EQ(green.y, pair.y);
  const auto quad = [&](float y, bool repeat) {
    // 32 x 8 pixels with u running 0 to 2 across.
    const std::array<float, 4> white{1, 1, 1, 1};
    r().push_triangle(pair, {{{0, y}, {32, y}, {0, y + 8}}}, {{{0, 0}, {2, 0}, {0, 1}}}, {white, white, white}, repeat);
    r().push_triangle(pair, {{{0, y + 8}, {32, y}, {32, y + 8}}}, {{{0, 1}, {2, 0}, {2, 1}}}, {white, white, white},
                      repeat);
  };
  quad(0, true);
  quad(16, false);
  const RgbaImage image = frame();
  for (uint32_t x : {3u, 19u}) EXPECT_TRUE(near(at(image, x, 4), 255, 0, 0)) << x;
  for (uint32_t x : {12u, 28u}) EXPECT_TRUE(near(at(image, x, 4), 0, 0, 255)) << x;
  EXPECT_TRUE(near(at(image, 3, 20), 255, 0, 0));
  for (uint32_t x : {12u, 17u, 24u, 31u}) EXPECT_TRUE(near(at(image, x, 20), 0, 0, 255)) << x;
}

TEST_F(GlFrame, LaterSpriteBatchesStartAtTheirOwnInstance) {
  // sprite, triangle, sprite: the third draw starts at instance 1.
  r().fill_rect(0, 0, 8, 8, 0xFF0000, 1);
  const std::array<float, 4> green{0, 1, 0, 1};
  r().push_triangle(r().white, {{{0, 16}, {8, 16}, {0, 24}}}, {{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}},
                    {green, green, green}, false);
  r().fill_rect(16, 0, 8, 8, 0x0000FF, 1);
  ASSERT_EQ(r().batches.size(), 3u);
  const RgbaImage image = frame();
  EXPECT_TRUE(near(at(image, 4, 4), 255, 0, 0));
  EXPECT_TRUE(near(at(image, 2, 18), 0, 255, 0));
  EXPECT_TRUE(near(at(image, 20, 4), 0, 0, 255));
}

TEST_F(GlFrame, AResizedSurfaceGetsAWorldTextureOfItsSize) {
  const auto filtered = [&](uint32_t w, uint32_t h) {
    r().begin_frame();
    r().fill_rect(0, 0, float(w), float(h), 0x0000FF, 1);
    r().end_world(PostFilter::Grey, 0);
    r().fill_rect(float(w) - 4, float(h) - 4, 4, 4, 0xFFFFFF, 1);
    return frame();
  };
  filtered(kWidth, kHeight);
  r().resize(32, 24);
  const RgbaImage small = filtered(32, 24);
  EXPECT_EQ(r().scene_width, 32u);
  ASSERT_EQ(small.width, 32u);
  ASSERT_EQ(small.height, 24u);
  EXPECT_TRUE(near(at(small, 2, 2), 28, 28, 28));  // 0.11 * 255
  EXPECT_TRUE(near(at(small, 30, 22), 255, 255, 255));
  r().resize(kWidth, kHeight);
}

}  // namespace
