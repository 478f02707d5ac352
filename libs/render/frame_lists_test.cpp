/*
 * Pushes sprites, triangles and kept blocks through a renderer on a null device, then reads back
 * the records and batches without drawing. Each test starts inside an open frame, and several
 * begin further frames to see what is reset and what carries over. The expected batches rest on
 * page arithmetic: page / 8 is the group and page % 8 the slot. Ranges count instances for sprites
 * and vertices for triangles, each from zero.
 */
#include "render/null_renderer_fixture.hpp"

#include <gmock/gmock.h>

#include <cstring>
#include <vector>

using namespace qlm::render;
using namespace qlm::render::testing;
using ::testing::ElementsAre;

namespace {

// The renderer is built anew for every test, so buffer growth and frame counts do not leak from
// one to the next.
class FrameLists : public ::testing::Test {
 protected:
  NullRenderer r;
  void SetUp() override { r->begin_frame(); }
};

TEST_F(FrameLists, SpritesMergeWithinAPageGroupAndSplitAcrossGroups) {
  // Pages 0 to 7 are all group 0, so their order does not matter and one batch covers the five
  // records.
  for (uint16_t page : {5, 0, 7, 3, 1}) push_plain(*r, rect_on_page(page));
  EXPECT_THAT(r->batches, ElementsAre(Batch{0, 5, 0, BatchKind::Sprites}));

  r->begin_frame();
  // Pages 3 and 11 are groups 0 and 1. A batch is one unbroken range and only the newest can grow,
  // so the third sprite cannot rejoin the first batch.
  for (uint16_t page : {3, 11, 3, 11}) push_plain(*r, rect_on_page(page));
  EXPECT_THAT(r->batches, ElementsAre(Batch{0, 1, 0, BatchKind::Sprites}, Batch{1, 2, 1, BatchKind::Sprites},
                                      Batch{2, 3, 0, BatchKind::Sprites}, Batch{3, 4, 1, BatchKind::Sprites}));
}

TEST_F(FrameLists, KindChangesOpenBatchesAndTrianglesMerge) {
  push_plain(*r, rect_on_page(0));
  push_plain_triangle(*r, rect_on_page(0));
  push_plain(*r, rect_on_page(0));
  // The two kinds have separate lists: the triangle starts at vertex 0, and the second sprite is
  // instance 1 despite the triangle between.
  EXPECT_THAT(r->batches, ElementsAre(Batch{0, 1, 0, BatchKind::Sprites}, Batch{0, 3, 0, BatchKind::Triangles},
                                      Batch{1, 2, 0, BatchKind::Sprites}));

  r->begin_frame();
  push_plain_triangle(*r, rect_on_page(2));
  push_plain_triangle(*r, rect_on_page(6));
  // Pages 2 and 6 share group 0, so two triangles make one batch of six vertices.
  EXPECT_THAT(r->batches, ElementsAre(Batch{0, 6, 0, BatchKind::Triangles}));
}

TEST_F(FrameLists, TheWorldMarkerStartsTheInterfaceInABatchOfItsOwn) {
  push_plain(*r, rect_on_page(0));
  push_plain(*r, rect_on_page(8));
  push_plain(*r, rect_on_page(0));
  r->end_world(PostFilter::Blur, 4);
  // The groups 0, 1, 0 gave three batches, so the interface starts at index 3.
  EXPECT_EQ(r->world_marker, 3u);
  EXPECT_EQ(r->post_filter, PostFilter::Blur);
  EXPECT_EQ(r->post_radius, 4);
  push_plain(*r, rect_on_page(0));  // batch 2 is a sprite batch of group 0, yet no merge
  push_plain(*r, rect_on_page(1));
  ASSERT_EQ(r->batches.size(), 4u);
  EXPECT_EQ(r->batches[3], (Batch{3, 5, 0, BatchKind::Sprites}));

  r->begin_frame();
  EXPECT_EQ(r->world_marker, std::nullopt);
  EXPECT_EQ(r->post_filter, PostFilter::None);
  // Ending the world before any push gives marker 0, which differs from no marker at all.
  r->end_world(PostFilter::Grey, 0);
  EXPECT_EQ(r->world_marker, 0u);
}

TEST_F(FrameLists, RecordsPushedAgainMergeAsTheirSinglePushesWould) {
  push_plain(*r, rect_on_page(9));
  push_plain(*r, rect_on_page(10));
  // A copy is needed because the pushes of the next frame overwrite the list's memory from its
  // start.
  const std::vector<Instance> kept(r->instances.begin(), r->instances.end());
  r->begin_frame();
  push_plain(*r, rect_on_page(8));
  r->push_sprites(kept, 1);  // joins the open batch of group 1
  r->push_sprites({}, 0);    // nothing, and no empty batch
  r->end_world(PostFilter::None, 0);
  r->push_sprites(kept, 1);  // the interface starts its own batch
  push_plain(*r, rect_on_page(0));
  // The first batch holds the single sprite and the two kept ones. The same two after the marker
  // take records 3 and 4 in a new batch, though the group is unchanged.
  EXPECT_THAT(r->batches, ElementsAre(Batch{0, 3, 1, BatchKind::Sprites}, Batch{3, 5, 1, BatchKind::Sprites},
                                      Batch{5, 6, 0, BatchKind::Sprites}));
  ASSERT_EQ(r->instances.size(), 6u);
  EXPECT_EQ(std::memcmp(&r->instances[3], kept.data(), 2 * sizeof(Instance)), 0);
}

// A kept block pushed frame after frame: found where the frame before left it, and copied again
// wherever anything else was written over its place since, or the list's buffer was replaced.
TEST_F(FrameLists, AKeptBlockIsItsRecordsWhereverItLands) {
  push_plain(*r, rect_on_page(9));
  push_plain(*r, rect_on_page(1));
  push_plain(*r, rect_on_page(10));
  const std::vector<Instance> block(r->instances.begin(), r->instances.end());
  // One record per entry, for pages 9, 1 and 10. Neighbouring groups differ, so the block cannot
  // collapse into fewer batches.
  const std::vector<std::pair<uint16_t, uint32_t>> groups{{1, 1}, {0, 1}, {1, 1}};
  // Its rectangle and page differ from the block's, so a place that was overwritten and not copied
  // again fails the byte comparison.
  const SpriteRect other{3, 2, 2, 4, 4};
  PushedPlace place;
  // Pushes `before` sprites, the block's three and one more, hence before + 4 records. The last
  // sprite lands right behind the block and must leave it intact.
  const auto frame = [&](size_t before) {
    r->begin_frame();
    for (size_t i = 0; i < before; ++i) push_plain(*r, other);
    r->push_sprite_block(block, groups, place);
    push_plain(*r, other);
    SCOPED_TRACE(before);
    ASSERT_EQ(r->instances.size(), before + 4);
    EXPECT_EQ(std::memcmp(&r->instances[before], block.data(), block.size() * sizeof(Instance)), 0);
    EXPECT_EQ(r->batches.back().end, before + 4);
  };
  // Where it was, elsewhere, back where it was two frames ago (the frame between wrote there).
  for (size_t before : {0, 0, 0, 2, 0, 0, 1, 0}) frame(before);
  // A frame without it, whose records cover its place.
  r->begin_frame();
  // Four records cover places 0 to 3, and the block's three lay at 0 to 2. The next push finds the
  // right place but a frame count two behind, so it copies.
  for (int i = 0; i < 4; ++i) push_plain(*r, other);
  frame(0);
  // A growth of the list moves what it holds to a new buffer, without the bytes past its end.
  frame(1);
  const size_t room = r->instance_capacity;
  r->begin_frame();
  // The list is empty here, so the new buffer receives none of the old bytes. The block then lands
  // at 1 as in the frame before, and only the count of growths shows that it has to be copied.
  r->reserve(2 * room, 0);
  push_plain(*r, other);
  r->push_sprite_block(block, groups, place);
  ASSERT_GT(r->instance_capacity, room);
  EXPECT_EQ(std::memcmp(&r->instances[1], block.data(), block.size() * sizeof(Instance)), 0);
  frame(0);
  frame(0);
  // The closing sprite on page 3 is group 0 and follows a part of group 1, so it gets the fourth
  // batch.
  EXPECT_THAT(r->batches, ElementsAre(Batch{0, 1, 1, BatchKind::Sprites}, Batch{1, 2, 0, BatchKind::Sprites},
                                      Batch{2, 3, 1, BatchKind::Sprites}, Batch{3, 4, 0, BatchKind::Sprites}));
}

TEST_F(FrameLists, SpriteRecordCarriesCornersFilterAndSlot) {
  // The expected coordinates below are pixels divided by this size.
  ASSERT_EQ(r->page_size, 4096u);
  r->push_sprite(SpriteRect{13, 100, 200, 32, 16}, {0, 0, 1, 1}, QuadTransform{{5, 6}, {32, 0, 0, 16}},
                 ColourTransform{{1, 0.5f, 0.25f, 0.75f}, {0.1f, 0.2f, 0.3f}}, SpriteFilter::Red);
  r->push_sprite(SpriteRect{0, 100, 200, 32, 16}, {1, 0, 0, 1}, QuadTransform{}, ColourTransform{},
                 SpriteFilter::Grey);
  ASSERT_EQ(r->instances.size(), 2u);
  const Instance& a = r->instances[0];
  // Two corners rather than a size: 100 + 32 gives 132 and 200 + 16 gives 216.
  EXPECT_THAT(a.uv, ElementsAre(100.0f / 4096, 200.0f / 4096, 132.0f / 4096, 216.0f / 4096));
  EXPECT_THAT(a.origin, ElementsAre(5, 6));
  EXPECT_THAT(a.axes, ElementsAre(32, 0, 0, 16));
  EXPECT_THAT(a.mul, ElementsAre(1, 0.5f, 0.25f, 0.75f));
  // The fourth value is the code of SpriteFilter::Red, 2, stored beside the three added colours.
  EXPECT_THAT(a.add, ElementsAre(0.1f, 0.2f, 0.3f, 2.0f));
  // Page 13 is slot 5 of group 1, as 13 = 8 + 5; the record keeps the slot and the batch the
  // group.
  EXPECT_EQ(a.page, 5u);
  EXPECT_EQ(r->batches[0], (Batch{0, 1, 1, BatchKind::Sprites}));
  // Mirrored sub-rectangle and the grey code.
  EXPECT_THAT(r->instances[1].uv, ElementsAre(132.0f / 4096, 200.0f / 4096, 100.0f / 4096, 216.0f / 4096));
  EXPECT_EQ(r->instances[1].add[3], 1.0f);
}

TEST_F(FrameLists, TriangleCornersKeepTheirOrderAndSourceRectangle) {
  r->push_triangle(SpriteRect{9, 64, 128, 16, 32}, {{{1, 2}, {3, 4}, {5, 6}}}, {{{0, 0}, {2, 0}, {0, 3}}},
                   {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}}}, true);
  ASSERT_EQ(r->vertices.size(), 3u);
  const Vertex& v = r->vertices[2];
  EXPECT_THAT(v.pos, ElementsAre(5, 6));
  EXPECT_THAT(v.uv, ElementsAre(0, 3));
  // Unlike a sprite's uv, this holds a position and a size, so the third value is 16 / 4096 and
  // not 80 / 4096.
  EXPECT_THAT(v.rect, ElementsAre(64.0f / 4096, 128.0f / 4096, 16.0f / 4096, 32.0f / 4096));
  EXPECT_THAT(v.mul, ElementsAre(0, 0, 1, 0.5f));
  // The last argument asks for repetition, which the v coordinate of 3 needs to show the picture
  // three times.
  EXPECT_EQ(v.wrap, 1.0f);
  EXPECT_EQ(v.page, 1u);
  EXPECT_EQ(r->batches[0], (Batch{0, 3, 1, BatchKind::Triangles}));
}

TEST_F(FrameLists, FillRectSamplesTheWhiteBlock) {
  r->fill_rect(10, 20, 30, 40, 0xFF8000, 0.5f);
  ASSERT_EQ(r->instances.size(), 1u);
  const Instance& i = r->instances[0];
  // 0xFF8000 splits into the bytes 255, 128 and 0, each divided by 255; alpha is passed on as
  // given.
  EXPECT_THAT(i.mul, ElementsAre(1, 128.0f / 255, 0, 0.5f));
  EXPECT_THAT(i.add, ElementsAre(0, 0, 0, 0));
  EXPECT_THAT(i.axes, ElementsAre(30, 0, 0, 40));
  EXPECT_THAT(i.origin, ElementsAre(10, 20));
  // The white rectangle is 2 by 2 pixels at (1, 1), so its far corner is at 3.
  EXPECT_THAT(i.uv, ElementsAre(1.0f / 4096, 1.0f / 4096, 3.0f / 4096, 3.0f / 4096));
}

}  // namespace
