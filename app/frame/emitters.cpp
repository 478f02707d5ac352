// The effect emitters of objects near the player: vents, fountains, vortices, sky beams, timed
// particle definitions, custom particle streams and the one-shot bursts.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/numbers.hpp"
#include "frame/effects_phase.hpp"
#include "frame/nearby.hpp"
#include "gfx/lookups.hpp"

namespace qlm::app {
namespace {

constexpr double kPi = std::numbers::pi;
// In tiles of world distance from the player. An emitter's state is dropped once its object is
// farther than this, so an object that comes back starts afresh and a one-shot burst plays again.
constexpr double kKeepRange = 26;
constexpr int kMaxStreamEmissions = 20;
constexpr int64_t kMaxCustomPerFrame = 60;
constexpr int32_t kForever = std::numeric_limits<int32_t>::max();

// Saturates, so a huge duration from an asset file becomes the longest life instead of overflowing
// the 32-bit count.
int32_t life_ms(double seconds) { return base::sat_i32(seconds * 1000); }

// Loop counts from asset files: at least one, and never more than could ever be live.
int32_t burst_count(int32_t amount) { return std::clamp(amount, 1, int32_t(kMaxParticles)); }

EffectParticle particle(uint32_t kind, double x, double y, double z, double size, uint32_t colour,
                        int32_t life) {
  EffectParticle p = new_particle(kind, x, y, size, colour, life);
  p.z = z;
  return p;
}

// One object's effect for the length of one frame. It holds only references and position; whatever
// must last between frames lives in the state that `run` is given. The overloads of `run` are
// picked by the type of that state.
struct Emitter {
  Effects& effects;
  const data::EffectDef& def;
  double ox, oy;  // the object's position
  uint32_t colour;

  double r() { return effects.random(); }

  // Emits one particle for the effects that `new_state` makes a stream, apart from SkyBeam. A name
  // added there needs a branch here too, or its stream ticks without emitting.
  void stream_particle() {
    const std::string& name = def.name;
    if (name == "Vent") {
      const double theta = kPi * r(), d = 0.4 * r(), f = r();
      // n is 2 while f is at most 1/3 and 1 above that. Life is 1000 / n and rise n / 1000, so
      // both kinds climb the same height: 0.002 × 500 = 0.001 × 1000 = 1.
      const double n = std::max(std::floor(2.5 - 1.5 * f), 1.0);
      EffectParticle p = particle(0, ox + d * std::cos(theta), oy + d * std::sin(theta), 0, 75 + 50 * f,
                                  0x26CAFF, int32_t(1000 / n));
      p.rise = n / 1000;
      effects.add(std::move(p));
    } else if (name == "Vortex") {
      const double theta = 2 * kPi * r(), speed = 2.5 + 0.5 * r(), age = 3.5 + 2 * r();
      const double px = ox + 6 * std::cos(theta), py = oy + 6 * std::sin(theta);
      // The arguments are (x, y), so sine gives the x part and cosine the y part below. The inward
      // direction is turned by 90° - 30° = 60°. With theta 0 the start is 6 to the right, inward
      // is -90° and phi -30°: half the speed goes inward and 0.87 of it sideways, which makes the
      // swirl.
      const double phi = std::atan2(ox - px, oy - py) + kPi / 2 - kPi / 6;
      EffectParticle p = particle(8, px, py, 1.0, 0, colour, 3400);
      p.a = ox;
      p.b = oy;
      p.c = speed * std::sin(phi);
      p.d = speed * std::cos(phi);
      p.e = age;
      effects.add(std::move(p));
    } else if (name == "Fountain" || name == "FountainSnowy") {
      const double theta = 2 * kPi * r();
      EffectParticle p = particle(7, ox, oy, 0.75, 100, name == "Fountain" ? 0x4165D5 : 0xFFFFFF, 1380);
      p.a = -9.8;
      p.velocity_x = 0.8 * std::cos(theta) / 1000;
      p.velocity_y = 0.8 * std::sin(theta) / 1000;
      p.rise = 0.0065;
      effects.add(std::move(p));
    }
  }

  // A drop starts at z_offset and lives just long enough to fall to 0. With z_offset 6 and v 3 it
  // lives 2000 ms and sinks 0.003 × 2000 = 6. Drops near the axis fall faster, since v shrinks as
  // d grows.
  void sky_beam_particle(double radius) {
    const double theta = 2 * kPi * r(), d = r() * radius, q = r();
    // The floor keeps v positive, so the life below never divides by zero and the drop never
    // climbs.
    const double v = std::max(def.max_radius - d + def.speed, 0.1);
    EffectParticle p = particle(0, ox + d * std::cos(theta), oy + d * std::sin(theta), def.z_offset,
                                80 + 40 * q, colour, std::max(life_ms(def.z_offset / v), 1));
    p.rise = -v / 1000;
    effects.add(std::move(p));
  }

  // Emits one particle for each interval that has passed, so the rate does not depend on the frame
  // rate. A new stream has countdown 0 and emits on its first frame with a positive step.
  void run(emitter::Stream& s, double dt_s) {
    s.countdown -= dt_s;
    for (int k = 0; k < kMaxStreamEmissions && s.countdown < 0; ++k) {
      s.countdown += s.interval;
      if (def.name == "SkyBeam")
        sky_beam_particle(s.radius);
      else
        stream_particle();
    }
    // Drops the backlog that the cap left. After 2 s at interval 0.05, 20 emissions bring -2 up to
    // -1, and this line makes it -0.05, so a stall is not paid back over the following frames.
    s.countdown = std::max(s.countdown, -s.interval);
    // Grows after the emissions, so the first drops of a beam fall within min_radius.
    s.radius = std::min(s.radius + def.rise * dt_s, def.max_radius);
  }

  void run(emitter::Timer& t, double dt_s, const data::Definitions& defs, const Sprites& sprites) {
    t.countdown -= dt_s;
    if (t.countdown >= 0) return;
    // Set before the lookup, so a missing definition is looked up again once per cooldown, not
    // every frame. The overshoot is not carried over: a timer fires at most once a frame.
    t.countdown = def.cooldown;
    const data::ParticleDef* shape = defs.particle(def.particle);
    if (!shape) return;
    const double theta = 2 * kPi * r();
    const float scale = float(shape->size) / 100 * 5;
    ParticleAnimation animation;
    animation.bottom_anchor = true;
    const auto add_frame = [&](const data::TextureRef& texture, int32_t duration) {
      const auto [rect, size] = texture_atlas_rect(sprites, scale, texture);
      // A texture without a place in the atlas is left out, and the frames around it still play.
      if (rect) animation.frames.push_back(ParticleFrame{*rect, size[0], size[1], duration});
    };
    const double u = r();
    double sum = 0;
    const data::AnimationDef* chosen = nullptr;
    // Picks by running sum. With probabilities 0.3 and 0.5, u = 0.6 passes 0.3 and stops at 0.8,
    // the second animation. At u = 0.9 nothing is chosen, so the missing 0.2 is the chance of the
    // plain texture.
    for (const data::AnimationDef& candidate : shape->animations) {
      sum += candidate.prob;
      if (sum > u) {
        chosen = &candidate;
        break;
      }
    }
    if (chosen) {
      for (const data::AnimationFrame& frame : chosen->frames)
        add_frame(frame.texture, std::max(frame.time, 1));
    } else {
      add_frame(shape->texture, kForever);
    }
    EffectParticle p = particle(0, ox, oy, shape->z, 0, 0xFFFFFF, std::max(life_ms(shape->duration), 1));
    p.animation = std::move(animation);
    p.velocity_x = 0.5 * std::cos(theta) / 1000;
    p.velocity_y = 0.5 * std::sin(theta) / 1000;
    effects.add(std::move(p));
  }

  // The custom stream's one sprite: a cell of a grid image set, when the definition names one.
  std::optional<ParticleAnimation> custom_sprite(const Sprites& sprites) const {
    // The sign is checked before the cast, which would turn -1 into a huge cell number. Each
    // failed step returns nothing, and the particles are then emitted without an animation.
    if (!def.bitmap_file || def.bitmap_index < 0) return std::nullopt;
    const auto region = image_set_cell_region(sprites, *def.bitmap_file, uint32_t(def.bitmap_index));
    if (!region) return std::nullopt;
    const auto rect = sheet_atlas_rect(sprites.sheets, *region);
    if (!rect) return std::nullopt;
    const float scale = float(def.size) / 100 * 5;
    ParticleAnimation animation;
    animation.frames.push_back(ParticleFrame{*rect, scale * region->w, scale * region->h, kForever});
    return animation;
  }

  // Counts from the total time, so fractions carry over between frames. At rate 30 with 16 ms
  // frames the products are 0.48, 0.96 and 1.44: the third frame emits the first particle.
  void run(emitter::Custom& c, double dt_s, double z, const Sprites& sprites) {
    c.elapsed += dt_s;
    const int64_t total = base::sat_i64(std::floor(c.elapsed * def.rate));
    if (total > c.emitted) {
      // Total is the greater here, so the unsigned difference is the true gap even where a signed
      // subtraction would overflow.
      const uint64_t due = uint64_t(total) - uint64_t(c.emitted);
      const auto count = int64_t(std::min<uint64_t>(due, kMaxCustomPerFrame));
      const std::optional<ParticleAnimation> sprite = custom_sprite(sprites);
      for (int64_t k = 0; k < count; ++k) {
        // 2 * r() - 1 spreads a value evenly around its base: life 2 with variance 0.5 gives about
        // 1.5 to 2.5 s. A variance above the base can go negative, hence the minimum of 1 ms.
        const int32_t life = std::max(life_ms(def.life + def.life_variance * (2 * r() - 1)), 1);
        const double vx = (def.speed + def.speed_variance * (2 * r() - 1)) / 1000;
        const double vy = (def.speed + def.speed_variance * (2 * r() - 1)) / 1000;
        const double vz = (def.rise + def.rise_variance * (2 * r() - 1)) / 1000;
        const double x = ox + def.range_x * (2 * r() - 1);
        const double y = oy + def.range_y * (2 * r() - 1);
        EffectParticle p = particle(7, x, y, z + def.z_offset, double(def.size) * 20, colour, life);
        p.animation = sprite;
        p.a = def.rise_acc;
        p.velocity_x = vx;
        p.velocity_y = vy;
        p.rise = vz;
        effects.add(std::move(p));
      }
    }
    // Set to the total even when the cap cut the batch: of 200 due, 60 appear and 140 are dropped
    // for good.
    c.emitted = total;
  }

  // Runs once, when the object's state is created. A name that matches no branch emits nothing.
  void burst() {
    const std::string& name = def.name;
    const int32_t life = life_ms(def.life);
    if (name == "Heart" || name == "Circle") {
      const int32_t count = burst_count(def.amount);
      for (int32_t i = 0; i < count; ++i) {
        // Even steps around the circle: a count of 4 gives 0°, 90°, 180° and 270°. `burst_count`
        // returns at least 1, so the division holds.
        const double alpha = 2 * kPi / count * i;
        const double size = 100 + 20 * r();
        const double z = 0.2 + 0.2 * r();
        EffectParticle p = particle(9, ox + def.min_radius * std::cos(alpha),
                                    oy + def.min_radius * std::sin(alpha), z, size, colour, life);
        p.a = ox;
        p.b = oy;
        p.c = alpha;
        p.d = def.speed;
        p.e = def.min_radius;
        p.f = def.rise;
        p.g = def.max_radius;
        effects.add(std::move(p));
      }
    } else if (name == "Snowflake") {
      const int32_t t = std::max(life, 1);
      // Drawn once for all six arms, which keeps the flake regular. Dividing by the life makes a
      // particle cover exactly its reach: 3 over 600 ms is 0.005 per ms.
      const double reach = def.min_radius + r() * (def.max_radius - def.min_radius);
      for (int k = 0; k < 6; ++k) {
        const double angle = k * kPi / 3;
        EffectParticle p = particle(2, ox, oy, 0, def.size, colour, t);
        p.velocity_x = reach * std::cos(angle) / t;
        p.velocity_y = reach * std::sin(angle) / t;
        effects.add(std::move(p));
      }
    } else if (name == "ExplosionComplex") {
      const int32_t t = std::max(life, 1);
      const int32_t count = burst_count(def.amount);
      for (int32_t k = 0; k < count; ++k) {
        const double theta = 2 * kPi * r();
        // Drawn anew for each particle, unlike the snowflake's, so the burst fills the ring
        // between the two radii.
        const double reach = def.min_radius + (def.max_radius - def.min_radius) * r();
        EffectParticle p = particle(0, ox, oy, 0.2, def.size, colour, t);
        p.velocity_x = reach * std::cos(theta) / t;
        p.velocity_y = reach * std::sin(theta) / t;
        effects.add(std::move(p));
      }
    }
  }
};

// Countdowns of 0 let streams and timers start at once. An unknown name becomes Spent, which also
// marks the one-shot effects.
EmitterState new_state(const data::EffectDef& def) {
  const std::string& name = def.name;
  if (name == "Vent" || name == "Vortex" || name == "Fountain" || name == "FountainSnowy")
    return emitter::Stream{0, 0.05, 0};
  if (name == "SkyBeam") return emitter::Stream{0, 0.03, def.min_radius};
  if (name == "XMLEffect") return emitter::Timer{0};
  if (name == "CustomParticles") return emitter::Custom{0, 0};
  return emitter::Spent{};
}

}  // namespace

void run_emitters(Effects& effects, const world::World& world, const data::Definitions& defs,
                  const Sprites& sprites, double dt_ms, double px, double py) {
  // Runs before the particles_off check, so states of vanished objects are freed even while
  // particles are off. The negated comparison also drops an object whose distance is not a number.
  std::erase_if(effects.emitters, [&](const auto& entry) {
    const world::WorldObject* object = world.find(entry.first);
    return !object || !(std::hypot(object->x - px, object->y - py) <= kKeepRange);
  });
  // No state is created or advanced while particles are off, so a burst first met then still plays
  // once they are back on.
  if (effects.particles_off) return;
  const double dt_s = dt_ms / 1000;
  NearbyEffectObjects nearby(world, px, py, effects.pets_effects_hidden, defs);
  while (const std::optional<NearbyEffectObject> found = nearby.next_nearby_effect_object()) {
    const data::EffectDef& def = *found->effect;
    Emitter emitter{effects, def, found->x, found->y, def.color & 0xFFFFFF};
    auto place = effects.emitters.find(found->object_id);
    if (place == effects.emitters.end()) {
      place = effects.emitters.emplace(found->object_id, new_state(def)).first;
      // Only a state made in this frame gets here. Later frames find Spent in the map, and none of
      // the branches below handles it.
      if (std::holds_alternative<emitter::Spent>(place->second)) emitter.burst();
    }
    EmitterState& state = place->second;
    if (auto* stream = std::get_if<emitter::Stream>(&state)) {
      emitter.run(*stream, dt_s);
    } else if (auto* timer = std::get_if<emitter::Timer>(&state)) {
      emitter.run(*timer, dt_s, defs, sprites);
    } else if (auto* custom = std::get_if<emitter::Custom>(&state)) {
      emitter.run(*custom, dt_s, found->z, sprites);
    }
  }
}

}  // namespace qlm::app
