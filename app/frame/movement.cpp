/*
 * Turns held keys, a walking route and two timed scripts into the movement input of one frame. The
 * keys are read first, and a route with a pending target then replaces their direction. Both
 * scripts share one clock, script_start_ms, which is set once when its conditions are met. The
 * pointer script feeds app.pointer and app.clicks, and the hold schedule feeds app.pressed_keys,
 * so these must be consumed after this step. A hold step also counts as a held key, but the keys
 * are read before the clock can start, so the very first step moves the player only from the next
 * frame.
 */
#include "frame/movement.hpp"

#include <cmath>

#include "base/numbers.hpp"

namespace qlm::app {
namespace {

// Binding rows of the movement table.
enum Row : size_t { kMoveUp = 0, kMoveLeft, kMoveDown, kMoveRight, kRotateLeft, kRotateRight, kResetCamera };

bool player_in_world(const App& app) {
  return app.session && app.session->world && app.session->world->player() != nullptr;
}

// None until the clock has started. The difference is taken in 32 bits, so it stays right when the
// millisecond counter wraps.
std::optional<int64_t> script_elapsed(const App& app, uint32_t now_ms) {
  if (!app.script_start_ms) return std::nullopt;
  return int64_t{base::wrap_sub(static_cast<int32_t>(now_ms), *app.script_start_ms)};
}

std::optional<HoldStep> hold_step_now(const App& app, uint32_t now_ms) {
  const std::optional<int64_t> elapsed = script_elapsed(app, now_ms);
  if (!elapsed || app.hold_schedule.empty()) return std::nullopt;
  return current_hold_step(app.hold_schedule, *elapsed);
}

// A row's key and, for the directions, its arrow: the arrows always move.
bool held(const App& app, Row row, std::optional<KeyIndex> arrow, uint32_t now_ms) {
  // Two slots suffice: the bound key and the arrow. An unbound row without an arrow gives an empty
  // span, which counts as not held.
  KeyIndex keys[2];
  size_t count = 0;
  if (const KeyIndex bound = app.settings.keys[row]; bound != KEY_NONE) keys[count++] = bound;
  if (arrow) keys[count++] = *arrow;
  return is_key_held(app, std::span<const KeyIndex>(keys, count), now_ms);
}

// Without say_given a session is enough. With it, the route waits until all lines are gone, the
// world has changed at least once and the new world is there.
bool route_may_run(const App& app) {
  if (!app.session) return false;
  if (!app.say_given) return true;
  return app.say_lines.empty() && app.session->world_changes > 0 && app.session->world.has_value();
}

void walk_route(App& app, MoveInput& input) {
  // During a change of world the session has no map to walk on.
  if (!app.walk_to_target || !route_may_run(app) || !app.session->world) return;
  const world::World& world = *app.session->world;
  const world::WorldObject* player = world.player();
  if (!player) return;
  const Point2d target = *app.walk_to_target;
  // On arrival the next waypoint becomes the target, or the route ends. This frame keeps the
  // direction of the keys; steering starts with the next one.
  if (std::hypot(target.x - player->x, target.y - player->y) < 0.15) {
    if (app.walk_to_waypoints.empty()) {
      app.walk_to_target.reset();
    } else {
      app.walk_to_target = app.walk_to_waypoints.front();
      app.walk_to_waypoints.erase(app.walk_to_waypoints.begin());
    }
    return;
  }
  // The input is relative to the camera, so its angle is taken off here. For a target at world
  // angle 0 and a camera at 0.8 the input points at -0.8, and turning it by the camera gives 0
  // again.
  const double a = std::atan2(target.y - player->y, target.x - player->x) - app.session->camera_angle;
  input.move_x = std::cos(a);
  input.move_y = std::sin(a);
}

// Outside a game only a pointer script on one of the two start screens starts the clock. In a game
// either script does, once the player is in the world and no route target is left.
bool script_clock_may_start(const App& app) {
  const bool on_start_screen = app.menu.screen == Screen::MainMenu || app.menu.screen == Screen::CharSelect;
  if (!app.mouse_script.empty() && !app.session && on_start_screen) return true;
  const bool in_world_without_route = app.session && !app.walk_to_target && player_in_world(app);
  if (!app.hold_schedule.empty()) return in_world_without_route;
  return !app.mouse_script.empty() && in_world_without_route;
}

void replay_pointer_script(App& app, int64_t elapsed) {
  size_t fired = 0;
  // Entries must be sorted by time, since the loop stops at the first one not yet due. A slow
  // frame fires several in order, and erasing them afterwards keeps each from firing twice.
  for (; fired < app.mouse_script.size() && app.mouse_script[fired].time_ms <= elapsed; ++fired) {
    const MouseScriptEvent& entry = app.mouse_script[fired];
    app.pointer = {entry.x, entry.y};
    if (entry.kind == MouseScriptEvent::Kind::Down) {
      app.clicks.push_back({QueuedClick::kPress, entry.x, entry.y});
    } else if (entry.kind == MouseScriptEvent::Kind::Up) {
      app.clicks.push_back({QueuedClick::kRelease, entry.x, entry.y});
    }
  }
  app.mouse_script.erase(app.mouse_script.begin(), app.mouse_script.begin() + static_cast<ptrdiff_t>(fired));
}

}  // namespace

std::optional<HoldStep> current_hold_step(std::span<const HoldStep> steps, int64_t elapsed_ms) {
  if (elapsed_ms < 0) return std::nullopt;
  // What is left after taking off the earlier steps is the time into the current one. With steps
  // of 1000 and 500, 1200 leaves 200, which is inside the second. A step of duration 0 is never
  // current.
  int64_t left = elapsed_ms;
  for (const HoldStep& step : steps) {
    if (step.duration_ms > left) return step;
    left -= step.duration_ms;
  }
  return std::nullopt;
}

bool is_key_held(const App& app, std::span<const KeyIndex> keys, uint32_t now_ms) {
  const std::optional<HoldStep> step = hold_step_now(app, now_ms);
  for (const KeyIndex k : keys) {
    if (app.held_keys.contains(k)) return true;
    if (step && step->key == k) return true;
  }
  return false;
}

MoveInput step_movement_input(App& app, uint32_t now_ms) {
  MoveInput input;
  if (held(app, kMoveLeft, key::ArrowLeft, now_ms)) input.move_x -= 1;
  if (held(app, kMoveRight, key::ArrowRight, now_ms)) input.move_x += 1;
  if (held(app, kMoveUp, key::ArrowUp, now_ms)) input.move_y -= 1;
  if (held(app, kMoveDown, key::ArrowDown, now_ms)) input.move_y += 1;
  if (app.settings.allowRotation) {
    // Both rotation keys together cancel out, as opposite directions do above.
    input.rotation = (held(app, kRotateRight, std::nullopt, now_ms) ? 1 : 0) -
                     (held(app, kRotateLeft, std::nullopt, now_ms) ? 1 : 0);
  }
  input.reset_camera = held(app, kResetCamera, std::nullopt, now_ms);

  walk_route(app, input);

  // On the starting frame the elapsed time is 0, so pointer entries at time 0 and the first hold
  // step already fire below.
  if (!app.script_start_ms && script_clock_may_start(app)) app.script_start_ms = static_cast<int32_t>(now_ms);
  if (const std::optional<int64_t> elapsed = script_elapsed(app, now_ms)) {
    replay_pointer_script(app, *elapsed);
    if (!app.hold_schedule.empty()) {
      const std::optional<HoldStep> step = current_hold_step(app.hold_schedule, *elapsed);
      if (!step) {
        // last_hold_key lets a step press its key once, however many frames it lasts. Neighbouring
        // steps with the same key therefore press once in all; a step with another key between
        // them allows a second press.
        app.last_hold_key = KEY_NONE;
      } else if (step->key != app.last_hold_key) {
        app.pressed_keys.push_back(step->key);
        app.last_hold_key = step->key;
      }
      input.scripted_fire = step && step->key == kHoldFireKey;
    }
  }
  input.fire_held = app.auto_fire || input.scripted_fire;
  return input;
}

}  // namespace qlm::app
