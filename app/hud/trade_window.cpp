/*
 * Draws both sides of a trade from the session's item and offer lists, and works out the status
 * lines and the look of the Accept button. The drawing keeps no state of its own: the texts,
 * colours and countdown are worked out again from the session on every call. The panel goes down
 * first, then the two columns slot by slot, then the buttons at the rectangles held by the
 * side-panel model. A slot reports the item under the pointer back to the window, which draws that
 * item's tooltip last so that it lies on top.
 */
#include "hud/trade_window.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "gfx/redraw.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "hud/item_colors.hpp"
#include "hud/side_panel_model.hpp"
#include "hud/tooltip.hpp"
#include "hud/tooltip_draw.hpp"
#include "session/game.hpp"
#include "view/frame_layout.hpp"

namespace qlm::app {
namespace {

constexpr size_t kShownSlots = 12;  // four columns, three rows
constexpr uint32_t kEmptyRim = 0x2C2244;

struct Column {
  float x = 0;  // design pixels from the window's left
  bool own = false;
  std::string_view heading;
  // Both lists are borrowed from the trade session, so a column must not outlive the session.
  const std::vector<proto::TradeItem>* items = nullptr;
  const std::vector<bool>* offer = nullptr;
  TradeStatus status;
};

// One slot; the item type under the pointer, when it holds one.
std::optional<int32_t> draw_trade_slot(UiCtx& ui, const UiRect& rect, const proto::TradeItem& item,
                                       bool offered, bool own, float s, float px, float py) {
  const bool hovered = rect_contains(rect, px, py);
  const bool has_item = item.item_type >= 1;
  const bool clickable = own && item.tradeable && has_item;
  // A type too large for 16 bits gives no definition type, so 0x10B10 gets neither the icon nor
  // the colour of 0x0B10.
  const std::optional<uint16_t> type = has_item ? item_definition_type(item.item_type) : std::nullopt;
  const std::optional<uint32_t> name_colour = type ? item_name_color(ui.definitions, *type) : std::nullopt;

  uint32_t rim = kEmptyRim;
  float alpha = 1;
  std::optional<uint32_t> tint;
  // Offered is tested first, so green replaces the item's own name colour.
  if (offered) {
    rim = kTradeGreen, alpha = 0.85f, tint = kTradeGreen;
  } else if (has_item && name_colour) {
    rim = *name_colour, alpha = 0.85f, tint = *name_colour;
  }
  render::Renderer& r = ui.renderer;
  draw_rounded_rect(r, rect, 5 * s, rim, alpha, scaled(rim, 0.75f), alpha);
  // The rim is what the smaller inner rectangle leaves uncovered. It stays at least one pixel wide
  // when the scale drops below 1, and the inner radius is held at zero or more.
  const float k = std::max(s, 1.0f);
  const bool lit = hovered && clickable;
  draw_rounded_rect(r, {rect.x + k, rect.y + k, rect.w - 2 * k, rect.h - 2 * k}, std::max(5 * s - k, 0.0f),
                    lit ? 0x443B59 : 0x2A2042, 1, lit ? 0x352F43 : 0x1A1329, 1);
  if (tint) {
    // Slots are square, so the width also serves for heights: the tint starts at 0.45 of the slot
    // and ends one scaled pixel above its bottom edge.
    draw_rounded_rect(r, {rect.x + s, rect.y + 0.45f * rect.w, rect.w - 2 * s, 0.55f * rect.w - s}, 5 * s, *tint, 0,
                      *tint, 0.16f);
  }
  if (offered) draw_rounded_rect(r, {rect.x + s, rect.y + s, 40 * s, 40 * s}, 4 * s, kTradeGreen, 0.18f, kTradeGreen, 0.18f);
  if (!has_item) return std::nullopt;
  if (type) draw_item_icon(ui, *type, 80, rect.x + 21 * s, rect.y + 21 * s, s);
  // The shade is drawn after the icon so that it darkens it too. Empty slots have already returned
  // and are never shaded.
  if (!item.tradeable) draw_rounded_rect(r, rect, 5 * s, 0, 0.5f, 0, 0.5f);
  if (hovered) return item.item_type;
  return std::nullopt;
}

}  // namespace

TradeStatus own_trade_status(const TradeSession& trade) {
  // Lack of room is tested before acceptance, so its message hides "Trade accepted!" when both
  // hold.
  if (trade_room(trade).my_side_full) return {"Not enough space!", kTradeRed};
  if (trade.i_accepted) return {"Trade accepted!", kTradeGreen};
  return {"Click the items to offer", kTradeNeutral};
}

TradeStatus partner_trade_status(const TradeSession& trade) {
  if (trade_room(trade).their_side_full) return {"Not enough space!", kTradeRed};
  if (trade.partner_accepted) return {"Trade accepted!", kTradeGreen};
  return {"Choosing items…", kTradeNeutral};
}

TradeAcceptLook trade_accept_look(const TradeSession& trade, int32_t now) {
  // Acceptance comes first here, so the label stays "Accepted" even if the trade stops being
  // ready.
  if (trade.i_accepted) return {"Accepted", 1, false};
  if (trade_ready(trade, now)) return {"Accept", 0, true};
  const int32_t wait = trade_wait_ms(trade, now);
  // Rounds up to whole seconds: 2001 ms shows 3, 2000 shows 2 and 1 shows 1, so the countdown
  // never shows 0. The 64-bit sum cannot overflow for a large wait.
  if (wait > 0) return {fmt::format("Accept ({})", (int64_t{wait} + 999) / 1000), 1, false};
  // The wait is over but the trade is still not ready, for example because one side has no room.
  return {"Accept", 1, false};
}

void draw_trade_window(UiCtx& ui, const FrameLayout& layout, const TradeSession& trade, const SidePanelModel& model,
                       const world::WorldObject* player, double pointer_x, double pointer_y, int32_t now) {
  if (!model.trade_window) return;
  const UiRect& window = *model.trade_window;
  const float s = layout.ui;
  const auto px = static_cast<float>(pointer_x), py = static_cast<float>(pointer_y);  // the pointer as f32
  draw_window_panel(ui.renderer, window, s);
  draw_shadowed_text(ui, fmt::format("Trading with {}", trade.partner), window.x + 20 * s, window.y + 16 * s,
                     ui_text_px(18, s), 1, 0xF1ECFF);

  const Column columns[] = {
      {20, true, "Your offer", &trade.my_items, &trade.my_offer, own_trade_status(trade)},
      {230, false, "Their offer", &trade.partner_items, &trade.partner_offer, partner_trade_status(trade)},
  };
  std::optional<int32_t> tooltip_item;
  for (const Column& column : columns) {
    const float x = window.x + column.x * s;
    draw_shadowed_text(ui, column.heading, x, window.y + 48 * s, ui_text_px(13, s), 1, kTradeNeutral);
    for (size_t i = 0; i < std::min(kShownSlots, column.items->size()); ++i) {
      // Slots are 42 wide at a step of 46, so they never overlap and at most one is hovered. Slot
      // 5 is in column 1, row 1, at 46 across and 116 down, before scaling.
      const UiRect rect{x + 46 * s * static_cast<float>(i % 4), window.y + (70 + 46 * static_cast<float>(i / 4)) * s,
                        42 * s, 42 * s};
      // An offer list shorter than the item list counts as not offered for the slots it lacks.
      const bool offered = i < column.offer->size() && (*column.offer)[i];
      if (const std::optional<int32_t> hovered =
              draw_trade_slot(ui, rect, (*column.items)[i], offered, column.own, s, px, py))
        tooltip_item = hovered;
    }
    draw_shadowed_text(ui, column.status.text, x, window.y + 212 * s, ui_text_px(12, s), 1, column.status.colour);
  }

  for (const PanelHitRegion& region : model.regions) {
    if (region.action.tag == PanelActionTag::TradeCancel) {
      draw_button(ui, region.rect, "Cancel", 1, rect_contains(region.rect, px, py), s);
    } else if (region.action.tag == PanelActionTag::TradeAccept) {
      const TradeAcceptLook look = trade_accept_look(trade, now);
      // Accept lights up only while it can be pressed, whereas Cancel reacts to the pointer at any
      // time.
      draw_button(ui, region.rect, look.label, look.style, look.hoverable && rect_contains(region.rect, px, py), s);
    }
  }

  if (tooltip_item) {
    draw_item_tooltip(ui, layout, *tooltip_item, player, slot_kind::kTrade, pointer_x, pointer_y);
  }
}

}  // namespace qlm::app
