/*
 * Places the game menu's panel and buttons, all from one scale.
 */
#include "hud/pause_menu_layout.hpp"

#include <algorithm>

namespace qlm::app {

PauseMenuLayout pause_menu_layout(float width, float height) {
  PauseMenuLayout layout;
  const float p = std::clamp(std::min(height / 720.0f, width / 1000.0f), 0.5f, 3.0f);
  layout.scale = p;
  layout.panel = {(width - 320 * p) / 2, (height - 420 * p) / 2, 320 * p, 420 * p};
  for (size_t k = 0; k < kPauseButtons.size(); ++k) {
    // At scale 1 the last button starts 80 + 5 × 54 = 350 below the panel's top and ends at 392,
    // inside its 420.
    layout.buttons[k] = {kPauseButtons[k].action, layout.panel.x + 30 * p,
                         layout.panel.y + 80 * p + float(k) * 54 * p, 320 * p - 60 * p, 42 * p};
  }
  return layout;
}

}  // namespace qlm::app
