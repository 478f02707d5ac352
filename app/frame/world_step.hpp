#pragma once
// The world step of a game frame in pieces that take only what they need, so that each is tested
// on a session without graphics. The frame's phases call them in this order.

#include <cstdint>
#include <optional>
#include <vector>

#include "data/definitions.hpp"
#include "frame/frame_clock.hpp"
#include "frame/movement.hpp"
#include "session/game.hpp"
#include "view/effects.hpp"
#include "world/combat.hpp"

namespace qlm::app {

struct Settings;

// Colours of the texts over objects.
inline constexpr uint32_t kDamageRed = 0xFF0000;
inline constexpr uint32_t kGainGreen = 0x5AFF5A;

// The camera turns 3 radians a second while a rotation key is held; a reset comes first.
void turn_camera(Game& game, const MoveInput& move, int32_t dt_ms);

// The tick's hits as packets, sounds, damage texts and the quest tally.
void report_tick_events(Game& game, const std::vector<world::WorldEvent>& events, int32_t now,
                        const data::Definitions& defs);

// Texts for the conditions each object gained since the previous frame; then the known
// conditions become this frame's.
void show_gained_conditions(Game& game, int32_t now);

// Drops the floating texts and speech balloons whose time is over.
void expire_world_texts(Game& game, int32_t now);

// The world's projectile impacts become hit entries of the effects, as the pet settings allow.
void take_impacts(Game& game, Effects& effects);

// Everything of the world step: camera, movement, tick, texts, impacts, particles and pulses.
void step_world(Game& game, Effects& effects, const FrameClock& clock, const MoveInput& move,
                const data::Definitions& defs);

// Keeps the settings' camera angle equal to the game's while the player is not turning; true
// when it changed, and the settings file must be written.
bool keep_camera_angle(Settings& settings, double angle, double rotation);

// Whether the --effect burst is due: at most one every 500 ms (wrapping difference).
bool effect_burst_due(int32_t now, int32_t last_effect_ms);

}  // namespace qlm::app
