/*
 * Turns the world, the definitions, the frame's layout and a little game state into a fresh
 * `SidePanelModel`. `build_side_panel_model` lays out the fixed parts first, works out the minimap
 * view, and then sweeps the world's objects once for markers and the nearest interaction. That
 * interaction decides what the bottom card holds; the trade window and the player menu follow if
 * they are open. The helpers append to the same model, and `hit_test` takes the first region that
 * matches, so the order of these calls decides which of two overlapping regions gets a click.
 * Nothing is kept between calls.
 */
#include "hud/side_panel_model.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "data/definitions.hpp"
#include "hud/interaction.hpp"
#include "hud/npc_panel.hpp"
#include "hud/stat_types.hpp"
#include "hud/type_lookup.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

// A stat that is absent or holds text reads as -1, which is how a slot says it is empty.
int32_t item_stat(const world::WorldObject& object, uint8_t stat) {
  return object.stat_int(stat).value_or(-1);
}

// Design pixels of the panel to window pixels.
struct PanelScale {
  float panel_x, ui;
  // `panel_x` is already in window pixels, so only the design offset is scaled: with `panel_x`
  // 1200 and `ui` 2, a design x of 14 lands at 1228.
  UiRect operator()(float x, float y, float w, float h) const {
    return {panel_x + x * ui, y * ui, w * ui, h * ui};
  }
};

// A container's id without its trailing number: "Chest 2" is a "Chest".
std::string container_title(std::string_view id) {
  while (!id.empty() && id.back() >= '0' && id.back() <= '9') id.remove_suffix(1);
  // Runs after the digits are gone, since the space stands in front of them: "Chest 2" becomes
  // "Chest " and then "Chest". An id made only of digits ends up empty.
  while (!id.empty() && (id.back() == ' ' || id.back() == '\t' || id.back() == '\n' || id.back() == '\r'))
    id.remove_suffix(1);
  return std::string(id);
}

// `found` must carry a definition, which is dereferenced before the kind is looked at. A portal
// prefers its own name over the definition's, and a merchant is titled by what it sells when that
// item is known.
std::string interaction_title(const Interaction& found, const data::Definitions& definitions) {
  const data::ObjectDef& def = *found.definition;
  switch (found.kind) {
    case InteractionKind::Container:
      return container_title(def.id);
    case InteractionKind::Portal:
      return std::string(found.object->name().value_or(def.display_id));
    case InteractionKind::Merchant:
      // The range is checked before the narrowing cast. Without it -1, for no merchandise, would
      // become type 0xFFFF, and 0x10A01 would be looked up as 0x0A01.
      if (found.first >= 1 && found.first <= 0xFFFF) {
        if (const data::ObjectDef* item = definitions.object(static_cast<uint16_t>(found.first)))
          return item->display_id;
      }
      return def.display_id;
    default:
      return def.display_id;
  }
}

// One pass over the objects for the minimap's player markers and the nearest interaction (a tie
// keeps the one met first). The interaction's cheap position test comes before its lookups; the
// markers' type test, through the pass's small table, before the minimap point is worked out.
std::optional<Interaction> sweep_objects(SidePanelModel& model, const world::World& world,
                                         const data::Definitions& definitions,
                                         const world::WorldObject& player, const MinimapView& view) {
  std::optional<Interaction> best;
  const UiRect box{view.x, view.y, view.w, view.h};
  TypeLookup definition_of(definitions);
  for (const auto& [id, object] : world.objects) {
    // Only an object strictly closer than one unit offers anything.
    if (std::abs(object.x - player.x) < 1 && std::abs(object.y - player.y) < 1) {
      const Interaction found = find_interaction(definitions, player, object);
      if (found.kind != InteractionKind::None && (!best || found.distance < best->distance)) best = found;
    }
    // Skips the player for the markers only; the interaction test above has already run for this
    // object.
    if (id == player.id) continue;
    const data::ObjectDef* def = definition_of(object.type);
    if (!def || !def->player) continue;
    const MinimapPoint p = minimap_point(view, object.x, object.y);
    if (rect_contains(box, p.x, p.y)) model.markers.push_back({object.shared_name(), id, p.x, p.y});
  }
  return best;
}

// The top of nearby row k in design pixels.
float nearby_row_top(size_t k) { return 608 + 14.5f * static_cast<float>(k); }

void push(SidePanelModel& model, PanelActionTag tag, UiRect rect, uint8_t byte = 0, int32_t step = 0,
          uint64_t id = 0) {
  model.regions.push_back({PanelAction{tag, byte, step, id}, rect});
}

// The card has one content at a time: an interaction wins over a pending invitation, and that wins
// over the nearby players. The early returns keep the regions of the losing contents out of the
// list, so they can't be clicked.
void add_card(SidePanelModel& model, const world::World& world, const data::Definitions& definitions,
              const world::WorldObject& player, const std::optional<Interaction>& found,
              const PanelGameState& game, const PanelScale& at, size_t shown_rows) {
  if (found) {
    const uint32_t id = found->object->id;
    // The kind is carried over by its number, so `InteractionKind` and `PanelInteractionKind` must
    // number their shared kinds alike.
    model.interaction = PanelInteraction{interaction_title(*found, definitions),
                                         static_cast<PanelInteractionKind>(found->kind),
                                         found->npc_kind,
                                         found->first,
                                         found->price,
                                         found->currency,
                                         found->rank_needed,
                                         id};
    switch (found->kind) {
      case InteractionKind::Container:
        if (const world::WorldObject* container = world.find(id)) {
          for (uint8_t i = 0; i < 8; ++i) {
            // Two rows of four, 44 design pixels apart: slot 5 is column 1 of row 1, at (58, 656).
            // The owner is the container, not the player.
            model.slots.push_back({PanelSlotKind::Container, 0, 0, id,
                                   item_stat(*container, stat::kEquipment + i),
                                   at(14 + 44.0f * (i % 4), 612 + 44.0f * (i / 4), 40, 40), i});
          }
        }
        break;
      case InteractionKind::Portal:
        push(model, PanelActionTag::EnterPortal, at(40, 624, 120, 34), 0, 0, id);
        break;
      case InteractionKind::Merchant:
        push(model, PanelActionTag::BuyFromMerchant, at(16, 656, 168, 32), 0, 0, id);
        model.merchant_item = MerchantItemBox{at(76, 610, 48, 44), found->first};
        break;
      case InteractionKind::Npc:
        // The region exists only when the header offers a button, so an NPC whose rank is not
        // reached shows its card with nothing to click.
        if (npc_panel_header(static_cast<NpcKind>(found->npc_kind), player, found->first).button)
          push(model, PanelActionTag::OpenNpcPanel, at(16, 650, 168, 34), found->npc_kind);
        break;
      case InteractionKind::None:
        break;
    }
    return;
  }
  if (game.invitation) {
    push(model, PanelActionTag::AcceptInvite, at(16, 656, 82, 30));
    push(model, PanelActionTag::DeclineInvite, at(102, 656, 82, 30));
    return;
  }
  // Only the rows that can show get a name and a region: the first ones in the list's order (locked
  // players first, then the nearest, ties in the walk's order), picked without sorting the crowd.
  const std::span<const NearbyCandidate> nearby = game.nearby;
  // Distances in the total order of doubles, through an integer key.
  const auto key = [](double d) {
    const auto bits = std::bit_cast<int64_t>(d);
    return bits < 0 ? bits ^ INT64_MAX : bits;
  };
  const auto before = [&](size_t a, size_t b) {
    const NearbyCandidate &x = nearby[a], &y = nearby[b];
    if (x.locked != y.locked) return x.locked;
    if (key(x.distance) != key(y.distance)) return key(x.distance) < key(y.distance);
    // The index settles ties, so no two candidates compare equal and the result is the same as
    // that of a stable sort.
    return a < b;
  };
  // One pass keeps the rows found so far in order: most candidates come after the last of them,
  // which one comparison tells.
  std::vector<size_t> first_rows;
  // The extra place is for the row that is inserted before the last one is dropped.
  first_rows.reserve(std::min(nearby.size(), shown_rows) + 1);
  // With no rows to show the loop must not run, because `back()` would be called on an empty list.
  for (size_t i = 0; i < nearby.size() && shown_rows != 0; ++i) {
    if (first_rows.size() == shown_rows && !before(i, first_rows.back())) continue;
    // With two rows shown and distances 3, 1, 2, the list goes from [0] to [1, 0], then to [1, 2,
    // 0], and is cut to [1, 2].
    first_rows.insert(std::upper_bound(first_rows.begin(), first_rows.end(), i, before), i);
    if (first_rows.size() > shown_rows) first_rows.pop_back();
  }
  for (size_t k = 0; k < first_rows.size(); ++k) {
    const NearbyCandidate& row = nearby[first_rows[k]];
    const world::WorldObject& other = *row.object;
    // A row and its region are added together, so row k of `nearby` belongs to the k-th region
    // added here. A missing name becomes empty and a missing level 0.
    model.nearby.push_back({std::string(other.name().value_or("")), other.id,
                            other.stat_int(stat::kLevel).value_or(0), row.locked});
    push(model, PanelActionTag::NearbyPlayer, at(12, nearby_row_top(k), 176, 14), 0, 0, other.id);
  }
}

// Centred in the space left of the panel, not in the whole window: with `panel_x` 800, height 700
// and `ui` 1 its corner is (180, 205).
void add_trade_window(SidePanelModel& model, const FrameLayout& layout, size_t offer_slots) {
  const float ui = layout.ui;
  const float x = (layout.panel_x - 440 * ui) / 2, y = (layout.height - 290 * ui) / 2;
  model.trade_window = UiRect{x, y, 440 * ui, 290 * ui};
  // The window has room for three rows of four, so an offer of 15 slots still gets 12 regions. The
  // slot's index travels in the action's `id`.
  for (size_t i = 0; i < std::min<size_t>(offer_slots, 12); ++i) {
    const auto col = static_cast<float>(i % 4), row = static_cast<float>(i / 4);
    push(model, PanelActionTag::TradeSlot,
         {x + (20 + 46 * col) * ui, y + (70 + 46 * row) * ui, 42 * ui, 42 * ui}, 0, 0, i);
  }
  const float button_y = y + 290 * ui - 52 * ui;
  // In design pixels Cancel spans 188 to 298 and Accept 310 to 420 of the window's 440, leaving a
  // gap of 12 between them.
  push(model, PanelActionTag::TradeCancel, {x + 440 * ui - 252 * ui, button_y, 110 * ui, 36 * ui});
  push(model, PanelActionTag::TradeAccept, {x + 440 * ui - 130 * ui, button_y, 110 * ui, 36 * ui});
}

void add_player_menu(SidePanelModel& model, const FrameLayout& layout, const world::WorldObject& player,
                     const world::WorldObject& target, const PanelGameState& game) {
  const float ui = layout.ui;
  const std::vector<PlayerMenuAction> entries =
      player_menu_entries(player, target, game.menu_target_locked, game.menu_target_ignored);
  // The height follows the number of entries: seven give 34 + 28 × 7 = 230 design pixels.
  const float w = 160 * ui, h = 34 * ui + 28 * ui * static_cast<float>(entries.size());
  // The lower bound is applied last, so a window smaller than the menu pins it to 4 and keeps its
  // top left corner visible. Asked for at 990 in a window 1000 wide with `ui` 1, it moves to 836.
  const float x = std::max(std::min(game.player_menu.x, layout.width - w - 4), 4.0f);
  const float y = std::max(std::min(game.player_menu.y, layout.height - h - 4), 4.0f);
  model.player_menu = UiRect{x, y, w, h};
  for (size_t k = 0; k < entries.size(); ++k) {
    push(model, PanelActionTag::PlayerMenuChoice,
         {x + 6 * ui, y + 30 * ui + 28 * ui * static_cast<float>(k), 148 * ui, 26 * ui},
         static_cast<uint8_t>(entries[k]), 0, target.id);
  }
}

}  // namespace

size_t nearby_rows_shown(const FrameLayout& layout) {
  // Row k shows while its top, (608 + 14.5 k) ui, lies above `below`.
  const double below = layout.height + 4 * ui_text_px(11.5f, layout.ui);
  // Rounding up counts the tops strictly above the limit. At height 700 and `ui` 1, with a text
  // size of 12, that is (748 - 608) / 14.5 = 9.66, so ten rows.
  const double rows = std::ceil((below / layout.ui - nearby_row_top(0)) / 14.5);
  // A limit above the first row, or a NaN, gives no rows. The cap comes before the cast because
  // converting a double too large for `size_t` is undefined.
  return rows > 0 ? static_cast<size_t>(std::min(rows, 1e6)) : 0;
}

bool rect_contains(const UiRect& rect, double x, double y) {
  // The far edges are excluded, so a point on the border of two touching regions belongs to one of
  // them. The sums are done in double to avoid rounding the edge to a float.
  return rect.x <= x && x < double{rect.x} + rect.w && rect.y <= y && y < double{rect.y} + rect.h;
}

PanelAction hit_test(std::span<const PanelHitRegion> regions, double x, double y) {
  // Where the trade window and the player menu overlap, the trade window's region answers, because
  // it was added earlier.
  for (const PanelHitRegion& region : regions)
    if (rect_contains(region.rect, x, y)) return region.action;
  return {};
}

std::vector<PlayerMenuAction> player_menu_entries(const world::WorldObject& player,
                                                  const world::WorldObject& target, bool target_locked,
                                                  bool target_ignored) {
  std::vector<PlayerMenuAction> entries{PlayerMenuAction::Teleport};
  // A player without a guild rank counts as rank 0. The invitation also needs a target whose guild
  // name is missing or empty, so the menu has six or seven entries.
  const bool officer = player.stat_int(stat::kGuildRank).value_or(0) >= 20;
  if (officer && target.stat_str(stat::kGuildName).value_or("").empty())
    entries.push_back(PlayerMenuAction::GuildInvite);
  entries.push_back(target_locked ? PlayerMenuAction::Unlock : PlayerMenuAction::Lock);
  entries.push_back(PlayerMenuAction::Whisper);
  entries.push_back(PlayerMenuAction::Trade);
  entries.push_back(PlayerMenuAction::Party);
  entries.push_back(target_ignored ? PlayerMenuAction::Unignore : PlayerMenuAction::Ignore);
  return entries;
}

SidePanelModel build_side_panel_model(const world::World& world, const data::Definitions& definitions,
                                      const FrameLayout& layout, const PanelGameState& game) {
  SidePanelModel model;
  const world::WorldObject* player = world.player();
  if (!player) return model;
  const uint32_t player_id = player->id;
  const PanelScale at{layout.panel_x, layout.ui};

  const data::ObjectDef* class_def = definitions.object(player->type);
  // A player type without a definition is passed on as null, and slots beyond the end of the
  // parsed list get type 0.
  const std::vector<int32_t> slot_types = parse_slot_types(class_def ? &class_def->element : nullptr);
  for (uint8_t i = 0; i < 4; ++i) {
    model.slots.push_back({PanelSlotKind::Equipment, 0, i < slot_types.size() ? slot_types[i] : 0, player_id,
                           item_stat(*player, stat::kEquipment + i), at(14 + 44.0f * i, 307, 40, 40), i});
  }

  model.has_backpack = player->stat_int(stat::kHasBackpack).value_or(0) != 0;
  // The backpack tab counts only while there is a backpack; otherwise the page falls back to slots
  // 4 to 11, whatever tab the game remembers.
  const uint8_t first = model.has_backpack && game.inventory_tab == 1 ? 12 : 4;
  for (uint8_t i = 0; i < 8; ++i) {
    const uint8_t n = first + i;
    // Inventory and backpack items lie in two separate stat ranges, so the slot number is rebased:
    // 4 reads the first inventory stat, 12 the first backpack stat and 19 the eighth.
    const uint8_t stat_type = n < 12 ? stat::kInventory + (n - 4) : stat::kBackpack + (n - 12);
    model.slots.push_back({PanelSlotKind::Inventory, static_cast<uint8_t>(i + 1), 0, player_id,
                           item_stat(*player, stat_type),
                           at(14 + 44.0f * (i % 4), 381 + 44.0f * (i / 4), 40, 40), n});
  }
  if (model.has_backpack) {
    push(model, PanelActionTag::SelectTab, at(14, 355, 84, 20), 0);
    push(model, PanelActionTag::SelectTab, at(102, 355, 84, 20), 1);
  }
  for (size_t r = 0; r < kQuickPotions.size(); ++r) {
    const QuickPotion& potion = kQuickPotions[r];
    // The item is filled in even when the count is 0, so here an empty stock shows in `value`, not
    // as item -1.
    model.slots.push_back({PanelSlotKind::QuickPotion, 0, player->stat_int(potion.count_stat).value_or(0),
                           player_id, potion.item_type, at(14 + 44.0f * static_cast<float>(r), 538, 40, 40),
                           potion.slot_id});
  }
  push(model, PanelActionTag::GoToNexus, at(106, 544, 82, 28));

  const MinimapView view = minimap_view(layout.ui, layout.panel_x, world.width, world.height, player->x,
                                        player->y, game.minimap_zoom);
  model.minimap = view;
  push(model, PanelActionTag::MinimapZoom, at(171, 11, 18, 18), 0, -1);
  push(model, PanelActionTag::MinimapZoom, at(171, 31, 18, 18), 0, 1);

  // Needs the finished view to place the markers, and must come before the card, which is built
  // from what it finds.
  const std::optional<Interaction> found = sweep_objects(model, world, definitions, *player, view);
  add_card(model, world, definitions, *player, found, game, at, nearby_rows_shown(layout));
  // The test is for a trade being open, not for its size: an offer of 0 slots still gets the
  // window and its two buttons.
  if (game.trade_offer_slots) add_trade_window(model, layout, *game.trade_offer_slots);
  if (game.player_menu.open) {
    // The menu's target is looked up afresh by id, so a target that has left the world gets no
    // menu even though the state still says open.
    if (const world::WorldObject* target = world.find(game.player_menu.target))
      add_player_menu(model, layout, *player, *target, game);
  }
  return model;
}

}  // namespace qlm::app
