#pragma once
// The client's copy of one map: its squares, the objects with their stats and motion, the live
// projectiles, and the rules that run on them every frame. Pure state and rules: every time is
// passed in, nothing here reads a clock, a file or a socket.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "base/numbers.hpp"
#include "base/result.hpp"
#include "data/definitions.hpp"
#include "proto/server_packet.hpp"
#include "world/combat.hpp"
#include "world/condition.hpp"
#include "world/id_store.hpp"
#include "world/map_bounds.hpp"
#include "world/random.hpp"
#include "world/stat_table.hpp"
#include "world/stats.hpp"

namespace qlm::world {

// Maps larger than this many squares on a side are refused: the server's sizes are 16-bit, and
// a forged size must not make the client allocate gigabytes.
inline constexpr int32_t kMaxMapSide = 4096;
// Projectiles in flight beyond this many are not added.
inline constexpr size_t kMaxLiveProjectiles = 16384;

inline constexpr uint16_t kUnknownGround = 255;
inline constexpr int32_t kLongAgo = -1073741824;  // 0xC0000000

// The square of a coordinate: truncated toward zero, saturated to 32 bits, NaN gives 0.
inline int32_t square_of(double coordinate) { return base::sat_i32(coordinate); }

struct SquareKey {
  int32_t x = 0, y = 0;
  friend bool operator==(const SquareKey&, const SquareKey&) = default;
};
struct SquareKeyHash {
  size_t operator()(const SquareKey& k) const {
    return std::hash<uint64_t>{}((uint64_t{static_cast<uint32_t>(k.x)} << 32) | static_cast<uint32_t>(k.y));
  }
};

// Which definition animation an object plays and which frame it shows instead of its texture.
struct ObjectAnimation {
  struct Playing {
    size_t animation = 0;
    size_t frame = 0;
    int32_t frame_start = 0;
  };
  std::optional<Playing> playing;
  std::vector<int32_t> next_starts;  // one per animation of the definition
  bool shown = false;                // the indices below mean something only while set
  size_t shown_animation = 0;
  size_t shown_frame = 0;
};

// The fields every tick reads of every object (position, id, type, the dead mark) come first: in
// the id store's allocation they follow the 8 bytes of the id, so the tick's walk over the
// objects reads one cache line of an object where it can.
struct WorldObject {
  double x = 0, y = 0;
  uint32_t id = 0;
  uint16_t type = 0;
  uint8_t dead = 0;  // set when one of the player's projectiles killed it
  uint8_t moving = 0;
  // Set by the world, from its own counter, whenever the object's stats change, so no two states
  // of a world's objects share one: caches of what the stats show key on it (the per-frame passes
  // read it with the fields above). 0 for an object the world never set stats on (one made
  // directly, as tests do), which no cache may keep.
  uint64_t revision = 0;
  StatTable stats;
  double target_x = 0, target_y = 0;
  double start_x = 0, start_y = 0;
  double velocity_x = 0, velocity_y = 0;  // squares per ms; (0, 0) when not gliding
  double glide_duration = 0;              // ms
  double speed = 0;                       // squares per ms
  double facing = 0;
  double attack_angle = 0;
  int32_t status_time = 0;
  int32_t death_time = 0;  // read only while dead
  int32_t moving_until = kLongAgo;
  int32_t attack_time = kLongAgo;
  ObjectAnimation animation;

  // True when a value changed (or came new).
  bool apply_stats(std::span<const proto::StatEntry> entries);
  std::optional<std::string_view> name() const { return stats.text(stat::kName); }
  const SharedText& shared_name() const { return stats.shared_name(); }
  std::optional<int32_t> stat_int(uint8_t type) const { return stats.number(type); }
  std::optional<std::string_view> stat_str(uint8_t type) const { return stats.text(type); }
  uint64_t conditions() const;
};

// Held movement keys (-1, 0 or 1 on each axis) and the camera angle in radians.
struct WalkInput {
  double x = 0, y = 0;
  double camera_angle = 0;
};

// The world view, the frame driver and the interface read the fields directly; they change only
// through the operations below (the frame driver also stops a glide after a Goto, takes the
// impacts and sets the player id).
class World {
 public:
  // A map of width x height squares; a side below 1 gives a map without squares. Sides above
  // kMaxMapSide are refused with an error text.
  static base::Result<World> create(int32_t width, int32_t height, std::string name, int32_t seed);

  std::string name;                      // the map's display name
  std::vector<uint16_t> ground_types;    // per square; kUnknownGround until known
  std::vector<int32_t> changed_squares;  // indices that became known or changed, in order
  std::vector<uint8_t> known;            // 1 once a ground type was set
  std::vector<LiveProjectile> projectiles;
  std::vector<ProjectileImpact> impacts;  // waiting for the frame driver
  std::optional<uint32_t> player_id;
  std::optional<int32_t> last_update_time;
  // The static object on each square it occupies, and its type; kept by move_object and
  // remove_object.
  struct Occupant {
    uint32_t id = 0;
    uint16_t type = 0;
  };
  std::unordered_map<SquareKey, Occupant, SquareKeyHash> square_occupants;
  IdStore<WorldObject> objects;
  std::unordered_map<SquareKey, int32_t, SquareKeyHash> ground_damage_times;
  uint64_t serial = 0;
  uint64_t revisions = 0;  // the last revision handed to an object
  double ground_speed_factor = 1.0;
  int32_t width = 0, height = 0;
  int32_t last_tick_id = -1;
  int32_t sink_level = 0;  // 0..18
  uint32_t ground_random_state = 0;
  uint32_t next_bullet_id = 1;
  uint32_t animation_random_state = kAnimationSeed;

  // Squares.
  bool square_exists(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  size_t square_index(int32_t x, int32_t y) const { return size_t(x) + size_t(y) * size_t(width); }
  // Whether a position lies on the map; false for NaN.
  bool on_map(double x, double y) const { return inside_map(width, height, x, y); }
  // The ground type of a square that exists and is known, else kUnknownGround.
  // A square that is not known still holds kUnknownGround, so the known flag need not be read.
  uint16_t ground_at(int32_t x, int32_t y) const {
    return square_exists(x, y) ? ground_types[square_index(x, y)] : kUnknownGround;
  }
  void set_tile(int32_t x, int32_t y, int32_t type);
  // The ground definition of the square of a position, when that square exists and is known.
  const data::GroundDef* known_ground(double x, double y, const data::Definitions& defs) const;

  // Objects. An Update adds squares and objects (a repeated id replaces the object; one placed
  // off the map is left out) and removes objects; a Tick sets every other object gliding toward
  // its new status and changes stats.
  void apply_update(const proto::server::Update& update, const data::Definitions& defs, int32_t now);
  void apply_tick(const proto::server::Tick& tick, int32_t now);
  void remove_object(uint32_t id);
  // Applies stats to an object of this world and gives it a new revision when they change it;
  // whoever writes an object's stats otherwise calls stats_changed after.
  void apply_stats(WorldObject& object, std::span<const proto::StatEntry> entries);
  void stats_changed(WorldObject& object) { object.revision = ++revisions; }
  // False, and nothing changes, for a position off the map or an unknown id. Static objects
  // occupy the square they stand on.
  bool move_object(uint32_t id, double x, double y, const data::Definitions& defs);
  WorldObject* player();
  const WorldObject* player() const;
  const WorldObject* object_at(int32_t x, int32_t y) const;
  // The type of the object on a square, without a search of the objects: the world view asks it of
  // every neighbour of every wall it draws.
  std::optional<uint16_t> occupant_type(int32_t x, int32_t y) const;
  WorldObject* find(uint32_t id);
  const WorldObject* find(uint32_t id) const;
  bool is_foreign_owned(uint32_t id) const;
  bool is_foreign_owned(const WorldObject& object) const;

  // Movement and collision. `update` is the per-frame step of every object and of the player;
  // it gives the player's new position when the player's object moved.
  std::optional<std::pair<double, double>> update(int32_t now, int32_t step, const WalkInput& input,
                                                  const data::Definitions& defs);
  std::pair<double, double> resolve_move(double x0, double y0, double x1, double y1,
                                         const data::Definitions& defs) const;
  bool can_move(double x0, double y0, double x1, double y1, const data::Definitions& defs) const;
  bool is_blocked(double x, double y, const data::Definitions& defs) const;
  // Runs once per Move sent: the speed factor of the ground under the player, step by step
  // slower on sinking ground.
  void update_ground_speed(const data::Definitions& defs);

  // Projectiles and shots. Beyond kMaxLiveProjectiles in flight, new ones are not added.
  void add_projectile(LiveProjectile projectile);
  // The per-frame projectile step and ground damage: the hits to report, in the order found.
  // Impacts for the hit sparks are appended to `impacts`.
  std::vector<WorldEvent> tick(int32_t now, const data::Definitions& defs);
  // The object a projectile at (x, y) strikes: the player's own object first, else the nearest.
  std::optional<uint32_t> find_hit_target(const LiveProjectile& p, double x, double y, bool multi_hit,
                                          const data::Definitions& defs) const;
  // The player's shots, already added to `projectiles`: the weapon's (rate-limited, refused under
  // some conditions), an ability item's, and the pattern both share.
  std::vector<LiveProjectile> weapon_shots(int32_t now, double angle, int32_t damage_time,
                                           const data::Definitions& defs);
  std::vector<LiveProjectile> ability_shots(int32_t now, uint16_t item_type, double angle,
                                            int32_t damage_time, const data::Definitions& defs);
  std::vector<LiveProjectile> shot_pattern(int32_t now, uint16_t item_type, double angle,
                                           double damage_multiplier, int32_t damage_time,
                                           const data::Definitions& defs);

 private:
  World() = default;

  void animate(WorldObject& object, const std::vector<data::AnimationDef>& animations, int32_t now);
  bool advance_projectile(LiveProjectile& p, const data::ProjectileDef& def, int32_t now,
                          const data::Definitions& defs, std::vector<WorldEvent>& events);
  void roll_ground_damage(int32_t now, const data::Definitions& defs, std::vector<WorldEvent>& events);
  double shot_damage_multiplier(const WorldObject& player) const;
  void index_objects_by_square(int32_t now);
  void set_occupant(SquareKey square, const WorldObject& object);
  const Occupant* occupant_at(int32_t x, int32_t y) const;
  void clear_occupant(SquareKey square, uint32_t id);

  // Two bits per square, side by side so that one read answers both questions a projectile asks
  // of its square at every tick: kGroundBit while its ground type is not kUnknownGround,
  // kOccupiedBit while square_occupants has an entry for it (most squares have none, and the bit
  // spares them the hash lookup). The bits stay in the first-level cache on maps where the ground
  // types do not.
  static constexpr uint64_t kGroundBit = 1, kOccupiedBit = 2;
  std::vector<uint64_t> square_bits_;
  // The bits of a square that exists, in the lowest two bits.
  uint64_t square_flags(size_t index) const { return square_bits_[index >> 5] >> ((index & 31) * 2); }
  void set_square_flag(size_t index, uint64_t flag, bool on) {
    const uint64_t mask = flag << ((index & 31) * 2);
    if (on) {
      square_bits_[index >> 5] |= mask;
    } else {
      square_bits_[index >> 5] &= ~mask;
    }
  }
  bool occupied(int32_t x, int32_t y) const {
    return square_exists(x, y) && (square_flags(square_index(x, y)) & kOccupiedBit);
  }

  // The objects by where they stand, rebuilt at every tick for the hit tests: a grid of square
  // cells, about as many as there are objects, whose entries lie together (cell c holds entries
  // hit_offsets_[c] up to hit_offsets_[c + 1]). A query scans only the entries' positions, kept
  // apart from the objects they stand for and in sixteenths of a square so that the scanned array
  // stays small enough for the first-level cache, and passes far objects over without touching
  // them.
  static constexpr double kIndexUnitsPerSquare = 16;  // kMaxMapSide * 16 fits 16 bits
  struct IndexedPosition {
    uint16_t x, y;
  };
  struct UnsortedEntry {
    uint32_t cell;
    IndexedPosition position;
    const WorldObject* object;
  };
  int32_t hit_cell_side_ = 1;  // in squares
  int32_t hit_cells_wide_ = 0;
  int32_t hit_cells_high_ = 0;
  std::vector<uint32_t> hit_offsets_;
  std::vector<IndexedPosition> hit_positions_;
  std::vector<const WorldObject*> hit_objects_;  // beside hit_positions_, entry by entry
  std::vector<UnsortedEntry> hit_unsorted_;
  std::vector<const WorldObject*> hit_outside_;  // objects whose square lies outside the map
  // One bit per square, set while an object of the index stands within reach of a point of it:
  // most squares have none, and the bit spares their projectiles the index query. Kept apart from
  // square_bits_, so that both stay small enough for the first-level cache while the index build
  // walks the objects.
  std::vector<uint64_t> near_bits_;
  std::vector<uint32_t> near_words_;  // the first near_count_: the words of near_bits_ set
  size_t near_count_ = 0;
  template <class Visit>
  void for_each_object_near(double x, double y, Visit&& visit) const;
};

}  // namespace qlm::world
