#pragma once
// The home screen of a signed-in account: the top bar (name, star rank, fame and gold, six
// buttons), the grid of character cards with the extra card that starts a new character or buys
// a slot, the chosen world server, the notice, a hint and the rank tooltip.

#include "menu/menu_widgets.hpp"

#include <cstdint>
#include <string>

namespace qlm::app {

// Where the cards go: `cards` cells (the characters and the extra card) in a centred grid that
// shows `visible` of its `rows` rows.
struct CharGrid {
  uint32_t columns = 1;
  uint32_t rows = 1;
  uint32_t visible = 1;
  float x = 0, top = 0, width = 0;
};
CharGrid char_grid(size_t cards, float width, float height, float s);

// The class-quest line of a card: the character's own fame against the goal of the better of
// its fame and its class's best.
std::string class_quest_line(int32_t current_fame, int32_t class_best_fame);

// Row k (0..5) of the rank tooltip's legend: the ranks that take the k-th star colour.
std::string rank_legend_row(uint32_t k, uint64_t playable);

// Draws the screen (nothing without a character list) and writes the clamped scroll back.
void draw_char_select(MenuState& menu, MenuFrame& frame);

}  // namespace qlm::app
