/*
 * Checks how ground squares become tiles: the variant seed and edge code as plain functions, the
 * rest through a GroundTileCache over six small cells and eight grounds. A test changes squares of
 * a World, asks for a tile and reads both the returned GroundTile and the cache's own tables. A
 * request first applies the world's list of changed squares, then builds the asked square if it is
 * dirty, so earlier requests in a test decide what a later one finds.
 */
#include "view/ground_tiles.hpp"

#include <gtest/gtest.h>

#include "gfx/lookups.hpp"
#include "render/null_renderer_fixture.hpp"
#include "view/view_fixture.hpp"

namespace qlm::app {
namespace {

using namespace testing;
using world::testing::make_world;

constexpr uint16_t tLow = 0x10, tHigh = 0x11, tWater = 0x14, tRock = 0x13, tStone = 0x20, tPlank = 0x21,
                   tBare = 0x22;

// The exact seeds matter because another seed would change which texture a square shows. Two
// squares may share one, as (1, 0) and (0, 1) do, and a seed can be negative, as at (40000, 2), so
// picking a variant from it must cope with a negative remainder.
TEST(GroundVariantSeed, MatchesTheListedSquares) {
  struct Case {
    int32_t col, row, seed;
  } cases[] = {{0, 0, 64165}, {1, 0, 43734}, {0, 1, 43734}, {5, 3, 47031}, {100, 200, 61136}, {40000, 2, -58783}};
  for (const Case& c : cases) EXPECT_EQ(ground_variant_seed(c.col, c.row), c.seed) << c.col << "," << c.row;
  ground_variant_seed(INT32_MIN, INT32_MIN);  // wraps without overflow
  ground_variant_seed(INT32_MAX, -1);
}

// Bits 0 to 3 of the mask stay, bit 4, the square itself, is dropped, and bits 5 to 8 move down by
// one. 0x1EF without 0x002 is 0x1ED: its low 0xD stays and its upper four bits become 0xF0, giving
// 0xFD.
TEST(EdgeCode, DropsTheSquareItselfAndMovesTheLowerNeighboursDown) {
  EXPECT_EQ(edge_code(0x1EF & ~0x002), 0xFD);
  EXPECT_EQ(edge_code(0x000), 0x00);
  EXPECT_EQ(edge_code(0x100), 0x80);
  EXPECT_EQ(edge_code(0x020), 0x10);
  EXPECT_EQ(edge_code(0x00F), 0x0F);
}

struct CacheFixture : ::testing::Test {
  render::testing::NullRenderer renderer;
  Sprites sprites;
  // Only 0x10 lists two textures, cells 0 and 5, so only its squares depend on the variant seed.
  // Low, high and water differ by blend priority: 1, 5 and 0.
  GroundMap grounds = grounds_from(R"(
    <Ground type="0x10"><RandomTexture><Texture><File>ground</File><Index>0</Index></Texture>
      <Texture><File>ground</File><Index>5</Index></Texture></RandomTexture><BlendPriority>1</BlendPriority></Ground>
    <Ground type="0x11"><Texture><File>ground</File><Index>1</Index></Texture><BlendPriority>5</BlendPriority></Ground>
    <Ground type="0x14"><Texture><File>ground</File><Index>2</Index></Texture><Animate dx="0.25" dy="0">Flow</Animate>
      <Sink/><BlendPriority>0</BlendPriority></Ground>
    <Ground type="0x13"><Texture><File>ground</File><Index>3</Index></Texture>
      <Edge><Texture><File>ground</File><Index>4</Index></Texture></Edge></Ground>
    <Ground type="0x20"><Texture><File>ground</File><Index>1</Index></Texture><CompositePriority>3</CompositePriority></Ground>
    <Ground type="0x21"><Texture><File>ground</File><Index>2</Index></Texture><CompositePriority>3</CompositePriority></Ground>
    <Ground type="0x22"><Texture><File>ground</File><Index>3</Index></Texture><CompositePriority>-1</CompositePriority></Ground>
    <Ground type="0xFD"><Texture><File>ground</File><Index>0</Index></Texture></Ground>
  )");
  GroundTileCache cache;

  void SetUp() override {
    Image edge = blank_image(8, 8);
    for (uint32_t y = 0; y < 8; ++y) put(edge, 0, y, 0xFFFFFFFF);
    add_image_set(sprites, "ground",
                  strip({cell(0xC00000), cell(0x00C000), cell(0x0000C0), cell(0x808080), edge, cell(0xC0C000)}), 8,
                  8);
    add_image_set(sprites, "outer_mask", solid(4, 4, 0xFFFFFF), 4, 4);
    add_image_set(sprites, "sides_mask", solid(4, 4, 0xFFFFFF), 4, 4);
    add_image_set(sprites, "inner_mask", solid(4, 4, 0xFFFFFF), 4, 4);
  }

  GroundTile tile(const world::World& world, int32_t col, int32_t row) {
    return ground_tile_cache(cache, world, grounds, sprites, *renderer, col, row);
  }
  render::SpriteRect cell_rect(uint32_t k) {
    return *sheet_atlas_rect(sprites.sheets, *image_set_cell_region(sprites, "ground", k));
  }
};

TEST_F(CacheFixture, MapsWithoutSquaresAndSquaresOutsideAreEmpty) {
  const world::World none = make_world(0, 5);
  EXPECT_EQ(tile(none, 0, 0).state, GroundTileState::Empty);
  EXPECT_TRUE(cache.tiles.empty());

  world::World world = make_world(3, 3);
  world::testing::fill(world, tLow);
  for (auto [c, r] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {INT32_MIN, INT32_MAX}}) {
    EXPECT_EQ(tile(world, c, r).state, GroundTileState::Empty);
  }
  // Requests outside the map still size the cache and apply the change list, but build nothing.
  for (const StoredGroundTile& t : cache.tiles) EXPECT_EQ(t.state, GroundTileState::Dirty);
  EXPECT_EQ(cache.applied, world.changed_squares.size());
}

TEST_F(CacheFixture, UnknownSquaresStayEmptyUntilTheyOrANeighbourChange) {
  world::World world = make_world(4, 4);
  EXPECT_EQ(tile(world, 0, 0).state, GroundTileState::Empty);
  // Empty is stored as a result of its own, apart from Dirty, so the square is not worked out
  // again until a change marks it.
  EXPECT_EQ(cache.tiles[0].state, GroundTileState::Empty);
  world.set_tile(0, 0, tLow);
  EXPECT_EQ(tile(world, 0, 0).state, GroundTileState::Built);
}

TEST_F(CacheFixture, AChangedCornerSquareMarksOnlyItsBlockInsideTheMap) {
  world::World world = make_world(4, 4);
  world::testing::fill(world, tLow);
  // With the whole map built first, a dirty tile found below can come only from the change.
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 4; ++c) tile(world, c, r);
  world.set_tile(3, 3, tHigh);
  tile(world, 0, 0);  // any request applies the change list
  int dirty = 0;
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 4; ++c) {
      const bool is_dirty = cache.tiles[world.square_index(c, r)].state == GroundTileState::Dirty;
      dirty += is_dirty;
      // The change at (3, 3) reaches one square in each direction, and the map cuts that block to
      // columns and rows 2 and 3, hence four dirty tiles.
      EXPECT_EQ(is_dirty, c >= 2 && r >= 2) << c << "," << r;
    }
  EXPECT_EQ(dirty, 4);
  EXPECT_EQ(tile(world, 2, 2).kind, GroundTileKind::Composed);
}

TEST_F(CacheFixture, StaticGroundsShowTheirOwnVariantOrAComposedOverlay) {
  world::World world = make_world(4, 4);
  world::testing::fill(world, tLow);
  world.set_tile(3, 0, tHigh);
  // Far from the higher ground: the square's own variant cell.
  const GroundTile plain = tile(world, 0, 3);
  EXPECT_EQ(plain.kind, GroundTileKind::Plain);
  EXPECT_FALSE(plain.overlay);
  // An even seed picks the first texture, cell 0, an odd one the second, cell 5. An odd negative
  // seed leaves -1, which is not 0 either.
  const uint32_t variant = ground_variant_seed(0, 3) % 2 == 0 ? 0 : 5;
  EXPECT_EQ(plain.base, cell_rect(variant));
  EXPECT_EQ(plain.sink, 0u);
  // Next to it: only the overlay, composed from the first variant.
  const GroundTile near = tile(world, 2, 1);
  EXPECT_EQ(near.kind, GroundTileKind::Composed);
  ASSERT_TRUE(near.overlay);
  EXPECT_EQ(cache.blend_tiles.size(), 1u);
  // The higher ground itself has no higher neighbour.
  EXPECT_EQ(tile(world, 3, 0).kind, GroundTileKind::Plain);
}

TEST_F(CacheFixture, AnimatedGroundsKeepTheirScrollingBaseUnderAnOverlay) {
  world::World world = make_world(3, 3);
  world::testing::fill(world, tWater);
  EXPECT_EQ(tile(world, 1, 1).kind, GroundTileKind::Flow);
  EXPECT_EQ(tile(world, 1, 1).sink, 12u);
  EXPECT_EQ(tile(world, 1, 1).dx, 0.25);
  world.set_tile(0, 0, tHigh);
  const GroundTile t = tile(world, 1, 1);
  EXPECT_EQ(t.kind, GroundTileKind::Flow);
  EXPECT_EQ(t.base, cell_rect(2));
  EXPECT_TRUE(t.overlay);
  EXPECT_EQ(t.sink, 6u);
  EXPECT_EQ(t.dx, 0.25);
  EXPECT_EQ(t.dy, 0.0);
  // types[0] is the upper left neighbour. The static flag in the key keeps this image apart from
  // one composed for a still ground with the same neighbours.
  EXPECT_TRUE(cache.blend_tiles.begin()->first.types[0] == tHigh && !cache.blend_tiles.begin()->first.is_static);
}

TEST_F(CacheFixture, EdgedGroundsAreKeyedByTheirEdgeCode) {
  world::World world = make_world(3, 3);
  world::testing::fill(world, tRock);
  EXPECT_EQ(tile(world, 1, 1).kind, GroundTileKind::Plain);  // all alike
  EXPECT_EQ(tile(world, 0, 0).kind, GroundTileKind::Plain);  // outside counts as alike
  world.set_tile(1, 0, kEmptyGround);                       // known, but nothing there
  const GroundTile t = tile(world, 1, 1);
  EXPECT_EQ(t.kind, GroundTileKind::Composed);
  EXPECT_TRUE(t.overlay);
  ASSERT_EQ(cache.edge_tiles.size(), 1u);
  // Only the square above is missing, so bit 1 of the mask is clear: 0x1FD becomes 0xFD once the
  // centre bit is dropped.
  EXPECT_EQ(cache.edge_tiles.begin()->first, (EdgeKey{tRock, 0xFD}));
}

TEST_F(CacheFixture, CompositeSquaresTakeTheirQuadrantsFromTheSides) {
  world::World world = make_world(3, 3);
  world::testing::fill(world, tBare);
  world.set_tile(1, 1, kCompositeGround);
  // A priority of -1 joins no quadrant, so each stays 0xFF, yet the square is still composed and
  // gets an overlay.
  EXPECT_EQ(composite_quadrants(world, grounds, 1, 1), (CompositeKey{0xFF, 0xFF, 0xFF, 0xFF}));
  const GroundTile black = tile(world, 1, 1);
  EXPECT_EQ(black.kind, GroundTileKind::Composed);
  EXPECT_TRUE(black.overlay);

  world.set_tile(1, 0, tStone);  // up, priority 3
  world.set_tile(0, 1, tPlank);  // left, priority 3: the tie goes to up in the top quadrants
  // The order is top left, top right, bottom left, bottom right. Up and left compete for the
  // first, up alone reaches the second and left alone the third.
  EXPECT_EQ(composite_quadrants(world, grounds, 1, 1), (CompositeKey{tStone, tStone, tPlank, 0xFF}));
  // Changing a ground's priority marks no tile dirty, so the result is read through
  // composite_quadrants and not through the cache.
  grounds.at(tPlank).composite_priority = 4;
  EXPECT_EQ(composite_quadrants(world, grounds, 1, 1)[0], tPlank);
  world.set_tile(2, 2, tStone);  // a diagonal counts where neither side joins
  EXPECT_EQ(composite_quadrants(world, grounds, 1, 1)[3], tStone);
}

TEST_F(CacheFixture, ANewWorldResetsTheTilesButReusesComposedImages) {
  world::World first = make_world(3, 3);
  world::testing::fill(first, tLow);
  first.set_tile(0, 0, tHigh);
  const auto overlay = tile(first, 1, 1).overlay;
  ASSERT_TRUE(overlay);
  const size_t packed = renderer->pages.size();

  world::World second = make_world(3, 3);
  world::testing::fill(second, tLow);
  second.set_tile(0, 0, tHigh);
  EXPECT_EQ(tile(second, 0, 2).kind, GroundTileKind::Plain);
  EXPECT_EQ(cache.serial, second.serial);
  EXPECT_EQ(cache.applied, second.changed_squares.size());
  // Blend images are keyed by ground types, not by world or square, so the same neighbourhood
  // finds the earlier image.
  EXPECT_EQ(tile(second, 1, 1).overlay, overlay);
  EXPECT_EQ(cache.blend_tiles.size(), 1u);
  EXPECT_EQ(renderer->pages.size(), packed);
}

TEST_F(CacheFixture, NothingToComposeIsRememberedAsNone) {
  sprites.image_sets.erase("ground");
  world::World world = make_world(3, 3);
  world::testing::fill(world, tLow);
  world.set_tile(0, 0, tHigh);
  const GroundTile t = tile(world, 1, 1);
  EXPECT_EQ(t.kind, GroundTileKind::Composed);  // no base, no overlay: draws nothing
  EXPECT_FALSE(t.overlay);
  // The entry exists with an empty value, so the failed composition is found next time and not
  // attempted again.
  ASSERT_EQ(cache.blend_tiles.size(), 1u);
  EXPECT_FALSE(cache.blend_tiles.begin()->second);
}

}  // namespace
}  // namespace qlm::app
