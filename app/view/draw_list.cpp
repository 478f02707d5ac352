#include "view/draw_list.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <variant>

#include "world/condition.hpp"

namespace qlm::app {
namespace {

DrawKind object_kind(const data::ObjectDef& def, const data::Definitions& defs) {
  if (def.model && defs.model(*def.model)) return DrawKind::Model;
  switch (def.object_class) {
    case data::ObjectClass::ConnectedWall:
    case data::ObjectClass::CaveWall: return DrawKind::Mesh;
    case data::ObjectClass::Wall:
    case data::ObjectClass::DoubleWall: return DrawKind::Block;
    default: return DrawKind::Sprite;
  }
}

float depth_of(const ViewCamera& c, double x, double y) {
  const double dx = x - c.centre_x, dy = y - c.centre_y;
  return static_cast<float>((c.cos * dy - c.sin * dx) * c.tile_size + c.screen_y);
}

bool within(const ViewCamera& c, double radius, double x, double y) {
  return !(std::fabs(x - c.centre_x) > radius || std::fabs(y - c.centre_y) > radius);
}

}  // namespace

SpriteFacts sprite_facts(const ViewCamera& camera, const world::World& world, const world::WorldObject& object,
                         const data::ObjectDef& def) {
  SpriteFacts f;
  const ScreenPoint foot = world_to_screen(camera, object.x, object.y);
  f.foot_x = static_cast<float>(foot.x);
  f.foot_y = static_cast<float>(foot.y);
  f.own = world.player_id && *world.player_id == object.id;
  f.size = def.min_size;
  // Each of these is kept in the object's stat table itself; a stat that holds text counts as absent.
  const world::StatTable& stats = object.stats;
  namespace stat = world::stat;
  if (const auto size = stats.number(stat::kSize)) f.size = *size;
  if (const auto owner = stats.number(stat::kOwner)) f.has_owner = true, f.owner = *owner;
  if (const auto hp = stats.number(stat::kHitPoints)) f.has_hit_points = true, f.hit_points = *hp;
  if (const auto max = stats.number(stat::kMaxHitPoints))
    f.has_max_hit_points = true, f.max_hit_points = *max;
  const std::pair<uint8_t, uint8_t> picture_stats[] = {{stat::kSkin, kSkinStat},
                                                       {stat::kAltTexture, kAltTextureStat},
                                                       {stat::kMerchandise, kMerchandiseStat},
                                                       {stat::kTexture1, kTexture1Stat},
                                                       {stat::kTexture2, kTexture2Stat},
                                                       {stat::kSpeed, kSpeedStat}};
  for (const auto& [type, bit] : picture_stats) {
    if (stats.number(type)) f.picture_stats |= bit;
  }
  const auto conditions = static_cast<uint32_t>(stats.number(stat::kConditions).value_or(0));
  const auto conditions2 = static_cast<uint32_t>(stats.number(stat::kConditions2).value_or(0));
  f.conditions = world::condition_set(conditions, conditions2);
  return f;
}

bool shot_passes(const world::LiveProjectile& shot, const world::World& world, const data::Definitions& defs,
                 const ShotFilter& filter) {
  if (shot.enemy) return true;
  const bool own = world.player_id && static_cast<uint32_t>(shot.owner_id) == *world.player_id;
  if (!own && !filter.ally_shots) return false;
  const data::ObjectDef* owner = defs.object(shot.owner_type);
  if (owner && owner->object_class == data::ObjectClass::Character) {
    return (own || filter.pet_shots) && filter.pet_shot_look != kPetShotsHidden;
  }
  return true;
}

void build_draw_list(const ViewCamera& camera, double radius, const world::World& world,
                     const data::Definitions& defs, const ShotFilter& filter, std::vector<DrawItem>& items) {
  items.clear();
  items.reserve(world.objects.size() + world.projectiles.size());
  for (const auto& [id, object] : world.objects) {
    if (!within(camera, radius, object.x, object.y)) continue;
    const data::ObjectDef* def = defs.object(object.type);
    if (!def) continue;
    DrawItem item;
    item.depth = depth_of(camera, object.x, object.y);
    item.kind = object_kind(*def, defs);
    item.object = &object;
    item.def = def;
    if (item.kind == DrawKind::Sprite) item.facts = sprite_facts(camera, world, object, *def);
    if (item.kind == DrawKind::Mesh) {
      const std::optional<int32_t> code =
          object.stats.empty() ? std::nullopt : object.stat_int(world::stat::kNeighbours);
      item.mesh = MeshFacts{code.value_or(0), code.has_value()};
    }
    items.push_back(item);
  }
  for (const world::LiveProjectile& shot : world.projectiles) {
    if (!shot_passes(shot, world, defs, filter) || !within(camera, radius, shot.current_x, shot.current_y)) continue;
    DrawItem item;
    item.depth = depth_of(camera, shot.current_x, shot.current_y);
    item.kind = DrawKind::Shot;
    item.shot = &shot;
    items.push_back(item);
  }
}

uint32_t total_order_key(float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  // Negative values reverse their order (all bits flipped); positive ones move above them.
  return (bits & 0x80000000u) ? ~bits : bits | 0x80000000u;
}

namespace {

void radix_sort(const std::vector<DrawItem>& items, DrawSortBuffers& buffers) {
  // A stable least-significant-digit radix sort of (key, position) pairs, a byte of the key per
  // pass: linear in the number of items, and it moves 8-byte pairs instead of whole items. The
  // counts of all four bytes are taken in one read, as the order does not change them. A pass in
  // which every key has the same byte changes nothing and is skipped.
  const size_t n = items.size();
  std::vector<uint64_t>& order = buffers.order;
  std::vector<uint64_t>& spare = buffers.spare;
  order.resize(n);
  spare.resize(n);
  std::array<std::array<uint32_t, 257>, 4> start{};
  for (size_t i = 0; i < n; ++i) {
    const uint32_t key = total_order_key(items[i].depth);
    order[i] = uint64_t{key} << 32 | i;
    for (size_t digit = 0; digit < 4; ++digit) ++start[digit][((key >> (8 * digit)) & 0xFF) + 1];
  }
  for (size_t digit = 0; digit < 4; ++digit) {
    std::array<uint32_t, 257>& at = start[digit];
    if (std::any_of(at.begin() + 1, at.end(), [n](uint32_t count) { return count == n; })) continue;
    for (size_t b = 1; b < at.size(); ++b) at[b] += at[b - 1];
    const int shift = 32 + 8 * static_cast<int>(digit);
    for (uint64_t entry : order) spare[at[(entry >> shift) & 0xFF]++] = entry;
    order.swap(spare);
  }
}

// Whether the (key, position) pairs of the last sort, in their order, still rise strictly with
// the items' keys of now: then they are this list's stable order, the one order of rising pairs.
// A crowd that stands still keeps its order from frame to frame, and this check costs a read of
// each item instead of the sort's passes.
bool last_order_holds(const std::vector<DrawItem>& items, std::vector<uint64_t>& order) {
  if (order.size() != items.size()) return false;  // a sort of this many items made every entry
  uint64_t below = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    const uint64_t at = order[k] & 0xFFFFFFFFu;
    const uint64_t entry = uint64_t{total_order_key(items[at].depth)} << 32 | at;
    if (k != 0 && entry <= below) return false;
    order[k] = below = entry;
  }
  return true;
}

}  // namespace

void sort_draw_list(std::vector<DrawItem>& items, DrawSortBuffers& buffers) {
  const size_t n = items.size();
  if (n < 2) return;
  std::vector<uint64_t>& order = buffers.order;
  if (!last_order_holds(items, order)) radix_sort(items, buffers);
  std::vector<DrawItem>& sorted = buffers.sorted;
  sorted.clear();
  for (uint64_t entry : order) sorted.push_back(items[entry & 0xFFFFFFFFu]);
  items.swap(sorted);  // both keep their storage for the next frame
}

}  // namespace qlm::app
