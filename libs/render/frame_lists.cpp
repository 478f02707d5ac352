// Filling the frame lists: sprites, triangles and solid rectangles, merged into batches.
#include "render/renderer.hpp"

namespace qlm::render {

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

// The primitives [first, first + count) join the last batch when it is of the same kind and group
// and ends where they start, unless the world marker sits right here: world and interface never
// share a draw.
void Renderer::merge_or_open_batch(BatchKind kind, uint32_t first, uint32_t count, uint16_t group) {
  if (!batches.empty() && world_marker != batches.size()) {
    Batch& last = batches.back();
    if (last.kind == kind && last.group == group && last.end == first) {
      last.end = first + count;
      return;
    }
  }
  batches.push_back(Batch{first, first + count, group, kind});
}

void Renderer::push_sprite(SpriteRect rect, std::array<float, 4> sub, const QuadTransform& transform,
                           const ColourTransform& colour, SpriteFilter filter) {
  const float p = static_cast<float>(page_size);
  const float x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  const auto index = static_cast<uint32_t>(instances.size());
  instances.push_back(Instance{
      transform.axes,
      transform.origin,
      {(x + w * sub[0]) / p, (y + h * sub[1]) / p, (x + w * sub[2]) / p, (y + h * sub[3]) / p},
      colour.mul,
      {colour.add[0], colour.add[1], colour.add[2], static_cast<float>(filter)},
      uint32_t{rect.page} & 7u,
  });
  merge_or_open_batch(BatchKind::Sprites, index, 1, static_cast<uint16_t>(rect.page >> 3));
}

void Renderer::push_triangle(SpriteRect rect, const std::array<Point, 3>& points, const std::array<Point, 3>& uvs,
                             const std::array<std::array<float, 4>, 3>& colours, bool repeat) {
  const float p = static_cast<float>(page_size);
  const std::array<float, 4> source{rect.x / p, rect.y / p, rect.w / p, rect.h / p};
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
  const auto channel = [&](int shift) { return static_cast<float>((colour >> shift) & 0xFF) / 255.0f; };
  push_sprite(white, {0, 0, 1, 1}, QuadTransform{{x, y}, {width, 0, 0, height}},
              ColourTransform{{channel(16), channel(8), channel(0), alpha}, {0, 0, 0}}, SpriteFilter::None);
}

}  // namespace qlm::render
