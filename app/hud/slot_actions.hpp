#pragma once
// What the frame's presses and item hotkeys ask of the inventory: collected in order during the
// frame and carried out together once its presses are handled, against the same side-panel model.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "hud/side_panel_model.hpp"

namespace qlm::data {
struct Definitions;
}

namespace qlm::app {

struct Game;

namespace slot_action {
// A drop on another slot: the two slots as they were when pressed and dropped on.
struct MoveSlot {
  PanelSlot source;
  PanelSlot target;
  bool operator==(const MoveSlot&) const = default;
};
// A double click or an item hotkey.
struct Use {
  PanelSlot slot;
  bool operator==(const Use&) const = default;
};
// A Shift press.
struct QuickUse {
  PanelSlot slot;
  bool operator==(const QuickUse&) const = default;
};
// A drop on the world.
struct DropOutside {
  PanelSlot slot;
  bool operator==(const DropOutside&) const = default;
};
// A container item dropped on the panel outside any slot.
struct TakeFromContainer {
  PanelSlot slot;
  bool operator==(const TakeFromContainer&) const = default;
};
// A health or magic potion dropped on, or double-clicked into, its quick slot.
struct StorePotion {
  PanelSlot slot;
  bool operator==(const StorePotion&) const = default;
};
// A press on a panel button, a trade-window region or a player-menu row.
struct Panel {
  PanelAction action;
  bool operator==(const Panel&) const = default;
};
}  // namespace slot_action

using SlotAction = std::variant<slot_action::MoveSlot, slot_action::Use, slot_action::QuickUse,
                                slot_action::DropOutside, slot_action::TakeFromContainer,
                                slot_action::StorePotion, slot_action::Panel>;

// Quick slots hold at most this many potions.
inline constexpr int32_t kQuickSlotCap = 6;

// The item an object holds in one of its slots (as the server numbers them); none when the slot
// is empty: no stat, a text stat or a value below 1.
std::optional<int32_t> slot_item(const world::WorldObject& object, uint8_t slot);

// The `SlotType` child of an item's definition (0 without one); none without a definition.
std::optional<int32_t> item_slot_type(const data::Definitions& definitions, int32_t item);

// The first empty inventory slot of the player: 4 to 11, or 4 to 19 with a backpack.
std::optional<uint8_t> first_empty_inventory_slot(const world::WorldObject& player);

// What lies under a release besides the slots: an open window that takes no items (the trade
// window, the player menu, the open chat input), the side panel, or the world.
enum class ReleaseArea : uint8_t { Window, SidePanel, World };

// What dropping the dragged copy `source` at the point asks for; none when the drop is refused.
// Over a window nothing is asked for, not even the slot under it.
std::optional<SlotAction> drop_action(const SidePanelModel& model, const data::Definitions& definitions,
                                      const PanelSlot& source, double x, double y, ReleaseArea area);

// The first slot of the model containing the point.
const PanelSlot* slot_at(const SidePanelModel& model, double x, double y);

// Carries out one item action on the game (swaps, uses, drops, potion stores and stores); panel
// actions other than the game's own buttons are left to the caller and answer false.
bool carry_out_slot_action(Game& game, const SidePanelModel& model, const data::Definitions& definitions,
                           const SlotAction& action, int32_t now);

}  // namespace qlm::app
