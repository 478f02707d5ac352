/*
 * Builds a pixel-art night scene once per window size and paints it behind the menu each frame. A
 * fit comes first, since it sets the cell size and fills the shape lists that draw reads; step
 * then turns the clock into the time that draw uses to move things. Shapes are kept in grid cells
 * and become window pixels only at painting. The stars and town restart from fixed seeds, so a
 * given size gives the same scenery, while embers and meteors draw on a random state that carries
 * over between frames and rebuilds.
 */
#include "menu/sky.hpp"

#include "base/numbers.hpp"
#include "gfx/ui_colours.hpp"
#include "render/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qlm::app {
namespace {

constexpr float kTau = 2 * std::numbers::pi_v<float>;
// Caps one frame's movement, so that a long pause does not make the embers or a meteor jump.
constexpr float kMaxStepMs = 64;

using ui_colour::kNight;
constexpr uint32_t kHills = 0x24163A;
constexpr uint32_t kTown = 0x170E26;
constexpr uint32_t kCastle = 0x100A1C;

constexpr uint32_t kBands[8] = {0x06040C, 0x0A0716, 0x0F0A1F, 0x150D29, 0x1C1033, 0x26123B, 0x33143F, 0x45183F};

// The scenery's rectangles and lights as the build adds them.
struct SceneBuilder {
  Sky& sky;
  // Rectangles and colours are parallel lists matched by index, so both must grow together.
  // Insertion order is also painting order: later shapes cover earlier ones.
  void rect(float x, float y, float w, float h, uint32_t colour) {
    sky.rects.push_back({x, y, w, h});
    sky.rect_colours.push_back(colour);
  }
  void light(float x, float y, float w, float h, float phase, bool flicker, bool warm, bool gate = false) {
    sky.lights.push_back({x, y, w, h, phase, flicker, warm, gate});
  }
};

void add_stars(Sky& sky) {
  const float gw = sky.grid_width, gh = sky.grid_height;
  MenuRandom rng{Sky::kStarSeed};
  // One star per 90 cells: a 427 by 240 grid gets 1139.
  const auto count = base::sat_u32(std::round(gw * gh / 90));
  for (uint32_t i = 0; i < count; ++i) {
    SkyStar star;
    star.x = std::floor(rng.next() * gw);
    // The power crowds stars towards the top: a draw of 0.5 becomes about 0.38, which lands at 27%
    // of the height. None starts below 72%.
    star.y = std::floor(std::pow(rng.next(), 1.4f) * gh * 0.72f);
    star.sparkle = rng.next() < 0.08f;
    star.phase = rng.next() * kTau;
    star.speed = rng.next() * 1.8f + 0.6f;
    const float hue = rng.next();
    star.colour = hue < 0.15f ? 0xFFD99A : hue < 0.3f ? 0xC6B4FF : 0xFFFFFF;
    sky.stars.push_back(star);
  }
}

void add_hills(SceneBuilder& scene, uint32_t columns, float gh) {
  for (uint32_t i = 0; i < columns; ++i) {
    const auto x = static_cast<float>(i);
    // Three sine waves of different lengths add up to at most 19 cells either way around a fifth
    // of the grid height, so the ridge does not visibly repeat.
    const float h = 0.2f * gh + 6 * std::sin(x / 23) + 3 * std::sin(x / 9 + 1) + 10 * std::sin(x / 61 + 2);
    scene.rect(x, std::round(gh - 1 - h), 1, std::round(h) + 1, kHills);
  }
}

void add_town(SceneBuilder& scene, float gw, float gh, float cx, float cw) {
  MenuRandom rng{Sky::kTownSeed};
  const float keep_out_left = cx - cw / 2 - 4, keep_out_right = cx + cw / 2 + 4;
  for (float x = -4; x < gw;) {
    const float bw = std::floor(rng.next() * 12) + 6;
    float bh = std::round((rng.next() * 0.14f + 0.08f) * gh);
    // The test is an interval overlap with the castle's width plus 4 cells on each side.
    if (x + bw > keep_out_left && x < keep_out_right) bh = std::round(bh * 0.7f);  // low beside the castle
    const float top = gh - 1 - bh;
    scene.rect(x, top, bw, bh + 1, kTown);
    for (float k = 0; k < bw; k += 2) scene.rect(x + k, top - 2, 1, 2, kTown);
    if (rng.next() < 0.3f) {
      const float c = x + std::floor(bw / 2);
      for (int i = 0; i < 8; ++i) {
        // The roof narrows upwards in rows 5, 5, 5, 3, 3, 3, 1 and 1 cells wide, read from the
        // bottom. Setting the low bit keeps each width odd, so every row stays centred on c.
        const int m = 8 - i;
        scene.rect(c - static_cast<float>(m / 3), top - 10 + static_cast<float>(i), static_cast<float>((2 * m / 3) | 1),
                   1, kTown);
      }
      scene.rect(c, top - 13, 1, 3, kTown);
    }
    for (float y = top + 3; y < gh - 4; y += 4) {
      for (float wx = x + 2; wx < x + bw - 2; wx += 3) {
        if (rng.next() < 0.16f) {
          // Drawn in its own statement because C++ leaves the evaluation order of call arguments
          // open; two draws inside one call could swap and change the town.
          const float phase = rng.next() * kTau;
          scene.light(wx, y, 1, 2, phase, rng.next() < 0.3f, false);
        }
      }
    }
    // Buildings are at least 6 cells wide, so x always advances and the loop ends.
    x = x + bw + std::floor(rng.next() * 3);
  }
}

void add_castle(SceneBuilder& scene, float gh, float cx, float cw) {
  const float ch = std::round(std::min(0.2f * gh, 70.0f));
  const float base = gh - 1 - ch;
  const float cl = cx - std::round(cw / 2);
  // The wall starts 10 cells below base, while the towers rise above base. At a grid height of
  // 240, the wall top is at 201, the side towers at 185 and the middle one at 173.
  scene.rect(cl, base + 10, cw, ch, kCastle);
  for (float k = 0; k < cw; k += 4) scene.rect(cl + k, base + 6, 2, 4, kCastle);
  // The offset doubles as the phase, so neighbouring windows flicker out of step.
  for (float k = 6; k < cw - 6; k += 7) scene.light(cl + k, base + 18, 2, 3, k, true, false);

  const float tw = std::max(std::round(0.16f * cw), 8.0f);
  // The side towers overlap the wall by 2 cells, which leaves no gap at the joints.
  const float lefts[3] = {cl - tw + 2, cl + cw - 2, cx - std::round(tw / 2)};
  const float rises[3] = {6, 6, 18};
  for (int i = 0; i < 3; ++i) {
    const float tx = lefts[i];
    const float th = rises[i] + ch;
    const float ty = gh - 1 - th;
    scene.rect(tx, ty, tw, th + 1, kCastle);
    const float c = tx + std::floor(tw / 2);
    const auto steps = static_cast<int>(tw);
    for (int k = 0; k < steps; ++k) {
      // Half the roof's width at row k, from nothing at the tip to about the tower's width at the
      // bottom. With tw at 8, the last row has half 4 and is 8 wide.
      const float half = std::max(std::round(static_cast<float>(k) / tw * (tw / 2 + 1)), 0.0f);
      scene.rect(c - half, ty - tw + static_cast<float>(k), 2 * half, 1, kCastle);
    }
    scene.rect(c - 1, ty - tw - 4, 1, 4, kCastle);
    scene.light(c - 1, ty + 6, 2, 3, 2.0f * static_cast<float>(i), true, true);
  }
}

void add_foreground(SceneBuilder& scene, uint32_t columns, float gh) {
  for (uint32_t i = 0; i < columns; ++i) {
    const auto x = static_cast<float>(i);
    const float h = std::round(0.8f * std::sin(x / 5) + 1.5f * std::sin(x / 13));
    scene.rect(x, gh - 1 - (h + 3), 1, h + 4, kNight);
  }
}

// Writes the state back after each draw, so the next instance continues the sequence. Use one
// instance at a time: two in use together would each advance their own copy and overwrite the
// other's state.
struct SparkRandom {
  Sky& sky;
  MenuRandom rng{sky.random.value_or(Sky::kSparkSeed)};
  float next() {
    const float u = rng.next();
    sky.random = rng.state;
    return u;
  }
};

// One backdrop rectangle in window pixels.
struct BackdropPainter {
  render::Renderer& renderer;
  float p;
  void operator()(float x, float y, float w, float h, uint32_t colour, float alpha) const {
    renderer.fill_rect(x * p, y * p, w * p, h * p, colour, alpha);
  }
};

void draw_moon(const BackdropPainter& paint, float gw, float gh) {
  const float mx = std::round(0.82f * gw);
  // On grids narrower than 1.3 times their height the moon hangs lower, at 30% instead of 11%.
  const float my = gw >= 1.3f * gh ? std::round(0.11f * gh) : std::round(0.3f * gh);
  const auto r = static_cast<int>(std::max(std::round(0.045f * std::min(gw, gh)), 5.0f));
  const auto rf = static_cast<float>(r);
  for (int dy = -(r + 3); dy <= r + 3; ++dy) {
    for (int dx = -(r + 3); dx <= r + 3; ++dx) {
      const auto fx = static_cast<float>(dx), fy = static_cast<float>(dy);
      const float d = std::sqrt(fx * fx + fy * fy);
      // A slanted line splits the disc into a lit upper left and a shaded lower right. With radius
      // 11, the middle row is lit up to dx 5. Outside the disc, every other cell of a 3-cell ring
      // forms a faint halo.
      if (d <= rf) {
        paint(mx + fx, my + fy, 1, 1, 0.5f * rf > 0.4f * fy + fx ? 0xFBEED2 : 0xD9C39C, 1);
      } else if (d <= rf + 3 && (dx + dy) % 2 == 0) {
        paint(mx + fx, my + fy, 1, 1, 0xFFDCA0, 0.14f);
      }
    }
  }
  paint(mx - 2, my - 3, 2, 2, 0xCDB48A, 1);
  paint(mx + 2, my + 1, 3, 2, 0xCDB48A, 1);
  paint(mx - 4, my + 3, 2, 1, 0xCDB48A, 1);
}

}  // namespace

float MenuRandom::next() {
  // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The state is its whole
  // memory, so equal seeds replay equal sequences.
  state = state * 1664525u + 1013904223u;
  // A state near 2^32 would round up to 1 as a float; the draws stay below 1.
  return std::min(static_cast<float>(static_cast<double>(state) / 4294967296.0), std::nextafter(1.0f, 0.0f));
}

// The tighter dimension decides: 1920 by 1080 gives 1.5 from the height, not 1.92 from the width.
float menu_scale(float width, float height) { return std::clamp(std::min(height / 720, width / 1000), 0.5f, 3.0f); }

void Sky::rebuild(uint32_t width, uint32_t height, float s) {
  built_width = width;
  built_height = height;
  pixel = std::max(std::round(3 * s), 2.0f);
  // Rounding up makes the grid cover the whole window: 1280 pixels at cell size 3 give 427 cells,
  // or 1281 pixels.
  grid_width = std::ceil(static_cast<float>(width) / pixel);
  grid_height = std::ceil(static_cast<float>(height) / pixel);
  stars.clear();
  rects.clear();
  rect_colours.clear();
  lights.clear();
  embers.clear();

  const float gw = grid_width, gh = grid_height;
  const auto columns = static_cast<uint32_t>(gw);
  add_stars(*this);
  SceneBuilder scene{*this};
  // From here the order runs from far to near, because draw paints the rectangles in list order.
  add_hills(scene, columns, gh);
  const float cx = std::round(gw / 2);
  const float cw = std::max(std::round(std::min(0.3f * gw, 120.0f)), 46.0f);
  add_town(scene, gw, gh, cx, cw);
  add_castle(scene, gh, cx, cw);
  scene.light(cx - 4, gh - 13, 8, 12, 0, true, true, true);  // the gate
  add_foreground(scene, columns, gh);

  SparkRandom rng{*this};
  const auto count = base::sat_u32(std::round(gw / 14));
  for (uint32_t i = 0; i < count; ++i) {
    SkyEmber ember;
    ember.x = rng.next() * gw;
    ember.y = (0.5f + 0.5f * rng.next()) * gh;
    ember.speed = 0.08f + 0.22f * rng.next();
    ember.angle = rng.next() * kTau;
    ember.life = 1;
    embers.push_back(ember);
  }
  // A meteor's position is in cells of the old grid, so it cannot outlive a rebuild.
  meteor.reset();
}

void Sky::fit(float width, float height, float s) {
  const uint32_t w = base::sat_u32(std::trunc(width)), h = base::sat_u32(std::trunc(height));
  // Sizes are compared as whole pixels, so fractional changes keep the scene. A zero cell size
  // marks a sky not yet built, which also catches a first call with a zero size. The scale is read
  // only when a rebuild happens.
  if (w != built_width || h != built_height || pixel == 0) rebuild(w, h, s);
}

float Sky::step(uint32_t now) {
  float dt = 0;
  // The signed 64-bit difference turns a clock that runs backwards into a negative step, clamped
  // to 0, instead of a huge one. The first call returns 0.
  if (last_time) dt = std::clamp(static_cast<float>(static_cast<int64_t>(now) - *last_time), 0.0f, kMaxStepMs);
  last_time = now;
  return dt;
}

void Sky::draw(render::Renderer& renderer, float width, float height, float dt, float t) {
  const float gw = grid_width, gh = grid_height;
  const BackdropPainter paint{renderer, pixel};
  // The opaque bands below cover the window that the sky is fitted to: only a larger one shows
  // the night behind them.
  if (gw * pixel < width || gh * pixel < height) renderer.fill_rect(0, 0, width, height, kNight, 1);

  const float band = 0.8f * gh / 8;
  for (int i = 0; i < 8; ++i) {
    // The extra row overlaps the next band, so rounding leaves no gap between them.
    paint(0, std::floor(band * static_cast<float>(i)), gw, std::ceil(band) + 1, kBands[i], 1);
  }
  const float glow = (gh - 0.8f * gh) / 2;
  paint(0, std::floor(0.8f * gh), gw, std::ceil(glow) + 1, 0x5A1D3E, 1);
  paint(0, std::floor(0.8f * gh + glow), gw, std::ceil(glow) + 1, 0x6E2438, 1);

  for (const SkyStar& star : stars) {
    const float a = 0.45f + 0.55f * std::max(std::sin(star.speed * t + star.phase), 0.0f);
    paint(star.x, star.y, 1, 1, star.colour, a);
    if (a > 0.8f && star.sparkle) {
      paint(star.x - 1, star.y, 3, 1, star.colour, a / 2);
      paint(star.x, star.y - 1, 1, 3, star.colour, a / 2);
    }
  }

  draw_moon(paint, gw, gh);

  SparkRandom rng{*this};
  // Chance grows with elapsed time, so meteors come about 7 seconds apart on average at any frame
  // rate, counted while none is flying. A zero step never starts one.
  if (!meteor && rng.next() < dt / 7000) {
    SkyMeteor m;
    m.x = (0.1f + 0.6f * rng.next()) * gw;
    m.y = rng.next() * gh * 0.25f;
    m.length = 10 + 10 * rng.next();
    meteor = m;
  }
  if (meteor) {
    SkyMeteor& m = *meteor;
    m.age += dt / 1000;
    const auto n = static_cast<int>(m.length);
    if (n > 0) {
      const float head_x = m.x + 0.5f * gw * m.age, head_y = m.y + 0.22f * gw * m.age;
      // The fade reaches 0 at an age of about 0.71, just before the meteor is removed at 0.75.
      const float fade = std::max(1 - 1.4f * m.age, 0.0f);
      for (int k = 0; k < n; ++k) {
        const auto fk = static_cast<float>(k);
        // The tail trails up and to the left, close to the slope of the flight, and thins out with
        // k.
        paint(std::round(head_x - 2.2f * fk), std::round(head_y - fk), 1, 1, k < 2 ? 0xFFFFFF : 0xFFD99A,
              (1 - fk / m.length) * fade);
      }
    }
    if (m.age > 0.75f) meteor.reset();
  }

  for (size_t i = 0; i < rects.size(); ++i) {
    const SkyRect& r = rects[i];
    paint(r.x, r.y, r.w, r.h, rect_colours[i], 1);
  }

  for (const SkyLight& light : lights) {
    const float brightness =
        light.flicker ? 0.7f + 0.3f * std::sin(3 * t + light.phase) * std::sin(light.phase + 7.3f * t) : 1.0f;
    if (light.gate) {
      // Two narrower rows on top round off the arch: a gate 8 wide starts with 4, then 6 cells.
      // The last, larger rectangle adds a glow at quarter strength.
      paint(light.x + 2, light.y, light.w - 4, 1, 0xFF7A3D, brightness);
      paint(light.x + 1, light.y + 1, light.w - 2, 1, 0xFF7A3D, brightness);
      paint(light.x, light.y + 2, light.w, light.h - 2, 0xFF7A3D, brightness);
      paint(light.x - 3, light.y - 2, light.w + 6, light.h + 2, 0xFF7A3D, brightness / 4);
    } else {
      paint(light.x, light.y, light.w, light.h, light.warm ? 0xFF9A4D : 0xFFC65C, brightness);
    }
  }

  for (SkyEmber& ember : embers) {
    // Speed is in cells per 16 ms, so the rise does not depend on the frame rate.
    ember.y -= ember.speed * dt * 0.0625f;
    ember.angle += dt / 900;
    // Life stays at 1 until the ember has risen to about 80% of the grid height, measured from the
    // top, then falls to 0 at 35%. There it restarts just below the bottom edge.
    ember.life = std::min((ember.y / gh - 0.35f) * 2.2f, 1.0f);
    if (ember.life <= 0) {
      ember.x = rng.next() * gw;
      ember.y = gh + 2;
      ember.speed = rng.next() * 0.22f + 0.08f;
      ember.angle = rng.next() * kTau;
      ember.life = 1;
    }
    paint(std::round(ember.x + 3 * std::sin(ember.angle)), std::round(ember.y), 1, 1,
          ember.life > 0.6f ? 0xFFB066 : 0xFF5A2A, std::max(ember.life, 0.0f));
  }
}

}  // namespace qlm::app
