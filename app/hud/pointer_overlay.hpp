#pragma once
// The one overlay beside the pointer, above everything else of the game: the item being dragged,
// a player's card, the list of players under the pointer on the minimap, or an item tooltip (or
// the text of an empty slot). Chosen anew every frame from the pointer and the side panel model.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "hud/side_panel_model.hpp"

namespace qlm::data {
struct Definitions;
}
namespace qlm::world {
class World;
struct WorldObject;
}  // namespace qlm::world

namespace qlm::app {

namespace overlay {
struct None {};
struct DraggedItem {
  int32_t item = 0;
};
struct PlayerCard {
  const world::WorldObject* player = nullptr;
};
struct PlayerList {
  std::vector<std::string> names;  // in the markers' order
};
struct ItemTooltip {
  int32_t item = 0;
  uint8_t slot_kind = 0;  // a `slot_kind` value
};
struct EmptySlot {
  std::string text;
};
}  // namespace overlay

using PointerOverlay = std::variant<overlay::None, overlay::DraggedItem, overlay::PlayerCard, overlay::PlayerList,
                                    overlay::ItemTooltip, overlay::EmptySlot>;

struct PointerOverlayInput {
  const SidePanelModel* model = nullptr;  // none: only a dragged item can show
  const world::World* world = nullptr;
  const std::optional<PanelSlot>* dragged = nullptr;
  double pointer_x = 0, pointer_y = 0;
  float s = 1;  // the UI scale
};

// The first case that applies, in the order dragged item, nearby-player row, minimap markers,
// merchant item, side-panel slot.
PointerOverlay choose_pointer_overlay(const PointerOverlayInput& in);

// Draws the overlay at the pointer.
void draw_pointer_overlay(UiCtx& ui, const FrameLayout& layout, const PointerOverlay& overlay,
                          const PointerOverlayInput& in);

}  // namespace qlm::app
