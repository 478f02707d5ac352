#pragma once
// The entries of the world view's per-frame lists (the draw list and the anchors), and the storage
// those lists reuse from frame to frame. Pointers only, so the graphics state can hold the storage
// without the world's headers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "render/frame_lists.hpp"
#include "view/connected_mesh.hpp"

namespace qlm::data {
struct ObjectDef;
struct ModelMesh;
}  // namespace qlm::data
namespace qlm::world {
struct WorldObject;
struct LiveProjectile;
}  // namespace qlm::world

namespace qlm::app {

enum class DrawKind : uint8_t { Sprite = 0, Block = 1, Mesh = 2, Model = 3, Shot = 4 };

// What the passes after the sort read of a Sprite object. It is taken while the list is built,
// in the order of the World's map, so that the passes in depth order read the list from end to end
// instead of jumping between the objects and their stats.
struct SpriteFacts {
  float foot_x = 0, foot_y = 0;  // screen point of the position at height 0
  uint64_t conditions = 0;
  int32_t size = 0;              // stat 2, else the definition's minimum size
  int32_t owner = 0;             // stat 143, when has_owner
  int32_t hit_points = 0, max_hit_points = 0;  // stats 1 and 0, when present
  bool own = false;              // the player's own object
  bool has_owner = false, has_hit_points = false, has_max_hit_points = false;
  uint8_t picture_stats = 0;     // PictureStat bits: which of them the object holds as numbers

  bool has(uint8_t picture_stat) const { return (picture_stats & picture_stat) != 0; }
};

// What the mesh pass reads of a connected wall's stats, taken while the list is built.
struct MeshFacts {
  int32_t neighbours;   // the neighbour code, while has_neighbours
  bool has_neighbours;
};

// The stats that change an object's picture. Most objects hold none of them, so the picture is
// chosen without a search of the object's stats.
enum PictureStat : uint8_t {
  kSkinStat = 1,
  kAltTextureStat = 2,
  kMerchandiseStat = 4,
  kTexture1Stat = 8,
  kTexture2Stat = 16,
  kSpeedStat = 32,
};

// One cache line: the depth-ordered passes read the sorted list from end to end.
struct DrawItem {
  float depth = 0;  // screen y of the foot point, without height
  DrawKind kind = DrawKind::Sprite;
  union {
    const world::WorldObject* object = nullptr;  // all kinds but Shot
    const world::LiveProjectile* shot;           // Shot
  };
  const data::ObjectDef* def = nullptr;  // all kinds but Shot
  union {
    SpriteFacts facts{};  // Sprite
    MeshFacts mesh;       // Mesh
  };
};
static_assert(sizeof(DrawItem) <= 64);

// The passes in depth order visit the objects and shots in no order of memory: the records a few
// items ahead of item i are fetched while it is drawn.
inline void prefetch_ahead(std::span<const DrawItem> items, size_t i) {
  constexpr size_t kLookAhead = 6;
  if (i + kLookAhead >= items.size()) return;
  const DrawItem& item = items[i + kLookAhead];
  const char* record = item.kind == DrawKind::Shot ? reinterpret_cast<const char*>(item.shot)
                                                   : reinterpret_cast<const char*>(item.object);
  for (size_t line = 0; line < 256; line += 64) __builtin_prefetch(record + line);
}

// The screen point at the top centre of a drawn sprite.
struct Anchor {
  float x = 0, y = 0;
};

struct AnchoredObject {
  const world::WorldObject* object = nullptr;
  Anchor anchor;
  uint64_t conditions = 0;  // the object's, for its icons
};

// The depth sort's (key, position) pairs, in the order of its last result, and its ordered copy
// of the items.
struct DrawSortBuffers {
  std::vector<uint64_t> order, spare;
  std::vector<DrawItem> sorted;
};

// What one health bar is drawn from.
struct HealthBarInput {
  float x = 0, y = 0;  // the foot point
  int32_t hit_points = 0, max_hit_points = 0;
  bool player = false, other_player = false;
  friend bool operator==(const HealthBarInput&, const HealthBarInput&) = default;
};

// A shadow worked out while the draw-under objects are drawn, pushed once they all are.
struct PendingShadow {
  render::QuadTransform quad;
  std::array<float, 4> colour{};
  friend bool operator==(const PendingShadow& a, const PendingShadow& b) {
    return a.quad.origin == b.quad.origin && a.quad.axes == b.quad.axes && a.colour == b.colour;
  }
};

// What the lists of one frame are built in. Every field is refilled by the frame that uses it;
// only the storage is kept, so that a frame allocates nothing once the lists have grown to the
// size of the crowd on screen.
struct WorldViewScratch {
  std::vector<DrawItem> items;
  DrawSortBuffers sort;
  std::vector<AnchoredObject> anchors;
  // The corners of one face or model on screen, their texture coordinates and world points, and
  // the points of one mesh on screen.
  std::vector<render::Point> screen, uv, projected;
  std::vector<Vec3> world_points;
};

}  // namespace qlm::app
