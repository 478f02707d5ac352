#pragma once
// Three screens of a signed-in player: the memorial of a dead character (how it died, its fame
// and bonuses, six statistics), the account screen (change the password) and the list of world
// servers with their load.

#include "menu/menu_widgets.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace qlm::net {
struct FameStat;
}

namespace qlm::app {

// The memorial's accuracy: the damaging shots in percent of all shots, "-" without shots.
std::string accuracy_text(const std::vector<net::FameStat>& stats);

// A world server's load word and its colour by usage: Full from 1, Crowded from 0.66.
struct ServerLoad {
  const char* word;
  uint32_t colour;
};
ServerLoad server_load(float usage);

// A label and its value right-aligned in a panel row; moves y one row down.
struct StatRowFrame {
  UiRect panel;
  float inset = 0;
  float size = 0;
};
void draw_stat_row(const StatRowFrame& row, UiCtx& ui, std::string_view label, std::string_view value,
                   uint32_t value_colour, float& y);

void draw_memorial(MenuState& menu, MenuFrame& frame);
void draw_account(MenuState& menu, MenuFrame& frame);
void draw_servers(MenuState& menu, MenuFrame& frame);

}  // namespace qlm::app
