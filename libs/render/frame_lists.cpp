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
  post_filter = PostFilter::None;
}

void Renderer::end_world(PostFilter filter, float radius) {
  world_marker = static_cast<uint32_t>(batches.size());
  post_filter = filter;
  post_radius = radius;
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
