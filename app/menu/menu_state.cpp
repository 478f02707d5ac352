/*
 * Looks up and changes the menu's shared state for the screens. A character's look is sought in
 * the account's own list first, then in recent deaths, then in the fame list. Replacing a field
 * discards its old editor, and changing screen drops any open question.
 */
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

CharacterLook character_look(const MenuState& menu, int32_t account_id, int32_t char_id) {
  if (menu.char_list && menu.char_list->account_id == account_id) {
    for (const net::CharEntry& c : menu.char_list->chars)
      if (c.id == char_id) return {c.texture, c.tex1, c.tex2};
  }
  // The optional tells a row that does not match from a matching one whose look is all zeros,
  // which must end the search.
  const auto from_row = [&](const net::FameRowCharacter& c) -> std::optional<CharacterLook> {
    if (c.account_id != account_id || c.char_id != char_id) return std::nullopt;
    return CharacterLook{c.texture, c.tex1, c.tex2};
  };
  if (menu.recent_deaths) {
    for (const net::RecentDeath& d : *menu.recent_deaths)
      if (const auto look = from_row(d.character)) return *look;
  }
  if (menu.fame_list) {
    for (const net::FameListEntry& e : *menu.fame_list)
      if (const auto look = from_row(e.character)) return *look;
  }
  return {};
}

void MenuState::show(Screen to) {
  screen = to;
  pending_confirm.reset();
}

}  // namespace qlm::app
