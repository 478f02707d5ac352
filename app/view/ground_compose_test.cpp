/*
 * Checks the pixel operations on tiny images and the tile composers on a made-up sheet. Each mask
 * and corner piece has only one or two opaque pixels, so the place and colour of a changed pixel
 * tell which piece was used, how it was turned and which ground it showed. ComposeFixture supplies
 * the sheet, masks and ground definitions, and its differences helper reduces a tile to the pixels
 * that depart from an expected background. Counting those first also catches stray pixels
 * elsewhere in the tile.
 */
#include "view/ground_compose.hpp"

#include <gtest/gtest.h>

#include "view/ground_tiles.hpp"
#include "view/view_fixture.hpp"

namespace qlm::app {
namespace {

using namespace testing;

// Colours are 0xRRGGBB, while rgba() results end in alpha, so expectations shift these left by 8
// and add 0xFF for opaque.
constexpr uint32_t kA = 0xC00000, kB = 0x00C000, kC = 0x0000C0, kGrey = 0x808080;
constexpr uint16_t tA = 0x10, tB = 0x11, tC = 0x12, tEdged = 0x13;

// A 4 × 4 mask, transparent but for the given pixels.
Image mask_with(std::initializer_list<std::pair<uint32_t, uint32_t>> opaque) {
  Image m = blank_image(4, 4);
  for (auto [x, y] : opaque) put(m, x, y, 0xFFFFFFFF);
  return m;
}

Image one_pixel_cell(uint32_t x, uint32_t y, uint32_t rgba_value) {
  Image c = blank_image(8, 8);
  put(c, x, y, rgba_value);
  return c;
}

// The Index values in the XML follow the order of the strip built in SetUp: 0 to 3 are the plain
// cells, 4 the edge, 5 the corner and 6 the inner corner. Reordering either one breaks the other.
struct ComposeFixture : ::testing::Test {
  Sprites sprites;
  GroundMap grounds = grounds_from(R"(
    <Ground type="0x10" id="A"><Texture><File>ground</File><Index>0</Index></Texture><BlendPriority>1</BlendPriority></Ground>
    <Ground type="0x11" id="B"><Texture><File>ground</File><Index>1</Index></Texture><BlendPriority>5</BlendPriority></Ground>
    <Ground type="0x12" id="C"><Texture><File>ground</File><Index>2</Index></Texture><BlendPriority>6</BlendPriority></Ground>
    <Ground type="0x13" id="Edged"><Texture><File>ground</File><Index>3</Index></Texture>
      <Edge><Texture><File>ground</File><Index>4</Index></Texture></Edge>
      <Corner><Texture><File>ground</File><Index>5</Index></Texture></Corner>
      <InnerCorner><Texture><File>ground</File><Index>6</Index></Texture></InnerCorner></Ground>
  )");

  void SetUp() override {
    Image edge = blank_image(8, 8);
    for (uint32_t y = 0; y < 8; ++y) put(edge, 0, y, 0xFFFFFFFF);  // a left edge
    add_image_set(sprites, "ground",
                  strip({cell(kA), cell(kB), cell(kC), cell(kGrey), edge, one_pixel_cell(0, 0, 0xFFFF00FF),
                         one_pixel_cell(0, 0, 0x00FFFFFF)}),
                  8, 8);
    // Masks are drawn for the up-right quadrant.
    add_image_set(sprites, "outer_mask", mask_with({{3, 0}}), 4, 4);
    // P1 and P2 share (3, 3) on purpose: the colour found there shows which side was laid last.
    // Their other pixels do not overlap and show each mask by itself.
    add_image_set(sprites, "innerP1_mask", mask_with({{3, 0}, {3, 3}}), 4, 4);
    add_image_set(sprites, "innerP2_mask", mask_with({{0, 0}, {3, 3}}), 4, 4);
    add_image_set(sprites, "sides_mask", mask_with({{0, 0}}), 4, 4);
    add_image_set(sprites, "inner_mask", mask_with({{1, 1}}), 4, 4);
  }

  // Every pixel of the image as 0xRRGGBBAA, keyed by (x, y), where it differs from `fill`.
  static std::map<std::pair<uint32_t, uint32_t>, uint32_t> differences(const Image& image, uint32_t fill) {
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> out;
    for (uint32_t y = 0; y < image.height; ++y)
      for (uint32_t x = 0; x < image.width; ++x)
        if (rgba(image, x, y) != fill) out[{x, y}] = rgba(image, x, y);
    return out;
  }
};

TEST(RotateQuarterTurns, TurnsClockwiseAndTakesCountsModuloFour) {
  Image src = blank_image(2, 2);
  // The rows A B and C D become C A and D B after one clockwise turn.
  put(src, 0, 0, 0xA), put(src, 1, 0, 0xB), put(src, 0, 1, 0xC), put(src, 1, 1, 0xD);
  const Image once = rotate_quarter_turns(src, 1);
  EXPECT_EQ(rgba(once, 0, 0), 0xCu);
  EXPECT_EQ(rgba(once, 1, 0), 0xAu);
  EXPECT_EQ(rgba(once, 0, 1), 0xDu);
  EXPECT_EQ(rgba(once, 1, 1), 0xBu);

  Image big = blank_image(5, 5);
  // Every pixel gets a different value, as k stays below 25 and no byte of the product carries, so
  // a misplaced pixel cannot pass unnoticed.
  for (uint32_t k = 0; k < 25; ++k) put(big, k % 5, k / 5, k * 0x01020304u);
  const Image three = rotate_quarter_turns(big, 3);
  EXPECT_EQ(rotate_quarter_turns(big, -1).pixels, three.pixels);
  EXPECT_EQ(rotate_quarter_turns(big, 7).pixels, three.pixels);
  EXPECT_EQ(rotate_quarter_turns(big, 4).pixels, big.pixels);
  EXPECT_EQ(rotate_quarter_turns(rotate_quarter_turns(big, 1), 1).pixels, rotate_quarter_turns(big, 2).pixels);
  // INT32_MIN is a multiple of 4 and so means no turn; it is also the one count that cannot be
  // negated.
  EXPECT_EQ(rotate_quarter_turns(big, INT32_MIN).pixels, big.pixels);
}

TEST(RotateQuarterTurns, NonSquareAndEmptySourcesGiveTransparentImages) {
  // Zero turns is included because the size test comes before the turn: a source that is not
  // square is refused even when nothing would move.
  for (int32_t k : {0, 1, 2, 3}) {
    const Image wide = rotate_quarter_turns(solid(8, 2, 0xFFFFFF), k);  // lacks rows the turn needs
    EXPECT_EQ(wide.width, 8u);
    EXPECT_EQ(wide.height, 8u);
    EXPECT_EQ(wide.pixels, blank_image(8, 8).pixels);
    const Image tall = rotate_quarter_turns(solid(2, 8, 0xFFFFFF), k);
    EXPECT_EQ(tall.pixels, blank_image(2, 2).pixels);
    EXPECT_EQ(rotate_quarter_turns(blank_image(0, 0), k).pixels.size(), 0u);
  }
}

TEST(BlendBlockWithMask, MatchesTheWorkedExamples) {
  // Colours are 0xRRGGBBAA. In the fourth case u = 128 / 255 = 0.502 and t = 100 / 255 = 0.392, so
  // a = 0.697, which is stored as 178 (0xB2). Red is (10 × 0.195 + 200 × 0.502) / 0.697 = 147
  // (0x93).
  struct Case {
    uint32_t src, dst;
    uint8_t mask_alpha;
    uint32_t want;
  } cases[] = {
      {0xFFFFFFFF, 0x000000FF, 128, 0x808080FF},
      {0xC86432FF, 0x000000FF, 64, 0x32190DFF},
      {0xC8643280, 0x00000000, 255, 0xC8643280},
      {0xC8643280, 0x0A141E64, 255, 0x934E2CB2},
      {0xC8643200, 0x0A141E00, 255, 0x0A141E00},  // nothing on nothing: colour kept, alpha 0
  };
  for (const Case& c : cases) {
    Image dst = blank_image(4, 4), src = blank_image(4, 4), mask = blank_image(4, 4);
    for (uint32_t k = 0; k < 16; ++k) put(dst, k % 4, k / 4, c.dst), put(src, k % 4, k / 4, c.src);
    // Only the mask's alpha is set; its colour stays zero and must not affect the result.
    for (uint32_t k = 0; k < 16; ++k) at(mask, k % 4, k / 4)[3] = c.mask_alpha;
    blend_block_with_mask(dst, src, mask, 0, 0);
    // (3, 3) is the last pixel of the block, so the loops must have covered its full width and
    // height.
    EXPECT_EQ(rgba(dst, 3, 3), c.want) << std::hex << c.src << " over " << c.dst;
  }
}

TEST(BlendBlockWithMask, StaysInsideEveryImage) {
  Image dst = solid(6, 6, 0), src = solid(5, 7, 0xFFFFFF);
  const Image mask = solid(9, 9, 0);  // only its first 4 × 4 are read
  // The block spans columns and rows 4 to 7. dst ends after column 5 and src after column 4, so
  // only (4, 4) and (4, 5) can change.
  blend_block_with_mask(dst, src, mask, 4, 4);  // the block sticks out of src and dst
  blend_block_with_mask(dst, src, blank_image(0, 0), 0, 0);
  // Adding 2 to this origin in 32 bits would wrap to 0, back inside the image.
  blend_block_with_mask(dst, src, mask, UINT32_MAX - 1, UINT32_MAX - 1);
  EXPECT_EQ(rgba(dst, 4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(rgba(dst, 5, 4), 0x000000FFu);  // column 5 lies outside src
  Image empty = blank_image(0, 0);
  blend_image_over(empty, src);
  blend_image_over(dst, empty);
}

TEST_F(ComposeFixture, CompositeQuadrantsShowTheirCellsOnBlack) {
  // 0x99 has no definition, so its quadrant must stay black just like the two empty ones. That
  // leaves the 4 × 4 pixels of quadrant 0.
  const Image tile = compose_composite_tile(grounds, sprites, {tA, kEmptyGround, kEmptyGround, 0x99});
  const auto diff = differences(tile, 0x000000FF);
  ASSERT_EQ(diff.size(), 16u);
  for (const auto& [xy, value] : diff) {
    EXPECT_LT(xy.first, 4u);
    EXPECT_LT(xy.second, 4u);
    EXPECT_EQ(value, kA << 8 | 0xFF);
  }
}

TEST_F(ComposeFixture, EdgeTilesLaySidesCornersAndInnerCorners) {
  const data::GroundDef& def = grounds.at(tEdged);
  const uint32_t white = 0xFFFFFFFF, grey = kGrey << 8 | 0xFF;
  {  // only the upper neighbour is unlike: a top edge and nothing else
    // 0x1EF sets every neighbour bit and leaves bit 4, the square itself, clear. Removing 0x002
    // clears bit 1, the upper neighbour.
    const auto tile = compose_edge_tile(grounds, sprites, tEdged, def, 0x1EF & ~0x002);
    ASSERT_TRUE(tile);
    const auto diff = differences(*tile, grey);
    EXPECT_EQ(diff.size(), 8u);
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(diff.at({x, 0}), white);
  }
  {  // up and left unlike: both edges, then the inner corner at up-left
    const auto tile = compose_edge_tile(grounds, sprites, tEdged, def, 0x1EF & ~0x00A);
    ASSERT_TRUE(tile);
    const auto diff = differences(*tile, grey);
    // Two edges of 8 pixels share (0, 0), which makes 15. The inner corner recolours that shared
    // pixel, so it must be laid after them.
    EXPECT_EQ(diff.size(), 15u);
    EXPECT_EQ(diff.at({0, 0}), 0x00FFFFFFu);
    EXPECT_EQ(diff.at({7, 0}), white);
    EXPECT_EQ(diff.at({0, 7}), white);
  }
  {  // only the up-left diagonal is unlike: the corner piece alone
    // Bits 1 and 3 stay set, so no edge is drawn and the corner's condition holds.
    const auto tile = compose_edge_tile(grounds, sprites, tEdged, def, 0x1EF & ~0x001);
    ASSERT_TRUE(tile);
    const auto diff = differences(*tile, grey);
    ASSERT_EQ(diff.size(), 1u);
    EXPECT_EQ(diff.at({0, 0}), 0xFFFF00FFu);
  }
  {  // the down-right diagonal: the corner turned twice
    const auto tile = compose_edge_tile(grounds, sprites, tEdged, def, 0x1EF & ~0x100);
    const auto diff = differences(*tile, grey);
    ASSERT_EQ(diff.size(), 1u);
    EXPECT_EQ(diff.at({7, 7}), 0xFFFF00FFu);
  }
  data::GroundDef no_edge = def;
  no_edge.edge.reset();
  // Mask 0 opens every side, yet without an edge there is no tile, even though the corner cells
  // are still defined.
  EXPECT_FALSE(compose_edge_tile(grounds, sprites, tEdged, no_edge, 0));
}

TEST_F(ComposeFixture, BlendOfOneHigherDiagonalUsesTheOuterMaskUnturned) {
  world::World world = world::testing::make_world(3, 3);
  world::testing::fill(world, tA);
  world.set_tile(2, 0, tB);
  // World square (2, 0) is up-right of (1, 1), so tB has to land at index 2.
  const auto s = blend_neighbours(world, grounds, 1, 1, tA);
  EXPECT_EQ(s, (std::array<uint16_t, 9>{tA, tA, tB, tA, tA, tA, tA, tA, tA}));
  GroundTileCache cache;
  const auto tile = compose_blend_tile(cache, grounds, sprites, tA, s, true);
  ASSERT_TRUE(tile);
  const auto diff = differences(*tile, kA << 8 | 0xFF);
  ASSERT_EQ(diff.size(), 1u);
  // Quadrant 1 starts at (4, 0) and needs no turn, so the outer mask's (3, 0) lands at (7, 0).
  EXPECT_EQ(diff.at({7, 0}), kB << 8 | 0xFF);
  EXPECT_TRUE(cache.masks);

  // An animated ground starts from transparency: only the neighbour's part is drawn.
  const auto animated = compose_blend_tile(cache, grounds, sprites, tA, s, false);
  const auto parts = differences(*animated, 0);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts.at({7, 0}), kB << 8 | 0xFF);
}

TEST_F(ComposeFixture, BlendOfTwoDifferentSidesLaysSideAThenSideB) {
  // The diagonal s[0] stays tA and must be ignored, since both sides differ. Up is also side A of
  // quadrant 1 and left is side B of quadrant 2, so those are painted too; the checks look at
  // quadrant 0 only.
  std::array<uint16_t, 9> s;
  s.fill(tA);
  s[1] = tB;  // up: side B of quadrant 0
  s[3] = tC;  // left: side A of quadrant 0
  GroundTileCache cache;
  const auto tile = compose_blend_tile(cache, grounds, sprites, tA, s, true);
  ASSERT_TRUE(tile);
  // Quadrant 0 turns the masks three times: up-right (3, 0) goes to (0, 0), (0, 0) to (0, 3) and
  // (3, 3) to (3, 0).
  EXPECT_EQ(rgba(*tile, 0, 0), kC << 8 | 0xFF);
  EXPECT_EQ(rgba(*tile, 0, 3), kB << 8 | 0xFF);
  EXPECT_EQ(rgba(*tile, 3, 0), kB << 8 | 0xFF);  // side B laid last
}

TEST_F(ComposeFixture, QuadrantSeedsStepBy7919) {
  const std::array<uint16_t, 9> s{1, 2, 3, 4, 5, 6, 7, 8, 0xFFFF};
  // Unsigned subtraction wraps, so the step holds even where a seed passes the 32-bit limit.
  for (uint32_t q = 0; q < 3; ++q) EXPECT_EQ(blend_quadrant_seed(s, q + 1) - blend_quadrant_seed(s, q), 7919u);
  uint64_t h = 1;
  for (uint64_t v : {2, 3, 4, 5, 6, 7, 8, 0xFFFF}) h = h * 31 + v;
  EXPECT_EQ(blend_quadrant_seed(s, 0), static_cast<uint32_t>(h));
}

TEST_F(ComposeFixture, MissingMaskSetsDrawNothingForTheCasesThatNeedThem) {
  // The set must go before the first blend, because the masks are loaded then and kept in the
  // cache. The missing set yields an empty list, from which no mask is picked.
  sprites.image_sets.erase("outer_mask");
  std::array<uint16_t, 9> s;
  s.fill(tA);
  s[2] = tB;  // needs outer
  s[7] = tC;  // down
  GroundTileCache cache;
  const auto tile = compose_blend_tile(cache, grounds, sprites, tA, s, true);
  ASSERT_TRUE(tile);
  const auto diff = differences(*tile, kA << 8 | 0xFF);
  // Down is side A of quadrant 2 (sides turned once) and side B of quadrant 3 (also turned once):
  // the sides mask's (0, 0) lands at (3, 0) of each.
  ASSERT_EQ(diff.size(), 2u);
  // Quadrants 2 and 3 start at (0, 4) and (4, 4); adding (3, 0) gives these two places.
  EXPECT_EQ(diff.at({3, 4}), kC << 8 | 0xFF);
  EXPECT_EQ(diff.at({7, 4}), kC << 8 | 0xFF);
}

TEST_F(ComposeFixture, CellImagesFollowTheFirstRandomChoiceAndRefuseOtherKinds) {
  const GroundMap more = grounds_from(R"(
    <Ground type="1"><RandomTexture><Texture><File>ground</File><Index>2</Index></Texture>
      <Texture><File>ground</File><Index>0</Index></Texture></RandomTexture></Ground>
    <Ground type="2"><RandomTexture></RandomTexture></Ground>
    <Ground type="3"><Texture><File>ground</File><Index>7</Index></Texture></Ground>
    <Ground type="4"><Texture><File>nothing</File><Index>0</Index></Texture></Ground>
    <Ground type="5"><AnimatedTexture><File>ground</File><Index>0</Index></AnimatedTexture></Ground>
    <Ground type="6"><Texture><File>ground</File><Index>-1</Index></Texture></Ground>
  )");
  const auto first = ground_cell_image(more, sprites, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(rgba(*first, 4, 4), kC << 8 | 0xFF);
  // In order: an empty random list, an index one past the seven cells, an unknown image set, an
  // animated texture, a negative index and a type with no definition.
  for (uint16_t t : {2, 3, 4, 5, 6, 9}) EXPECT_FALSE(ground_cell_image(more, sprites, t)) << t;
  EXPECT_EQ(load_ground_masks(sprites, "ground").size(), 7u);
  EXPECT_TRUE(load_ground_masks(sprites, "nothing").empty());
}

TEST_F(ComposeFixture, ZeroSizedCellsGiveNothing) {
  // The cells are 0 pixels wide. Such a set must give no image at all, not an image without
  // pixels.
  add_image_set(sprites, "zero", solid(8, 8, 0), 0, 8);
  const GroundMap zero = grounds_from(R"(<Ground type="1"><Texture><File>zero</File><Index>0</Index></Texture></Ground>)");
  EXPECT_FALSE(ground_cell_image(zero, sprites, 1));
  EXPECT_TRUE(load_ground_masks(sprites, "zero").empty());
}

}  // namespace
}  // namespace qlm::app
