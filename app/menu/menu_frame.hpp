#pragma once
// One frame of the whole menu (MenuState::draw): backdrop, overlays, the logo block, the
// current screen, then the version label and the confirmation dialog. Also the logo block's
// placement, shared with the form screens.

#include "menu/menu_widgets.hpp"

#include <optional>

namespace qlm::app {

// Where the logo block of the sign-in, register and busy screens goes; none on other screens.
struct LogoPlacement {
  float centre_x = 0, top = 0, budget = 0;
};
std::optional<LogoPlacement> logo_placement(Screen screen, float width, float height, float s);

// The caption, the title and the subtitle at a placement.
void draw_logo_block(UiCtx& ui, const LogoPlacement& place, float s);

}  // namespace qlm::app
