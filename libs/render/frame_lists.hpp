#pragma once
// The records of a frame: sprite quads (`Instance`) and triangle corners (`Vertex`), stored exactly
// in their GPU vertex layout, and the `Batch` draws that group them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qlm::render {

// An image's place in the atlas: page number (group * 8 + slot), top-left pixel and size.
struct SpriteRect {
  uint16_t page = 0;
  uint16_t x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const SpriteRect&, const SpriteRect&) = default;
};

struct Instance {
  std::array<float, 4> axes;    // x axis (a, b), y axis (c, d) in pixels
  std::array<float, 2> origin;  // where the (0, 0) corner lands
  std::array<float, 4> uv;      // page units: (x, y) at corner (0, 0), (z, w) at corner (1, 1)
  std::array<float, 4> mul;
  std::array<float, 4> add;     // the fourth value carries the SpriteFilter code
  uint32_t page;                // slot 0 to 7 within the bound page group
};
static_assert(sizeof(Instance) == 76 && offsetof(Instance, origin) == 16 && offsetof(Instance, uv) == 24 &&
              offsetof(Instance, mul) == 40 && offsetof(Instance, add) == 56 && offsetof(Instance, page) == 72);

// A frame's records of one kind, read-only to everyone but the renderer, which writes them in place
// in the memory their GPU buffer is filled from. Not copyable, since a copy would alias that
// memory: take a std::vector to keep them.
template <class Record>
class RecordList {
 public:
  using value_type = Record;
  using size_type = size_t;
  using const_iterator = const Record*;
  using iterator = const_iterator;

  RecordList() = default;
  RecordList(const RecordList&) = delete;
  RecordList& operator=(const RecordList&) = delete;
  RecordList(RecordList&& other) noexcept { *this = std::move(other); }
  RecordList& operator=(RecordList&& other) noexcept {
    records_ = std::exchange(other.records_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Record* data() const { return records_; }
  const Record* begin() const { return records_; }
  const Record* end() const { return records_ + size_; }
  const Record& operator[](size_t i) const { return records_[i]; }
  const Record& at(size_t i) const {
    if (i >= size_) throw std::out_of_range("record list index");
    return records_[i];
  }
  const Record& front() const { return records_[0]; }
  const Record& back() const { return records_[size_ - 1]; }
  operator std::vector<Record>() const { return {begin(), end()}; }

 private:
  friend struct Renderer;
  Record* records_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

// The sprite records.
using InstanceList = RecordList<Instance>;

// Where a run of sprite records that its caller keeps was pushed last, so that the run pushed again
// at that place in the next frame is found there: the instance buffer keeps its bytes from frame to
// frame, and a crowd standing still pushes the same records at the same places.
struct PushedPlace {
  uint64_t frame = 0;   // the renderer's count of frames then; 0 for never
  uint64_t buffer = 0;  // and of the growths of its instance buffer
  uint32_t at = 0;
  bool filtered = false;  // some record of the run has a filter
};

struct Vertex {
  std::array<float, 2> pos;
  std::array<float, 2> uv;    // 0 to 1 across the source rectangle, beyond 1 when it repeats
  std::array<float, 4> rect;  // source rectangle x, y, width, height in page units
  std::array<float, 4> mul;
  float wrap;                 // 1.0 repeats, 0.0 clamps
  uint32_t page;
};
static_assert(sizeof(Vertex) == 56 && offsetof(Vertex, uv) == 8 && offsetof(Vertex, rect) == 16 &&
              offsetof(Vertex, mul) == 32 && offsetof(Vertex, wrap) == 48 && offsetof(Vertex, page) == 52);

// The triangle corners.
using VertexList = RecordList<Vertex>;

enum class BatchKind : uint8_t { Sprites = 0, Triangles = 1 };

// One draw call over instances or vertices [start, end) whose pages all lie in `group`.
struct Batch {
  uint32_t start = 0;
  uint32_t end = 0;
  uint16_t group = 0;
  BatchKind kind = BatchKind::Sprites;
  // What its sprites need of the programs, which the pass picks by: not part of what it draws.
  bool filtered = false;  // some sprite of it has a grey or red filter
  bool textured = false;  // some triangle of it samples a picture rather than the white block
  friend bool operator==(const Batch& a, const Batch& b) {
    return a.start == b.start && a.end == b.end && a.group == b.group && a.kind == b.kind;
  }
};

// The corner (u, v) of the unit square lands at origin + u * (a, b) + v * (c, d).
struct QuadTransform {
  std::array<float, 2> origin{0, 0};
  std::array<float, 4> axes{1, 0, 0, 1};
};

// c / 255 for every byte c, worked out once: frames convert colours by the thousand.
inline constexpr std::array<float, 256> kByteUnits = [] {
  std::array<float, 256> units{};
  for (size_t c = 0; c < units.size(); ++c) units[c] = static_cast<float>(c) / 255.0f;
  return units;
}();

// A 0xRRGGBB colour as red, green and blue from 0 to 1, with the given alpha.
constexpr std::array<float, 4> colour_rgba(uint32_t rgb, float alpha = 1) {
  return {kByteUnits[(rgb >> 16) & 0xFF], kByteUnits[(rgb >> 8) & 0xFF], kByteUnits[rgb & 0xFF], alpha};
}

// texel * mul + add * texel alpha, all multiplied by mul.a; alpha is texel alpha * mul.a.
struct ColourTransform {
  std::array<float, 4> mul{1, 1, 1, 1};
  std::array<float, 3> add{0, 0, 0};
};

enum class SpriteFilter : uint8_t { None = 0, Grey = 1, Red = 2 };

// The filter of the world layer.
enum class PostFilter : uint32_t { Grey = 0, Blind = 1, Blur = 2, None = 3 };

struct Point {
  float x = 0, y = 0;
};

}  // namespace qlm::render
