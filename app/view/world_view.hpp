#pragma once
// One frame of the world view: the record the frame driver builds every frame and the phases that
// draw the world from it into the renderer's lists. Nothing here lives across frames except the
// caches that the caller keeps.

#include <cstdint>
#include <span>

#include "data/definitions.hpp"
#include "gfx/sprites.hpp"
#include "session/world_texts.hpp"
#include "view/camera.hpp"
#include "view/draw_list.hpp"
#include "view/effects.hpp"
#include "world/world.hpp"

namespace qlm::app {

struct Graphics;
struct GroundTileCache;

struct ViewParams {
  ViewCamera camera;  // already snapped
  const Sprites& sprites;
  const data::Definitions& definitions;
  const world::World& world;
  const Effects& effects;
  std::span<const FloatingText> floating_texts;
  std::span<const SpeechBalloon> speech_balloons;
  int32_t now = 0;  // ms since the start of the run
  float player_opacity = 1;  // other players
  float pet_opacity = 1;     // other players' pets
  ShotFilter shots{};
  bool shadows = true;
  bool health_bars = true;
  bool speech_balloons_on = true;
  bool damage_numbers = true;
  bool hallucinating = false;  // the player's own object is Hallucinating
};

// Draws one frame of the world: the ground, the sorted objects with their shadows, the particles,
// then the condition icons, health bars, floating texts, balloons and names over them. It uses the
// graphics state's renderer, redraw cache, shadow texture, fonts and glyphs, and the world view's
// caches, which the caller keeps from frame to frame.
// Each phase ends with its profiler lap.
void draw_world_view(const ViewParams& view, Graphics& graphics, GroundTileCache& caches);

}  // namespace qlm::app
