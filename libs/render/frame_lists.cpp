// Filling the frame lists: sprites, triangles and solid rectangles, merged into batches.
#include "render/renderer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace qlm::render {

// Rounds up to a power of two and never gives 0: 0 becomes 1, 5 becomes 8 and 8 stays 8. Adding
// records one at a time thus replaces the buffer only at each doubling.
uint32_t grown_capacity(size_t n) { return static_cast<uint32_t>(std::bit_ceil(std::max<size_t>(n, 1))); }

// Only the counts drop to zero; the records' memory and capacity stay, which push_sprite_block
// needs to find the bytes of the frame before. It also compares frames_ by steps of one, so this
// runs once per frame.
void Renderer::begin_frame() {
  ++frames_;
  previous_instances_ = instances.size_;
  instances.size_ = 0;
  vertices.size_ = 0;
  batches.clear();
  world_marker.reset();
  open_batch_ = kNoOpenBatch;
  post_filter = PostFilter::None;
}

// The marker is the index of the first interface batch: after three world batches it is 3, and
// with nothing pushed it is 0.
void Renderer::end_world(PostFilter filter, float radius) {
  world_marker = static_cast<uint32_t>(batches.size());
  open_batch_ = kNoOpenBatch;  // world and interface never share a draw
  post_filter = filter;
  post_radius = radius;
}

// open_batch_ holds the key of the newest batch alone, so an earlier batch never takes more
// records.
void Renderer::open_batch(uint32_t key, BatchKind kind, uint32_t first, uint32_t count, uint16_t group) {
  batches.push_back(Batch{first, first + count, group, kind});
  open_batch_ = key;
}

// Replaces the buffer by a larger one and points the list at its memory. `capacity` must cover the
// records in use, as all of them are copied.
template <class Record>
void Renderer::regrow(RecordList<Record>& list, gpu::Buffer& buffer, uint32_t& buffer_capacity, const char* label,
                      uint32_t capacity) {
  const gpu::Buffer grown = device->create_buffer(
      {label, uint64_t{capacity} * sizeof(Record), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
  auto* records = reinterpret_cast<Record*>(device->bytes_to_fill(grown).data());
  // The old records lie in the old buffer's memory, so they are copied before that buffer is
  // destroyed. Bytes past size_ stay behind.
  if (list.size_ != 0) std::memcpy(records, list.records_, size_t{list.size_} * sizeof(Record));
  if (buffer) device->destroy(buffer);
  buffer = grown;
  buffer_capacity = capacity;
  // Tells push_sprite_block that a block left past the end of the list did not move along.
  if constexpr (std::is_same_v<Record, Instance>) ++instance_growths_;
  list.records_ = records;
  list.capacity_ = capacity;
}

// The renderer's construction makes both buffers at their first size.
template void Renderer::regrow(InstanceList&, gpu::Buffer&, uint32_t&, const char*, uint32_t);
template void Renderer::regrow(VertexList&, gpu::Buffer&, uint32_t&, const char*, uint32_t);

// `more` counts from the records in use, not from the capacity: 5 in use and 4 more make 9, so
// room for 16.
void Renderer::grow_instances(size_t more) {
  regrow(instances, instance_buffer, instance_capacity, "instances", grown_capacity(size_t{instances.size_} + more));
}

void Renderer::grow_vertices(size_t more) {
  regrow(vertices, triangle_buffer, vertex_capacity, "triangles", grown_capacity(size_t{vertices.size_} + more));
}

// Puts the spare record into the first free slot without counting it in size_. Growth comes first
// because it replaces records_.
void Renderer::take_spare_instance() {
  grow_instances(1);
  instances.records_[instances.size_] = spare_instance_;
}

void Renderer::push_sprites(std::span<const Instance> records, uint16_t group) {
  if (records.empty()) return;
  const uint32_t first = instances.size_;
  // size_ never exceeds the capacity, so the subtraction cannot wrap. With 8 of 10 places used, 3
  // records exceed the 2 left and the list grows to 16.
  if (records.size() > instances.capacity_ - first) grow_instances(records.size());
  std::memcpy(instances.records_ + first, records.data(), records.size_bytes());
  instances.size_ = first + static_cast<uint32_t>(records.size());
  merge_or_open_batch(BatchKind::Sprites, first, static_cast<uint32_t>(records.size()), group);
  // Runs after the merge, when batches.back() is the batch that took the records. One filtered
  // sprite marks the whole batch, and later plain ones leave the mark.
  if (std::any_of(records.begin(), records.end(), [](const Instance& i) { return i.add[3] != 0; })) {
    batches.back().filtered = true;
  }
}

// Shifts the origins alone; the axes are relative to them, so size and rotation stay. The caller's
// records are not changed.
void Renderer::push_sprites_moved(std::span<const Instance> records, uint16_t group, float dx, float dy) {
  if (records.empty()) return;
  const uint32_t first = instances.size_;
  if (records.size() > instances.capacity_ - first) grow_instances(records.size());
  Instance* out = instances.records_ + first;
  for (const Instance& record : records) {
    *out = record;
    out->origin[0] += dx;
    out->origin[1] += dy;
    ++out;
  }
  instances.size_ = first + static_cast<uint32_t>(records.size());
  merge_or_open_batch(BatchKind::Sprites, first, static_cast<uint32_t>(records.size()), group);
}

// Pushes a kept run, skipping the copy when its bytes are still in the buffer. `groups` splits the
// run in order, and its counts must add up to the number of records. The records themselves are
// not compared with the buffer, so a changed run needs a fresh `place`.
void Renderer::push_sprite_block(std::span<const Instance> records,
                                 std::span<const std::pair<uint16_t, uint32_t>> groups, PushedPlace& place) {
  if (records.empty()) return;
  const uint32_t first = instances.size_;
  const auto count = static_cast<uint32_t>(records.size());
  // Since the frame before wrote them there, every push of that frame after them went past them,
  // every push of this one before them ended where they start, and the buffer is the same.
  const bool there = place.frame != 0 && place.frame + 1 == frames_ && place.buffer == instance_growths_ &&
                     place.at == first && !place.filtered;
  if (!there) {
    if (count > instances.capacity_ - first) grow_instances(count);
    std::memcpy(instances.records_ + first, records.data(), records.size_bytes());
    place.filtered = std::any_of(records.begin(), records.end(), [](const Instance& i) { return i.add[3] != 0; });
  }
  place.frame = frames_;
  // Read after any growth above, so that the place names the buffer that now holds the block.
  place.buffer = instance_growths_;
  place.at = first;
  instances.size_ = first + count;
  uint32_t at = first;
  for (const auto& [group, n] : groups) {
    // An empty part would otherwise open a batch that draws nothing and stop its neighbours from
    // merging.
    if (n == 0) continue;
    merge_or_open_batch(BatchKind::Sprites, at, n, group);
    // Looks at this part's records only, so that a filter in one group does not mark the batches
    // of the others.
    if (place.filtered &&
        std::any_of(records.begin() + (at - first), records.begin() + (at - first + n),
                    [](const Instance& i) { return i.add[3] != 0; })) {
      batches.back().filtered = true;
    }
    at += n;
  }
}

// Both arguments are totals, not additions: with 10 records in use and room for 16, asking for 40
// grows by 30 more, to 64.
void Renderer::reserve(size_t instance_records, size_t vertex_records) {
  if (instance_records > instances.capacity_) grow_instances(instance_records - instances.size_);
  if (vertex_records > vertices.capacity_) grow_vertices(vertex_records - vertices.size_);
}

// Draws a closed fan, one triangle of three corners per rim point. The shorter of the two rim
// spans decides how many points count.
void Renderer::push_flat_fan(Point centre, const std::array<float, 4>& centre_colour, std::span<const Point> rim,
                             std::span<const std::array<float, 4>> rim_colours) {
  const size_t n = std::min(rim.size(), rim_colours.size());
  if (n == 0) return;
  const uint32_t first = vertices.size_;
  if (vertices.capacity_ - first < 3 * n) grow_vertices(3 * n);
  std::array<float, 4> source;
  page_units(white.x, white.y, white.w, white.h, page_size_f_, source.data());
  const uint32_t slot = uint32_t{white.page} & 7u;
  const auto put = [&](Vertex& out, Point at, const std::array<float, 4>& colour) {
    out.pos = {at.x, at.y};
    // Every corner samples the middle of the white block, so only the corner colours show.
    out.uv = {0.5f, 0.5f};
    out.rect = source;
    out.mul = colour;
    out.wrap = 0;
    out.page = slot;
  };
  Vertex* out = vertices.records_ + first;
  for (size_t i = 0; i < n; ++i, out += 3) {
    // The last rim point joins the first: with four points, the fourth triangle uses rim[3] and
    // rim[0].
    const size_t j = i + 1 == n ? 0 : i + 1;
    put(out[0], centre, centre_colour);
    put(out[1], rim[i], rim_colours[i]);
    put(out[2], rim[j], rim_colours[j]);
  }
  vertices.size_ = first + static_cast<uint32_t>(3 * n);
  merge_or_open_batch(BatchKind::Triangles, first, static_cast<uint32_t>(3 * n), static_cast<uint16_t>(white.page >> 3));
}

// The axes stretch the unit square to the rectangle, so corner (1, 1) lands at (x + width, y +
// height).
void Renderer::fill_rect(float x, float y, float width, float height, uint32_t colour, float alpha) {
  push_sprite(white_source_, white.page, QuadTransform{{x, y}, {width, 0, 0, height}},
              ColourTransform{colour_rgba(colour, alpha), {0, 0, 0}}, SpriteFilter::None);
}

}  // namespace qlm::render
