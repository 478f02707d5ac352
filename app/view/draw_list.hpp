#pragma once
// The world view's draw list: the objects and projectiles within reach of the camera, each with
// the screen depth of its foot point, sorted so that what stands lower on the screen is drawn later.

#include <cstdint>
#include <vector>

#include "data/definitions.hpp"
#include "view/camera.hpp"
#include "view/draw_item.hpp"
#include "world/world.hpp"

namespace qlm::app {

// Which shots the settings let through.
struct ShotFilter {
  bool ally_shots = true;     // other players' shots
  bool pet_shots = true;      // other players' pets' shots
  uint8_t pet_shot_look = 0;  // 0 Normal, 1 Subtle, 2 Hidden
};
inline constexpr uint8_t kPetShotsHidden = 2;

// What the passes after the sort read of a Sprite object.
SpriteFacts sprite_facts(const ViewCamera& camera, const world::World& world, const world::WorldObject& object,
                         const data::ObjectDef& def);

bool shot_passes(const world::LiveProjectile& shot, const world::World& world, const data::Definitions& defs,
                 const ShotFilter& filter);

// Objects in the order the World's map yields them, then projectiles in list order; anything
// farther than `radius` from the centre on either axis is left out. Unsorted; `items` is emptied
// first and keeps its storage.
void build_draw_list(const ViewCamera& camera, double radius, const world::World& world,
                     const data::Definitions& defs, const ShotFilter& filter, std::vector<DrawItem>& items);

// A key whose unsigned order is the IEEE total order of the float (−0 before +0, NaNs at the ends).
uint32_t total_order_key(float value);
// Ascending depth under that order; equal depths keep their order. The buffers hold the last
// sort's order, taken again while it still sorts the list.
void sort_draw_list(std::vector<DrawItem>& items, DrawSortBuffers& buffers);

}  // namespace qlm::app
