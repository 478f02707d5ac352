/*
 * Switches the system pointer on changes only, and builds the crosshair as plain rectangles. The
 * frame decides by one flag both to draw the crosshair and to hide the pointer. The geometry is
 * computed apart from the drawing, so it can be checked without a renderer.
 */
#include "frame/pointer.hpp"

#include "base/log.hpp"
#include "render/renderer.hpp"

#include <algorithm>
#include <cmath>

namespace qlm::app {

void set_pointer_hidden(const std::shared_ptr<Window>& window, bool& pointer_hidden, bool hidden,
                        std::string_view reason) {
  if (pointer_hidden == hidden) return;
  // The state is the caller's and is recorded even without a window to act on.
  pointer_hidden = hidden;
  base::log("quillmoor").info("pointer {} ({})", hidden ? "hidden" : "shown", reason);
  if (window && window->set_pointer_visible) window->set_pointer_visible(!hidden);
}

std::array<CrosshairRect, 10> crosshair_rects(double pointer_x, double pointer_y, float scale) {
  constexpr uint32_t kShadow = 0x000000, kArm = 0xFFFFFF, kDot = 0xFF7A3D;
  // Whole pixels keep the edges sharp.
  const float x = static_cast<float>(std::round(pointer_x));
  const float y = static_cast<float>(std::round(pointer_y));
  const float s = std::max(scale, 0.75f);
  const float gap = std::round(4 * s);
  const float arm = std::round(7 * s);
  const float thick = std::max(std::round(2 * s), 2.0f);
  // An odd thickness cannot be split evenly: at scale 1.5 it is 3 and half is 1, so the bar covers
  // y - 1 up to y + 2.
  const float half = std::floor(thick / 2);

  const std::array<CrosshairRect, 5> shapes{{
      {x - gap - arm, y - half, arm, thick, kArm, 0.95f},
      {x + gap, y - half, arm, thick, kArm, 0.95f},
      {x - half, y - gap - arm, thick, arm, kArm, 0.95f},
      {x - half, y + gap, thick, arm, kArm, 0.95f},
      {x - half, y - half, thick, thick, kDot, 1.0f},
  }};
  std::array<CrosshairRect, 10> rects;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const CrosshairRect& shape = shapes[i];
    // Shadows fill the first five places and shapes the last five; filling in array order puts
    // each shape over its own shadow.
    rects[i] = {shape.x - 1, shape.y - 1, shape.width + 2, shape.height + 2, kShadow, 0.75f};
    rects[i + shapes.size()] = shape;
  }
  return rects;
}

void draw_crosshair(render::Renderer& renderer, double x, double y, float scale) {
  for (const CrosshairRect& rect : crosshair_rects(x, y, scale))
    renderer.fill_rect(rect.x, rect.y, rect.width, rect.height, rect.colour, rect.alpha);
}

}  // namespace qlm::app
