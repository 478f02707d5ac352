#include "render/null_renderer_fixture.hpp"

#include <gmock/gmock.h>

using namespace qlm::render;
using namespace qlm::render::testing;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

RgbaImage blank(uint32_t w, uint32_t h) { return RgbaImage{w, h, std::vector<uint8_t>(size_t{w} * h * 4, 255)}; }

TEST(Atlas, StartsWithTheWhiteBlockOnPageZero) {
  NullRenderer r;
  ASSERT_EQ(r->pages.size(), 1u);
  const AtlasPage& page = r->pages[0];
  ASSERT_EQ(page.shelves.size(), 1u);
  EXPECT_EQ(page.shelves[0].y, 0u);
  EXPECT_EQ(page.shelves[0].height, 5u);
  EXPECT_EQ(page.shelves[0].used, 5u);
  EXPECT_EQ(page.next_y, 5u);
  EXPECT_EQ(r->white, (SpriteRect{0, 1, 1, 2, 2}));
  ASSERT_EQ(r.device->texture_writes.size(), 1u);
  const auto& w = r.device->texture_writes[0];
  EXPECT_EQ(std::tie(w.x, w.y, w.w, w.h, w.bytes_per_row), std::make_tuple(0u, 0u, 4u, 4u, 16u));
  EXPECT_EQ(page.extent, kFirstPageExtent);
  EXPECT_EQ(r.device->textures.at(page.texture.id).desc.width, kFirstPageExtent);
}

TEST(Atlas, ShelvesTakeCellsFromTheirHeightDownToJustOverHalf) {
  NullRenderer r;
  EXPECT_EQ(r->pack_image(blank(10, 10)), (SpriteRect{0, 0, 5, 10, 10}));  // new shelf at y 5, height 11
  EXPECT_EQ(r->pages[0].next_y, 16u);
  EXPECT_EQ(r->pack_image(blank(4, 4)), (SpriteRect{0, 5, 0, 4, 4}));  // shelf 0: 5 <= 5 < 10
  EXPECT_EQ(r->pages[0].shelves[0].used, 10u);
  EXPECT_EQ(r->pack_image(blank(6, 6)), (SpriteRect{0, 11, 5, 6, 6}));  // shelf 1: 7 <= 11 < 14
  EXPECT_EQ(r->pack_image(blank(1, 1)), (SpriteRect{0, 0, 16, 1, 1}));  // both shelves too tall
  EXPECT_EQ(r->pages[0].shelves.size(), 3u);
  EXPECT_EQ(r->pages[0].shelves[2].height, 2u);
  EXPECT_EQ(r->pages.size(), 1u);
}

TEST(Atlas, ImagesUpToOnePixelUnderThePageFit) {
  NullRenderer r;
  r.device->keep_texture_bytes = false;
  EXPECT_EQ(r->pack_image(blank(4096, 1)), std::nullopt);
  EXPECT_EQ(r->pack_image(blank(1, 4096)), std::nullopt);
  EXPECT_EQ(r.device->texture_writes.size(), 1u);  // only the white block
  EXPECT_EQ(r->pages.size(), 1u);
  EXPECT_EQ(r->pack_image(blank(4095, 4095)), (SpriteRect{1, 0, 0, 4095, 4095}));
  EXPECT_EQ(r->pages[1].next_y, 4096u);
  EXPECT_EQ(r->pages[1].extent, 4096u);  // a new page as large as its first image needs
  EXPECT_EQ(r->pages[0].extent, kFirstPageExtent);
}

TEST(Atlas, APageDoublesWhenAnImageFindsNoRoomAndKeepsWhatItHolds) {
  NullRenderer r;
  const SpriteRect first = *r->pack_image(blank(100, 100));
  const std::array<float, 4> source = r->sprite_source(first, {0, 0, 1, 1});
  r->begin_frame();
  ASSERT_EQ(r->render(0), gpu::SurfaceStatus::Success);
  const gpu::Texture small = r->pages[0].texture;

  // A cell of 301 x 21: past 256, and on a shelf of its own below the first two.
  EXPECT_EQ(r->pack_image(blank(300, 20)), (SpriteRect{0, 0, 106, 300, 20}));
  ASSERT_EQ(r->pages.size(), 1u);
  EXPECT_EQ(r->pages[0].extent, 512u);
  EXPECT_EQ(r.device->textures.at(r->pages[0].texture.id).desc.width, 512u);
  ASSERT_EQ(r.device->texture_copies.size(), 1u);
  const auto& copy = r.device->texture_copies[0];
  EXPECT_EQ(std::tie(copy.from, copy.to, copy.w, copy.h),
            std::make_tuple(small, r->pages[0].texture, kFirstPageExtent, kFirstPageExtent));
  EXPECT_EQ(r.device->live_textures("atlas page"), 1u);
  EXPECT_EQ(r.device->texture_writes.back().texture, r->pages[0].texture);
  // Sources stay in units of the page size, so what was pushed before still points at its image.
  EXPECT_EQ(r->sprite_source(first, {0, 0, 1, 1}), source);
  EXPECT_EQ(source[2], 100.0f / 4096);

  // The next frame binds the grown texture.
  r->begin_frame();
  push_plain(*r, first);
  ASSERT_EQ(r->render(0), gpu::SurfaceStatus::Success);
  EXPECT_EQ(r.device->bind_groups.at(r->page_groups[0].id).entries[0].view, r->pages[0].view);

  // An image as high as the page grows the page to its full size in one step.
  ASSERT_TRUE(r->pack_image(blank(10, 3000)));
  EXPECT_EQ(r->pages[0].extent, 4096u);
  EXPECT_EQ(r->pages.size(), 1u);
}


TEST(Atlas, AFullPageLeadsToANewPage) {
  NullRenderer r;
  ASSERT_TRUE(r->pack_image(blank(10, 4090)));  // a shelf down to the bottom of page 0
  EXPECT_EQ(r->pages[0].next_y, 4096u);
  EXPECT_EQ(r->pack_image(blank(100, 100)), (SpriteRect{1, 0, 0, 100, 100}));
  EXPECT_EQ(r->pages.size(), 2u);
  EXPECT_EQ(r.device->live_textures("atlas page"), 2u);
  // A small image still finds room on the first page.
  EXPECT_EQ(r->pack_image(blank(3, 3))->page, 0);
}

TEST(Atlas, PagesStopAtTheirBound) {
  NullRenderer r;
  r->max_pages = 2;
  ASSERT_TRUE(r->pack_image(blank(100, 4090)));
  ASSERT_EQ(r->pack_image(blank(4000, 4000))->page, 1);
  // No room and no page left: none, and nothing is created or uploaded.
  EXPECT_EQ(r->pack_image(blank(200, 200)), std::nullopt);
  EXPECT_EQ(r->pack_image(blank(300, 300)), std::nullopt);
  EXPECT_EQ(r->pages.size(), 2u);
  EXPECT_EQ(r.device->live_textures("atlas page"), 2u);
  // What still fits on a page goes there.
  EXPECT_EQ(r->pack_image(blank(3, 3))->page, 0);
}

TEST(Atlas, UploadIsPremultipliedAndLeavesTheImageAlone) {
  NullRenderer r;
  RgbaImage image{3, 1, {255, 128, 0, 128, 200, 100, 50, 0, 10, 20, 30, 255}};
  const RgbaImage before = image;
  ASSERT_TRUE(r->pack_image(image));
  EXPECT_EQ(image.pixels, before.pixels);
  const auto& bytes = r.device->texture_writes.back().bytes;
  std::vector<uint8_t> stored(bytes.size());
  std::transform(bytes.begin(), bytes.end(), stored.begin(), [](std::byte b) { return uint8_t(b); });
  EXPECT_THAT(stored, ElementsAreArray({128, 64, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255}));
}

TEST(Atlas, PagesAreBoundEightToAGroupAndRebuiltOnlyWhenTheirCountChanges) {
  gpu::NullDeviceOptions small;
  small.max_texture_dimension_2d = 64;
  NullRenderer r(small);
  ASSERT_EQ(r->page_size, 64u);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(r->pack_image(blank(63, 63))->page, i + 1);
  ASSERT_EQ(r->pages.size(), 9u);

  r->begin_frame();
  push_plain(*r, rect_on_page(8));
  ASSERT_EQ(r->render(0), gpu::SurfaceStatus::Success);
  ASSERT_EQ(r->page_groups.size(), 2u);
  EXPECT_EQ(r->page_groups_built_for, 9u);
  const auto& group1 = r.device->bind_groups.at(r->page_groups[1].id);
  ASSERT_EQ(group1.entries.size(), 9u);
  for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(group1.entries[k].view, r->pages[8].view) << k;
  EXPECT_EQ(group1.entries[8].sampler, r->pixel_sampler);
  const auto& group0 = r.device->bind_groups.at(r->page_groups[0].id);
  EXPECT_EQ(group0.entries[3].view, r->pages[3].view);

  const uint32_t built = r.device->bind_groups_created;
  ASSERT_EQ(r->render(0), gpu::SurfaceStatus::Success);
  EXPECT_EQ(r.device->bind_groups_created, built);

  const auto old_groups = r->page_groups;
  ASSERT_TRUE(r->pack_image(blank(63, 63)));  // page 9
  ASSERT_EQ(r->render(0), gpu::SurfaceStatus::Success);
  EXPECT_EQ(r.device->bind_groups_created, built + 2);
  for (gpu::BindGroup g : old_groups) EXPECT_EQ(r.device->bind_groups.count(g.id), 0u);  // released
}

}  // namespace
