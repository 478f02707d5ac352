#pragma once
// The game menu's buttons and their geometry: what the frame's clicks are tested against and
// where the menu is drawn, apart from the frame that runs it.

#include <array>
#include <cstdint>
#include <string_view>

#include "gfx/ui.hpp"

namespace qlm::app {

enum class PauseAction : uint8_t {
  PauseBack = 0,
  PauseNexus = 1,
  PauseOptions = 2,
  PauseChangelog = 3,
  PauseReturnHome = 4,
  PauseLogOut = 5,
};

struct PauseHitRegion {
  PauseAction action = PauseAction::PauseBack;
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return x <= px && px < x + w && y <= py && py < y + h; }
};

struct PauseButton {
  std::string_view label;
  uint8_t style = 1;
  PauseAction action = PauseAction::PauseBack;
};

inline constexpr std::array<PauseButton, 6> kPauseButtons = {{
    {"Back to the game", 0, PauseAction::PauseBack},
    {"Nexus", 1, PauseAction::PauseNexus},
    {"Options", 1, PauseAction::PauseOptions},
    {"Changelog", 1, PauseAction::PauseChangelog},
    {"Return home", 1, PauseAction::PauseReturnHome},
    {"Log out", 2, PauseAction::PauseLogOut},
}};

// The menu's geometry in a W × H window: the scale clamp(min(H ÷ 720, W ÷ 1000), 0.5, 3.0), the
// centred 320 × 420 panel and the buttons in table order.
struct PauseMenuLayout {
  float scale = 1;
  UiRect panel;
  std::array<PauseHitRegion, 6> buttons{};
};
PauseMenuLayout pause_menu_layout(float width, float height);

}  // namespace qlm::app
