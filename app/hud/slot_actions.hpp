#pragma once
// The inventory actions of one frame: the side-panel presses and the item hotkeys push them in
// order, and the side-panel step carries out the whole list once per frame.

#include <variant>

#include "hud/side_panel_model.hpp"

namespace qlm::app {

namespace slot_action {
struct MoveSlot {
  PanelSlot source, target;
};
struct Use {
  PanelSlot slot;
};
struct QuickUse {
  PanelSlot slot;
};
struct DropOutside {
  PanelSlot slot;
};
struct TakeFromContainer {
  PanelSlot slot;
};
struct StorePotion {
  PanelSlot slot;
};
struct Panel {
  PanelAction action;
};
}  // namespace slot_action

using SlotAction = std::variant<slot_action::MoveSlot, slot_action::Use, slot_action::QuickUse,
                                slot_action::DropOutside, slot_action::TakeFromContainer,
                                slot_action::StorePotion, slot_action::Panel>;

}  // namespace qlm::app
