#pragma once
// The pointer over the window: showing or hiding the system pointer, and the crosshair that
// replaces it over the world.

#include "gfx/window.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace qlm::render {
struct Renderer;
}

namespace qlm::app {

// Shows or hides the system pointer over the window; a change is logged as
// "pointer {hidden|shown} ({reason})", a repeated state does nothing at all.
void set_pointer_hidden(const std::shared_ptr<Window>& window, bool& pointer_hidden, bool hidden,
                        std::string_view reason);

struct CrosshairRect {
  float x = 0, y = 0, width = 0, height = 0;
  uint32_t colour = 0;
  float alpha = 0;
  bool operator==(const CrosshairRect&) const = default;
};

// The ten rectangles of the crosshair at the pointer (x, y) for an interface scale: the five
// shadows first (each one pixel larger on every side), then the four arms and the centre dot.
std::array<CrosshairRect, 10> crosshair_rects(double x, double y, float scale);

void draw_crosshair(render::Renderer& renderer, double x, double y, float scale);

}  // namespace qlm::app
