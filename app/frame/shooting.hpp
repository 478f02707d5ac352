#pragma once
// The frame's actions towards the server after the chat box: how far the player sees, the
// weapon's shots and the ability.

#include <cstdint>

#include "session/game.hpp"

namespace qlm::app {

// The view radius as the server takes it: whole units rounded up, 15 to 40 (not a number: 15).
int32_t reported_view_radius(double view_radius);

// Sends ViewRadius when the radius changed and the last report is at least a second old.
void report_view_radius(Game& game, double view_radius, int32_t now);

}  // namespace qlm::app
