#pragma once
// Where the session's packets start their visual effects: the view's effects implement it. The
// session calls it as it applies each packet, with the world as that packet left it. A session
// without a view has none, and its effects are not shown.

#include <cstdint>

#include "proto/server_packet.hpp"
#include "world/world.hpp"

namespace qlm::app {

struct EffectSink {
  // An ObjectDamage on `target` that the player did not deal: its hit sparks to come.
  virtual void queue_hit(const world::World& world, uint32_t target, bool kill) = 0;
  // A VisualEffect packet.
  virtual void spawn(const proto::server::VisualEffect& effect, const world::World& world, int32_t now) = 0;
  // An Aoe packet: the burst's ring.
  virtual void spawn_aoe(const proto::server::Aoe& aoe) = 0;
  // A new map: the effects of the one before end.
  virtual void reset_for_map() = 0;

 protected:
  ~EffectSink() = default;
};

}  // namespace qlm::app
