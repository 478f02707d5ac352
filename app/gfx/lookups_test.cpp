/*
 * The lookups are checked against small hand-built stores whose grid numbers make each expected
 * rectangle easy to work out by hand. Most cases share example_store, while the tile, frame-copy
 * and colour tests build their own sheets or images. Failing input is covered beside the good:
 * indices at the count, negative indices, missing names and sheets, and grids with no columns.
 * Region lookups never touch pixels, so a blank sheet is enough for them.
 */
#include "gfx/lookups.hpp"

#include <gtest/gtest.h>

#include "gfx/test_support.hpp"

namespace qlm::app {
namespace {

using testing::set_pixel;
using testing::solid;

data::TextureRef plain(std::string file, int32_t index) {
  data::TextureRef t;
  t.kind = data::TextureKind::Texture;
  t.cell = {std::move(file), index};
  return t;
}

data::TextureRef animated(std::string file, int32_t index) {
  data::TextureRef t = plain(std::move(file), index);
  t.kind = data::TextureKind::AnimatedTexture;
  return t;
}

// One 128 × 128 sheet in one tile at (100, 200) of page 3; an image set of 8 × 8 cells, 16 to a
// row; the animated characters of the Part's example.
Sprites example_store() {
  Sprites s;
  Sheet sheet;
  sheet.image = solid(128, 128, 0, 0);
  // Tiles are larger than the sheet, so all of it is tile 0 and a region at (x, y) lands at (100 +
  // x, 200 + y) on the page.
  sheet.tile_w = sheet.tile_h = 4088;
  sheet.tiles_per_row = 1;
  sheet.tiles = {render::SpriteRect{3, 100, 200, 128, 128}};
  s.sheets.push_back(std::move(sheet));
  s.image_sets["cells"] = ImageSet{0, 8, 8, 16, 256};
  // Width and height differ here, so swapping them anywhere would show in the results.
  s.image_sets["tall"] = ImageSet{0, 16, 24, 8, 5};
  s.image_sets["nosheet"] = ImageSet{std::nullopt, 8, 8, 1, 1};
  // Each 56 × 24 block holds 7 columns and 3 rows of 8 × 8 frames; there are 8 characters, 4
  // blocks to a row.
  s.animated["chars"] = AnimatedSheet{std::nullopt, 0, 8, 8, 56, 24, 4, 8, assets::Dir::right};
  s.animated["masked"] = AnimatedSheet{0, 0, 8, 8, 56, 24, 4, 8, assets::Dir::right};
  s.animated["flat"] = AnimatedSheet{std::nullopt, 0, 8, 0, 56, 24, 4, 8, assets::Dir::right};
  // No cell or block per row: nothing in them can be indexed.
  s.image_sets["nocols"] = ImageSet{0, 8, 8, 0, 4};
  s.animated["noblocks"] = AnimatedSheet{0, 0, 8, 8, 56, 24, 0, 8, assets::Dir::right};
  return s;
}

TEST(TextureRegion, CellsOfImageSetsAndFirstFramesOfCharacters) {
  const Sprites s = example_store();
  EXPECT_EQ(texture_region(s, plain("cells", 0), 0), (SheetRegion{0, 0, 0, 8, 8}));
  EXPECT_EQ(texture_region(s, plain("cells", 17), 0), (SheetRegion{0, 8, 8, 8, 8}));
  EXPECT_FALSE(texture_region(s, plain("cells", 256), 0));
  // Cast to unsigned, -1 is far above the count of 256.
  EXPECT_FALSE(texture_region(s, plain("cells", -1), 0));
  EXPECT_FALSE(texture_region(s, plain("nosheet", 0), 0));
  EXPECT_FALSE(texture_region(s, plain("unknown", 0), 0));
  EXPECT_EQ(texture_region(s, animated("chars", 5), 0), (SheetRegion{0, 56, 24, 8, 8}));
  EXPECT_FALSE(texture_region(s, animated("chars", 8), 0));
  // Index 1 is below the count of 4, so only the column check stands between this call and a
  // division by zero.
  EXPECT_FALSE(texture_region(s, plain("nocols", 1), 0));
  EXPECT_FALSE(image_set_cell_region(s, "nocols", 1));
  EXPECT_FALSE(texture_region(s, animated("noblocks", 1), 0));

  data::TextureRef random;
  random.kind = data::TextureKind::RandomTexture;
  random.choices = {plain("cells", 1), plain("cells", 2)};
  // Variant 1 takes the second choice, cell 2 at x 2 × 8; first_texture_region below passes
  // variant 0 and gets cell 1 at x 8.
  EXPECT_EQ(texture_region(s, random, 1), (SheetRegion{0, 16, 0, 8, 8}));
  EXPECT_EQ(first_texture_region(s, random), (SheetRegion{0, 8, 0, 8, 8}));
  random.choices.clear();
  EXPECT_FALSE(first_texture_region(s, random));
  data::TextureRef remote;
  remote.kind = data::TextureKind::RemoteTexture;
  EXPECT_FALSE(first_texture_region(s, remote));
}

TEST(AnimatedRegions, FrameAndMaskRegions) {
  const Sprites s = example_store();
  // Character 5 starts at (56, 24); the second frame column adds 8 to x and row 2 adds 16 to y.
  EXPECT_EQ(s.animated_frame1_region("chars", 5, 2), (SheetRegion{0, 64, 40, 8, 8}));
  EXPECT_FALSE(s.animated_frame1_region("chars", 5, 3));  // three frame rows
  EXPECT_FALSE(s.animated_frame1_region("chars", 8, 0));
  EXPECT_FALSE(s.animated_frame1_region("none", 0, 0));
  EXPECT_TRUE(s.animated_frame1_region("flat", 0, 23));  // h 0: 24 div 1 rows
  EXPECT_FALSE(s.animated_frame1_region("flat", 0, 24));

  EXPECT_FALSE(s.animated_mask_region("chars", 5, 2, 3));  // no mask sheet
  // Column 3 of the mask gives x 56 + 3 × 8, and row 2 gives y 24 + 2 × 8.
  EXPECT_EQ(s.animated_mask_region("masked", 5, 2, 3), (SheetRegion{0, 80, 40, 8, 8}));
  EXPECT_FALSE(s.animated_mask_region("masked", 5, 3, 0));
  EXPECT_FALSE(s.animated_frame1_region("noblocks", 1, 0));
  EXPECT_FALSE(s.animated_mask_region("noblocks", 1, 0, 0));
}

TEST(SheetAtlasRect, RegionsFallInsideOneTileOrGiveNone) {
  Sheet wide;
  wide.image = solid(10000, 8, 0, 0);
  wide.tile_w = wide.tile_h = 4088;
  wide.tiles_per_row = 3;
  // The widths add up to the sheet: 4088 + 4088 + 1824 = 10000. The last tile is packed away from
  // its page's corner, so its origin has to be added to the offset.
  wide.tiles = {{1, 0, 0, 4088, 8}, {2, 0, 0, 4088, 8}, {3, 7, 9, 1824, 8}};
  const std::vector<Sheet> sheets{std::move(wide)};
  // The last 8-pixel region that fits the first tile: 4080 + 8 is exactly 4088.
  EXPECT_EQ(sheet_atlas_rect(sheets, {0, 4080, 0, 8, 8}), (render::SpriteRect{1, 4080, 0, 8, 8}));
  EXPECT_FALSE(sheet_atlas_rect(sheets, {0, 4084, 0, 8, 8}));  // crosses a tile edge
  EXPECT_EQ(sheet_atlas_rect(sheets, {0, 4088, 0, 8, 8}), (render::SpriteRect{2, 0, 0, 8, 8}));
  EXPECT_EQ(sheet_atlas_rect(sheets, {0, 8176 + 16, 0, 8, 8}), (render::SpriteRect{3, 23, 9, 8, 8}));
  EXPECT_FALSE(sheet_atlas_rect(sheets, {0, 9996, 0, 8, 8}));  // beyond the right edge
  EXPECT_FALSE(sheet_atlas_rect(sheets, {0, 0, 4, 8, 8}));     // beyond the bottom
  EXPECT_FALSE(sheet_atlas_rect(sheets, {1, 0, 0, 8, 8}));     // no such sheet
}

TEST(TextureAtlasRect, PlainCellsOnlyWithTheirScaledSize) {
  const Sprites s = example_store();
  const auto [rect, size] = texture_atlas_rect(s, 2, plain("tall", 1));
  // Cell 1 starts at x 16 on the sheet, hence 100 + 16 on the page. The rectangle keeps its 16 ×
  // 24 pixels; only the returned size is doubled.
  EXPECT_EQ(rect, (render::SpriteRect{3, 116, 200, 16, 24}));
  EXPECT_EQ(size, (std::array<float, 2>{32, 48}));
  const auto [none, zero] = texture_atlas_rect(s, 2, animated("chars", 0));
  EXPECT_FALSE(none);
  EXPECT_EQ(zero, (std::array<float, 2>{0, 0}));
}

TEST(RegionIsBlank, LooksForAnyVisiblePixel) {
  Sprites s = example_store();
  // Alpha 1 is the faintest visible value, so the test would catch any threshold above zero.
  set_pixel(s.sheets[0].image, 9, 9, 0xFFFFFF, 1);
  EXPECT_TRUE(region_is_blank(s.sheets, {0, 0, 0, 8, 8}));
  EXPECT_FALSE(region_is_blank(s.sheets, {0, 8, 8, 8, 8}));
  EXPECT_TRUE(region_is_blank(s.sheets, {0, 9, 9, 0, 8}));     // width 0
  EXPECT_TRUE(region_is_blank(s.sheets, {0, 120, 120, 64, 64}));  // past the sheet: transparent
  EXPECT_TRUE(region_is_blank(s.sheets, {5, 0, 0, 8, 8}));
}

TEST(ImageSetFrames, CopiesCellsAndSkipsTheInvalid) {
  Sprites s;
  Sheet sheet;
  sheet.image = solid(8, 12, 0x123456);
  s.sheets.push_back(std::move(sheet));
  s.image_sets["two"] = ImageSet{0, 8, 8, 1, 2};  // the second cell reaches past the bottom
  // The range runs past the set's 2 cells; indices 2 and 3 are skipped, which is why the third
  // call gives nothing.
  ImageSetFrames frames{&s, "two", 0, 4};
  const auto first = next_image_set_frame(frames);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->height, 8u);
  EXPECT_EQ(testing::colour_at(*first, 3, 3), 0x123456u);
  const auto second = next_image_set_frame(frames);
  ASSERT_TRUE(second);
  // The sheet is 12 high and the second cell starts at 8, which leaves 4 rows.
  EXPECT_EQ(second->height, 4u);
  EXPECT_FALSE(next_image_set_frame(frames));
}

TEST(DominantColour, CountsFullPixelValues) {
  Image image = solid(7, 1, 0, 0);
  for (uint32_t x : {0, 1, 2}) set_pixel(image, x, 0, 0x010203);
  for (uint32_t x : {3, 4, 5}) set_pixel(image, x, 0, 0x040506);
  set_pixel(image, 6, 0, 0x070809);
  // Two values tie at three pixels each and the larger wins; 0x070809 is larger still but appears
  // once.
  EXPECT_EQ(dominant_colour(image), 0x040506u);
  EXPECT_EQ(dominant_colour(solid(3, 3, 0xFFFFFF, 0)), 0u);

  Image alphas = solid(5, 1, 0, 0);
  set_pixel(alphas, 0, 0, 0x010203, 128);
  set_pixel(alphas, 1, 0, 0x010203, 128);
  set_pixel(alphas, 2, 0, 0x010203, 255);
  set_pixel(alphas, 3, 0, 0x040506, 255);
  set_pixel(alphas, 4, 0, 0x040506, 255);
  // By colour alone 0x010203 would win with three pixels. Counted with alpha it splits into two at
  // 128 and one at 255, so it ties at two with the opaque 0x040506, whose key is larger.
  EXPECT_EQ(dominant_colour(alphas), 0x040506u);
}

}  // namespace
}  // namespace qlm::app
