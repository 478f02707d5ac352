#pragma once
// The menu's animated pixel-art backdrop: a night sky with stars, a moon and an occasional
// meteor over far hills, a town and a castle with lit windows, and rising embers. The scenery is
// generated from fixed seeds once per window size, so a size always gives the same town; each
// frame only animates stars, lights, embers and the meteor. Every shape is one solid rectangle.

#include <cstdint>
#include <optional>
#include <vector>

namespace qlm::render {
struct Renderer;
}

namespace qlm::app {

// Positions and sizes below are in backdrop pixels unless said otherwise.
struct SkyStar {
  float x = 0, y = 0, phase = 0, speed = 0;
  uint32_t colour = 0;
  bool sparkle = false;
  bool operator==(const SkyStar&) const = default;
};

struct SkyLight {
  float x = 0, y = 0, w = 0, h = 0, phase = 0;
  bool flicker = false, warm = false, gate = false;
  bool operator==(const SkyLight&) const = default;
};

struct SkyEmber {
  float x = 0, y = 0, speed = 0, angle = 0, life = 0;
  bool operator==(const SkyEmber&) const = default;
};

struct SkyMeteor {
  float x = 0, y = 0;  // where it started
  float length = 0;    // pixels of trail
  float age = 0;       // seconds
};

struct SkyRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const SkyRect&) const = default;
};

// The menu's one random generator: state × 1664525 + 1013904223 modulo 2^32, each number drawn
// being the new state over 2^32.
struct MenuRandom {
  uint32_t state = 0;
  float next();
};

struct Sky {
  static constexpr uint32_t kStarSeed = 7, kTownSeed = 11, kSparkSeed = 24301;

  uint32_t built_width = 0, built_height = 0;  // window pixels
  float pixel = 0;                             // window pixels per backdrop pixel; 0: never built
  float grid_width = 0, grid_height = 0;
  std::vector<SkyStar> stars;
  std::vector<SkyRect> rects;  // the still scenery, in drawing order
  std::vector<uint32_t> rect_colours;
  std::vector<SkyLight> lights;
  std::vector<SkyEmber> embers;
  std::optional<SkyMeteor> meteor;
  std::optional<uint32_t> random;  // embers' and meteor's generator, kept for the whole run
  std::optional<uint32_t> last_time;

  // Builds the scenery for a window of width × height pixels at menu scale s.
  void rebuild(uint32_t width, uint32_t height, float s);
  // Rebuilds when the window's whole-pixel size differs from the built one (or nothing was built).
  void fit(float width, float height, float s);
  // The step since the last frame, 0..64 ms (0 on the first); remembers `now`.
  float step(uint32_t now);
  // Draws one frame of the backdrop over the whole window and moves the embers and the meteor;
  // dt in milliseconds, t the clock in seconds.
  void draw(render::Renderer& renderer, float width, float height, float dt, float t);
};

// The menu scale of a window: clamp(min(H / 720, W / 1000), 0.5, 3).
float menu_scale(float width, float height);

}  // namespace qlm::app
