/*
 * Creates a World and folds the server's Update and Tick packets into it. An Update writes squares
 * and adds, replaces or removes objects at once; a Tick moves nothing, it records a target and a
 * velocity for the glide that follows. Static objects are filed twice, in square_occupants and as
 * kOccupiedBit in square_bits_; set_occupant and clear_occupant change both together. Moving a
 * static object without move_object would leave its old square filed.
 */
#include "world/world.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <fmt/format.h>

#include "base/numbers.hpp"

namespace qlm::world {

using base::sat_i32;

namespace {

// Every new World takes the counter's value and increments it; caches compare serials.
std::atomic<uint64_t> next_world_serial{0};

}  // namespace

bool WorldObject::apply_stats(std::span<const proto::StatEntry> entries) {
  bool changed = false;
  // set stands left of || so that it runs for every entry; the other way round, the first change
  // would skip the rest.
  for (const proto::StatEntry& entry : entries) changed = stats.set(entry.type, entry.value) || changed;
  return changed;
}

uint64_t WorldObject::conditions() const {
  return condition_set(static_cast<uint32_t>(stat_int(stat::kConditions).value_or(0)),
                       static_cast<uint32_t>(stat_int(stat::kConditions2).value_or(0)));
}

base::Result<World> World::create(int32_t width, int32_t height, std::string name, int32_t seed) {
  if (width > kMaxMapSide || height > kMaxMapSide) {
    return base::Error{fmt::format("map of {}×{} squares is larger than the limit of {}×{}", width, height,
                                   kMaxMapSide, kMaxMapSide)};
  }
  World world;
  world.name = std::move(name);
  world.width = width;
  world.height = height;
  // A side below 1 must be caught before the casts, which would turn -5 into a huge size_t.
  const size_t squares = width >= 1 && height >= 1 ? size_t(width) * size_t(height) : 0;
  world.ground_types.assign(squares, kUnknownGround);
  // Two bits per square make 32 squares a word. The extra word holds the remainder: 7×7 = 49
  // squares need 49 / 32 + 1 = 2 words.
  world.square_bits_.assign(squares / 32 + 1, 0);
  world.near_bits_.assign(squares / 64 + 1, 0);
  world.known.assign(squares, 0);
  world.serial = next_world_serial.fetch_add(1);
  world.ground_random_state = static_cast<uint32_t>(seed);
  return world;
}

const data::GroundDef* World::known_ground(double x, double y, const data::Definitions& defs) const {
  const int32_t sx = square_of(x), sy = square_of(y);
  if (!square_exists(sx, sy)) return nullptr;
  const size_t index = square_index(sx, sy);
  return known[index] ? defs.ground(ground_types[index]) : nullptr;
}

void World::set_tile(int32_t x, int32_t y, int32_t type) {
  // square_index checks no range: on a map 10 wide, x = -1, y = 1 would wrap to index 9, a square
  // of row 0.
  if (!square_exists(x, y)) return;
  const size_t index = square_index(x, y);
  const auto ground = static_cast<uint16_t>(type);
  // Compares before the writes below, with the type already cut to 16 bits. A first set is listed
  // even when it brings kUnknownGround, which the square already holds.
  if (!known[index] || ground_types[index] != ground) changed_squares.push_back(static_cast<int32_t>(index));
  ground_types[index] = ground;
  set_square_flag(index, kGroundBit, ground != kUnknownGround);
  known[index] = 1;
}

void World::apply_update(const proto::server::Update& update, const data::Definitions& defs, int32_t now) {
  for (const proto::TileEntry& tile : update.tiles) set_tile(tile.x, tile.y, tile.ground_type);
  for (const proto::server::NewObject& added : update.new_objects) {
    const proto::ObjectStatus& status = added.status;
    const auto id = static_cast<uint32_t>(status.object_id);
    // The old object leaves first, while its position still tells which square it occupies. It is
    // gone even when the new status is then skipped.
    remove_object(id);
    // The server's floats may be NaN or infinite; a finite place off the map is kept, outside
    // every square, until a glide brings the object in.
    if (!std::isfinite(status.x) || !std::isfinite(status.y)) continue;
    WorldObject object;
    object.id = id;
    object.type = static_cast<uint16_t>(added.object_type);
    object.x = object.target_x = object.start_x = status.x;
    object.y = object.target_y = object.start_y = status.y;
    object.status_time = now;
    apply_stats(object, {status.stats.data(), status.stats.size()});
    objects.insert_or_assign(id, std::move(object));
    move_object(id, status.x, status.y, defs);
  }
  // Removals come last, so an id both added and removed in one packet ends up absent.
  for (int32_t removed : update.removed) remove_object(static_cast<uint32_t>(removed));
}

void World::apply_tick(const proto::server::Tick& tick, int32_t now) {
  if (last_update_time) now = std::min(now, *last_update_time);
  const int32_t tick_time = tick.tick_time;
  // The glide lasts longer than the tick: a tick_time of 200 gives 260 ms, so 2.6 squares are
  // covered at 0.01 squares per ms.
  const double glide = 1.3 * tick_time;
  const int32_t arrival = sat_i32(now + glide);
  for (const proto::ObjectStatus& status : tick.statuses) {
    auto it = objects.find(static_cast<uint32_t>(status.object_id));
    if (it == objects.end()) continue;
    WorldObject& object = it->second;
    // A zero tick_time would divide by zero below, and the player's own object does not follow the
    // server's position here, so both take stats only.
    if (tick_time == 0 || (player_id && *player_id == object.id)) {
      apply_stats(object, {status.stats.data(), status.stats.size()});
      continue;
    }
    const double new_x = status.x, new_y = status.y;
    object.status_time = now;
    // The glide starts from where the object is now, not from the old target, so an unfinished
    // glide changes course without a jump.
    object.start_x = object.x;
    object.start_y = object.y;
    object.glide_duration = glide;
    object.velocity_x = (new_x - object.x) / glide;
    object.velocity_y = (new_y - object.y) / glide;
    // With the target unchanged, moving_until can only become earlier: now when the object has
    // arrived, else the arrival time.
    if (new_x == object.target_x && new_y == object.target_y) {
      const bool still = object.velocity_x == 0 && object.velocity_y == 0;
      object.moving_until = std::min(object.moving_until, still ? now : arrival);
    } else {
      object.moving_until = base::sat_add(arrival, 100);
      // Speed is measured from target to target over the tick itself, so the old target must still
      // be in place: 2 squares in 200 ms give 0.01.
      object.speed = std::hypot(new_x - object.target_x, new_y - object.target_y) / tick_time;
    }
    object.target_x = new_x;
    object.target_y = new_y;
    apply_stats(object, {status.stats.data(), status.stats.size()});
  }
  last_tick_id = tick.tick_id;
}

void World::apply_stats(WorldObject& object, std::span<const proto::StatEntry> entries) {
  if (object.apply_stats(entries)) stats_changed(object);
}

bool World::move_object(uint32_t id, double x, double y, const data::Definitions& defs) {
  if (!on_map(x, y)) return false;
  auto it = objects.find(id);
  if (it == objects.end()) return false;
  WorldObject& object = it->second;
  // Read before x and y are overwritten, or the old square could not be cleared.
  const SquareKey old_square{square_of(object.x), square_of(object.y)};
  object.x = x;
  object.y = y;
  const data::ObjectDef* def = defs.object(object.type);
  if (def && def->static_object) {
    clear_occupant(old_square, id);
    set_occupant(SquareKey{square_of(x), square_of(y)}, object);
  }
  return true;
}

void World::remove_object(uint32_t id) {
  auto it = objects.find(id);
  if (it == objects.end()) return;
  clear_occupant(SquareKey{square_of(it->second.x), square_of(it->second.y)}, id);
  objects.erase(it);
}

// Occupants stand inside the map: move_object places nothing elsewhere.
void World::set_occupant(SquareKey square, const WorldObject& object) {
  square_occupants[square] = Occupant{object.id, object.type};
  set_square_flag(square_index(square.x, square.y), kOccupiedBit, true);
}

void World::clear_occupant(SquareKey square, uint32_t id) {
  auto it = square_occupants.find(square);
  // When two static objects share a square, the later one takes over the entry; the id test keeps
  // the earlier one from clearing it.
  if (it == square_occupants.end() || it->second.id != id) return;
  square_occupants.erase(it);
  set_square_flag(square_index(square.x, square.y), kOccupiedBit, false);
}

WorldObject* World::find(uint32_t id) {
  auto it = objects.find(id);
  return it == objects.end() ? nullptr : &it->second;
}

const WorldObject* World::find(uint32_t id) const {
  auto it = objects.find(id);
  return it == objects.end() ? nullptr : &it->second;
}

WorldObject* World::player() { return player_id ? find(*player_id) : nullptr; }
const WorldObject* World::player() const { return player_id ? find(*player_id) : nullptr; }

// The bit test first: most squares have no occupant.
const World::Occupant* World::occupant_at(int32_t x, int32_t y) const {
  if (!occupied(x, y)) return nullptr;
  auto it = square_occupants.find(SquareKey{x, y});
  return it == square_occupants.end() ? nullptr : &it->second;
}

const WorldObject* World::object_at(int32_t x, int32_t y) const {
  const Occupant* occupant = occupant_at(x, y);
  return occupant ? find(occupant->id) : nullptr;
}

std::optional<uint16_t> World::occupant_type(int32_t x, int32_t y) const {
  const Occupant* occupant = occupant_at(x, y);
  return occupant ? std::optional<uint16_t>(occupant->type) : std::nullopt;
}

bool World::is_foreign_owned(uint32_t id) const {
  const WorldObject* object = find(id);
  return object && is_foreign_owned(*object);
}

bool World::is_foreign_owned(const WorldObject& object) const {
  const std::optional<int32_t> owner = object.stat_int(stat::kOwner);
  // An object without an owner is not foreign, while any owner counts as foreign until player_id
  // is set.
  if (!owner) return false;
  return !player_id || static_cast<uint32_t>(*owner) != *player_id;
}

}  // namespace qlm::world
