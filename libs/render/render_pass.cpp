// One frame on the GPU: upload, the unfiltered or filtered passes, read-back and present.
#include "render/renderer.hpp"

#include <cstring>

namespace qlm::render {
namespace {

using namespace gpu;

// render stores the number as the first float of the post buffer. None has no return of its own
// and reaches the shared 0.
float post_mode(PostFilter filter) {
  switch (filter) {
    case PostFilter::Grey: return 1;
    case PostFilter::Blind: return 2;
    case PostFilter::Blur: return 3;
    case PostFilter::None: break;
  }
  return 0;
}

template <class T>
std::span<const std::byte> bytes_of(const T& value) {
  return std::as_bytes(std::span(&value, 1));
}

}  // namespace

// Rounds up to whole blocks of 64 pixels, which at 4 bytes each make the 256-byte row steps a
// texture-to-buffer copy demands. The division has to come before the multiplication: width 65
// gives 128 / 64 = 2 blocks, so 512 bytes for 260 bytes of pixels.
uint32_t capture_row_bytes(uint32_t width) { return (width + 63) / 64 * 256; }

void Renderer::upload_lists() {
  // The page size lets the programs scale sources to each page's texture as it stands.
  const std::array<float, 4> globals{static_cast<float>(config.width), static_cast<float>(config.height),
                                     page_size_f_, 0};
  device->write_buffer(globals_buffer, 0, bytes_of(globals));
  // The lists are in their buffers already, which grew with them.
  if (!instances.empty()) device->commit_bytes(instance_buffer, instances.size() * sizeof(Instance));
  if (!vertices.empty()) device->commit_bytes(triangle_buffer, vertices.size() * sizeof(Vertex));
}

void Renderer::rebuild_page_groups() {
  if (page_textures_made == page_groups_built_for) return;
  for (BindGroup g : page_groups) device->destroy(g);
  page_groups.clear();
  // Rounds up so that a partly filled last group still gets its bind group. At eight pages a
  // group, nine pages give (9 + 7) / 8 = 2.
  const auto count = static_cast<uint32_t>((pages.size() + kPagesPerGroup - 1) / kPagesPerGroup);
  for (uint32_t g = 0; g < count; ++g) {
    page_groups.push_back(atlas_page_bind_group(*device, page_layout, pixel_sampler, pages, g));
  }
  page_groups_built_for = page_textures_made;
}

// The world scene texture and its bind group, remade only when the surface size changed.
void Renderer::prepare_scene() {
  if (scene_view && scene_width == config.width && scene_height == config.height) return;
  // An empty scene_view means there is nothing to release yet. The bind group refers to the view
  // and the view to the texture, so they go in that order.
  if (scene_view) {
    device->destroy(post_group);
    device->destroy(*scene_view);
    device->destroy(scene_texture);
  }
  // The format matches the surface because draw_batches uses the same pipelines for both targets.
  // One pass renders into this texture and the next samples it, hence the two usages.
  scene_texture = device->create_texture({"world", config.width, config.height, config.format,
                                          TextureUsage::TextureBinding | TextureUsage::RenderAttachment});
  scene_view = device->create_view(scene_texture);
  post_group = device->create_bind_group(
      {"world", post_layout, {{0, {}, *scene_view, {}}, {1, {}, {}, post_sampler}, {2, post_buffer, {}, {}}}});
  scene_width = config.width;
  scene_height = config.height;
}

// A status other than Success returns before anything is uploaded or recorded, so the lists and a
// pending capture request stay in place for another call.
SurfaceStatus Renderer::render(uint32_t clear_colour) {
  Texture frame;
  SurfaceStatus status = device->acquire_surface_texture(frame);
  if (status == SurfaceStatus::Outdated || status == SurfaceStatus::Lost) {
    device->configure_surface(config);
    status = device->acquire_surface_texture(frame);
  }
  if (status != SurfaceStatus::Success) return status;
  const TextureView frame_view = device->create_view(frame);

  upload_lists();
  rebuild_page_groups();

  const Colour clear{((clear_colour >> 16) & 255) / 255.0, ((clear_colour >> 8) & 255) / 255.0,
                     (clear_colour & 255) / 255.0, 1.0};
  CommandEncoder encoder;
  if (post_filter != PostFilter::None && world_marker) {
    // The marker is a batch index. Clamping it to the list keeps first and subspan within bounds,
    // where a larger value would be undefined.
    const size_t world_end = std::min<size_t>(*world_marker, batches.size());
    const std::span<const Batch> all(batches);
    prepare_scene();
    const std::array<float, 4> post{post_mode(post_filter), post_filter == PostFilter::Blur ? post_radius : 0.0f,
                                    1.0f / static_cast<float>(config.width),
                                    1.0f / static_cast<float>(config.height)};
    device->write_buffer(post_buffer, 0, bytes_of(post));

    RenderPass scene = encoder.begin_render_pass("frame", *scene_view, clear);
    draw_batches(scene, all.first(world_end));
    scene.end();

    RenderPass screen = encoder.begin_render_pass("frame", frame_view, clear);
    // Three vertices without a vertex buffer put the filtered world on the surface first. Group 0
    // now holds the scene, and draw_batches sets it back to the globals for the unfiltered batches
    // on top.
    screen.set_pipeline(post_pipeline);
    screen.set_bind_group(0, post_group);
    screen.draw(3, 1, 0, 0);
    draw_batches(screen, all.subspan(world_end));
    screen.end();
  } else {
    RenderPass screen = encoder.begin_render_pass("frame", frame_view, clear);
    draw_batches(screen, batches);
    screen.end();
  }

  Buffer readback;
  const uint32_t row_bytes = capture_row_bytes(config.width);
  if (capture_requested && capture_possible) {
    readback = device->create_buffer(
        {"capture", uint64_t{row_bytes} * config.height, BufferUsage::MapRead | BufferUsage::CopyDst});
    encoder.copy_texture_to_buffer({frame, readback, config.width, config.height, row_bytes, config.height});
  }
  device->submit(encoder.finish());

  if (readback) {
    capture = read_back(readback, row_bytes);
    device->destroy(readback);
    capture_requested = false;
  }
  device->present();
  device->destroy(frame_view);
  last_draws = static_cast<uint32_t>(batches.size());
  return SurfaceStatus::Success;
}

// Source rows lie row_bytes apart while the image is packed tight, so each row start is computed
// afresh and out simply runs on: at width 65 the source steps 512 bytes and the output 260.
RgbaImage Renderer::read_back(Buffer buffer, uint32_t row_bytes) {
  const std::span<const std::byte> bytes = device->map_read(buffer);
  const bool bgra = config.format == TextureFormat::Bgra8Unorm;
  RgbaImage image{config.width, config.height, std::vector<uint8_t>(size_t{config.width} * config.height * 4)};
  uint8_t* out = image.pixels.data();
  for (uint32_t y = 0; y < config.height; ++y) {
    const auto* row = reinterpret_cast<const uint8_t*>(bytes.data()) + size_t{y} * row_bytes;
    for (uint32_t x = 0; x < config.width; ++x, out += 4) {
      const uint8_t* px = row + size_t{x} * 4;
      out[0] = bgra ? px[2] : px[0];
      out[1] = px[1];
      out[2] = bgra ? px[0] : px[2];
      out[3] = 255;
    }
  }
  device->unmap(buffer);
  return image;
}

// The three optionals start empty on each call because a new pass has no pipeline, vertex buffer
// or page group set. The first batch therefore sets all three, later ones just what differs.
void Renderer::draw_batches(RenderPass& pass, std::span<const Batch> run) {
  pass.set_bind_group(0, globals_group);
  std::optional<BatchKind> kind;
  std::optional<RenderPipeline> pipeline;
  std::optional<uint16_t> group;
  for (const Batch& b : run) {
    const bool sprites = b.kind == BatchKind::Sprites;
    // True when the group has no page after its first. With eight pages a group and nine in all,
    // group 1 passes (9 <= 9) and group 0 does not (9 <= 1).
    const bool one_page = pages.size() <= size_t{b.group} * kPagesPerGroup + 1;
    const RenderPipeline wanted =
        !sprites ? (!b.textured ? triangle_fill_pipeline
                    : one_page  ? triangle_one_page_pipeline
                                : triangle_pipeline)
                 : (one_page && !b.filtered ? sprite_one_page_pipeline : sprite_pipeline);
    if (wanted != pipeline) {
      pass.set_pipeline(wanted);
      pipeline = wanted;
    }
    if (b.kind != kind) {
      pass.set_vertex_buffer(0, sprites ? instance_buffer : triangle_buffer);
      kind = b.kind;
    }
    if (b.group != group) {
      pass.set_bind_group(1, page_groups.at(b.group));
      group = b.group;
    }
    // For sprites start and end count instances, drawn with six vertices each; for triangles they
    // count vertices.
    if (sprites) {
      pass.draw(6, b.end - b.start, 0, b.start);
    } else {
      pass.draw(b.end - b.start, 1, b.start, 0);
    }
  }
}

bool Renderer::request_capture() {
  capture_requested = capture_possible;
  return capture_possible;
}

// The exchange empties the member. A plain move would leave the optional engaged, and a second
// call would return a moved-from image.
std::optional<RgbaImage> Renderer::take_capture() { return std::exchange(capture, std::nullopt); }

}  // namespace qlm::render
