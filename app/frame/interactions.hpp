#pragma once
// What the interact key does with the object next to the player: enter a portal, buy from a
// merchant, open an NPC's panel, or else enter the nearest portal within reach.

#include "client/app.hpp"
#include "frame/frame_values.hpp"

namespace qlm::app {

void interact_with_nearest(App& app, FrameValues& frame);

}  // namespace qlm::app
