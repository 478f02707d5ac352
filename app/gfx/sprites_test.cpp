/*
 * Tests how cell sizes combine into a tile size, how a sheet is cut into tiles, and how a manifest
 * becomes the sprite catalogues. The first tests call the folding and packing functions directly,
 * with a lambda standing for the atlas. The LoadSprites tests write real PNG files to a temporary
 * folder and run the whole loader over a null renderer, checking the catalogues on success and the
 * error text on failure.
 */
#include "gfx/sprites.hpp"

#include <gtest/gtest.h>

#include "gfx/test_support.hpp"
#include "render/null_renderer_fixture.hpp"

namespace qlm::app {
namespace {

using testing::image_set;
using testing::solid;
using testing::TempFolder;

// Starts from a default unit and folds the sizes in one at a time, widths and heights separately:
// {7, 8} then {5, 8} gives 35 × 8.
CellUnit unit_of(std::initializer_list<std::pair<uint32_t, uint32_t>> sizes) {
  CellUnit unit;
  for (auto [w, h] : sizes) fold_cell_size(unit, w, h);
  return unit;
}

TEST(CellUnits, TileSizesAreTheLargestMultiplesOfTheUnitOnAPage) {
  struct Case {
    CellUnit unit;
    uint32_t tile_w, tile_h;
  };
  const uint32_t m = 4095;
  // The expected sides follow from the unit: 16 and 48 fold to 48, and 85 × 48 = 4080 is the last
  // multiple up to 4095, while 35 × 117 hits 4095 exactly.
  const Case cases[] = {
      {unit_of({{8, 8}}), 4088, 4088},
      {unit_of({{16, 16}, {48, 48}}), 4080, 4080},
      {unit_of({{7, 8}, {5, 8}}), 4095, 4088},
      {unit_of({{0, 0}}), 4095, 4095},  // a zero size counts as 1
  };
  for (const Case& c : cases) {
    const auto tile = tile_size_for_unit(c.unit, m);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->w, c.tile_w);
    EXPECT_EQ(tile->h, c.tile_h);
  }
  // Not even one 5000-wide cell fits into 4095, so there is no tile size at all.
  EXPECT_FALSE(tile_size_for_unit(unit_of({{5000, 8}}), m));
}

TEST(CellUnits, AnLcmBeyond32BitsIsHeldAndNeverFits) {
  // 65521 × 65519 × 65497 passes 2^32; in 32-bit arithmetic the product would wrap to a small unit.
  const CellUnit unit = unit_of({{65521, 1}, {65519, 1}, {65497, 1}, {7, 1}});
  // The first two widths multiply to 4292870399, still under 2^32; the third passes it and the
  // unit stops at exactly 2^32. Folding in 7 afterwards must leave it there, though 2^32 is no
  // multiple of 7.
  EXPECT_EQ(unit.w, uint64_t{1} << 32);
  EXPECT_FALSE(tile_size_for_unit(unit, 4095));
}

TEST(TilePacking, TilesGoRowByRowAndAFailedTileIsAtlasFull) {
  Sheet sheet;
  sheet.image = solid(10000, 300, 0x102030);
  std::vector<uint32_t> widths;
  const auto ok = pack_sheet_tiles("big.png", sheet, {4088, 4088}, [&](Image tile) {
    widths.push_back(tile.width);
    EXPECT_EQ(tile.height, 300u);
    return std::optional<render::SpriteRect>(render::SpriteRect{0, 0, 0, uint16_t(tile.width), uint16_t(tile.height)});
  });
  ASSERT_TRUE(ok);
  // 10000 - 2 × 4088 leaves 1824, so the last tile of a row is narrower, not padded. The height of
  // 300 is below one tile, which makes a single row.
  EXPECT_EQ(widths, (std::vector<uint32_t>{4088, 4088, 1824}));
  EXPECT_EQ(sheet.tiles_per_row, 3u);
  EXPECT_EQ(sheet.tiles.size(), 3u);

  Sheet full;
  full.image = solid(20, 20, 0);
  int calls = 0;
  const auto failed = pack_sheet_tiles("sheets/x.png", full, {8, 8}, [&](Image) {
    // The 20 × 20 sheet needs nine 8 × 8 tiles, but the third call returns nothing, so packing
    // stops in the first row and names the sheet in its error.
    return ++calls < 3 ? std::optional<render::SpriteRect>(render::SpriteRect{}) : std::nullopt;
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text, "sheets/x.png: atlas full");
}

// GoogleTest constructs the fixture anew for each test, so files and atlas pages don't carry over
// from one test to the next.
class LoadSprites : public ::testing::Test {
 protected:
  base::Result<Sprites> load(const assets::Manifest& manifest) {
    return load_sprites(folder.source(), manifest, *renderer);
  }
  TempFolder folder;
  render::testing::NullRenderer renderer;
};

TEST_F(LoadSprites, BuildsTheCataloguesOverOneLoadOfEachFile) {
  folder.write_png("a.png", solid(64, 32, 0xFF0000));
  folder.write_png("mask.png", solid(64, 32, 0x00FF00));
  assets::Manifest manifest;
  manifest.image_sets = {image_set("cells", "a.png", 8, 8), image_set("wide", "a.png", 80, 8),
                         image_set("masks", "mask.png", 8, 8), {"nothing", std::nullopt, 8, 8},
                         image_set("cells", "a.png", 16, 16)};  // the later one of a name wins
  manifest.animated_chars = {{"chars", "a.png", "mask.png", 8, 8, 100, 16, assets::Dir::down},
                             {"zero", "a.png", std::nullopt, 8, 8, 0, 16, assets::Dir::right}};
  // Emote names follow the rule of the image sets: the second :a: replaces the first, which the
  // scale of 2 shows at the end.
  manifest.emotes = {{":a:", {{"cells", 0}}, 1.0f}, {":a:", {{"cells", 1}}, 2.0f}};
  const size_t pages_before = renderer->pages.size();
  auto sprites = load(manifest);
  ASSERT_TRUE(sprites) << sprites.error().text;

  ASSERT_EQ(sprites->sheets.size(), 2u);  // a.png and mask.png, once each
  EXPECT_EQ(sprites->sheets[0].image.width, 64u);
  EXPECT_EQ(sprites->sheets[0].tiles.size(), 1u);
  EXPECT_EQ(renderer->pages.size(), pages_before);  // small sheets share the white block's page

  // The 16 × 16 definition replaced the 8 × 8 one: 64 / 16 = 4 columns by 32 / 16 = 2 rows gives 8
  // cells.
  const ImageSet& cells = sprites->image_sets.at("cells");
  EXPECT_EQ(cells.sheet, 0u);
  EXPECT_EQ(cells.w, 16u);
  EXPECT_EQ(cells.cols, 4u);
  EXPECT_EQ(cells.count, 8u);
  // An 80-wide cell doesn't fit once into 64 pixels; this is an empty set, not a load error.
  EXPECT_EQ(sprites->image_sets.at("wide").cols, 0u);
  EXPECT_EQ(sprites->image_sets.at("wide").count, 0u);
  const ImageSet& nothing = sprites->image_sets.at("nothing");
  // A set without a file still has one cell and no sheet, so a reader must check the sheet before
  // using it.
  EXPECT_FALSE(nothing.sheet);
  EXPECT_EQ(nothing.cols, 1u);
  EXPECT_EQ(nothing.count, 1u);

  const AnimatedSheet& chars = sprites->animated.at("chars");
  EXPECT_EQ(chars.sheet, 0u);
  EXPECT_EQ(chars.mask, 1u);
  EXPECT_EQ(chars.cols, 1u);  // the block is wider than the sheet
  // The count comes from the height, 32 / 16 = 2, with the column count held at 1 although 100 is
  // wider than 64.
  EXPECT_EQ(chars.count, 2u);
  EXPECT_EQ(chars.dir, assets::Dir::down);
  // A block width of zero must give no characters instead of a division by zero.
  EXPECT_EQ(sprites->animated.at("zero").count, 0u);

  EXPECT_EQ(sprites->emotes.at(":a:").scale, 2.0f);
}

TEST_F(LoadSprites, TheFirstFailingSheetIsTheResult) {
  folder.write_png("good.png", solid(8, 8, 0));
  folder.write_bytes("bad.png", "not an image");
  assets::Manifest manifest;
  manifest.image_sets = {image_set("g", "good.png", 8, 8), image_set("missing", "missing.png", 8, 8),
                         image_set("b", "bad.png", 8, 8)};
  auto missing = load(manifest);
  ASSERT_FALSE(missing);
  // rfind with position 0 can only match at the start, so a result of 0 means that the message
  // begins with this prefix. Both missing.png and bad.png would fail here; the earlier one in the
  // manifest is reported.
  EXPECT_EQ(missing.error().text.rfind(folder.source().root + "missing.png: ", 0), 0u)
      << missing.error().text;

  // With the missing file gone, the undecodable one is the first to fail.
  manifest.image_sets.erase(manifest.image_sets.begin() + 1);
  auto bad = load(manifest);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text.rfind("bad.png: ", 0), 0u) << bad.error().text;

  // The image is only 8 × 8; it is the cell size that can't fit on a page.
  manifest.image_sets = {image_set("huge", "good.png", 5000, 8)};
  auto huge = load(manifest);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().text, "good.png: a 5000×8 tile doesn't fit an atlas page");
}

}  // namespace
}  // namespace qlm::app
