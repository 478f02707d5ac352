#pragma once
// The trade window in the middle of the world area: both offers side by side, the status of each
// side and the Cancel and Accept buttons. Its clickable regions belong to the side-panel model.

#include <cstdint>
#include <string>
#include <string_view>

namespace qlm::world {
struct WorldObject;
}

namespace qlm::app {

struct FrameLayout;
struct SidePanelModel;
struct TradeSession;
struct UiCtx;

inline constexpr uint32_t kTradeGreen = 0x5BE3A0;
inline constexpr uint32_t kTradeRed = 0xFF3D5A;
inline constexpr uint32_t kTradeNeutral = 0xB3A9CC;

// The status line under one column.
struct TradeStatus {
  std::string_view text;
  uint32_t colour = 0;
};
TradeStatus own_trade_status(const TradeSession& trade);
TradeStatus partner_trade_status(const TradeSession& trade);

// How the Accept button looks at `now`: its label, its style (0 the accent, 1 dark) and whether
// it lights up under the pointer.
struct TradeAcceptLook {
  std::string label;
  uint8_t style = 1;
  bool hoverable = false;
};
TradeAcceptLook trade_accept_look(const TradeSession& trade, int32_t now);

// Draws the window over the model's trade rectangle and buttons, with the tooltip of the item
// under the pointer; `player` is the player's object for the tooltip's comparisons.
void draw_trade_window(UiCtx& ui, const FrameLayout& layout, const TradeSession& trade, const SidePanelModel& model,
                       const world::WorldObject* player, double pointer_x, double pointer_y, int32_t now);

}  // namespace qlm::app
