#include "menu/menu_state.hpp"

namespace qlm::app {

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
