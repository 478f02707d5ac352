// Filling the frame lists: sprites, triangles and solid rectangles, merged into batches.
#include "render/renderer.hpp"

#include <bit>
#include <cstring>

namespace qlm::render {

uint32_t grown_capacity(size_t n) { return static_cast<uint32_t>(std::bit_ceil(std::max<size_t>(n, 1))); }

void Renderer::begin_frame() {
  instances.size_ = 0;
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

void Renderer::grow_instances(size_t more) {
  const uint32_t capacity = grown_capacity(size_t{instances.size_} + more);
  const gpu::Buffer grown = device->create_buffer(
      {"instances", uint64_t{capacity} * sizeof(Instance), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
  auto* records = reinterpret_cast<Instance*>(device->bytes_to_fill(grown).data());
  if (instances.size_ != 0) std::memcpy(records, instances.records_, size_t{instances.size_} * sizeof(Instance));
  if (instance_buffer) device->destroy(instance_buffer);
  instance_buffer = grown;
  instance_capacity = capacity;
  instances.records_ = records;
  instances.capacity_ = capacity;
}

void Renderer::take_spare_instance() {
  grow_instances(1);
  instances.records_[instances.size_] = spare_instance_;
}

void Renderer::push_sprites(std::span<const Instance> records, uint16_t group) {
  if (records.empty()) return;
  const uint32_t first = instances.size_;
  if (records.size() > instances.capacity_ - first) grow_instances(records.size());
  std::memcpy(instances.records_ + first, records.data(), records.size_bytes());
  instances.size_ = first + static_cast<uint32_t>(records.size());
  merge_or_open_batch(BatchKind::Sprites, first, static_cast<uint32_t>(records.size()), group);
}

void Renderer::fill_rect(float x, float y, float width, float height, uint32_t colour, float alpha) {
  push_sprite(white, {0, 0, 1, 1}, QuadTransform{{x, y}, {width, 0, 0, height}},
              ColourTransform{colour_rgba(colour, alpha), {0, 0, 0}}, SpriteFilter::None);
}

}  // namespace qlm::render
