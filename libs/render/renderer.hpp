#pragma once
// The renderer: frame lists of sprite quads and textured triangles drawn in batches from the atlas
// pages, an optional filter over the world layer, read-back of a finished frame, and present.
// Main thread only. Every frame: begin_frame, push the world, end_world, push the interface, render.

#include "assets/image.hpp"
#include "base/result.hpp"
#include "render/frame_lists.hpp"
#include "render/gpu.hpp"

#include <memory>
#include <optional>
#include <span>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace qlm::render {

using assets::RgbaImage;

struct Shelf {
  uint32_t y = 0;       // top row
  uint32_t height = 0;  // cell height of the image that opened it
  uint32_t used = 0;    // width taken from the left edge
};

struct AtlasPage {
  std::vector<Shelf> shelves;  // in opening order, top to bottom
  gpu::Texture texture;
  gpu::TextureView view;
  uint32_t next_y = 0;  // first row below the last shelf
  uint32_t extent = 0;  // the texture's side: it grows towards the page size as images need room
};

inline constexpr uint32_t kPagesPerGroup = 8;
// A new page's texture side, unless its first image needs more.
inline constexpr uint32_t kFirstPageExtent = 256;
inline constexpr uint32_t kInitialInstanceCapacity = 4096;
inline constexpr uint32_t kInitialVertexCapacity = 3072;

// Straight alpha to premultiplied: each of red, green, blue becomes (c * a + 127) / 255. The
// texels past the end of a short `rgba` are transparent.
void premultiply_into(std::span<const uint8_t> rgba, std::span<uint8_t> out);

// The nine entries of the "page" layout: bindings 0 to 7 textures, binding 8 the sampler.
std::vector<gpu::LayoutEntry> atlas_page_layout_entries();

// The "atlas pages" group g: slot k shows page min(8g + k, N - 1).
gpu::BindGroup atlas_page_bind_group(gpu::Device& device, gpu::BindGroupLayout layout, gpu::Sampler sampler,
                                     std::span<const AtlasPage> pages, uint32_t group);

// Smallest power of two not below n (1 for n < 2): the capacity a vertex buffer grows to.
uint32_t grown_capacity(size_t n);

// Byte count of one read-back row: width * 4 rounded up to a multiple of 256.
uint32_t capture_row_bytes(uint32_t width);

struct Renderer {
  // Builds the pipelines, buffers and samplers on the device, configures its surface for a window
  // of the given inner size and packs the white block. Logs the adapter ("GPU: {} ({})").
  static base::Result<Renderer> create(std::unique_ptr<gpu::Device> device, uint32_t width, uint32_t height);

  // Frame lists.
  void begin_frame();
  void end_world(PostFilter filter, float radius);
  // `sub`: fractions of the rectangle at the quad's (0, 0) and (1, 1) corners; {0, 0, 1, 1} is whole.
  [[gnu::always_inline]] void push_sprite(SpriteRect rect, std::array<float, 4> sub, const QuadTransform& transform,
                                          const ColourTransform& colour, SpriteFilter filter);
  // The page-unit source that push_sprite works out for `sub` of `rect`, and push_sprite with it
  // given: for runs of pushes of one source, which work it out once.
  [[gnu::always_inline]] std::array<float, 4> sprite_source(SpriteRect rect, std::array<float, 4> sub) const;
  [[gnu::always_inline]] void push_sprite(const std::array<float, 4>& source, uint16_t page,
                                          const QuadTransform& transform, const ColourTransform& colour,
                                          SpriteFilter filter);
  // Records made by earlier push_sprite calls, all of page group `group`, appended as those calls
  // would append them again.
  void push_sprites(std::span<const Instance> records, uint16_t group);
  // The same records moved by (dx, dy): a kept run of glyphs drawn at another place.
  void push_sprites_moved(std::span<const Instance> records, uint16_t group, float dx, float dy);
  // Records of one page group after another ((group, record count) in order), as push_sprites
  // appends them; `place` is where the caller pushed these same records last (its records have not
  // changed since, else it is a fresh PushedPlace), and where they go now. Records the frame before
  // pushed at this place are there already and are not copied again.
  void push_sprite_block(std::span<const Instance> records, std::span<const std::pair<uint16_t, uint32_t>> groups,
                         PushedPlace& place);
  // Room for this many records of each list in all, so that a frame known to come large grows the
  // lists before it rather than while it pushes.
  void reserve(size_t instance_records, size_t vertex_records);
  [[gnu::always_inline]] void push_triangle(SpriteRect rect, const std::array<Point, 3>& points,
                                            const std::array<Point, 3>& uvs,
                                            const std::array<std::array<float, 4>, 3>& colours, bool repeat);
  // The triangles (centre, rim[i], rim[i + 1]) round the closed rim, each of one colour per corner
  // from the white block's middle: what push_triangle pushes for them one by one, in one growth.
  void push_flat_fan(Point centre, const std::array<float, 4>& centre_colour, std::span<const Point> rim,
                     std::span<const std::array<float, 4>> rim_colours);
  void fill_rect(float x, float y, float width, float height, uint32_t colour, float alpha);

  // Atlas: none when the image is wider or taller than page_size - 1, or when no page has room
  // and the atlas already has max_pages pages. A page's texture starts small and doubles (up to
  // page_size) when an image finds no room on it; sources stay in units of page_size throughout.
  std::optional<SpriteRect> pack_image(const RgbaImage& image);

  // The frame: upload, draw, read back when asked, present. Success or the surface's error; a
  // failed frame draws and presents nothing and keeps the lists and the capture request.
  gpu::SurfaceStatus render(uint32_t clear_colour);
  void draw_batches(gpu::RenderPass& pass, std::span<const Batch> run);
  void resize(uint32_t width, uint32_t height);
  void set_vsync(bool on);
  // Asks for a read-back of the next frame; false when this surface cannot be read back.
  bool request_capture();
  std::optional<RgbaImage> take_capture();

  size_t instance_count() const { return instances.size(); }
  // The sprite records the frame before this one pushed.
  size_t previous_instance_count() const { return previous_instances_; }
  size_t vertex_count() const { return vertices.size(); }

  // Frame lists, written in place in the memory of the "instances" and "triangles" buffers.
  std::optional<uint32_t> world_marker;
  VertexList vertices;
  InstanceList instances;
  std::vector<Batch> batches;
  // Atlas.
  std::vector<AtlasPage> pages;
  uint32_t page_size = 0;
  // Images arrive while frames are drawn, some of them sized by the server, so GPU memory is
  // bounded: 16 pages of 4096 x 4096 are 1 GiB. Logged once when reached.
  size_t max_pages = 16;
  bool pages_full_logged = false;
  std::vector<gpu::BindGroup> page_groups;
  // Counts the pages' textures made so far (new pages and grown ones); the groups are rebuilt
  // when it moves past the count they were built for.
  size_t page_textures_made = 0;
  size_t page_groups_built_for = 0;
  SpriteRect white;
  // Surface and frame.
  gpu::SurfaceConfig config;
  bool capture_possible = false;
  bool capture_requested = false;
  std::optional<RgbaImage> capture;
  PostFilter post_filter = PostFilter::None;
  float post_radius = 0;
  uint32_t last_draws = 0;
  // GPU objects.
  std::unique_ptr<gpu::Device> device;
  gpu::RenderPipeline sprite_pipeline, triangle_pipeline, post_pipeline;
  // The programs for a batch whose page group holds one page (and, for sprites, without filters):
  // they sample that page alone, which spares a software rasteriser most of its per-pixel work.
  gpu::RenderPipeline sprite_one_page_pipeline, triangle_one_page_pipeline;
  // The program for triangles that all fill with the white block: their colour alone, no texel.
  gpu::RenderPipeline triangle_fill_pipeline;
  gpu::Buffer instance_buffer;  // holds `instances`, so it grows as soon as a push needs more room
  uint32_t instance_capacity = 0;
  gpu::Buffer triangle_buffer;  // holds `vertices`, as instance_buffer holds `instances`
  uint32_t vertex_capacity = 0;
  gpu::Buffer globals_buffer;
  gpu::BindGroup globals_group;
  gpu::BindGroupLayout page_layout;
  gpu::Sampler pixel_sampler;
  gpu::BindGroupLayout post_layout;
  gpu::Sampler post_sampler;
  gpu::Buffer post_buffer;
  gpu::Texture scene_texture;
  std::optional<gpu::TextureView> scene_view;
  gpu::BindGroup post_group;
  uint32_t scene_width = 0, scene_height = 0;

 private:
  float page_size_f_ = 1;  // page_size as a float, the divisor from pixels to page units
  size_t previous_instances_ = 0;
  uint64_t frames_ = 1;            // begun so far, from 1: a PushedPlace of frame 0 was never pushed
  uint64_t instance_growths_ = 0;  // of the instance buffer, which a growth replaces
  std::array<float, 4> white_source_{};  // the white block's whole rectangle in page units
  // The batch key (group << 1 | kind) that the next primitive may join, or kNoOpenBatch. The last
  // batch of a kind always ends at the end of its list, since only the pushes append to the lists,
  // so an equal key is the whole merge rule; begin_frame and end_world close it.
  static constexpr uint32_t kNoOpenBatch = ~0u;
  uint32_t open_batch_ = kNoOpenBatch;

  void merge_or_open_batch(BatchKind kind, uint32_t first, uint32_t count, uint16_t group);
  void open_batch(uint32_t key, BatchKind kind, uint32_t first, uint32_t count, uint16_t group);
  // Room for `more` further records: a buffer of the next power of two, the records moved over.
  void grow_instances(size_t more);
  void grow_vertices(size_t more);
  // A list's buffer replaced by one of `capacity` records, the list's records moved over.
  template <class Record>
  void regrow(RecordList<Record>& list, gpu::Buffer& buffer, uint32_t& buffer_capacity, const char* label,
              uint32_t capacity);
  // Grows the full list by one and puts the spare record in that place.
  void take_spare_instance();
  Instance spare_instance_{};
  void upload_lists();
  void rebuild_page_groups();
  gpu::Texture make_page_texture(uint32_t extent);
  void grow_page(AtlasPage& page, uint32_t extent);
  void prepare_scene();
  RgbaImage read_back(gpu::Buffer buffer, uint32_t row_bytes);
};

// Every drawn sprite goes through these two, so they are inline, always: callers' constant arguments
// fold, and the transforms they build field by field are not stored only to be read back whole
// (which stalls the read).

// The primitives [first, first + count) join the last batch when it is of the same kind and group
// and ends where they start, unless the world marker sits right here: world and interface never
// share a draw.
inline void Renderer::merge_or_open_batch(BatchKind kind, uint32_t first, uint32_t count, uint16_t group) {
  const uint32_t key = uint32_t{group} << 1 | static_cast<uint32_t>(kind);
  if (key == open_batch_) [[likely]] {
    batches.back().end = first + count;
    return;
  }
  open_batch(key, kind, first, count, group);
}

// (x, y, z, w) / page, all four at once and exactly as four divisions: the source rectangle of a
// triangle, on any page size and without a test per call.
inline void page_units(float x, float y, float z, float w, float page, float* out) {
#if defined(__SSE__) || defined(_M_X64)
  _mm_storeu_ps(out, _mm_div_ps(_mm_setr_ps(x, y, z, w), _mm_set1_ps(page)));
#else
  out[0] = x / page, out[1] = y / page, out[2] = z / page, out[3] = w / page;
#endif
}

inline std::array<float, 4> Renderer::sprite_source(SpriteRect rect, std::array<float, 4> sub) const {
  const float x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  std::array<float, 4> source;
#if defined(__SSE__) || defined(_M_X64)
  // (x + w s0, y + h s1, x + w s2, y + h s3) / page in four lanes, rounded as the scalar sums.
  const __m128 corner = _mm_setr_ps(x, y, x, y), extent = _mm_setr_ps(w, h, w, h);
  const __m128 fractions = _mm_setr_ps(sub[0], sub[1], sub[2], sub[3]);
  _mm_storeu_ps(source.data(),
                _mm_div_ps(_mm_add_ps(corner, _mm_mul_ps(extent, fractions)), _mm_set1_ps(page_size_f_)));
#else
  page_units(x + w * sub[0], y + h * sub[1], x + w * sub[2], y + h * sub[3], page_size_f_, source.data());
#endif
  return source;
}

inline void Renderer::push_sprite(SpriteRect rect, std::array<float, 4> sub, const QuadTransform& transform,
                                  const ColourTransform& colour, SpriteFilter filter) {
  push_sprite(sprite_source(rect, sub), rect.page, transform, colour, filter);
}

// The record is written once, field by field, straight into the buffer's memory. A push into a full
// list writes the spare record, which the growth after it moves into place: growing first would keep
// every value of the record alive across that call, on the stack, in every push.
inline void Renderer::push_sprite(const std::array<float, 4>& source, uint16_t page, const QuadTransform& transform,
                                  const ColourTransform& colour, SpriteFilter filter) {
  const uint32_t index = instances.size_;
  const bool room = index < instances.capacity_;
  Instance& out = *(room ? instances.records_ + index : &spare_instance_);
  out.axes = transform.axes;
  out.origin = transform.origin;
  out.uv = source;
  out.mul = colour.mul;
  out.add = {colour.add[0], colour.add[1], colour.add[2], static_cast<float>(filter)};
  out.page = uint32_t{page} & 7u;
  if (!room) [[unlikely]] take_spare_instance();
  instances.size_ = index + 1;
  merge_or_open_batch(BatchKind::Sprites, index, 1, static_cast<uint16_t>(page >> 3));
  if (filter != SpriteFilter::None) [[unlikely]] batches.back().filtered = true;
}

// The three corners are written in place in the buffer's memory, after one growth of the list.
inline void Renderer::push_triangle(SpriteRect rect, const std::array<Point, 3>& points,
                                    const std::array<Point, 3>& uvs,
                                    const std::array<std::array<float, 4>, 3>& colours, bool repeat) {
  std::array<float, 4> source;
  page_units(rect.x, rect.y, rect.w, rect.h, page_size_f_, source.data());
  const uint32_t first = vertices.size_;
  if (vertices.capacity_ - first < 3) [[unlikely]] grow_vertices(3);
  Vertex* out = vertices.records_ + first;
  const float wrap = repeat ? 1.0f : 0.0f;
  const uint32_t slot = uint32_t{rect.page} & 7u;
  for (size_t k = 0; k < 3; ++k) {
    out[k].pos = {points[k].x, points[k].y};
    out[k].uv = {uvs[k].x, uvs[k].y};
    out[k].rect = source;
    out[k].mul = colours[k];
    out[k].wrap = wrap;
    out[k].page = slot;
  }
  vertices.size_ = first + 3;
  merge_or_open_batch(BatchKind::Triangles, first, 3, static_cast<uint16_t>(rect.page >> 3));
  batches.back().textured = true;
}

}  // namespace qlm::render
