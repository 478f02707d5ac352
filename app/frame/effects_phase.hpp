#pragma once
// The frame's effects phase in pieces: hit sparks, the effect emitters near the player, the
// screen shake and the merchant labels. Each takes only what it reads, so it is tested without
// graphics.

#include <cstdint>
#include <string>
#include <vector>

#include "data/definitions.hpp"
#include "session/game.hpp"
#include "view/effects.hpp"
#include "world/world.hpp"

namespace qlm::app {

struct Sprites;

// Drains the effects' hit list: each hit bursts into sparks in the colours of what was struck.
void burst_hit_sparks(Effects& effects, const Sprites& sprites, const data::Definitions& defs);

// The emitters of the objects within reach of the player at (px, py), over a step of dt_ms.
void run_emitters(Effects& effects, const world::World& world, const data::Definitions& defs,
                  const Sprites& sprites, double dt_ms, double px, double py);

struct MerchantLabel {
  std::string text;
  uint32_t fill = 0, rim = 0, text_colour = 0;
};

// A merchant's labels from its stats: stat 43 (time left), 42 (items left), 44 (discount).
std::vector<MerchantLabel> merchant_labels(const world::WorldObject& merchant);

// Shows each merchant's next label in a balloon every 5000 ms.
void show_merchant_labels(Game& game, const data::Definitions& defs, int32_t now);

}  // namespace qlm::app
