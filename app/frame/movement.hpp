#pragma once
// The frame's movement input from held keys, the --walk-to route, the --mouse-script replay and
// the --hold schedule. Runs once per frame before the menu and game paths part.

#include <cstdint>
#include <optional>
#include <span>

#include "client/app.hpp"
#include "keys/key_index.hpp"

namespace qlm::app {

struct MoveInput {
  double move_x = 0;  // -1, 0 or 1 from keys, or a unit vector while walking a route (camera frame)
  double move_y = 0;
  double rotation = 0;  // -1, 0 or 1
  bool reset_camera = false;
  bool scripted_fire = false;  // the current --hold step is the fire step
  bool fire_held = false;      // autofire or scripted_fire
};

// The --hold step current `elapsed_ms` after the script clock started; none past the last one.
std::optional<HoldStep> current_hold_step(std::span<const HoldStep> steps, int64_t elapsed_ms);

// Whether any of the keys is held down, or is the key of the current --hold step at `now_ms`.
bool is_key_held(const App& app, std::span<const KeyIndex> keys, uint32_t now_ms);

// Steps of the frame in order: the key sets, the route, the script clock, the pointer replay
// (which moves the pointer and queues clicks) and the hold presses (appended to pressed_keys).
MoveInput step_movement_input(App& app, uint32_t now_ms);

}  // namespace qlm::app
