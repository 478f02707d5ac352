#pragma once
// Creating a character: the grid of playable classes (tiles shrink until they fit), and one
// class's page with its portrait, quest progress, description, Create button and the grid of
// its looks (the classic look, then every skin: owned, for sale, locked or special).

#include "menu/menu_widgets.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qlm::data {
struct Definitions;
struct ObjectDef;
}  // namespace qlm::data

namespace qlm::app {

// One look of the class page: the classic look (type 0) first, then the skins.
struct SkinCell {
  const data::ObjectDef* definition = nullptr;
  uint16_t skin_type = 0;
  bool owned = false;
  std::optional<std::string> label;  // "Level {}", "Special" or "{} gold"
  bool buyable = false;
  bool pickable() const { return owned || buyable; }
};
std::vector<SkinCell> skin_cells(const data::Definitions& definitions, const data::ObjectDef& class_def,
                                 const net::CharListReply& list);

// The lines of a class description set into `room`, by a measure of a line's width.
std::vector<std::string> wrap_description(std::string_view text, float room,
                                          const std::function<float(std::string_view)>& width);

void draw_choose_class(MenuState& menu, MenuFrame& frame);
void draw_class_page(MenuState& menu, MenuFrame& frame);

}  // namespace qlm::app
