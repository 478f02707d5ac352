// The server's side of moving items between the player's slots: swaps within the equipment and
// inventory, items taken from a dropped loot bag, drops, and potions stored in the quick slots.
// The next tick carries the player's slots, so the client sees the server's word (also when a
// move is refused).

#include "world_server/world_visit.hpp"

namespace qlm::tools {
namespace {

constexpr uint8_t kHealthQuickSlot = 254;
constexpr uint8_t kMagicQuickSlot = 255;
constexpr int32_t kMagicPotion = 0xA23;

// The player's own slot that the reference names, holding the item it says; null otherwise.
int32_t* own_slot(PlayerState& player, const proto::SlotRef& ref) {
  if (ref.object_id != layout::kPlayerId || ref.slot_id >= player.slots.size()) return nullptr;
  int32_t& item = player.slots[ref.slot_id];
  const bool matches = item == ref.item_type || (item < 1 && ref.item_type < 1);
  return matches ? &item : nullptr;
}

bool is_quick_slot_for(const proto::SlotRef& to, int32_t item) {
  return to.object_id == layout::kPlayerId && ((to.slot_id == kHealthQuickSlot && item == layout::item::kHealthPotion) ||
                                               (to.slot_id == kMagicQuickSlot && item == kMagicPotion));
}

void swap(PlayerState& player, const proto::client::InvSwap& swap) {
  int32_t* from = own_slot(player, swap.from);
  if (!from || *from < 1) return;
  if (is_quick_slot_for(swap.to, *from)) {
    *from = -1;  // the potion goes into the quick slot
    return;
  }
  if (int32_t* to = own_slot(player, swap.to); to && to != from) std::swap(*from, *to);
}

// An item out of a loot bag of the map into one of the player's own slots (the two trade places).
void take_from_bag(Visit& visit, const proto::client::InvSwap& swap) {
  int32_t* from = visit.life.bag_slot(swap.from.object_id, swap.from.slot_id);
  int32_t* to = own_slot(visit.player, swap.to);
  if (!from || !to || *from < 1 || *from != swap.from.item_type) return;
  std::swap(*from, *to);
}

void drop(PlayerState& player, const proto::client::InvDrop& drop) {
  if (int32_t* slot = own_slot(player, drop.slot)) *slot = -1;
}

}  // namespace

bool answer_inventory(Visit& visit, const proto::ClientPacket& packet, int32_t) {
  if (!visit.joined) return false;
  if (const auto* moved = std::get_if<proto::client::InvSwap>(&packet)) {
    if (moved->from.object_id == layout::kPlayerId)
      swap(visit.player, *moved);
    else
      take_from_bag(visit, *moved);
    return true;
  }
  if (const auto* dropped = std::get_if<proto::client::InvDrop>(&packet)) {
    drop(visit.player, *dropped);
    return true;
  }
  return false;
}

}  // namespace qlm::tools
