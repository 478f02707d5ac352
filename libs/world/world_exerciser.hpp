/*
 * Each run makes one World, then repeats three things: move the clock on, let step choose an
 * operation at random, and test the World with check_invariants. Ids, types and places come from
 * small ranges that reach a little past the valid ones, so operations often meet the same objects,
 * and sometimes squares or types that do not exist. The rules of check_after_tick hold for the
 * moment right after World::tick, so step tests them there. A failure inside step ends that step
 * only; one from check_invariants ends the run.
 */
#pragma once
// Drives a World with a stream of made-up server packets, frames and shots, and checks what must
// hold after every step. The fixed-seed random test and the fuzz target both use it; each gives
// its own source of numbers.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/numbers.hpp"
#include "data/definitions.hpp"
#include "world/session_state.hpp"
#include "world/world.hpp"

namespace qlm::world::exercise {

// Grounds 1..6 and objects 0x10..0x17, with walls, pushers, sinking and damaging ground, shooters,
// players and multi-hit, wavy, parametric and boomerang paths.
inline const char* kGrounds = R"(<Grounds>
  <Ground type="1" id="Grass"/>
  <Ground type="2" id="Water"><NoWalk/></Ground>
  <Ground type="3" id="Sand"><Sinking/><Speed>0.8</Speed></Ground>
  <Ground type="4" id="Belt"><Push/><Animate dx="0.5" dy="-0.5">Flow</Animate></Ground>
  <Ground type="5" id="Lava"><MinDamage>5</MinDamage><MaxDamage>50</MaxDamage></Ground>
  <Ground type="6" id="Ice"><Speed>2</Speed></Ground>
</Grounds>)";

// Several values sit at the edges: projectile 3 of Goblin lives 0 ms, Lance fires 500 projectiles
// at a RateOfFire of -1, and Banner has a period of -1.
inline const char* kObjects = R"(<Objects>
  <Object type="0x10" id="Wizard"><Player/></Object>
  <Object type="0x11" id="Goblin"><Enemy/><Defense>4</Defense>
    <Projectile id="0"><LifetimeMS>800</LifetimeMS><Speed>80</Speed><Damage>12</Damage></Projectile>
    <Projectile id="1"><LifetimeMS>600</LifetimeMS><Speed>50</Speed><Damage>6</Damage><Wavy/></Projectile>
    <Projectile id="2"><LifetimeMS>900</LifetimeMS><Speed>40</Speed><Damage>8</Damage><Parametric/></Projectile>
    <Projectile id="3"><LifetimeMS>0</LifetimeMS><Speed>40</Speed><Damage>8</Damage><Amplitude>1</Amplitude></Projectile>
    <Animation prob="0.5" period="0.3" periodJitter="0.1"><Frame time="0.05"/><Frame time="0.05"/></Animation>
  </Object>
  <Object type="0x12" id="Wall"><Static/><OccupySquare/><FullOccupy/></Object>
  <Object type="0x13" id="Totem"><Enemy/><Static/><EnemyOccupySquare/></Object>
  <Object type="0x14" id="Wand"><NumProjectiles>3</NumProjectiles><RateOfFire>2</RateOfFire>
    <Projectile id="0"><LifetimeMS>700</LifetimeMS><Speed>120</Speed><MinDamage>10</MinDamage><MaxDamage>30</MaxDamage><Boomerang/></Projectile>
  </Object>
  <Object type="0x15" id="Lance"><NumProjectiles>500</NumProjectiles><RateOfFire>-1</RateOfFire>
    <Projectile id="0"><LifetimeMS>400</LifetimeMS><Speed>90</Speed><Damage>20</Damage><MultiHit/><PassesCover/></Projectile>
  </Object>
  <Object type="0x16" id="Shelter"><Static/><ProtectFromGroundDamage/></Object>
  <Object type="0x17" id="Banner"><Animation sync="true" period="-1"><Frame time="0"/></Animation></Object>
</Objects>)";

inline data::Definitions definitions() {
  data::Definitions defs;
  (void)data::load_ground_defs(defs, kGrounds);
  (void)data::load_object_defs(defs, kObjects);
  return defs;
}

// The first broken rule, or an empty text.
inline std::string check_invariants(const World& w, const data::Definitions& defs) {
  // Must match the square count in World::create: a side of 0 or -5 means empty lists, not a
  // wrapped product.
  const size_t squares = w.width >= 1 && w.height >= 1 ? size_t(w.width) * size_t(w.height) : 0;
  if (w.ground_types.size() != squares || w.known.size() != squares) return "square lists do not fit the map";
  for (int32_t index : w.changed_squares) {
    if (index < 0 || size_t(index) >= squares || !w.known[size_t(index)])
      return fmt::format("changed square {}", index);
  }
  // Checks from the entries to the objects only. The reverse need not hold: when two static
  // objects share a square, just the later one is filed.
  for (const auto& [square, occupant] : w.square_occupants) {
    const uint32_t id = occupant.id;
    const WorldObject* object = w.find(id);
    if (!object) return fmt::format("occupant {} is gone", id);
    if (object->type != occupant.type) return fmt::format("occupant {} filed as type {}", id, occupant.type);
    const data::ObjectDef* def = defs.object(object->type);
    if (!def || !def->static_object) return fmt::format("occupant {} is not static", id);
    if (square_of(object->x) != square.x || square_of(object->y) != square.y) {
      return fmt::format("occupant {} stands elsewhere", id);
    }
  }
  for (const auto& [id, object] : w.objects) {
    if (object.id != id) return fmt::format("object {} filed under {}", object.id, id);
  }
  if (w.projectiles.size() > kMaxLiveProjectiles) return "too many projectiles";
  for (const LiveProjectile& p : w.projectiles) {
    if (std::fabs(p.angle) > std::numbers::pi) return fmt::format("angle {} not folded", p.angle);
    if (p.z != 0.5) return "projectile height";
  }
  if (w.sink_level < 0 || w.sink_level > 18) return fmt::format("sink level {}", w.sink_level);
  // Written as a negated range so that NaN fails too. The upper limit 2 is the speed of Ice.
  if (!(w.ground_speed_factor >= 0.1 && w.ground_speed_factor <= 2)) {
    return fmt::format("ground speed factor {}", w.ground_speed_factor);
  }
  return {};
}

// Kept projectiles lie inside the known map right after a tick.
inline std::string check_after_tick(const World& w, const std::vector<WorldEvent>& events, int32_t now) {
  for (const LiveProjectile& p : w.projectiles) {
    const int32_t sx = square_of(p.current_x), sy = square_of(p.current_y);
    // Tests the raw coordinates, since -0.5 truncates to square 0 and could pass by its square
    // alone; the negated comparisons also catch NaN.
    if (!(p.current_x >= 0) || !(p.current_y >= 0) || p.current_x >= w.width || p.current_y >= w.height ||
        w.ground_at(sx, sy) == kUnknownGround) {
      return fmt::format("projectile {} kept at {}, {}", p.bullet_id, p.current_x, p.current_y);
    }
  }
  for (const auto& [id, object] : w.objects) {
    // The difference wraps, so it stays right when the clock passes the end of int32. An object
    // dead since 5000 may remain at 6000 but not at 6001, and no death may lie after now.
    if (object.dead &&
        (base::wrap_sub(now, object.death_time) > 1000 || base::wrap_sub(now, object.death_time) < 0)) {
      return fmt::format("object {} dead since {}", id, object.death_time);
    }
  }
  for (const WorldEvent& e : events) {
    if (const auto* hit = std::get_if<EnemyHitEvent>(&e);
        hit && hit->kill && !w.find(uint32_t(hit->target_id))) {
      return "a kill of an object that is not there";
    }
  }
  return {};
}

// One run: `next` gives the numbers that decide every step; `fail` receives broken rules.
class Exerciser {
 public:
  Exerciser(std::function<uint32_t()> next, std::function<void(const std::string&)> fail)
      : next_(std::move(next)), fail_(std::move(fail)), defs_(definitions()) {}

  void run(int steps) {
    // The sides 0 and -5 lead to maps without squares, which create accepts.
    const int32_t width = pick({0, 1, 7, 24, 40, -5});
    const int32_t height = pick({1, 7, 24, 40, 0});
    base::Result<World> created = World::create(width, height, "Exercise", int32_t(next_()));
    if (!created.ok()) return fail_(created.error().text);
    World w = std::move(created).value();
    SessionState session{CharacterChoice{CharacterChoice::Load{1}}};
    // Starts anywhere from -50000 to 49999, so a run can meet negative times and a clock that
    // crosses 0.
    int32_t now = int32_t(next_() % 100000) - 50000;
    for (int i = 0; i < steps; ++i) {
      now = base::wrap_add(now, int32_t(below(60)));
      step(w, session, now);
      if (std::string broken = check_invariants(w, defs_); !broken.empty()) return fail_(broken);
    }
  }

 private:
  // Gives 0 to n - 1; n must not be 0.
  uint32_t below(uint32_t n) { return next_() % n; }
  int32_t pick(std::initializer_list<int32_t> values) {
    return values.begin()[below(uint32_t(values.size()))];
  }
  // Three draws in twelve give a place left of the map, one past its width, or NaN; the rest are
  // hundredths of a square, 0.00 to 23.99 for a width of 24. The width serves both axes, so on a
  // map 40 wide and 7 high a y can fall outside.
  float coordinate(const World& w) {
    switch (below(12)) {
      case 0:
        return -1.5f;
      case 1:
        return float(w.width) + 0.5f;
      case 2:
        return std::numeric_limits<float>::quiet_NaN();
      default:
        return float(below(uint32_t(std::max(w.width, 1)) * 100)) / 100.f;
    }
  }
  // Only ids 1 to 30, so packets often replace, move or remove an object that is already there.
  uint32_t some_id() { return 1 + below(30); }

  void step(World& w, SessionState& session, int32_t now) {
    std::vector<proto::ClientPacket> replies;
    switch (below(9)) {
      case 0: {
        proto::server::Update update;
        for (uint32_t n = below(20); n > 0; --n) {
          // Squares run from -5 to 44 on each axis, past the edges of even a 40-wide map, and type
          // 7 has no definition above.
          update.tiles.push_back(
              {int16_t(int32_t(below(50)) - 5), int16_t(int32_t(below(50)) - 5), int32_t(1 + below(7))});
        }
        for (uint32_t n = below(4); n > 0; --n) {
          // With evenly spread numbers, ANDing three of them leaves each condition bit set about
          // one time in eight, so few conditions hold at once.
          decltype(proto::ObjectStatus::stats) stats{
              {stat::kHitPoints, int32_t(below(100))},
              {stat::kConditions, int32_t(next_() & next_() & next_())},
              {stat::kConditions2, int32_t(next_() & next_() & next_())},
              {stat::kSpeed, int32_t(below(100))}};
          if (below(2)) stats.push_back({stat::kWeapon, int32_t(0x14 + below(2))});
          // The text entry comes after the number for the same stat, so one packet can give a stat
          // both kinds of value.
          if (below(4) == 0) stats.push_back({stat::kConditions, std::string("text")});
          // Types reach 0x18, which has no definition, and coordinate may give NaN, on which
          // apply_update drops the object.
          update.new_objects.push_back(
              {int32_t(0x10 + below(9)),
               proto::ObjectStatus{int32_t(some_id()), coordinate(w), coordinate(w), std::move(stats)}});
        }
        for (uint32_t n = below(3); n > 0; --n) update.removed.push_back(int32_t(some_id()));
        session_auto_reply(session, update, now, replies);
        w.apply_update(update, defs_, now);
        break;
      }
      case 1: {
        // A tick time of 0 takes the stats-only path of apply_tick, and 100000 makes a glide of
        // 130 seconds, which later ticks cut short by setting a new one.
        proto::server::Tick tick{int32_t(next_()), pick({0, 200, -50, 100000}), {}};
        for (uint32_t n = below(6); n > 0; --n) {
          tick.statuses.push_back({int32_t(some_id()),
                                   coordinate(w),
                                   coordinate(w),
                                   {{stat::kDefense, int32_t(below(40)) - 10}}});
        }
        session_auto_reply(session, tick, now, replies);
        w.apply_tick(tick, now);
        w.update_ground_speed(defs_);
        break;
      }
      case 2:
      case 3: {
        const WalkInput input{double(int32_t(below(3)) - 1), double(int32_t(below(3)) - 1),
                              below(628) / 100.0};
        if (auto moved = w.update(now, int32_t(below(201)), input, defs_)) {
          const int32_t sx = square_of(moved->first), sy = square_of(moved->second);
          if (!w.square_exists(sx, sy)) return fail_("the player moved off the map");
          session.record_position(float(moved->first), float(moved->second), now, session.gotos_answered);
        }
        break;
      }
      case 4:
      case 5: {
        const std::vector<WorldEvent> events = w.tick(now, defs_);
        if (std::string broken = check_after_tick(w, events, now); !broken.empty()) return fail_(broken);
        // Stands in for the frame driver, which takes the impacts; otherwise they would pile up
        // over the run.
        w.impacts.clear();
        break;
      }
      case 6: {
        // From -10 to 9.99 radians, well beyond pi either way, while check_invariants demands
        // folded angles of the projectiles.
        const double angle = (int32_t(below(2000)) - 1000) / 100.0;
        if (below(2)) {
          w.weapon_shots(now, angle, base::wrap_sub(now, int32_t(below(1000))), defs_);
        } else {
          w.ability_shots(now, uint16_t(0x14 + below(2)), angle, now, defs_);
        }
        break;
      }
      case 7: {
        const uint32_t owner = some_id();
        // Goblin has projectiles and Wall has none, so some of these name a definition that does
        // not exist.
        const auto type = uint16_t(0x11 + below(2));
        w.add_projectile(LiveProjectile::make(int32_t(owner), int32_t(next_()), type, int32_t(below(5)),
                                              (int32_t(below(4000)) - 2000) / 100.0, now, coordinate(w),
                                              coordinate(w), 1.0, int32_t(below(50)), below(2) == 0));
        break;
      }
      case 8:
        if (below(3) == 0) {
          // The new player id may belong to no object, so World::player can give null from here
          // on. The session is told the same id to stay in step.
          w.player_id = some_id();
          session_auto_reply(session, proto::server::Joined{int32_t(*w.player_id), 1}, now, replies);
        }
        // Runs whether or not the id changed above, and can remove the player's own object.
        w.remove_object(some_id());
        break;
    }
  }

  std::function<uint32_t()> next_;
  std::function<void(const std::string&)> fail_;
  data::Definitions defs_;
};

}  // namespace qlm::world::exercise
