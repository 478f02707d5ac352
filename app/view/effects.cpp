/*
 * Turns effects sent by the server, area blasts and hits into particles, pulses, a screen shake
 * and queued hit entries, then ages them with the clock. spawn and spawn_aoe create particles
 * whose `kind` selects their motion in EffectParticle::step, and whose fields a to g mean
 * something different for each kind. step_particles moves them all, drops the finished ones and
 * then adds the trails they left. Particles enter through add, which refuses them at the cap.
 * Random draws share one state, so the number and order of draws decide every later value.
 */
#include "view/effects.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/numbers.hpp"

namespace qlm::app {
namespace {

constexpr double kPi = std::numbers::pi;

// Loop counts that come from the server are bounded: beyond the particle cap nothing could be
// added anyway.
int32_t bounded_count(double value) { return std::clamp(base::sat_i32(value), 0, int32_t(kMaxParticles)); }

double distance(double x0, double y0, double x1, double y1) { return std::hypot(x1 - x0, y1 - y0); }

}  // namespace

// Sets `remaining` equal to `life`, which the arc of kind 3 relies on. Height, velocity, target
// and a to g keep the struct's defaults until the caller sets what its kind reads.
EffectParticle new_particle(uint32_t kind, double x, double y, double size, uint32_t colour, int32_t life) {
  EffectParticle p;
  p.kind = kind;
  p.x = x;
  p.y = y;
  p.size = size;
  p.colour = colour;
  p.life = life;
  p.remaining = life;
  return p;
}

double Effects::random() {
  // Zero is the one state the shifts below can't leave, so it is replaced by a fixed non-zero
  // seed.
  uint64_t s = random_state == 0 ? 0x9E3779B97F4A7C15ull : random_state;
  s ^= s << 13;
  s ^= s >> 7;
  s ^= s << 17;
  random_state = s;
  // The top 53 bits fill a double exactly; the largest is 2^53 - 1, so the result lies in [0, 1)
  // and never reaches 1.
  return double(s >> 11) / 9007199254740992.0;  // 2^53
}

// Returns false and drops the particle at the cap. The spawning loops ignore the result and go on,
// so their random draws are the same whether or not there is room.
bool Effects::add(EffectParticle particle) {
  if (!has_room()) return false;
  particles.push_back(std::move(particle));
  return true;
}

void Effects::spawn(const proto::server::VisualEffect& effect, const world::World& world, int32_t now) {
  const double p1x = effect.x1, p1y = effect.y1, p2x = effect.x2, p2y = effect.y2;
  // The top byte is dropped here, so the burst comparisons below work on the bare 24-bit colour.
  const uint32_t colour = uint32_t(effect.colour) & 0xFFFFFF;
  const world::WorldObject* target = world.find(uint32_t(effect.target_id));
  const uint8_t type = effect.effect_type;
  // Indexed by effect type, with entry 0 as filler. Types marked true are dropped without a
  // target, which lets case 7 dereference it unchecked.
  static constexpr bool kNeedsTarget[18] = {false, true,  false, false, false, true, true, true, true,
                                            true,  true,  true,  true,  true,  false, true, false, true};
  // This has to come before the table lookup, which has 18 entries while the type can be any byte.
  if (type < 1 || type > 17) return;
  if (kNeedsTarget[type] && !target) return;
  const double tx = target ? target->x : 0, ty = target ? target->y : 0;
  const uint32_t target_id = uint32_t(effect.target_id);

  switch (type) {
    case 1: {
      // An effect 7 hidden just before leaves a guard; a burst of the same time and colour belongs
      // with it and is left out. The guard is cleared by the first burst that comes, matching or
      // not, so it suppresses one at most.
      if (pets_effects_hidden) {
        const bool skip = burst_guard.set && burst_guard.time == now && burst_guard.colour == colour;
        burst_guard.set = false;
        if (skip) return;
      }
      const size_t before = particles.size();
      for (int k = 0; k < 10; ++k) {
        const double r = random(), r1 = random(), r2 = random(), r3 = random();
        // The size goes in steps of 20: r = 0.4 gives (2 + 3) * 20 = 100.
        EffectParticle p = new_particle(4, 0, 0, (base::sat_i32(5 * r) + 3) * 20, colour, 1000);
        p.target = target_id;
        // Angle and radius are stored because step works out x and y from them around the target's
        // position of that moment, so the ring moves along with it.
        p.a = k * 2 * kPi / 10;
        p.b = 0.3 + 0.4 * r1;
        p.x = tx + p.b * std::cos(p.a);
        p.y = ty + p.b * std::sin(p.a);
        p.z = 0.3 * r2;
        p.rise = (0.1 + 0.1 * r3) * 0.008;
        add(std::move(p));
      }
      // Notes which particles this burst really added, fewer than ten near the cap, so that an
      // effect 7 that follows can take them out. These are indices, and step_particles shifts them
      // when it removes earlier particles.
      last_burst = {true, now, colour, before, particles.size()};
      return;
    }
    // A random angle and a radius of up to 0.7 around the first point; the colour is always blue,
    // whatever the effect carries.
    case 2:
      for (int k = 0; k < 20; ++k) {
        const double r = random(), r1 = random(), r2 = random();
        EffectParticle p =
            new_particle(0, p1x + 0.7 * r1 * std::cos(2 * kPi * r), p1y + 0.7 * r1 * std::sin(2 * kPi * r),
                         50, 0x0000FF, base::sat_i32(1000 * r2) + 500);
        p.rise = 0.0008;
        add(std::move(p));
      }
      return;
    case 3:
      for (int k = 0; k < 5; ++k) {
        const double r = random(), r1 = random(), r2 = random();
        const int32_t life = base::sat_i32(3000 * r1) + 1500;
        EffectParticle p = new_particle(5, p1x, p1y, (base::sat_i32(5 * r) + 3) * 20, colour, life);
        // a and b hold a point that travels straight from the first position to the second over
        // the particle's life; step sets x and y to swing around it.
        p.a = p1x;
        p.b = p1y;
        p.velocity_x = (p2x - p1x) / life;
        p.velocity_y = (p2y - p1y) / life;
        p.z = 1.85;
        p.e = 0.25 + 0.5 * r2;
        // The floor avoids a division by zero when both points are the same; c and d then come out
        // as 0 and nothing swings.
        const double speed = std::max(std::hypot(p.velocity_x, p.velocity_y), 1e-9);
        // (c, d) is the velocity turned by a right angle and cut to length 0.25: motion along +x
        // gives (0, -0.25).
        p.c = p.velocity_y / speed * 0.25;
        p.d = -p.velocity_x / speed * 0.25;
        add(std::move(p));
      }
      return;
    case 4: {
      const double sx = target ? tx : p2x, sy = target ? ty : p2y;
      // The field is multiplied by 1000 here, so 2 becomes 2000, and 0 means 1500. Case 16 uses
      // the same field unscaled.
      const double duration = effect.duration == 0 ? 1500 : double(effect.duration) * 1000;
      EffectParticle p = new_particle(3, sx, sy, 0, colour, base::sat_i32(duration));
      p.velocity_x = (p1x - sx) / duration;
      p.velocity_y = (p1y - sy) / duration;
      add(std::move(p));
      return;
    }
    case 5: {
      // p1x is the radius: 3 gives 10 particles, each covering 3 tiles in its life of 200. A count
      // of 0 skips the loop, so the division by n never sees a zero.
      const int32_t n = bounded_count(2 * p1x + 4);
      for (int32_t k = 0; k < n; ++k) {
        const double a = 2 * kPi * k / n;
        EffectParticle p = new_particle(2, tx, ty, 10, colour, 200);
        p.velocity_x = std::cos(a) * p1x / 200;
        p.velocity_y = std::sin(a) * p1x / 200;
        add(std::move(p));
      }
      return;
    }
    case 6:
      for (int k = 0; k < 10; ++k) {
        const double r = random(), r1 = random();
        EffectParticle p = new_particle(1, tx, ty, 100, colour, 400);
        p.velocity_x = (8 * r - 4) / 1000;
        p.velocity_y = (8 * r1 - 4) / 1000;
        p.z = 0.75;
        add(std::move(p));
      }
      return;
    case 7: {
      // Effect 7 and the burst of effect 1 are hidden as a pair, in whichever order they arrive: a
      // burst already added is erased here, and one still to come is stopped by the guard.
      if (pets_effects_hidden && world.is_foreign_owned(*target)) {
        // Time and colour tie the burst to this effect, and the size check keeps the erased range
        // inside the vector. Particles added after the burst survive.
        if (last_burst.present && last_burst.time == now && last_burst.colour == colour &&
            particles.size() >= last_burst.end) {
          particles.erase(particles.begin() + std::ptrdiff_t(last_burst.first),
                          particles.begin() + std::ptrdiff_t(last_burst.end));
        }
        last_burst.present = false;
        burst_guard = {true, now, colour};
        return;
      }
      for (int k = 0; k < 30; ++k) {
        const double r = random(), r1 = random();
        // Spaced evenly from the target towards the first point; the last one sits at 29/30 of the
        // way.
        EffectParticle p =
            new_particle(1, tx + k / 30.0 * (p1x - tx), ty + k / 30.0 * (p1y - ty), 100, colour, 700);
        p.velocity_x = (2 * r - 1) / 1000;
        p.velocity_y = (2 * r1 - 1) / 1000;
        p.z = 0.5;
        add(std::move(p));
      }
      return;
    }
    case 8: {
      const double reach = distance(p1x, p1y, p2x, p2y);
      for (int k = 0; k < 24; ++k) {
        const double r = random();
        // Life is at least 1 because the speeds divide by it. As the speed is reach / life,
        // short-lived particles fly faster and all of them cover about the same distance.
        const int32_t life = std::max(base::sat_i32(200 * r) + 100, 1);
        const double a = 2 * kPi * k / 24;
        EffectParticle p = new_particle(2, p1x, p1y, 100, colour, life);
        p.velocity_x = std::cos(a) * reach / life;
        p.velocity_y = std::sin(a) * reach / life;
        add(std::move(p));
      }
      return;
    }
    case 9:
      for (int k = 0; k < 5; ++k) {
        const double r = random(), r1 = random();
        // The life of 10000 is an upper limit; step ends the particle once it is within 0.5 of the
        // target or the target is gone. a starts as the distance and b as the speed.
        EffectParticle p = new_particle(6, p1x, p1y, (base::sat_i32(5 * r) + 3) * 20, colour, 10000);
        p.target = target_id;
        p.a = distance(tx, ty, p1x, p1y);
        p.b = 5 * r1;
        p.z = 0.5;
        add(std::move(p));
      }
      return;
    case 10:
      for (int k = 0; k < 12; ++k) {
        const double a = 2 * kPi * k / 12;
        // Starts at nine tenths of the radius p1x and covers the last tenth: a radius of 3 runs
        // from 2.7 to 3. The size is 0, but the trails that kind 2 leaves take their size from the
        // height instead.
        EffectParticle p =
            new_particle(2, tx + 0.9 * p1x * std::cos(a), ty + 0.9 * p1x * std::sin(a), 0, colour, 200);
        p.velocity_x = std::cos(a) * 0.1 * p1x / 200;
        p.velocity_y = std::sin(a) * 0.1 * p1x / 200;
        add(std::move(p));
      }
      return;
    case 11: {
      const double d = distance(p1x, p1y, tx, ty);
      const int32_t n = std::max(bounded_count(3 * d), 1);
      for (int32_t k = 0; k < n; ++k) {
        const double r = random(), r1 = random();
        // The scatter is zero at the target, widest halfway and small again near the first point.
        // With d = 10 there are 30 particles, and k = 15 may stray 10 / 200 * 15 = 0.75 on each
        // axis.
        const double spread = d / 200 * std::min(k, n - k);
        // p2x serves as the particle size here. Life falls along the line, from 1000 at the target
        // to 130 at k = 29 of 30.
        EffectParticle p = new_particle(1, tx + double(k) / n * (p1x - tx) + (2 * r - 1) * spread,
                                        ty + double(k) / n * (p1y - ty) + (2 * r1 - 1) * spread, p2x, colour,
                                        base::sat_i32(1000 - 900.0 * k / n));
        p.z = 0.5;
        add(std::move(p));
      }
      return;
    }
    case 12: {
      const double reach = distance(p1x, p1y, p2x, p2y);
      for (int k = 0; k < 24; ++k) {
        const double a = 2 * kPi * k / 24;
        // The reverse of case 8: the particles start on the circle and run inwards, reaching the
        // centre in 200.
        const double sx = p1x + reach * std::cos(a), sy = p1y + reach * std::sin(a);
        EffectParticle p = new_particle(2, sx, sy, 300, colour, 200);
        p.velocity_x = (p1x - sx) / 200;
        p.velocity_y = (p1y - sy) / 200;
        add(std::move(p));
      }
      return;
    }
    case 13: {
      // The fan opens 30 degrees before the direction from the target to the first point and turns
      // by pi / 21 per particle. p2x is the distance each covers in its life of 100.
      const double beta = std::atan2(p1y - ty, p1x - tx) - kPi / 6;
      for (int k = 0; k < 7; ++k) {
        const double a = beta + k * kPi / 21;
        EffectParticle p = new_particle(2, tx, ty, 200, colour, 100);
        p.velocity_x = std::cos(a) * p2x / 100;
        p.velocity_y = std::sin(a) * p2x / 100;
        add(std::move(p));
      }
      return;
    }
    case 14:
      // A shake already under way keeps its start, so a second effect does not set its growing
      // strength back to zero.
      if (!shake.present) shake = {true, now};
      return;
    case 15:
      // An object has one pulse at a time, and a new one replaces the old. p1x is the period in
      // thousands, at least 1, and p1y the count; case 17 reads p2x and p2y instead and forces a
      // count of at least 1.
      pulses[target_id] = {now, colour, std::max(base::sat_i32(1000 * p1x), 1), base::sat_i32(p1y)};
      return;
    case 16: {
      const int32_t duration = effect.duration >= 1 ? effect.duration : 1000;
      EffectParticle p = new_particle(3, p2x, p2y, 0, 0xFFFFFF, duration);
      p.velocity_x = (p1x - p2x) / duration;
      p.velocity_y = (p1y - p2y) / duration;
      add(std::move(p));
      return;
    }
    case 17:
      pulses[target_id] = {now, colour, std::max(base::sat_i32(1000 * p2x), 1),
                           std::max(base::sat_i32(p2y), 1)};
      return;
    default:
      return;
  }
}

// The same ring as effect 5, but around a fixed point and with no object needed. It makes no
// random draws, so ending the loop early at the cap leaves the random sequence unchanged.
void Effects::spawn_aoe(const proto::server::Aoe& aoe) {
  const int32_t n = base::sat_i32(2 * double(aoe.radius) + 4);
  if (n < 1 || particles_off) return;
  // Beyond the particle cap nothing could be added, so the loop ends there.
  for (int32_t k = 0; k < n && has_room(); ++k) {
    const double a = 2 * kPi * k / n;
    EffectParticle particle;
    particle.kind = 2;
    particle.x = aoe.x;
    particle.y = aoe.y;
    particle.velocity_x = aoe.radius * std::cos(a) / 200;
    particle.velocity_y = aoe.radius * std::sin(a) / 200;
    particle.size = 200;
    particle.colour = uint32_t(aoe.colour) & 0xFFFFFF;
    particle.life = particle.remaining = 200;
    add(std::move(particle));
  }
}

// Copies position, type and size, so the entry does not need the object to stay in the world. An
// unknown target queues nothing, and an object without a size stat counts as 100.
void Effects::queue_hit(const world::World& world, uint32_t target, bool kill) {
  const world::WorldObject* object = world.find(target);
  if (!object) return;
  HitEntry hit;
  hit.object = target;
  hit.x = object->x;
  hit.y = object->y;
  hit.kill = kill ? 1 : 0;
  hit.object_type = object->type;
  hit.size = object->stat_int(world::stat::kSize).value_or(100);
  hits.push_back(std::move(hit));
}

// Plays an effect at the player by filling in a server message and passing it to spawn, so the
// same rules apply. Type 0, which spawn ignores, is a red ring made here: centred 2 tiles to the
// right, it spreads by 200 / 100 = 2 tiles.
void Effects::show_at_player(uint8_t type, const world::World& world, int32_t now) {
  const world::WorldObject* player = world.player();
  if (!player) return;
  const double x = player->x, y = player->y;
  if (type == 0) {
    for (int k = 0; k < 8; ++k) {
      EffectParticle p = new_particle(2, x + 2, y, 200, 0xFF0000, 200);
      p.velocity_x = std::cos(k * kPi / 4) / 100;
      p.velocity_y = std::sin(k * kPi / 4) / 100;
      add(std::move(p));
    }
    return;
  }
  proto::server::VisualEffect effect;
  effect.effect_type = type;
  effect.target_id = int32_t(player->id);
  effect.colour = int32_t(0xFF40C0FFu);
  double p2x = x + 1.5, p2y = y;
  // The points are set by how spawn reads them: 3 is a particle size for type 11 and a reach for
  // 13. Below, p1x = 3 is a radius for 5 and 10, types 8 and 12 get a circle of 2.5 around the
  // player, and 15 gets a period of 500, four times.
  if (type == 11 || type == 13) p2x = 3;
  double p1x = x + 3, p1y = y - 2;
  if (type == 5 || type == 10) {
    p1x = 3;
    p1y = 0;
  } else if (type == 8 || type == 12) {
    p1x = x;
    p1y = y;
    p2x = x + 2.5;
    p2y = y;
  } else if (type == 15) {
    p1x = 0.5;
    p1y = 4;
  }
  effect.x1 = float(p1x);
  effect.y1 = float(p1y);
  effect.x2 = float(p2x);
  effect.y2 = float(p2y);
  spawn(effect, world, now);
}

// Null when the object has no pulse. The pointer leads into `pulses` and is good until that entry
// is removed; a pulse past its end is still returned until expire_pulses has run.
const Pulse* Effects::pulse_colour(uint32_t object_id) const {
  const auto found = pulses.find(object_id);
  return found == pulses.end() ? nullptr : &found->second;
}

void Effects::reset_for_map() {
  particles.clear();
  hits.clear();
  pulses.clear();
  emitters.clear();
  shake.present = false;
}

// Advances one particle and returns false when it is to be removed. Trails go to a separate list
// because step_particles is still walking the particle vector, which adding to could reallocate.
bool EffectParticle::step(int32_t dt, std::vector<TrailRecord>& trails, const world::World& world) {
  remaining = base::wrap_sub(remaining, dt);
  if (remaining < 1) return false;
  const auto trail = [&](int32_t trail_life) { trails.push_back({x, y, z, (1 + z) * 100, colour, trail_life}); };
  switch (kind) {
    case 2:
      x += velocity_x * dt;
      y += velocity_y * dt;
      trail(600);
      return true;
    case 3:
      // The ratio runs from 1 down to 0, so the height is a half sine wave: near 0 at both ends
      // and 2 when half the life is left.
      z = 2 * std::sin(double(remaining) / life * kPi);
      x += velocity_x * dt;
      y += velocity_y * dt;
      trail(400);
      return true;
    case 4: {
      const world::WorldObject* followed = world.find(target);
      if (!followed) return false;
      x = followed->x + b * std::cos(a);
      y = followed->y + b * std::sin(a);
      z += rise * dt;
      return true;
    }
    case 5:
      a += velocity_x * dt;
      b += velocity_y * dt;
      x = a + std::sin(remaining / 1000.0 / e) * c;
      y = b + std::sin(remaining / 1000.0 / e) * d;
      return true;
    case 6: {
      const world::WorldObject* followed = world.find(target);
      if (!followed) return false;
      const double dx = x - followed->x, dy = y - followed->y;
      const double dist = std::hypot(dx, dy);
      // This also keeps dist away from zero for the divisions below.
      if (dist < 0.5) return false;
      b += 8.0 * dt / 1000;
      a -= b * dt / 1000;
      // The speed b grows by 8 per 1000, and a is a distance limit that shrinks at that speed
      // whatever the target does. Taking the smaller value pulls the particle in even when the
      // target runs away: with the target suddenly 6 tiles off and a at 3.4, it is put at 3.4. The
      // lower bound of 0 stops it passing through to the other side.
      const double next = std::max(std::min(dist - b * dt / 1000, a), 0.0);
      x = followed->x + dx / dist * next;
      y = followed->y + dy / dist * next;
      return true;
    }
    case 7:
      // a is an acceleration that changes the climb rate, so a negative value bends the path
      // downwards.
      rise += a / 1000 * dt / 1000;
      x += velocity_x * dt;
      y += velocity_y * dt;
      z += rise * dt;
      return true;
    case 8: {
      const double ux = a - x, uy = b - y;
      const double len = std::hypot(ux, uy);
      // At the goal itself there is no direction, so the pull is zero and just the drift (c, d)
      // moves the particle.
      const double nx = len > 0 ? ux / len : 0, ny = len > 0 ? uy / len : 0;
      x += dt * 0.0006 * (4 * nx + c);
      y += dt * 0.0006 * (4 * ny + d);
      z -= 0.0003 * dt;
      // Grows by 0.2 per unit of dt up to 20 * e. The particle ends when it has sunk to height 0
      // or when its life runs out.
      size = std::min(size + 0.2 * dt, 20 * e);
      return z > 0;
    }
    case 9:
      // Circles around (a, b). The position is set before the angle and radius advance, so the
      // first step shows the starting values; the radius e grows by f per 1000 until it reaches g.
      x = a + e * std::cos(c);
      y = b + e * std::sin(c);
      c += d * dt / 16.666666666666668;
      e = std::min(e + f * dt / 1000, g);
      return true;
    default:
      x += velocity_x * dt;
      y += velocity_y * dt;
      z += rise * dt;
      return true;
  }
}

void Effects::add_trail(const TrailRecord& trail) {
  // The draws are made whether or not the particle fits, as for every other particle.
  const double r = random(), r1 = random();
  // Trail particles are of kind 1, which leaves no trail itself, so trails can't multiply.
  EffectParticle p = new_particle(1, trail.x, trail.y, trail.size, trail.colour, trail.life);
  p.z = trail.z;
  p.velocity_x = (2 * r - 1) / 1000;
  p.velocity_y = (2 * r1 - 1) / 1000;
  add(std::move(p));
}

void Effects::step_particles(int32_t dt, const world::World& world) {
  std::vector<TrailRecord> trails;
  const auto ended = std::remove_if(particles.begin(), particles.end(),
                                    [&](EffectParticle& p) { return !p.step(dt, trails, world); });
  particles.erase(ended, particles.end());
  // Added after the erase, so trails can use the room of the particles just ended; they take their
  // own first step in the next call.
  for (const TrailRecord& trail : trails) add_trail(trail);
}

void Effects::expire_pulses(int32_t now) {
  std::erase_if(pulses, [now](const auto& entry) {
    const Pulse& pulse = entry.second;
    // Start 1000, period 500 and count 4 end at 3000: the pulse is kept at 3000 and goes at 3001.
    // The 64-bit sum holds products that would overflow an int32_t.
    return int64_t(pulse.start) + int64_t(pulse.period) * pulse.count < now;
  });
}

std::pair<double, double> Effects::shake_offset(int32_t now) {
  if (!shake.present) return {0, 0};
  // The strength grows with the time since the start and stops at 0.5 after 10000; at 2000 it is
  // 0.1, so each offset lies within 0.1 either way. Each call during a shake takes two draws from
  // the shared random sequence.
  const double k = std::min(double(base::wrap_sub(now, shake.start)) * 0.5 / 10000, 0.5);
  const double r = random(), r1 = random();
  return {(2 * r - 1) * k, (2 * r1 - 1) * k};
}

}  // namespace qlm::app
