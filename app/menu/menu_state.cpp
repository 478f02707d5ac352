#include "menu/menu_state.hpp"

#include <algorithm>

namespace qlm::app {

bool ChangesInFlight::buying_skin(uint16_t type) const {
  return std::find(skins.begin(), skins.end(), type) != skins.end();
}

bool ChangesInFlight::deleting(int32_t char_id) const {
  return std::find(deleted_chars.begin(), deleted_chars.end(), char_id) != deleted_chars.end();
}

void MenuState::set_field(size_t index, std::string text) {
  if (index >= kFieldCount) return;
  TextEdit field(std::move(text));
  field.max_chars = kFieldLimit;
  fields[index] = std::move(field);
}

void MenuState::show(Screen to) {
  screen = to;
  pending_confirm.reset();
}

}  // namespace qlm::app
