#pragma once
// What the menu draws over every screen: the version label in the bottom right corner (it opens
// the changelog) and the modal confirmation dialog, which leaves only its own two buttons
// clickable.

#include "menu/menu_widgets.hpp"

#include <cstdint>
#include <string>

namespace qlm::data {
struct Definitions;
}

namespace qlm::app {

void draw_version_label(MenuState& menu, MenuFrame& frame);

// The dialog's texts for the pending confirmation; the character list read is the menu's, or an
// empty one with every number 0.
struct ConfirmTexts {
  std::string title;
  std::string body;
  std::string confirm_label;
  uint8_t confirm_style = 0;
};
ConfirmTexts confirm_texts(const MenuState& menu, const data::Definitions& definitions);

// A skin's price in gold: its definition's "Cost" as a whole number (0 when that is no number),
// 300 without a Cost or without a definition.
int32_t skin_price(const data::Definitions& definitions, uint16_t skin_type);

// Draws the dialog when a confirmation is pending.
void draw_confirm_dialog(MenuState& menu, MenuFrame& frame);

}  // namespace qlm::app
