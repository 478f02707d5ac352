#pragma once
// The object phases of the world view: draw-under objects, shadows, then every item of the sorted
// draw list by kind (sprites, wall blocks, connected meshes, models, projectiles), and the
// particles of the visual effects on top.

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "assets/image.hpp"
#include "view/connected_mesh.hpp"
#include "view/object_draw.hpp"

namespace qlm::app {

// What the object phases keep across frames: the connected meshes of the current map and the
// shadow texture, made on first use and kept for the run.
struct ObjectPassState {
  ConnectedMeshCache meshes;
  std::optional<render::SpriteRect> shadow;
};

struct AnchoredObject {
  const world::WorldObject* object = nullptr;
  Anchor anchor;
};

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

// Phase "v.objects": returns every sprite object that was drawn upright with its anchor.
std::vector<AnchoredObject> draw_object_passes(const ObjectScene& scene, std::span<const DrawItem> items,
                                               ObjectPassState& state);

// Phase "v.particles" over the effects' particles (frames, kind, position, size, colour, life).
template <class Particle>
void draw_particles(const ViewCamera& camera, render::Renderer& renderer, std::span<const Particle> particles) {
  const auto s = static_cast<float>(camera.tile_size / 50);
  const float s1 = std::max(s, 1.0f);
  for (const Particle& p : particles) {
    const ScreenPoint at = world_to_screen(camera, p.x, p.y, p.z);
    const auto x = static_cast<float>(at.x), y = static_cast<float>(at.y);
    if (!p.animation) {
      double size = p.size;
      if (p.kind == 1) size = p.life > 0 ? static_cast<double>(p.remaining) * p.size / p.life : 0;
      if (p.kind == 3) continue;
      const float px = static_cast<float>(std::floor(size / 100 * 5)) * s;
      const float half = px / 2;
      renderer.push_sprite(renderer.white, {0, 0, 1, 1},
                           render::QuadTransform{{x - half - s1, y - half - s1},
                                                 {2 * (s1 + half), 0, 0, 2 * (s1 + half)}},
                           render::ColourTransform{{0, 0, 0, 0.6f * p.alpha}, {0, 0, 0}}, render::SpriteFilter::None);
      if (px > 0) {
        const auto c = [&](int shift) { return static_cast<float>((p.colour >> shift) & 0xFF) / 255.0f; };
        renderer.push_sprite(renderer.white, {0, 0, 1, 1}, render::QuadTransform{{x - half, y - half}, {px, 0, 0, px}},
                             render::ColourTransform{{c(16), c(8), c(0), p.alpha}, {0, 0, 0}},
                             render::SpriteFilter::None);
      }
      continue;
    }
    const auto& frames = p.animation->frames;
    if (frames.empty()) continue;
    const int64_t elapsed = int64_t{p.life} - p.remaining;
    size_t shown = frames.size() - 1;
    int64_t end = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      end += frames[i].duration;
      if (end > elapsed) {
        shown = i;
        break;
      }
    }
    const auto& frame = frames[shown];
    if (frame.rect.w == 0 || frame.rect.h == 0) continue;
    const float w = frame.width * s, h = frame.height * s;
    const float top = p.animation->bottom_anchor ? std::round(y - h) : std::round(y - h / 2);
    renderer.push_sprite(frame.rect, {0, 0, 1, 1}, render::QuadTransform{{std::round(x - w / 2), top}, {w, 0, 0, h}},
                         render::ColourTransform{}, render::SpriteFilter::None);
  }
}

}  // namespace qlm::app
