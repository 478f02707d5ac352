/*
 * Turns drags, clicks and button presses into inventory changes in two steps. drop_action decides
 * from the side-panel model and the item definitions what a release asks for and leaves the game
 * untouched; carry_out_slot_action later performs such a request on the Game. Requests carry
 * copies of PanelSlot, so they keep the item seen when the copy was made, and slots are matched by
 * owner and number instead of by address. The stat lookups near the end serve both steps: they
 * tell which slots are empty and which slot type an item has.
 */
#include "hud/slot_actions.hpp"

#include "data/definitions.hpp"
#include "hud/stat_types.hpp"
#include "session/game.hpp"

namespace qlm::app {
namespace {

using namespace slot_action;

// store_potion accepts these two item numbers and leaves any other item where it is.
constexpr int32_t kHealthPotion = 0xA22;
constexpr int32_t kMagicPotion = 0xA23;

proto::SlotRef ref(const PanelSlot& slot) { return {int32_t(slot.owner), slot.slot, slot.item}; }

// The item is left out on purpose: a dragged copy still matches its slot after the slot's contents
// have changed.
bool same_slot(const PanelSlot& a, const PanelSlot& b) { return a.owner == b.owner && a.slot == b.slot; }

const world::WorldObject* player_of(const Game& game) { return game.world ? game.world->player() : nullptr; }

// The equipment slot that takes the item, other than the item's own slot.
const PanelSlot* equipment_slot_for(const SidePanelModel& model, const PanelSlot& source, int32_t slot_type) {
  // A value of 0 marks a slot without a type. `use` passes 0 for an item without a definition or a
  // `SlotType`, so without this check such an item would match the untyped slots.
  for (const PanelSlot& slot : model.slots) {
    if (slot.kind == PanelSlotKind::Equipment && slot.value != 0 && slot.value == slot_type &&
        !same_slot(slot, source))
      return &slot;
  }
  return nullptr;
}

// Moves the item into the first empty slot of the player's inventory; false when it is full.
bool move_into_inventory(Game& game, const PanelSlot& source, int32_t now) {
  const world::WorldObject* player = player_of(game);
  if (!player) return false;
  // For a player without stats the search would also end at slot 4, as a missing stat reads as an
  // empty slot.
  const std::optional<uint8_t> slot = player->stats.empty() ? 4 : first_empty_inventory_slot(*player);
  if (!slot) return false;
  game.swap_items(now, ref(source), {int32_t(player->id), *slot, -1});
  return true;
}

// Container items are taken, inventory items are worn if a slot fits, and quick slots are drunk
// from. The branches rely on the model to tell which equipment slot has which type.
void use(Game& game, const SidePanelModel& model, const data::Definitions& definitions, const PanelSlot& slot,
         int32_t now) {
  switch (slot.kind) {
    case PanelSlotKind::Container:
      // Falls back to using the item straight from the container when there is no player or no
      // empty inventory slot.
      if (!move_into_inventory(game, slot, now)) game.use_item(now, int32_t(slot.owner), slot.slot, slot.item, definitions);
      return;
    case PanelSlotKind::Equipment:
    case PanelSlotKind::Inventory: {
      const int32_t slot_type = item_slot_type(definitions, slot.item).value_or(0);
      const PanelSlot* equipment = equipment_slot_for(model, slot, slot_type);
      // The fitting slot may already hold an item, which then changes places with this one. A worn
      // item, or one that fits no typed slot, is used where it lies.
      if (equipment && slot.kind == PanelSlotKind::Inventory)
        game.swap_items(now, ref(slot), ref(*equipment));
      else
        game.use_item(now, int32_t(slot.owner), slot.slot, slot.item, definitions);
      return;
    }
    case PanelSlotKind::QuickPotion:
      game.drink_quick_potion(now, slot.slot == kHealthPotionSlot ? 0 : 1);
      return;
  }
}

// Unlike `use`, this neither takes nor equips: a container or inventory item is used in place, and
// a worn item is ignored.
void quick_use(Game& game, const data::Definitions& definitions, const PanelSlot& slot, int32_t now) {
  if (slot.kind == PanelSlotKind::QuickPotion)
    game.drink_quick_potion(now, slot.slot == kHealthPotionSlot ? 0 : 1);
  else if (slot.kind != PanelSlotKind::Equipment)
    game.use_item(now, int32_t(slot.owner), slot.slot, slot.item, definitions);
}

// An empty container slot in the model is preferred to the ground, so with an open bag the item is
// swapped into the bag's first free slot. Only without one is a drop sent.
void drop_outside(Game& game, const SidePanelModel& model, const PanelSlot& slot, int32_t now) {
  if (slot.kind == PanelSlotKind::QuickPotion) return;
  for (const PanelSlot& container : model.slots) {
    if (container.kind == PanelSlotKind::Container && container.item < 1) {
      game.swap_items(now, ref(slot), ref(container));
      return;
    }
  }
  game.send(proto::client::InvDrop{ref(slot)});
  // The slot is emptied locally right after the send; otherwise it would go on showing the dropped
  // item until some other update.
  game.set_inventory_slot(int32_t(slot.owner), slot.slot, -1);
}

// Every check comes before the send, so a refused potion changes neither the slot nor the count.
void store_potion(Game& game, const PanelSlot& slot, int32_t now) {
  if (slot.item != kHealthPotion && slot.item != kMagicPotion) return;
  if (!game.world) return;
  world::WorldObject* player = game.world->player();
  if (!player) return;
  const bool health = slot.item == kHealthPotion;
  // The two counts are neighbouring stats: 65 for health potions and 66 for magic potions.
  const uint8_t count_stat = health ? stat::kHealthPotions : stat::kHealthPotions + 1;
  const int32_t count = player->stat_int(count_stat).value_or(0);
  // A count of 5 passes and becomes 6; a count of 6 only plays the error sound.
  if (count >= kQuickSlotCap) {
    game.sounds.push_back({"error", 1.0f, 0});
    return;
  }
  game.send(proto::client::InvSwap{now, float(player->x), float(player->y), ref(slot),
                                   {int32_t(player->id), health ? kHealthPotionSlot : kMagicPotionSlot, -1}});
  // The sent swap is mirrored locally: the source slot is emptied and the count raised.
  // stats_changed comes after the write so that it sees the new count.
  game.set_inventory_slot(int32_t(slot.owner), slot.slot, -1);
  player->stats[count_stat] = count + 1;
  game.world->stats_changed(*player);
  game.sounds.push_back({"inventory_move_item", 1.0f, 0});
}

// The panel buttons that only the game answers; false for the others.
bool press_panel_button(Game& game, const PanelAction& action, int32_t now) {
  switch (action.tag) {
    case PanelActionTag::GoToNexus:
      game.escape();
      return true;
    case PanelActionTag::EnterPortal:
      game.use_portal(int32_t(action.id));
      return true;
    case PanelActionTag::BuyFromMerchant:
      game.send(proto::client::Buy{int32_t(action.id)});
      return true;
    case PanelActionTag::AcceptInvite:
    case PanelActionTag::DeclineInvite:
      game.answer_invite(action.tag == PanelActionTag::AcceptInvite);
      return true;
    case PanelActionTag::TradeSlot:
      game.toggle_trade_slot(size_t(action.id), now);
      return true;
    case PanelActionTag::TradeAccept:
      game.send_accept_trade(now);
      return true;
    case PanelActionTag::TradeCancel:
      game.cancel_trade();
      return true;
    case PanelActionTag::SelectTab:
    case PanelActionTag::NearbyPlayer:
    case PanelActionTag::MinimapZoom:
    case PanelActionTag::None:
      return true;  // handled when pressed
    // These two are left to the caller, which learns of it from the false result.
    case PanelActionTag::OpenNpcPanel:
    case PanelActionTag::PlayerMenuChoice:
      return false;
  }
  return false;
}

}  // namespace

std::optional<int32_t> slot_item(const world::WorldObject& object, uint8_t slot) {
  const int stat_type = stat::slot_stat(slot);
  // Checked before narrowing: a stat number above 255 would wrap round to an unrelated stat.
  if (stat_type > 255) return std::nullopt;
  const std::optional<int32_t> item = object.stat_int(uint8_t(stat_type));
  if (!item || *item < 1) return std::nullopt;
  return item;
}

std::optional<int32_t> item_slot_type(const data::Definitions& definitions, int32_t item) {
  // Definitions are keyed by 16 bits. Without the range check 0x10A22 would be cut to 0xA22 and
  // find another item's definition.
  if (item < 0 || item > 0xFFFF) return std::nullopt;
  const data::ObjectDef* def = definitions.object(uint16_t(item));
  if (!def) return std::nullopt;
  return def->element.child_int("SlotType", 0);
}

std::optional<uint8_t> first_empty_inventory_slot(const world::WorldObject& player) {
  const bool backpack = player.stat_int(stat::kHasBackpack).value_or(0) != 0;
  // The last slot is inclusive, and a missing backpack stat counts as no backpack.
  const uint8_t last = backpack ? 19 : 11;
  for (uint8_t slot = 4; slot <= last; ++slot)
    if (!slot_item(player, slot)) return slot;
  return std::nullopt;
}

// The result points into model.slots and lasts only as long as that vector is left unchanged.
const PanelSlot* slot_at(const SidePanelModel& model, double x, double y) {
  for (const PanelSlot& slot : model.slots)
    if (rect_contains(slot.rect, x, y)) return &slot;
  return nullptr;
}

std::optional<SlotAction> drop_action(const SidePanelModel& model, const data::Definitions& definitions,
                                      const PanelSlot& source, double x, double y, ReleaseArea area) {
  // A window takes the release: the item stays where it was, never on the ground.
  if (area == ReleaseArea::Window) return std::nullopt;
  const PanelSlot* target = slot_at(model, x, y);
  if (!target) {
    // Outside the slots the source decides: a container item can only be taken over the panel, an
    // inventory or equipment item can only be dropped on the world, and a quick slot can do
    // neither.
    const bool from_container = source.kind == PanelSlotKind::Container;
    if (area == ReleaseArea::SidePanel) {
      if (from_container) return TakeFromContainer{source};
      return std::nullopt;
    }
    if (from_container || source.kind == PanelSlotKind::QuickPotion) return std::nullopt;
    return DropOutside{source};
  }
  if (same_slot(*target, source)) return std::nullopt;
  if (target->kind == PanelSlotKind::QuickPotion) {
    // A quick slot takes only the item it shows, so a health potion released on the magic slot is
    // refused.
    if (source.kind != PanelSlotKind::QuickPotion && source.item == target->item) return StorePotion{source};
    return std::nullopt;
  }
  if (source.kind == PanelSlotKind::QuickPotion) return std::nullopt;
  if (target->kind == PanelSlotKind::Equipment && target->value != 0) {
    // An item without a definition has no slot type, and an empty optional differs from any
    // number, so a typed slot refuses it.
    if (item_slot_type(definitions, source.item) != target->value) return std::nullopt;
  }
  // A move is a swap, so the target's item must also fit the equipment slot it would land in. A
  // sword dragged from a slot of type 1 onto a potion of type 0 is refused.
  if (target->item >= 1 && source.kind == PanelSlotKind::Equipment && source.value != 0) {
    if (item_slot_type(definitions, target->item) != source.value) return std::nullopt;
  }
  return MoveSlot{source, *target};
}

bool carry_out_slot_action(Game& game, const SidePanelModel& model, const data::Definitions& definitions,
                           const SlotAction& action, int32_t now) {
  if (const auto* move = std::get_if<MoveSlot>(&action)) {
    game.swap_items(now, ref(move->source), ref(move->target));
  } else if (const auto* used = std::get_if<Use>(&action)) {
    use(game, model, definitions, used->slot, now);
  } else if (const auto* quick = std::get_if<QuickUse>(&action)) {
    quick_use(game, definitions, quick->slot, now);
  } else if (const auto* dropped = std::get_if<DropOutside>(&action)) {
    drop_outside(game, model, dropped->slot, now);
  } else if (const auto* taken = std::get_if<TakeFromContainer>(&action)) {
    // With a full inventory nothing moves, yet the request still counts as carried out.
    move_into_inventory(game, taken->slot, now);
  } else if (const auto* stored = std::get_if<StorePotion>(&action)) {
    store_potion(game, stored->slot, now);
  } else {
    // Panel is the one alternative left here. A new alternative in SlotAction needs its own branch
    // above, or std::get throws.
    return press_panel_button(game, std::get<Panel>(action).action, now);
  }
  return true;
}

}  // namespace qlm::app
