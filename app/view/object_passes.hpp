#pragma once
// The object phases of the world view: draw-under objects, shadows, then every item of the sorted
// draw list by kind (sprites, wall blocks, connected meshes, models, projectiles), and the
// particles of the visual effects on top.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/image.hpp"
#include "view/connected_mesh.hpp"
#include "view/effects.hpp"
#include "view/object_draw.hpp"

namespace qlm::app {

// The light of walls, meshes and models: 0.75 + 0.25 × max(0, n̂ · L), L = (1, 3, 2) ÷ √14.
float lit_shade(Vec3 normal);
// The 64 × 64 soft disc drawn under objects.
assets::RgbaImage shadow_image();
// Half the width and height of an object's shadow: 30·f·s by 15·f·s.
struct ShadowExtent {
  float hx = 0, hy = 0;
};
ShadowExtent shadow_extent(int32_t shadow_size, int32_t size, float s);
// A projectile's drawn size: wide pictures count as 8 pixels wide; the pet look (for shots of
// Character-class owners) scales it, never below 1.
int32_t shot_size(int32_t size, uint32_t region_width, std::optional<float> look_scale);

// Phase "v.objects": returns every sprite object that was drawn upright with its anchor, in the
// ground tile cache's scratch storage (valid until the next frame). The shadow texture is packed
// into `shadow` on first use and kept there for the run; connected meshes are kept in the ground
// tile cache.
std::span<const AnchoredObject> draw_object_passes(const ObjectScene& scene, std::span<const DrawItem> items,
                                                   std::optional<render::SpriteRect>& shadow);

// Phase "v.particles": the live particles of the visual effects, in list order.
void draw_particles(const ViewCamera& camera, render::Renderer& renderer, std::span<const EffectParticle> particles);

}  // namespace qlm::app
