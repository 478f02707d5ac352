/*
 * Picks the one thing to show at the pointer, then draws it. The candidates are asked in a fixed
 * order, and the first that answers wins: a dragged item, a nearby player in the side panel, the
 * minimap's markers, the merchant's item, the slots. The choice travels to the drawing as a
 * variant. A player card in it holds a plain pointer to an object of the world, so it must be
 * drawn before that object can go away.
 */
#include "hud/pointer_overlay.hpp"

#include <fmt/format.h>

#include "gfx/redraw.hpp"
#include "hud/player_card.hpp"
#include "hud/quest_board.hpp"
#include "hud/tooltip.hpp"
#include "hud/tooltip_draw.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

// The pointer test of the overlays is made in 32-bit floating point, as the rectangles are.
bool holds_pointer(const UiRect& rect, const PointerOverlayInput& in) {
  return rect_contains(rect, static_cast<float>(in.pointer_x), static_cast<float>(in.pointer_y));
}

// Also null without a world, so the callers need a single check.
const world::WorldObject* object_of(const PointerOverlayInput& in, uint32_t id) {
  return in.world ? in.world->find(id) : nullptr;
}

std::optional<PointerOverlay> nearby_player_card(const PointerOverlayInput& in) {
  for (const PanelHitRegion& region : in.model->regions) {
    if (region.action.tag != PanelActionTag::NearbyPlayer || !holds_pointer(region.rect, in)) continue;
    if (const world::WorldObject* player = object_of(in, static_cast<uint32_t>(region.action.id)))
      return overlay::PlayerCard{player};
    return std::nullopt;  // a player who has just left: the markers may still show something
  }
  return std::nullopt;
}

// One marker whose player is in the world gives that player's card. Several markers give a list,
// and so does a single one whose player is not found: its name comes from the marker itself, which
// needs no object.
std::optional<PointerOverlay> minimap_players(const PointerOverlayInput& in) {
  const std::vector<const MinimapMarker*> near = markers_near(in.model->markers, in.pointer_x, in.pointer_y, in.s);
  if (near.empty()) return std::nullopt;
  if (near.size() == 1) {
    if (const world::WorldObject* player = object_of(in, near.front()->id)) return overlay::PlayerCard{player};
  }
  overlay::PlayerList list;
  for (const MinimapMarker* marker : near) list.names.push_back(marker->name);
  return list;
}

std::optional<PointerOverlay> slot_overlay(const PointerOverlayInput& in) {
  for (const PanelSlot& slot : in.model->slots) {
    if (!holds_pointer(slot.rect, in)) continue;
    // Items are numbered from 1, so anything lower is an empty slot.
    if (slot.item >= 1) return overlay::ItemTooltip{slot.item, static_cast<uint8_t>(slot.kind)};
    // Only an equipment slot's value is read as a slot type; any other kind reads "Empty item
    // Slot".
    const std::string_view name =
        slot.kind == PanelSlotKind::Equipment ? slot_type_name(static_cast<uint32_t>(slot.value)) : "item";
    return overlay::EmptySlot{fmt::format("Empty {} Slot", name)};
  }
  return std::nullopt;
}

// The heading and the closing hint frame the names, so two players make four lines.
std::vector<TooltipLine> player_list_lines(const std::vector<std::string>& names) {
  std::vector<TooltipLine> lines{{"Players", 12, 0xB3A9CC, 1}};
  for (const std::string& name : names) lines.push_back({name, 14, 0xFFFF00, 1});
  lines.push_back({"Click for options", 11, 0x7A7096, 0});
  return lines;
}

}  // namespace

PointerOverlay choose_pointer_overlay(const PointerOverlayInput& in) {
  // The pointer may be null, and what it points to may be empty; both mean no drag. Testing this
  // before the model lets a dragged item show without one, and keeps tooltips away during a drag.
  if (in.dragged && *in.dragged) {
    const int32_t item = (*in.dragged)->item;
    if (item < 1) return overlay::None{};  // a drag always carries an item
    return overlay::DraggedItem{item};
  }
  if (!in.model) return overlay::None{};
  if (auto card = nearby_player_card(in)) return *card;
  if (auto players = minimap_players(in)) return *players;
  // The merchant's item is tested before the slots, so it wins where the two overlap.
  if (const auto& merchant = in.model->merchant_item; merchant && merchant->item >= 1 && holds_pointer(merchant->rect, in))
    return overlay::ItemTooltip{merchant->item, slot_kind::kTrade};
  if (auto slot = slot_overlay(in)) return *slot;
  return overlay::None{};
}

void draw_pointer_overlay(UiCtx& ui, const FrameLayout& layout, const PointerOverlay& overlay,
                          const PointerOverlayInput& in) {
  const float px = static_cast<float>(in.pointer_x), py = static_cast<float>(in.pointer_y);
  // An overlay of None matches no branch below, so nothing is drawn for it.
  std::visit(
      [&](const auto& chosen) {
        using T = std::decay_t<decltype(chosen)>;
        if constexpr (std::is_same_v<T, overlay::DraggedItem>) {
          // An item number without a definition type draws no icon.
          if (const std::optional<uint16_t> type = item_definition_type(chosen.item))
            draw_item_icon(ui, *type, 80, px, py, in.s);
        } else if constexpr (std::is_same_v<T, overlay::PlayerCard>) {
          // The player is used without a null check: both places that build a card do so only
          // after finding the object.
          draw_player_card(ui, layout.width, layout.height, in.s, *chosen.player, in.pointer_x, in.pointer_y);
        } else if constexpr (std::is_same_v<T, overlay::PlayerList>) {
          draw_tooltip(ui, layout, player_list_lines(chosen.names), std::nullopt, std::nullopt, in.pointer_x,
                       in.pointer_y);
        } else if constexpr (std::is_same_v<T, overlay::ItemTooltip>) {
          // Null without a world; the tooltip is then drawn with no player to go by.
          const world::WorldObject* player = in.world ? in.world->player() : nullptr;
          draw_item_tooltip(ui, layout, chosen.item, player, chosen.slot_kind, in.pointer_x, in.pointer_y);
        } else if constexpr (std::is_same_v<T, overlay::EmptySlot>) {
          const TooltipLine line = TooltipLine::grey(chosen.text);
          // The span only refers to the local line, which lives until the call returns.
          draw_tooltip(ui, layout, std::span(&line, 1), std::nullopt, std::nullopt, in.pointer_x, in.pointer_y);
        }
      },
      overlay);
}

}  // namespace qlm::app
