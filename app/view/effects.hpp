#pragma once
// The visual effects of a game session: live particles, hits waiting to become hit particles,
// colour pulses of objects and the earthquake shake. Purely cosmetic: nothing here changes the
// world or reaches the server. The session starts them through the EffectSink that Effects is.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "prefs/pet_shot_look.hpp"
#include "proto/server_packet.hpp"
#include "render/frame_lists.hpp"
#include "session/effect_sink.hpp"
#include "world/world.hpp"

namespace qlm::app {

// No more live particles than this are ever added; further ones are skipped silently.
inline constexpr size_t kMaxParticles = 6000;

struct ParticleFrame {
  render::SpriteRect rect;
  float width = 0, height = 0;
  int32_t duration = 0;  // ms
};

// Sprite frames of a particle made by the frame driver's emitters.
struct ParticleAnimation {
  std::vector<ParticleFrame> frames;
  bool bottom_anchor = false;
};

// What a kind-2 or kind-3 particle leaves behind each step; becomes a fading kind-1 particle.
struct TrailRecord {
  double x = 0, y = 0, z = 0;
  double size = 0;
  uint32_t colour = 0;
  int32_t life = 0;
};

// Every frame's draw reads every particle: what it reads (the animation's presence, which the
// optional keeps after its value, up to the size) fills the second cache line of the record.
struct alignas(64) EffectParticle {
  double velocity_x = 0, velocity_y = 0;  // world units per ms
  double rise = 0;                        // height change per ms
  double a = 0;                           // kind-specific, with b to g after the drawn fields
  std::optional<ParticleAnimation> animation;
  uint32_t kind = 0;                // motion rule
  uint32_t colour = 0;              // 0xRRGGBB
  int32_t life = 0, remaining = 0;  // ms
  float alpha = 1;
  uint32_t target = 0;              // followed by kinds 4 and 6
  double x = 0, y = 0, z = 0;       // world units
  double size = 0;                  // percent
  double b = 0, c = 0, d = 0, e = 0, f = 0, g = 0;

  // Advances the particle by `dt` ms; false once it has ended.
  bool step(int32_t dt, std::vector<TrailRecord>& trails, const world::World& world);
};

// A particle of `kind` at (x, y) with its whole life ahead of it; the other fields as default.
EffectParticle new_particle(uint32_t kind, double x, double y, double size, uint32_t colour, int32_t life);

struct HitEntry {
  std::string text;  // a projectile's ObjectId; empty for hits queued from damage packets
  std::optional<uint32_t> object;
  bool from_pet = false;
  int32_t owner = 0;  // the shooter's object id
  double x = 0, y = 0;
  double shot_angle = 0;
  int32_t shot_speed = 0;
  uint8_t kill = 0;
  std::optional<uint16_t> object_type;
  int32_t size = 100;
  float alpha = 1;
};

struct Pulse {
  int32_t start = 0;
  uint32_t colour = 0;
  int32_t period = 1;  // at least 1
  int32_t count = 0;
};

// What an object's effect emitter remembers between frames; the frame driver runs it.
namespace emitter {
struct Custom {
  double elapsed = 0;  // seconds
  int64_t emitted = 0;
};
struct Timer {
  double countdown = 0;  // seconds
};
struct Stream {
  double countdown = 0, interval = 0;  // seconds
  double radius = 0;
};
struct Spent {};  // a one-shot burst that has been shown
}  // namespace emitter
using EmitterState = std::variant<emitter::Custom, emitter::Timer, emitter::Stream, emitter::Spent>;

struct Sprites;

struct Effects final : EffectSink {
  struct Burst {
    bool present = false;
    int32_t time = 0;
    uint32_t colour = 0;
    size_t first = 0, end = 0;
  };
  struct Guard {
    bool set = false;
    int32_t time = 0;
    uint32_t colour = 0;
  };
  struct Shake {
    bool present = false;
    int32_t start = 0;
  };

  Burst last_burst;
  std::vector<EffectParticle> particles;
  std::vector<HitEntry> hits;
  Shake shake;
  std::map<uint16_t, std::vector<uint32_t>> palettes;
  std::map<uint32_t, Pulse> pulses;
  std::map<uint32_t, EmitterState> emitters;  // by object id
  uint64_t random_state = 0;
  Guard burst_guard;
  PetShotLook pet_shot_look = PetShotLook::Normal;
  bool pets_shots_shown = true;
  bool particles_off = false;
  bool pets_effects_hidden = false;

  // One xorshift64 draw in [0, 1).
  double random();
  bool has_room() const { return !particles_off && particles.size() < kMaxParticles; }
  // Adds the particle when there is room and particles are on; false when skipped.
  bool add(EffectParticle particle);

  void spawn(const proto::server::VisualEffect& effect, const world::World& world, int32_t now) override;
  // The burst's ring: 2 × radius + 4 particles flying out from its centre, as many as fit.
  void spawn_aoe(const proto::server::Aoe& aoe) override;
  void queue_hit(const world::World& world, uint32_t target, bool kill) override;
  void show_at_player(uint8_t type, const world::World& world, int32_t now);
  const Pulse* pulse_colour(uint32_t object_id) const;
  void reset_for_map() override;

  // The frame's particle step: every particle stepped, the ended ones removed (order kept), and
  // the trails of the pass added as fading particles.
  void step_particles(int32_t dt, const world::World& world);
  // Drops every pulse that has run all its periods before `now`.
  void expire_pulses(int32_t now);
  // The view centre's offset while the earthquake runs; (0, 0) without one.
  std::pair<double, double> shake_offset(int32_t now);
  // Colours of the opaque pixels of a type's picture in the sprite store, cached per type (empty
  // lists too). Lives with the world view, which links the sprite store.
  const std::vector<uint32_t>& sprite_colors(uint16_t type, const Sprites& sprites,
                                             const data::Definitions& defs);

 private:
  void add_trail(const TrailRecord& trail);
};

}  // namespace qlm::app
