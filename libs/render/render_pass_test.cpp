/*
 * Drives the renderer against a null device that records what it is given, then compares the
 * recorded passes, buffers, surface configurations and presents with exact expectations. A typical
 * case starts a frame with begin_frame, pushes sprites or triangles, may end the world layer,
 * calls render and reads last_frame, a text form of the commands in their order. The push order
 * matters, since it fixes which records join into one batch and where each draw starts. Other
 * cases script failing surface acquisitions, request captures or change the surface size and
 * vsync. Renderers are built inside the tests, so no state passes from one to another.
 */
#include "render/null_renderer_fixture.hpp"

#include <gmock/gmock.h>

#include <cstring>

using namespace qlm::render;
using namespace qlm::render::testing;
using gpu::SurfaceStatus;
using ::testing::ElementsAre;

namespace {

// Copies the first four values with memcpy, as the record stores raw bytes and no objects of type
// T. The size is not checked: with float the record must hold at least 16 bytes.
template <class T>
std::array<T, 4> read4(const gpu::NullDevice::BufferRecord& b) {
  std::array<T, 4> v;
  std::memcpy(v.data(), b.bytes.data(), sizeof v);
  return v;
}

TEST(Construction, ConfiguresTheSurfaceFromItsCapabilities) {
  struct Case {
    std::vector<gpu::TextureFormat> formats;
    uint32_t usages;
    gpu::TextureFormat chosen;
    bool capture;
  };
  using F = gpu::TextureFormat;
  constexpr uint32_t kRender = gpu::TextureUsage::RenderAttachment, kCopy = gpu::TextureUsage::CopySrc;
  // A format without sRGB encoding wins even when listed second. With nothing but sRGB formats the
  // first is taken and capture is off although the surface allows copies; a linear format without
  // copy usage also rules capture out.
  const Case cases[] = {
      {{F::Bgra8UnormSrgb, F::Rgba8Unorm}, kRender | kCopy, F::Rgba8Unorm, true},
      {{F::Bgra8UnormSrgb, F::Rgba8UnormSrgb}, kRender | kCopy, F::Bgra8UnormSrgb, false},
      {{F::Bgra8Unorm}, kRender | kCopy, F::Bgra8Unorm, true},
      {{F::Bgra8Unorm}, kRender, F::Bgra8Unorm, false},
  };
  for (const Case& c : cases) {
    gpu::NullDeviceOptions options;
    options.capabilities.formats = c.formats;
    options.capabilities.usages = c.usages;
    NullRenderer r(options);
    EXPECT_EQ(r->config.format, c.chosen);
    EXPECT_EQ(r->capture_possible, c.capture);
    EXPECT_EQ(r->config.usage, kRender | (c.capture ? kCopy : 0));
    EXPECT_EQ(r->request_capture(), c.capture);
  }
}

TEST(Construction, SizesAndLimits) {
  NullRenderer minimised({}, 0, 0);
  ASSERT_EQ(minimised.device->configures.size(), 1u);
  EXPECT_EQ(minimised.device->configures[0].width, 1u);
  EXPECT_EQ(minimised.device->configures[0].height, 1u);
  EXPECT_EQ(minimised.device->configures[0].present_mode, gpu::PresentMode::AutoVsync);
  EXPECT_EQ(minimised.device->configures[0].desired_maximum_frame_latency, 2u);

  // The page side is the device limit capped at 4096: 16384 gives 4096, while 2048 stays 2048.
  for (auto [max, page] : {std::pair{16384u, 4096u}, std::pair{2048u, 2048u}}) {
    gpu::NullDeviceOptions options;
    options.max_texture_dimension_2d = max;
    NullRenderer r(options);
    EXPECT_EQ(r->page_size, page);
  }
  NullRenderer r;
  // Starting room is 4096 sprite records of 76 bytes and 3072 triangle vertices of 56. The strides
  // checked below must equal those record sizes, or the GPU would step through the lists wrongly.
  EXPECT_EQ(r.device->find_buffer("instances")->bytes.size(), 4096u * 76);
  EXPECT_EQ(r.device->find_buffer("triangles")->bytes.size(), 3072u * 56);
  const auto& sprite = r.device->pipelines.at(r->sprite_pipeline.id);
  ASSERT_EQ(sprite.buffers.size(), 1u);
  EXPECT_EQ(sprite.buffers[0].stride, 76u);
  EXPECT_EQ(sprite.buffers[0].step_mode, gpu::StepMode::Instance);
  EXPECT_EQ(r.device->pipelines.at(r->triangle_pipeline.id).buffers[0].stride, 56u);
  EXPECT_FALSE(r.device->pipelines.at(r->post_pipeline.id).blend);
}

TEST(RenderPass, AnEmptyFrameClearsThePresentedSurface) {
  NullRenderer r;
  r->begin_frame();
  ASSERT_EQ(r->render(0x336699), SurfaceStatus::Success);
  EXPECT_EQ(r.last_frame(), "pass(surface) group0(globals) end");
  // render splits the colour by byte, so 0x336699 clears to 0x33, 0x66 and 0x99 over 255 with
  // alpha 1. The pass begins, and so clears, even with no batches.
  const auto& pass = std::get<gpu::cmd::BeginRenderPass>(r.device->submissions.back().commands[0]);
  EXPECT_EQ(pass.clear, (gpu::Colour{0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, 1}));
  EXPECT_EQ(r->last_draws, 0u);
  EXPECT_EQ(r.device->presents, 1u);
  EXPECT_THAT(read4<float>(*r.device->find_buffer("globals")), ElementsAre(800, 600, 4096, 0));
}

TEST(RenderPass, BatchesSwitchPipelinesAndGroupsOnlyWhereTheyChange) {
  gpu::NullDeviceOptions small;
  // A limit of 64 makes pages 64 pixels wide, so each 63-pixel image needs one of its own. The
  // eight images take pages 1 to 8 beside page 0, and page 8 falls alone into group 1.
  small.max_texture_dimension_2d = 64;
  NullRenderer r(small);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(r->pack_image(RgbaImage{63, 63, std::vector<uint8_t>(63 * 63 * 4)}));
  r->begin_frame();
  push_plain(*r, rect_on_page(0));
  push_plain(*r, rect_on_page(1));
  push_plain_triangle(*r, rect_on_page(2));
  push_plain(*r, rect_on_page(8));
  push_plain_triangle(*r, rect_on_page(8));
  ASSERT_EQ(r->render(0), SurfaceStatus::Success);
  // Five pushes make four draws: pages 0 and 1 share group 0, so the first two sprites join. The
  // first triangle keeps that group bound, and the last one starts at vertex 3, after the three
  // already listed.
  EXPECT_EQ(r.last_frame(),
            "pass(surface) group0(globals)"
            " pipe(sprite) vb(instances) group1(atlas pages 0) draw(6,2,0,0)"
            " pipe(triangles) vb(triangles) draw(3,1,0,0)"
            " pipe(sprite one page) vb(instances) group1(atlas pages 1) draw(6,1,0,2)"  // its only page
            " pipe(triangles one page) vb(triangles) draw(3,1,3,0) end");
  EXPECT_EQ(r->last_draws, 4u);
}

// The one-page programs serve a batch only where they sample what the full ones would: no second
// page in its group and, for sprites, no filter in the batch.
TEST(RenderPass, OnlyBatchesOfAOnePageGroupWithoutFiltersTakeTheOnePagePrograms) {
  NullRenderer r;
  const auto grey = [&] {
    r->push_sprite(rect_on_page(0), {0, 0, 1, 1}, QuadTransform{}, ColourTransform{}, SpriteFilter::Grey);
  };
  r->begin_frame();
  push_plain(*r, rect_on_page(0));
  r->end_world(PostFilter::None, 0);
  push_plain(*r, rect_on_page(0));
  grey();  // joins the plain one before it, which then needs the full program
  ASSERT_EQ(r->render(0), SurfaceStatus::Success);
  EXPECT_EQ(r.last_frame(),
            "pass(surface) group0(globals) pipe(sprite one page) vb(instances) group1(atlas pages 0) draw(6,1,0,0)"
            " pipe(sprite) draw(6,2,0,1) end");

  // Records pushed again carry their filters with them.
  const std::vector<Instance> kept = r->instances;
  r->begin_frame();
  r->push_sprites(std::span(kept).first(1), 0);
  r->end_world(PostFilter::None, 0);
  r->push_sprites(std::span(kept).subspan(1), 0);
  ASSERT_EQ(r->render(0), SurfaceStatus::Success);
  EXPECT_EQ(r.last_frame(),
            "pass(surface) group0(globals) pipe(sprite one page) vb(instances) group1(atlas pages 0) draw(6,1,0,0)"
            " pipe(sprite) draw(6,2,0,1) end");

  // A second page in the group: every batch of it takes the full program.
  r.device->keep_texture_bytes = false;
  // The pixel vector is empty, as full pixels would take 67,076,100 bytes and just the size
  // matters here. The image does not fit into page 0 as it stands and opens page 1, which ends the
  // one-page case for group 0.
  ASSERT_TRUE(r->pack_image(RgbaImage{4095, 4095, {}}));
  r->begin_frame();
  push_plain(*r, rect_on_page(0));
  push_plain_triangle(*r, rect_on_page(0));
  ASSERT_EQ(r->render(0), SurfaceStatus::Success);
  EXPECT_EQ(r.last_frame(),
            "pass(surface) group0(globals) pipe(sprite) vb(instances) group1(atlas pages 0) draw(6,1,0,0)"
            " pipe(triangles) vb(triangles) draw(3,1,0,0) end");
}

// Filled shapes take the program without a texel until a textured triangle joins their batch.
TEST(RenderPass, TriangleBatchesOfFilledShapesAloneTakeTheFillProgram) {
  NullRenderer r;
  const std::array<float, 4> colour{1, 0.5f, 0, 1};
  // Each fan adds nine vertices. The second triangle batch thus starts at vertex 9 and holds 9 + 3
  // = 12, while the sprite between the fans keeps them in separate batches.
  const auto fan = [&] {
    r->push_flat_fan({4, 4}, colour, std::array<Point, 3>{{{0, 0}, {8, 0}, {0, 8}}},
                     std::array<std::array<float, 4>, 3>{colour, colour, colour});
  };
  r->begin_frame();
  fan();
  push_plain(*r, rect_on_page(0));
  fan();
  push_plain_triangle(*r, rect_on_page(0));  // joins the fan before it: the textured program for both
  ASSERT_EQ(r->render(0), SurfaceStatus::Success);
  EXPECT_EQ(
      r.last_frame(),
      "pass(surface) group0(globals) pipe(triangles fill) vb(triangles) group1(atlas pages 0) draw(9,1,0,0)"
      " pipe(sprite one page) vb(instances) draw(6,1,0,0)"
      " pipe(triangles one page) vb(triangles) draw(12,1,9,0) end");
}

TEST(RenderPass, TheWorldLayerGoesThroughThePostFilter) {
  NullRenderer r;
  r->begin_frame();
  push_plain(*r, rect_on_page(0));
  push_plain_triangle(*r, rect_on_page(0));
  push_plain(*r, rect_on_page(0));
  // Three batches stand before the marker and two after it. The offsets run on across the split:
  // the surface pass draws from vertex 3 and instance 2, because both passes read the same
  // buffers.
  r->end_world(PostFilter::Blur, 5);
  push_plain_triangle(*r, rect_on_page(0));
  push_plain(*r, rect_on_page(0));
  ASSERT_EQ(r->batches.size(), 5u);
  ASSERT_EQ(r->render(0), SurfaceStatus::Success);
  EXPECT_EQ(r.last_frame(),
            "pass(world) group0(globals)"
            " pipe(sprite one page) vb(instances) group1(atlas pages 0) draw(6,1,0,0)"
            " pipe(triangles one page) vb(triangles) draw(3,1,0,0)"
            " pipe(sprite one page) vb(instances) draw(6,1,0,1) end"
            " pass(surface) pipe(post) group0(world) draw(3,1,0,0) group0(globals)"
            " pipe(triangles one page) vb(triangles) group1(atlas pages 0) draw(3,1,3,0)"
            " pipe(sprite one page) vb(instances) draw(6,1,0,2) end");
  const auto post = read4<float>(*r.device->find_buffer("post"));
  EXPECT_THAT(post, ElementsAre(3, 5, 1.0f / 800, 1.0f / 600));
  EXPECT_EQ(r.device->live_textures("world"), 1u);
}

TEST(RenderPass, FilterNeedsBothAMarkerAndAFilter) {
  NullRenderer r;
  r->begin_frame();
  r->end_world(PostFilter::None, 0);  // marker, no filter
  push_plain(*r, rect_on_page(0));
  ASSERT_EQ(r->render(0), SurfaceStatus::Success);
  EXPECT_EQ(r.last_frame(), "pass(surface) group0(globals) pipe(sprite one page) vb(instances) group1(atlas pages 0) "
                            "draw(6,1,0,0) end");

  r->begin_frame();  // a menu frame: no marker
  // The filter is set by hand, without end_world. The marker of the previous frame is gone after
  // begin_frame, so this one goes straight to the surface and no world texture is made.
  r->post_filter = PostFilter::Grey;
  push_plain(*r, rect_on_page(0));
  ASSERT_EQ(r->render(0), SurfaceStatus::Success);
  EXPECT_EQ(r.last_frame().substr(0, 14), "pass(surface) ");
  EXPECT_EQ(r.device->live_textures("world"), 0u);

  r->begin_frame();  // marker 0 with grey: the scene only holds the clear colour
  // With a marker of 0 the world pass gets an empty run, yet the scene is still cleared and
  // filtered. The radius of 9 is written as 0, as render passes it on for blur alone.
  r->end_world(PostFilter::Grey, 9);
  push_plain(*r, rect_on_page(0));
  ASSERT_EQ(r->render(0), SurfaceStatus::Success);
  EXPECT_EQ(r.last_frame(),
            "pass(world) group0(globals) end pass(surface) pipe(post) group0(world) draw(3,1,0,0) group0(globals) "
            "pipe(sprite one page) vb(instances) group1(atlas pages 0) draw(6,1,0,0) end");
  EXPECT_THAT(read4<float>(*r.device->find_buffer("post")), ElementsAre(1, 0, 1.0f / 800, 1.0f / 600));
}

TEST(RenderPass, VertexBuffersGrowToTheNextPowerOfTwo) {
  NullRenderer r;
  r->begin_frame();
  for (int i = 0; i < 5000; ++i) {
    r->push_sprite(rect_on_page(0), {0, 0, 1, 1}, QuadTransform{{float(i), 0}, {1, 0, 0, 1}}, ColourTransform{},
                   SpriteFilter::None);
  }
  // Three vertices more than the starting 3072 move the capacity to 4096, the next power of two,
  // and not to 6144 as doubling would.
  for (int i = 0; i < 1025; ++i) push_plain_triangle(*r, rect_on_page(0));  // 3075 vertices
  ASSERT_EQ(r->render(0), SurfaceStatus::Success);
  EXPECT_EQ(r->instance_capacity, 8192u);
  EXPECT_EQ(r->vertex_capacity, 4096u);
  const auto* instances = r.device->find_buffer("instances");
  ASSERT_EQ(instances->bytes.size(), 622592u);
  EXPECT_EQ(std::memcmp(instances->bytes.data(), r->instances.data(), 5000 * sizeof(Instance)), 0);
  EXPECT_EQ(r.device->find_buffer("triangles")->bytes.size(), 4096u * 56);
  const auto live_instance_buffers = std::count_if(r.device->buffers.begin(), r.device->buffers.end(), [](auto& b) {
    return b.second.alive && b.second.desc.label == "instances";
  });
  EXPECT_EQ(live_instance_buffers, 1);

  // Smaller frames keep the grown buffers.
  r->begin_frame();
  push_plain(*r, rect_on_page(0));
  ASSERT_EQ(r->render(0), SurfaceStatus::Success);
  EXPECT_EQ(r->instance_capacity, 8192u);
}

// The list lives in the buffer: a full list grows by whole powers of two as pushes reach its end,
// singly or as a run, and never before it is full.
TEST(RenderPass, TheInstanceBufferHoldsTheListAsItGrows) {
  struct Case {
    size_t singles;  // pushed one by one, then
    size_t run;      // pushed as one run of kept records
    uint32_t capacity;
  };
  // 4096 fills the list exactly and must not grow it; one more does. The runs either cross the end
  // in one push (1 + 5000 = 5001) or stop right at it (4000 + 96 = 4096).
  for (const Case c : {Case{4096, 0, 4096}, Case{4097, 0, 8192}, Case{1, 5000, 8192}, Case{4000, 96, 4096}}) {
    NullRenderer r;
    r->begin_frame();
    const auto sprite = [](size_t i) {
      return QuadTransform{{float(i), 0}, {1, 0, 0, 1}};
    };
    for (size_t i = 0; i < c.singles; ++i) {
      r->push_sprite(rect_on_page(0), {0, 0, 1, 1}, sprite(i), ColourTransform{}, SpriteFilter::None);
    }
    std::vector<Instance> kept(c.run, r->instances.front());
    // Origins continue the numbering of the single pushes, so the check below catches a record
    // lost, repeated or moved as the buffer grows.
    for (size_t i = 0; i < c.run; ++i) kept[i].origin[0] = float(c.singles + i);
    r->push_sprites(kept, 0);
    ASSERT_EQ(r->render(0), SurfaceStatus::Success);

    const size_t n = c.singles + c.run;
    ASSERT_EQ(r->instances.size(), n);
    EXPECT_EQ(r->instance_capacity, c.capacity) << n;
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(r->instances[i].origin[0], float(i)) << n;
    const auto* buffer = r.device->find_buffer("instances");
    ASSERT_EQ(buffer->bytes.size(), c.capacity * sizeof(Instance));
    EXPECT_EQ(std::memcmp(buffer->bytes.data(), r->instances.data(), n * sizeof(Instance)), 0);
    EXPECT_EQ(r.last_frame(), "pass(surface) group0(globals) pipe(sprite one page) vb(instances) group1(atlas pages 0) draw(6," +
                                  std::to_string(n) + ",0,0) end");
  }
}

TEST(RenderPass, AcquisitionRetriesOnceAfterAnOutdatedOrLostSurface) {
  for (SurfaceStatus first : {SurfaceStatus::Outdated, SurfaceStatus::Lost}) {
    NullRenderer r;
    r->begin_frame();
    push_plain(*r, rect_on_page(0));
    // The one scripted status fails the first acquisition and the retry succeeds. Of the two
    // configurations counted below, the first comes from construction and the second from that
    // retry.
    r.device->acquire_script = {first};
    ASSERT_EQ(r->render(0), SurfaceStatus::Success);
    EXPECT_EQ(r.device->configures.size(), 2u);
    EXPECT_EQ(r.device->configures[1], r->config);
    EXPECT_EQ(r.device->presents, 1u);
    EXPECT_EQ(r->last_draws, 1u);
  }
}

TEST(RenderPass, AFailedFrameKeepsItsListsAndCaptureRequest) {
  struct Case {
    std::deque<SurfaceStatus> script;
    SurfaceStatus result;
    size_t configures;
  };
  // Outdated then Lost uses up the single retry, and the second status is the one returned.
  // Timeout and OutOfMemory come back at once, without configuring the surface again.
  const Case cases[] = {
      {{SurfaceStatus::Outdated, SurfaceStatus::Lost}, SurfaceStatus::Lost, 2},
      {{SurfaceStatus::Timeout}, SurfaceStatus::Timeout, 1},
      {{SurfaceStatus::OutOfMemory}, SurfaceStatus::OutOfMemory, 1},
  };
  for (const Case& c : cases) {
    NullRenderer r;
    r->begin_frame();
    push_plain(*r, rect_on_page(0));
    ASSERT_TRUE(r->request_capture());
    r.device->acquire_script = c.script;
    EXPECT_EQ(r->render(0), c.result);
    EXPECT_EQ(r.device->configures.size(), c.configures);
    EXPECT_EQ(r.device->presents, 0u);
    EXPECT_TRUE(r.device->submissions.empty());
    EXPECT_TRUE(r->capture_requested);
    EXPECT_EQ(r->instances.size(), 1u);
    EXPECT_FALSE(r->take_capture());
    // The next frame succeeds and takes the capture.
    ASSERT_EQ(r->render(0), SurfaceStatus::Success);
    // The script had run out, so the second render succeeded with no begin_frame before it, on the
    // lists kept from the failed one. Not until then is the request cleared.
    EXPECT_FALSE(r->capture_requested);
    EXPECT_TRUE(r->take_capture());
  }
}

TEST(Capture, RowsArePaddedTo256Bytes) {
  // (1000 + 63) / 64 = 16 blocks of 256 make 4096 bytes for 4000 of pixels. Width 64 fits one
  // block exactly and 65 needs a second.
  EXPECT_EQ(capture_row_bytes(1000), 4096u);
  EXPECT_EQ(capture_row_bytes(64), 256u);
  EXPECT_EQ(capture_row_bytes(65), 512u);
  EXPECT_EQ(capture_row_bytes(1), 256u);
}

TEST(Capture, ReadBackIsTakenOnceInRgbOrderWithOpaqueAlpha) {
  for (auto [format, expected] : {std::pair{gpu::TextureFormat::Bgra8Unorm, std::array<uint8_t, 4>{30, 20, 10, 255}},
                                  std::pair{gpu::TextureFormat::Rgba8Unorm, std::array<uint8_t, 4>{10, 20, 30, 255}}}) {
    gpu::NullDeviceOptions options;
    options.capabilities.formats = {format};
    // At width 65 each copied row is 512 bytes with 260 of pixels, so a read-back that ignored the
    // padding would shift the second row.
    NullRenderer r(options, 65, 2);
    r.device->surface_pixels.assign(65 * 2 * 4, std::byte{7});
    // Bgra8Unorm stores blue first, so the bytes 10, 20, 30 come out as 30, 20, 10, while
    // Rgba8Unorm keeps their order. The alpha of 40 becomes 255 in both.
    for (size_t i = 0; i < 4; ++i) r.device->surface_pixels[i] = std::byte(std::array{10, 20, 30, 40}[i]);
    r.device->surface_pixels.back() = std::byte{99};  // last pixel's alpha, dropped

    r->begin_frame();
    ASSERT_EQ(r->render(0), SurfaceStatus::Success);
    EXPECT_FALSE(r->take_capture());  // not asked for
    ASSERT_TRUE(r->request_capture());
    ASSERT_EQ(r->render(0), SurfaceStatus::Success);
    EXPECT_EQ(r.last_frame(), "pass(surface) group0(globals) end copy(65x2,512)");
    EXPECT_EQ(r.device->find_buffer("capture"), nullptr);  // released after mapping
    auto image = r->take_capture();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 65u);
    EXPECT_EQ(image->height, 2u);
    ASSERT_EQ(image->pixels.size(), 65u * 2 * 4);
    EXPECT_THAT(std::vector<uint8_t>(image->pixels.begin(), image->pixels.begin() + 4),
                ElementsAre(expected[0], expected[1], expected[2], expected[3]));
    EXPECT_EQ(image->pixels.back(), 255);
    EXPECT_FALSE(r->take_capture());
    ASSERT_EQ(r->render(0), SurfaceStatus::Success);
    EXPECT_FALSE(r->take_capture());  // one request, one image
  }
}

TEST(Surface, ResizeIgnoresZeroAndRemakesTheSceneTexture) {
  NullRenderer r;
  const auto filtered_frame = [&] {
    r->begin_frame();
    r->end_world(PostFilter::Grey, 0);
    ASSERT_EQ(r->render(0), SurfaceStatus::Success);
  };
  // The second frame has the same size and must reuse the texture; the later one at 1024 by 768
  // must replace it. A single live texture after each shows that none is left behind.
  filtered_frame();
  filtered_frame();
  EXPECT_EQ(r.device->live_textures("world"), 1u);
  EXPECT_EQ(r->scene_width, 800u);

  // One zero side is enough for the whole call to be ignored, so no new configuration is sent.
  r->resize(0, 600);
  EXPECT_EQ(r.device->configures.size(), 1u);
  r->resize(1024, 768);
  ASSERT_EQ(r.device->configures.size(), 2u);
  EXPECT_EQ(r.device->configures[1].width, 1024u);
  EXPECT_EQ(r.device->configures[1].height, 768u);
  filtered_frame();
  EXPECT_EQ(r->scene_width, 1024u);
  EXPECT_EQ(r->scene_height, 768u);
  EXPECT_EQ(r.device->live_textures("world"), 1u);
}

TEST(Surface, VsyncChangesReconfigureOnlyWhenTheFlagChanges) {
  NullRenderer r;
  // Vsync is on from construction, so this call changes nothing, and neither does the repeated
  // false below.
  r->set_vsync(true);
  EXPECT_EQ(r.device->configures.size(), 1u);
  r->set_vsync(false);
  r->set_vsync(false);
  ASSERT_EQ(r.device->configures.size(), 2u);
  EXPECT_EQ(r.device->configures[1].present_mode, gpu::PresentMode::AutoNoVsync);
  r->set_vsync(true);
  ASSERT_EQ(r.device->configures.size(), 3u);
  EXPECT_EQ(r.device->configures[2].present_mode, gpu::PresentMode::AutoVsync);
}

}  // namespace
