#include "gfx/redraw.hpp"

#include <gtest/gtest.h>

#include "data/definitions.hpp"
#include "gfx/image_ops.hpp"
#include "gfx/test_support.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "render/null_renderer_fixture.hpp"

namespace qlm::app {
namespace {

using testing::alpha_at;
using testing::colour_at;
using testing::set_pixel;
using testing::solid;

struct Rgba8 {
  uint8_t r, g, b, a;
  friend bool operator==(const Rgba8&, const Rgba8&) = default;
};
Rgba8 rgba_at(const Image& image, uint32_t x, uint32_t y) {
  const uint8_t* p = &image.pixels.at((size_t{y} * image.width + x) * 4);
  return {p[0], p[1], p[2], p[3]};
}

// Sheet 0: 32 × 16, an opaque 8 × 8 cell at (0, 0) with a notch; a 16 × 16 cell at (16, 0).
// Sheet 1: the mask, red 255 in its left half, red 128 in its right half, green 255 in row 7.
// Sheet 2: 8 × 8 textile cells for the "textile4x4" set (4 × 4 cells).
class Redraw : public ::testing::Test {
 protected:
  Redraw() {
    Image art = solid(32, 16, 0x204060);
    set_pixel(art, 0, 0, 0, 0);
    set_pixel(art, 1, 0, 0x204060, 128);
    for (uint32_t y = 8; y < 16; ++y) {
      for (uint32_t x = 0; x < 16; ++x) set_pixel(art, x, y, 0, 0);
    }
    Image mask = solid(8, 8, 0xFF0000);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 4; x < 8; ++x) set_pixel(mask, x, y, 0x800000);
    }
    for (uint32_t x = 0; x < 8; ++x) set_pixel(mask, x, 7, 0x00FF00);
    Image textile = solid(8, 4, 0x0000FF);
    for (uint32_t y = 0; y < 4; ++y) set_pixel(textile, 4, y, 0xFFFF00);  // cell 1 starts yellow
    for (Image* image : {&art, &mask, &textile}) {
      Sheet sheet;
      sheet.image = std::move(*image);
      sprites.sheets.push_back(std::move(sheet));
    }
    sprites.image_sets["textile4x4"] = ImageSet{2, 4, 4, 2, 2};
    sprites.image_sets["lofiInterface2"] = ImageSet{0, 8, 8, 4, 8};
    sprites.image_sets["items"] = ImageSet{0, 8, 8, 4, 8};
    sprites.image_sets["big"] = ImageSet{0, 16, 16, 2, 2};
    sprites.image_sets["masks"] = ImageSet{1, 8, 8, 1, 1};
    sprites.animated["players"] = AnimatedSheet{1, 0, 8, 8, 8, 8, 4, 8, assets::Dir::right};
  }

  RedrawnSprite redraw_cell(SheetRegion region, int32_t size, std::optional<Dyes> dyes = std::nullopt,
                            bool mirrored = false, bool centred = false) {
    return redraw_texture(cache, sprites, *renderer, region, mirrored, size, dyes, centred);
  }
  // The straight pixels of a packed opaque canvas (premultiplying leaves opaque pixels alone).
  Image upload(const RedrawnSprite& sprite) const {
    for (const auto& w : renderer.device->texture_writes) {
      if (w.x == sprite.rect.x && w.y == sprite.rect.y && w.w == sprite.rect.w && w.h == sprite.rect.h &&
          renderer.device->textures.at(w.texture.id).desc.label == "atlas page" && w.w == sprite.width) {
        Image image{w.w, w.h, std::vector<uint8_t>(w.bytes.size())};
        for (size_t i = 0; i < w.bytes.size(); ++i) image.pixels[i] = std::to_integer<uint8_t>(w.bytes[i]);
        return image;
      }
    }
    return {};
  }

  const SheetRegion cell8{0, 0, 0, 8, 8};
  const SheetRegion cell16{0, 16, 0, 16, 16};
  const SheetRegion mask8{1, 0, 0, 8, 8};
  Sprites sprites;
  RedrawCache cache;
  render::testing::NullRenderer renderer;
};

TEST_F(Redraw, CanvasSizesFollowTheSizePercentage) {
  struct Case {
    SheetRegion region;
    int32_t size;
    bool centred;
    uint32_t width, height;
  };
  const Case cases[] = {
      {cell8, 100, false, 64, 53}, {cell8, 100, true, 64, 64}, {cell16, 50, false, 64, 53},
      {cell8, 1, false, 24, 13},   {cell8, 60, false, 48, 37}, {cell8, -100, false, 24, 13},
  };
  for (const Case& c : cases) {
    const RedrawnSprite sprite = redraw_cell(c.region, c.size, std::nullopt, false, c.centred);
    EXPECT_TRUE(sprite.found);
    EXPECT_EQ(sprite.width, c.width) << c.size;
    EXPECT_EQ(sprite.height, c.height) << c.size;
  }
  EXPECT_EQ(cache.sprites.size(), std::size(cases));
}

TEST_F(Redraw, AnOversizedCanvasIsNeverBuiltAndStaysNotFound) {
  const size_t writes = renderer.device->texture_writes.size();
  const RedrawnSprite huge = redraw_cell(cell8, 2'000'000'000);
  EXPECT_FALSE(huge.found);
  EXPECT_EQ(huge.width, 800000024u);
  EXPECT_EQ(renderer.device->texture_writes.size(), writes);
  EXPECT_FALSE(redraw_cell(cell8, 2'000'000'000).found);
  EXPECT_EQ(cache.sprites.size(), 1u);
}

TEST_F(Redraw, TheOutlineLaysEveryPixelNearTheSpriteOverBlack) {
  const Image canvas = upscale_into_canvas(crop_clamped(sprites.sheets[0].image, 0, 0, 8, 8), false, 20, 1);
  ASSERT_EQ(canvas.width, 32u);  // 8 × 1 pixels of picture
  EXPECT_EQ(rgba_at(canvas, 11, 20), (Rgba8{0, 0, 0, 204}));   // left of the sprite
  EXPECT_EQ(rgba_at(canvas, 10, 20), (Rgba8{0, 0, 0, 0}));     // two away: untouched
  EXPECT_EQ(rgba_at(canvas, 15, 15), (Rgba8{0x20, 0x40, 0x60, 255}));
  EXPECT_EQ(rgba_at(canvas, 12, 12), (Rgba8{0, 0, 0, 204}));   // the notch, beside visible pixels
  // Half transparent (a = 128/255): A = a + (1 − a) × 0.8, colour × a ÷ A.
  const double a = 128 / 255.0, A = a + (1 - a) * 0.8;
  EXPECT_EQ(rgba_at(canvas, 13, 12),
            (Rgba8{uint8_t(std::round(0x20 * a / A)), uint8_t(std::round(0x40 * a / A)),
                   uint8_t(std::round(0x60 * a / A)), uint8_t(std::round(A * 255))}));
  // Mirrored: the notch moves to the right end of the top row.
  const Image mirrored = upscale_into_canvas(crop_clamped(sprites.sheets[0].image, 0, 0, 8, 8), true, 20, 1);
  EXPECT_EQ(rgba_at(mirrored, 19, 12), (Rgba8{0, 0, 0, 204}));
}

// Enlarged pictures repeat their rows and columns, and the canvas is built a row at a time: every
// pixel must still be the one the outline's rule gives, pixel by pixel, whatever the size, at the
// margins, beside transparent rows and at half-transparent pixels.
TEST_F(Redraw, EveryCanvasPixelFollowsTheOutlineRule) {
  Image source = solid(7, 6, 0x336699);
  uint32_t state = 12345;
  for (uint32_t y = 0; y < source.height; ++y) {
    for (uint32_t x = 0; x < source.width; ++x) {
      state = state * 1103515245 + 12345;
      const uint8_t pick = state >> 24;
      const uint8_t alpha = pick < 90 ? 0 : pick < 200 ? 255 : pick;
      set_pixel(source, x, y, state >> 8 & 0xFFFFFF, y == 3 ? 0 : alpha);  // row 3 is empty
    }
  }
  const auto expected_at = [&](const Image& canvas, bool mirrored, int32_t size, int64_t x, int64_t y) {
    const double f = size / 100.0 * 5.0;
    const auto sw = int64_t(std::floor(f * source.width)), sh = int64_t(std::floor(f * source.height));
    const auto enlarged = [&](int64_t cx, int64_t cy) -> Rgba8 {
      const int64_t px = cx - 12, py = cy - 12;
      if (px < 0 || py < 0 || px >= sw || py >= sh) return {0, 0, 0, 0};
      const auto sx = std::min<int64_t>(source.width - 1, int64_t(std::floor((px + 0.5) * source.width / sw)));
      const auto sy = std::min<int64_t>(source.height - 1, int64_t(std::floor((py + 0.5) * source.height / sh)));
      return rgba_at(source, uint32_t(mirrored ? source.width - 1 - sx : sx), uint32_t(sy));
    };
    bool near = false;
    for (int64_t dy = -1; dy <= 1; ++dy) {
      for (int64_t dx = -1; dx <= 1; ++dx) {
        const int64_t nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < canvas.width && ny < canvas.height && enlarged(nx, ny).a != 0) near = true;
      }
    }
    Rgba8 p = enlarged(x, y);
    if (!near) return p;
    const double a = p.a / 255.0, A = a + (1 - a) * 0.8;
    const auto over_black = [&](uint8_t c) { return uint8_t(std::clamp(std::round(c * a / A), 0.0, 255.0)); };
    return Rgba8{over_black(p.r), over_black(p.g), over_black(p.b), uint8_t(std::round(A * 255))};
  };
  for (const int32_t size : {10, 20, 37, 100, 260, 333}) {
    for (const bool mirrored : {false, true}) {
      for (const uint32_t bottom : {1u, 12u}) {
        const Image canvas = upscale_into_canvas(source, mirrored, size, bottom);
        bool same = true;
        for (uint32_t y = 0; y < canvas.height && same; ++y) {
          for (uint32_t x = 0; x < canvas.width && same; ++x) {
            same = rgba_at(canvas, x, y) == expected_at(canvas, mirrored, size, x, y);
            EXPECT_TRUE(same) << "size " << size << (mirrored ? " mirrored" : "") << " bottom " << bottom
                              << " at (" << x << ", " << y << ")";
          }
        }
      }
    }
  }
}

TEST_F(Redraw, EntriesAreKeptPerKeyAndNoDyesShareTheUndyedOne) {
  const RedrawnSprite plain = redraw_cell(cell8, 100);
  const RedrawnSprite again = redraw_cell(cell8, 100, Dyes{mask8, 0, 0});
  EXPECT_EQ(plain.rect, again.rect);
  EXPECT_EQ(cache.sprites.size(), 1u);
  redraw_cell(cell8, 100, std::nullopt, true);
  redraw_cell(cell8, 120);
  EXPECT_EQ(cache.sprites.size(), 3u);
}

TEST_F(Redraw, SizesAndDyesPastTheirBoundGetThePlainPicture) {
  cache.variant_limit = 3;
  const RedrawnSprite plain = redraw_cell(cell8, kPlainRedrawSize);
  for (int32_t size : {110, 120, 130}) EXPECT_EQ(redraw_cell(cell8, size).width, canvas_size(8, 8, size, 1).width);
  const size_t writes = renderer.device->texture_writes.size();
  // Past the bound: neither redrawn nor remembered, and drawn as the plain picture.
  for (int32_t size : {140, 150}) {
    const RedrawnSprite sprite = redraw_cell(cell8, size);
    EXPECT_TRUE(sprite.found);
    EXPECT_EQ(sprite.rect, plain.rect);
  }
  EXPECT_EQ(redraw_cell(cell8, 160, Dyes{mask8, 0x01FF0000, 0}).rect, plain.rect);
  EXPECT_EQ(renderer.device->texture_writes.size(), writes);
  EXPECT_EQ(cache.sprites.size(), 4u);
  // What is already there stays as it was, and a plain picture not made yet is still made.
  EXPECT_EQ(redraw_cell(cell8, 120).width, canvas_size(8, 8, 120, 1).width);
  EXPECT_TRUE(redraw_cell(cell16, 300).found);
  EXPECT_EQ(cache.sprites.size(), 5u);
}

TEST_F(Redraw, AtTheBoundTheLeastRecentlyDrawnMakeWayAndLendTheirCells) {
  cache.variant_limit = 2;
  const auto next_frame = [&] { cache.open_frame_budget(uint64_t{1} << 30); };
  next_frame();
  const RedrawnSprite plain = redraw_cell(cell8, kPlainRedrawSize);
  const RedrawnSprite stale = redraw_cell(cell8, 120);
  redraw_cell(cell8, 130);
  for (int frame = 0; frame < 2; ++frame) {
    next_frame();
    redraw_cell(cell8, 130);  // drawn every frame
  }
  // The size 120, not drawn in this frame or the one before, makes way: 110 takes its cell, all of
  // which is written so that nothing of the larger picture shows beside the smaller.
  const RedrawnSprite made = redraw_cell(cell8, 110);
  const CanvasSize expected = canvas_size(8, 8, 110, 1);
  EXPECT_EQ(made.width, expected.width);
  EXPECT_EQ(made.rect, (render::SpriteRect{stale.rect.page, stale.rect.x, stale.rect.y,
                                           static_cast<uint16_t>(expected.width),
                                           static_cast<uint16_t>(expected.height)}));
  const auto& write = renderer.device->texture_writes.back();
  ASSERT_EQ(write.w, stale.width);
  ASSERT_EQ(write.h, stale.height);
  const Image fresh = upscale_into_canvas(crop_clamped(sprites.sheets[0].image, 0, 0, 8, 8), false, 110, 1);
  for (uint32_t y = 0; y < write.h; ++y) {
    for (uint32_t x = 0; x < write.w; ++x) {
      const uint8_t alpha = std::to_integer<uint8_t>(write.bytes[(size_t{y} * write.w + x) * 4 + 3]);
      const uint8_t want = x < fresh.width && y < fresh.height ? alpha_at(fresh, x, y) : 0;
      ASSERT_EQ(alpha, want) << "(" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(cache.sprites.size(), 3u);  // the plain picture, 130 and 110

  // While every kept one was drawn this frame or the one before, a new size is drawn plain, and
  // gets its own picture once one of them has not been drawn for a frame.
  EXPECT_EQ(redraw_cell(cell8, 140).rect, plain.rect);
  next_frame();
  redraw_cell(cell8, 130);
  EXPECT_EQ(redraw_cell(cell8, 140).rect, plain.rect);
  next_frame();
  redraw_cell(cell8, 130);
  EXPECT_EQ(redraw_cell(cell8, 140).width, canvas_size(8, 8, 140, 1).width);
  EXPECT_EQ(redraw_cell(cell8, 130).width, canvas_size(8, 8, 130, 1).width);
  EXPECT_EQ(cache.variants, 2u);
}

// An answer kept by its caller is what the request would give again, drawn as the request would
// draw it, until the cache changes; a plain stand-in for want of room holds for its frame only.
TEST_F(Redraw, AHeldAnswerIsTheRequestsAnswerWhileTheCacheStaysAsItWas) {
  cache.variant_limit = 2;
  const auto next_frame = [&] { cache.open_frame_budget(uint64_t{1} << 30); };
  const auto held_redraw = [&](int32_t size, HeldRedraw& held) {
    return redraw_texture(cache, sprites, *renderer, cell8, false, size, std::nullopt, false, &held);
  };
  next_frame();
  const RedrawnSprite plain = redraw_cell(cell8, kPlainRedrawSize);
  HeldRedraw kept, lent;
  const RedrawnSprite sized = held_redraw(120, kept);
  held_redraw(130, lent);
  EXPECT_FALSE(redraw_again(cache, kept)) << "a picture made since changed the cache";
  EXPECT_EQ(held_redraw(120, kept).rect, sized.rect);
  ASSERT_TRUE(redraw_again(cache, kept));
  EXPECT_EQ(redraw_again(cache, kept)->rect, sized.rect);
  // Drawn through its held answer alone, the size 120 is not the least recently drawn: 130 makes way.
  for (int frame = 0; frame < 2; ++frame) {
    next_frame();
    ASSERT_TRUE(redraw_again(cache, kept));
  }
  const render::SpriteRect lent_cell = lent.entry->cell;
  const RedrawnSprite taker = redraw_cell(cell8, 125);
  EXPECT_EQ(taker.rect.x, lent_cell.x);
  EXPECT_EQ(taker.rect.y, lent_cell.y);
  EXPECT_FALSE(redraw_again(cache, kept)) << "the cache has changed";
  EXPECT_FALSE(redraw_again(cache, lent));
  EXPECT_EQ(held_redraw(120, kept).rect, sized.rect);

  // At the bound: the plain picture stands in for the rest of the frame, then the size is tried again.
  HeldRedraw stand_in;
  EXPECT_EQ(held_redraw(150, stand_in).rect, plain.rect);
  EXPECT_TRUE(stand_in.no_room);
  ASSERT_TRUE(redraw_again(cache, stand_in));
  EXPECT_EQ(redraw_again(cache, stand_in)->rect, plain.rect);
  for (int frame = 0; frame < 2; ++frame) next_frame();
  EXPECT_FALSE(redraw_again(cache, stand_in));
  EXPECT_EQ(held_redraw(150, stand_in).width, canvas_size(8, 8, 150, 1).width);
  EXPECT_FALSE(stand_in.no_room);

  // Put off by the frame's budget: nothing to hold, a later frame builds it.
  cache.open_frame_budget(1);
  redraw_cell(cell16, kPlainRedrawSize);
  HeldRedraw waiting;
  EXPECT_EQ(held_redraw(160, waiting).rect, plain.rect);
  EXPECT_EQ(waiting.entry, nullptr);
}

TEST_F(Redraw, AnAtlasAtItsBoundLeavesRoomForPlainPictures) {
  // One page of variant area in an atlas of one page: the page fills up first.
  cache.variant_pages = 1;
  renderer->max_pages = 1;
  const RedrawnSprite plain = redraw_cell(cell8, kPlainRedrawSize);
  int32_t size = 2000;  // canvases of about 820 pixels square
  while (cache.no_room_frame != cache.frame && size < 3000) redraw_cell(cell8, size++);
  EXPECT_EQ(cache.no_room_frame, cache.frame);
  EXPECT_EQ(renderer->pages.size(), 1u);
  EXPECT_EQ(redraw_cell(cell8, size + 1).rect, plain.rect);
}

TEST_F(Redraw, AFrameBuildsNewPicturesUpToItsBudgetAndTheRestWaitDrawnPlain) {
  const auto area = [](int32_t size) {
    const CanvasSize c = canvas_size(8, 8, size, 1);
    return uint64_t{c.width} * c.height;
  };
  cache.open_frame_budget(area(kPlainRedrawSize) + area(200));
  const RedrawnSprite plain = redraw_cell(cell8, kPlainRedrawSize);
  EXPECT_EQ(redraw_cell(cell8, 200).width, canvas_size(8, 8, 200, 1).width);
  // Over the budget: the plain picture this frame, and nothing remembered for the size.
  EXPECT_EQ(redraw_cell(cell8, 210).rect, plain.rect);
  EXPECT_EQ(redraw_cell(cell8, 220, Dyes{mask8, 0x01FF0000, 0}).rect, plain.rect);
  EXPECT_EQ(cache.deferred, 2u);
  EXPECT_EQ(cache.sprites.size(), 2u);

  // A frame's first picture is built whatever its size; the next waits again.
  cache.open_frame_budget(1);
  EXPECT_EQ(cache.deferred, 0u);
  EXPECT_EQ(redraw_cell(cell8, 210).width, canvas_size(8, 8, 210, 1).width);
  EXPECT_EQ(redraw_cell(cell8, 220, Dyes{mask8, 0x01FF0000, 0}).rect, plain.rect);
  EXPECT_EQ(cache.deferred, 1u);
  // Pictures already built cost nothing.
  EXPECT_EQ(redraw_cell(cell8, 200).width, canvas_size(8, 8, 200, 1).width);
  EXPECT_EQ(cache.deferred, 1u);

  // However small, no more pictures than the frame's count are built.
  cache.open_frame_budget(uint64_t{1} << 30, 2);
  EXPECT_EQ(redraw_cell(cell8, 230).width, canvas_size(8, 8, 230, 1).width);
  EXPECT_EQ(redraw_cell(cell8, 240).width, canvas_size(8, 8, 240, 1).width);
  EXPECT_EQ(redraw_cell(cell8, 250).rect, plain.rect);
  EXPECT_EQ(cache.deferred, 1u);
}

TEST_F(Redraw, SolidDyesScaleByTheMaskAndPatternsTile) {
  // tex1 solid red, tex2 textile cell 1 (its left column yellow, the rest blue).
  const RedrawnSprite sprite = redraw_cell(cell8, 100, Dyes{mask8, 0x01FF0000, 0x04000001});
  ASSERT_TRUE(sprite.found);
  const Image canvas = upload(sprite);
  ASSERT_EQ(canvas.width, 64u);
  // The picture is the five-times dyed image at 1:1 from (12, 12).
  const auto dyed = [&](uint32_t xo, uint32_t yo) { return rgba_at(canvas, 12 + xo, 12 + yo); };
  EXPECT_EQ(dyed(10, 5), (Rgba8{255, 0, 0, 255}));  // mask red 255
  EXPECT_EQ(dyed(25, 5), (Rgba8{128, 0, 0, 255}));  // mask red 128
  EXPECT_EQ(dyed(0, 35), (Rgba8{255, 255, 0, 255}));  // green row: textile, x mod 4 = 0 yellow
  EXPECT_EQ(dyed(1, 35), (Rgba8{0, 0, 255, 255}));
  EXPECT_EQ(dyed(4, 35), (Rgba8{255, 255, 0, 255}));  // the pattern tiles every 4 output pixels

  // Kind 2 is no dye, and a textile cell beyond the set's count neither: source colours.
  const Image undyed = upload(redraw_cell(cell8, 100, Dyes{mask8, 0x02FF0000, 0x04000009}));
  EXPECT_EQ(rgba_at(undyed, 12 + 10, 12 + 5), (Rgba8{0x20, 0x40, 0x60, 255}));
}

TEST_F(Redraw, MirroredDyesMirrorTheMaskButNotThePattern) {
  const Image canvas = upload(redraw_cell(cell8, 100, Dyes{mask8, 0x01FF0000, 0x04000001}, true));
  const auto dyed = [&](uint32_t xo, uint32_t yo) { return rgba_at(canvas, 12 + xo, 12 + yo); };
  EXPECT_EQ(dyed(10, 5), (Rgba8{128, 0, 0, 255}));  // the mask's right half is now on the left
  EXPECT_EQ(dyed(30, 5), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(dyed(0, 35), (Rgba8{255, 255, 0, 255}));
}

TEST_F(Redraw, DyePatternsByKind) {
  const auto solid_red = dye_pattern(sprites, 0x01FF0000);
  ASSERT_TRUE(solid_red);
  EXPECT_EQ(solid_red->width, 1u);
  EXPECT_EQ(colour_at(*solid_red, 0, 0), 0xFF0000u);
  const auto textile = dye_pattern(sprites, 0x04000001);
  ASSERT_TRUE(textile);
  EXPECT_EQ(textile->width, 4u);
  EXPECT_EQ(colour_at(*textile, 0, 0), 0xFFFF00u);
  for (uint32_t none : {0x00000000u, 0x02FF0000u, 0x0B000000u, 0x05000000u, 0x04000004u}) {
    EXPECT_FALSE(dye_pattern(sprites, none)) << std::hex << none;
  }
}

TEST_F(Redraw, ConditionIconsGetAWhiteAndADarkRing) {
  const std::vector<IconRef> refs{{0, 99}, {0, 1}, {0, 1}};
  auto icons = build_outlined_icon(refs, sprites, cache, *renderer, 1);
  const auto first = icons.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 12u);
  EXPECT_EQ(first->height, 12u);
  ASSERT_TRUE(icons.next());  // the same icon again, from the cache
  EXPECT_FALSE(icons.next());
  EXPECT_EQ(cache.icons.size(), 1u);

  // Cell 1 is fully opaque: ring of white at distance 1, 150-alpha black at distance 2.
  const Image crop = crop_clamped(sprites.sheets[0].image, 8, 0, 8, 8);
  EXPECT_TRUE(is_source_pixel_opaque(crop, 1, 2, 2));
  EXPECT_FALSE(is_source_pixel_opaque(crop, 1, 1, 2));
  EXPECT_TRUE(has_opaque_neighbour(crop, 1, 1, 1, 1));
  EXPECT_FALSE(has_opaque_neighbour(crop, 1, 0, 0, 1));
  EXPECT_TRUE(has_opaque_neighbour(crop, 1, 0, 0, 2));
  Image icon;
  for (const auto& w : renderer.device->texture_writes) {
    if (w.w == 12 && w.h == 12) {
      icon = Image{12, 12, std::vector<uint8_t>(w.bytes.size())};
      for (size_t i = 0; i < w.bytes.size(); ++i) icon.pixels[i] = std::to_integer<uint8_t>(w.bytes[i]);
    }
  }
  ASSERT_EQ(icon.width, 12u);
  EXPECT_EQ(rgba_at(icon, 1, 5), (Rgba8{255, 255, 255, 255}));
  EXPECT_EQ(alpha_at(icon, 0, 5), 150);
  EXPECT_EQ(rgba_at(icon, 5, 5), (Rgba8{0x20, 0x40, 0x60, 255}));

  // Scale 3 of a 16 × 16 cell of the big set: 52 × 52.
  const std::vector<IconRef> big{{1, 0}};
  sprites.image_sets["lofiInterfaceBig"] = sprites.image_sets["big"];
  auto scaled = build_outlined_icon(big, sprites, cache, *renderer, 3);
  const auto large = scaled.next();
  ASSERT_TRUE(large);
  EXPECT_EQ(large->width, 52u);
}

class Icons : public Redraw {
 protected:
  Icons() {
    EXPECT_TRUE(data::load_object_defs(definitions, R"(<Objects>
      <Object type="0x10" id="Sword"><Texture><File>items</File><Index>0</Index></Texture></Object>
      <Object type="0x11" id="Shield"><Texture><File>big</File><Index>0</Index></Texture></Object>
      <Object type="0x12" id="Cloak"><Texture><File>items</File><Index>0</Index></Texture>
        <Mask><File>masks</File><Index>0</Index></Mask><Tex1>16711680</Tex1><Tex2>0</Tex2></Object>
      <Object type="0x13" id="Wizard"><AnimatedTexture><File>players</File><Index>1</Index></AnimatedTexture></Object>
      <Object type="0x14" id="Ghost"><RemoteTexture><Id>1</Id></RemoteTexture></Object>
    </Objects>)"));
  }
  UiCtx ui() { return UiCtx{*renderer, sprites, definitions, cache, fonts, glyphs}; }
  data::Definitions definitions;
  FontPair fonts;
  GlyphCache glyphs;
};

TEST_F(Icons, ItemIconsCentreTheCellAndHalve16PixelCells) {
  UiCtx context = ui();
  draw_item_icon(context, 0x10, 100, 100, 100, 1);
  ASSERT_EQ(renderer->instances.size(), 1u);
  EXPECT_EQ(renderer->instances[0].origin, (std::array<float, 2>{68, std::round(100 - 26.5f - 5.5f)}));
  EXPECT_EQ(renderer->instances[0].axes, (std::array<float, 4>{64, 0, 0, 53}));
  draw_item_icon(context, 0x11, 100, 0, 0, 1);  // 16 × 16 at size 50: the same picture size
  EXPECT_EQ(renderer->instances[1].axes, (std::array<float, 4>{64, 0, 0, 53}));
  draw_item_icon(context, 0x10, 100, 0, 0, 0.004f);  // still size 1
  EXPECT_EQ(renderer->instances[2].axes, (std::array<float, 4>{24, 0, 0, 13}));
  draw_item_icon(context, 0x99, 100, 0, 0, 1);  // unknown type
  draw_item_icon(context, 0x14, 100, 0, 0, 1);  // no cell
  EXPECT_EQ(renderer->instances.size(), 3u);

  // The cloak carries its dyes: tex1 0xFF0000 has top byte 0 (no dye), so it is the plain item.
  draw_item_icon(context, 0x12, 100, 0, 0, 1);
  EXPECT_EQ(renderer->instances.size(), 4u);
  const auto dyes = object_dyes(sprites, *definitions.object(0x12));
  ASSERT_TRUE(dyes);
  EXPECT_EQ(dyes->mask, mask8);
  EXPECT_EQ(dyes->tex1, 0xFF0000u);
  EXPECT_FALSE(object_dyes(sprites, *definitions.object(0x10)));
}

TEST_F(Icons, PortraitsDrawTheFirstFrameOfAnimatedCharactersDyed) {
  UiCtx context = ui();
  draw_portrait(context, *definitions.object(0x13), 0x01FF0000, 0, 50, 50, 1);
  ASSERT_EQ(renderer->instances.size(), 1u);
  const RedrawKey key{{0, 8, 0, 8, 8}, false, 100, Dyes{{1, 8, 0, 8, 8}, 0x01FF0000, 0}, false};
  EXPECT_TRUE(cache.sprites.contains(key));
  draw_portrait(context, *definitions.object(0x10), 0, 0, 50, 50, 1);  // not animated
  EXPECT_EQ(renderer->instances.size(), 1u);
}

}  // namespace
}  // namespace qlm::app
