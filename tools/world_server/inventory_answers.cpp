// The server's side of the player's items: swaps between the player's slots and the slots of a
// loot bag within reach, potions stored in the quick slots, drops (into a new bag at the
// player's feet) and items used, the quick potions and the ability among them. Each action is
// carried out or refused as a whole and answered by an ItemResult; the next tick carries the
// player's and the bags' slots, so the client shows what the server holds either way.

#include <cmath>
#include <optional>

#include "world_server/world_visit.hpp"

namespace qlm::tools {
namespace {

namespace client = proto::client;
using layout::kPlayerId;

constexpr int32_t kCarriedOut = 0, kRefused = 1;
// A bag's slots can be reached from this far (the client offers a bag from within one square).
constexpr float kBagReach = 1.5f;
constexpr uint8_t kAbilitySlot = 1;

// A slot that a reference names and that holds the item it says.
struct Slot {
  int32_t* item = nullptr;
  int32_t bag_id = 0;  // 0 for the player's own
};

std::optional<Slot> slot_of(Visit& visit, const proto::SlotRef& ref) {
  int32_t* item = nullptr;
  if (ref.object_id == kPlayerId) {
    if (ref.slot_id < visit.player.slots.size()) item = &visit.player.slots[ref.slot_id];
  } else if (LootBag* bag = visit.life.bag(ref.object_id); bag && ref.slot_id < bag->items.size()) {
    item = &bag->items[ref.slot_id];
  }
  if (!item || !(*item == ref.item_type || (*item < 1 && ref.item_type < 1))) return std::nullopt;
  return Slot{item, ref.object_id == kPlayerId ? 0 : ref.object_id};
}

bool within_reach(Visit& visit, int32_t bag_id, float x, float y) {
  const LootBag* bag = visit.life.bag(bag_id);
  return bag && std::hypot(bag->x - x, bag->y - y) < kBagReach;
}

// The count of the quick slot that a reference names, when the item is that slot's potion.
int32_t* quick_slot_count(PlayerState& player, const proto::SlotRef& ref, int32_t item) {
  if (ref.object_id != kPlayerId) return nullptr;
  if (ref.slot_id == kHealthQuickSlot && item == layout::item::kHealthPotion) return &player.health_potions;
  if (ref.slot_id == kMagicQuickSlot && item == layout::item::kMagicPotion) return &player.magic_potions;
  return nullptr;
}

bool is_quick_slot(const proto::SlotRef& ref) {
  return ref.object_id == kPlayerId && (ref.slot_id == kHealthQuickSlot || ref.slot_id == kMagicQuickSlot);
}

// An item emptied out of a bag may leave the bag empty, and the bag then leaves the map.
void emptied(Visit& visit, const Slot& slot) {
  if (slot.bag_id != 0) visit.life.clear_if_empty(slot.bag_id, visit.outbox);
}

bool swap(Visit& visit, const client::InvSwap& swap) {
  const std::optional<Slot> from = slot_of(visit, swap.from);
  if (!from || *from->item < 1) return false;
  if (from->bag_id != 0 && !within_reach(visit, from->bag_id, swap.x, swap.y)) return false;
  if (is_quick_slot(swap.to)) {
    int32_t* count = quick_slot_count(visit.player, swap.to, *from->item);
    if (!count || *count >= kQuickSlotCapacity) return false;
    ++*count;
    *from->item = -1;
    emptied(visit, *from);
    return true;
  }
  const std::optional<Slot> to = slot_of(visit, swap.to);
  if (!to || to->item == from->item || (from->bag_id != 0 && to->bag_id != 0)) return false;
  if (to->bag_id != 0 && !within_reach(visit, to->bag_id, swap.x, swap.y)) return false;
  std::swap(*from->item, *to->item);
  emptied(visit, *from);
  return true;
}

bool drop(Visit& visit, const client::InvDrop& drop) {
  const std::optional<Slot> slot = slot_of(visit, drop.slot);
  if (!slot || slot->bag_id != 0 || *slot->item < 1) return false;
  visit.life.drop_bag(visit.player.x, visit.player.y, *slot->item, visit.outbox);
  *slot->item = -1;
  return true;
}

// The ability's magic; a use the player cannot pay for is refused.
bool use_ability(PlayerState& player, int32_t item) {
  const ItemRule* rule = item_rule(item);
  const int32_t cost = rule ? rule->magic_cost : 0;
  if (player.mp < cost) return false;
  player.mp -= cost;
  return true;
}

bool use(Visit& visit, const client::UseItem& use) {
  if (visit.player.dead) return false;
  if (is_quick_slot(use.slot)) {
    int32_t* count = quick_slot_count(visit.player, use.slot, use.slot.item_type);
    if (!count || *count < 1) return false;
    --*count;
    return visit.player.take_effect(use.slot.item_type);
  }
  const std::optional<Slot> slot = slot_of(visit, use.slot);
  if (!slot || *slot->item < 1) return false;
  if (slot->bag_id == 0 && use.slot.slot_id == kAbilitySlot) return use_ability(visit.player, *slot->item);
  if (slot->bag_id != 0 && !within_reach(visit, slot->bag_id, visit.player.x, visit.player.y)) return false;
  if (!visit.player.take_effect(*slot->item)) return false;
  *slot->item = -1;
  emptied(visit, *slot);
  return true;
}

void answer(Visit& visit, bool carried_out) {
  visit.send(proto::server::ItemResult{carried_out ? kCarriedOut : kRefused});
}

}  // namespace

bool answer_inventory(Visit& visit, const proto::ClientPacket& packet, int32_t) {
  if (!visit.joined) return false;
  if (const auto* moved = std::get_if<client::InvSwap>(&packet)) {
    answer(visit, swap(visit, *moved));
  } else if (const auto* dropped = std::get_if<client::InvDrop>(&packet)) {
    answer(visit, drop(visit, *dropped));
  } else if (const auto* used = std::get_if<client::UseItem>(&packet)) {
    // The ability is no item action of the inventory: it gets no answer, only its cost.
    const bool ability = used->slot.object_id == kPlayerId && used->slot.slot_id == kAbilitySlot && used->use_type == 1;
    const bool carried_out = use(visit, *used);
    if (!ability) answer(visit, carried_out);
  } else {
    return false;
  }
  return true;
}

}  // namespace qlm::tools
