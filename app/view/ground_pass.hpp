#pragma once
// The ground pass of the world view: every square whose centre lies within one tile of the
// surface draws its base cell (scrolled for animated grounds), then the composed overlays of all
// drawn squares go on top, in the order the squares were visited.

#include <array>
#include <cstdint>

#include "gfx/sprites.hpp"
#include "render/renderer.hpp"
#include "view/camera.hpp"
#include "view/ground_cache.hpp"
#include "view/ground_compose.hpp"
#include "world/world.hpp"

namespace qlm::app {

// The texture offset of an animated ground at `now` ms, in [0, 1) on each axis.
std::array<float, 2> ground_scroll(GroundTileKind kind, double dx, double dy, int32_t now);

// One stretch of a square along an axis and where the texture starts on it (fractions).
struct ScrollSegment {
  float start = 0, end = 1, texture_start = 0;
};
// One whole segment for offset 0, else two, so the texture wraps around the square.
struct ScrollSegments {
  std::array<ScrollSegment, 2> segment;
  int count = 1;
};
ScrollSegments scroll_segments(float offset);

// Draws the ground of the squares within `radius` of the camera's centre into the renderer's
// lists; `width` and `height` are the surface size in pixels.
void draw_ground_pass(const ViewCamera& camera, uint32_t width, uint32_t height, double radius, int32_t now,
                      const world::World& world, const GroundMap& grounds, const Sprites& sprites,
                      GroundTileCache& cache, render::Renderer& renderer);

}  // namespace qlm::app
