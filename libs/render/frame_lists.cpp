// Filling the frame lists: sprites, triangles and solid rectangles, merged into batches.
#include "render/renderer.hpp"

namespace qlm::render {

// For a power-of-two page the reciprocal gives the very same floats as the division, and is much
// cheaper per sprite.
Renderer::PageUnits::PageUnits(uint32_t page_size)
    : size(static_cast<float>(page_size)),
      inverse(1.0f / size),
      exact_inverse(page_size != 0 && (page_size & (page_size - 1)) == 0) {}

void Renderer::begin_frame() {
  instances.clear();
  vertices.clear();
  batches.clear();
  world_marker.reset();
  open_batch_ = kNoOpenBatch;
  post_filter = PostFilter::None;
}

void Renderer::end_world(PostFilter filter, float radius) {
  world_marker = static_cast<uint32_t>(batches.size());
  open_batch_ = kNoOpenBatch;  // world and interface never share a draw
  post_filter = filter;
  post_radius = radius;
}

void Renderer::open_batch(uint32_t key, BatchKind kind, uint32_t first, uint32_t count, uint16_t group) {
  batches.push_back(Batch{first, first + count, group, kind});
  open_batch_ = key;
}

void Renderer::push_sprites(std::span<const Instance> records, uint16_t group) {
  if (records.empty()) return;
  const auto first = static_cast<uint32_t>(instances.size());
  instances.insert(instances.end(), records.begin(), records.end());
  merge_or_open_batch(BatchKind::Sprites, first, static_cast<uint32_t>(records.size()), group);
}

void Renderer::push_triangle(SpriteRect rect, const std::array<Point, 3>& points, const std::array<Point, 3>& uvs,
                             const std::array<std::array<float, 4>, 3>& colours, bool repeat) {
  const PageUnits& units = page_units_;
  const std::array<float, 4> source{units(rect.x), units(rect.y), units(rect.w), units(rect.h)};
  const auto first = static_cast<uint32_t>(vertices.size());
  for (size_t k = 0; k < 3; ++k) {
    vertices.push_back(Vertex{{points[k].x, points[k].y},
                              {uvs[k].x, uvs[k].y},
                              source,
                              colours[k],
                              repeat ? 1.0f : 0.0f,
                              uint32_t{rect.page} & 7u});
  }
  merge_or_open_batch(BatchKind::Triangles, first, 3, static_cast<uint16_t>(rect.page >> 3));
}

void Renderer::fill_rect(float x, float y, float width, float height, uint32_t colour, float alpha) {
  push_sprite(white, {0, 0, 1, 1}, QuadTransform{{x, y}, {width, 0, 0, height}},
              ColourTransform{colour_rgba(colour, alpha), {0, 0, 0}}, SpriteFilter::None);
}

}  // namespace qlm::render
