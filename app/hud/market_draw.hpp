#pragma once
// The open market window: header with its two tabs, the item grid or the sell slots on the left,
// the offers pane on the right and the status line, with the hit regions the next frame's
// presses are tested against.

#include <cstddef>
#include <cstdint>
#include <string>

#include "gfx/ui.hpp"
#include "hud/market.hpp"
#include "view/frame_layout.hpp"

namespace qlm::world {
struct WorldObject;
}

namespace qlm::app {

struct MarketDrawInput {
  const FrameLayout& layout;
  const world::WorldObject* player = nullptr;  // absent while the player is not in the world
  double pointer_x = 0, pointer_y = 0;
  uint32_t now_ms = 0;     // the frame clock: the caret's blink
  int64_t now_unix_s = 0;  // the wall clock: the offers' time left
};

// The window's scale at interface scale `ui`: as large as `ui` allows while the window fits in
// the world area left of the side panel.
float market_window_scale(const FrameLayout& layout);
// Rows of the results grid that fit at window scale `a`.
size_t market_page_rows(float a);
// Hours until `ends_at` (Unix seconds) with one decimal, never below zero: "2.5".
std::string market_hours_left(int32_t ends_at, int64_t now_unix_s);

// Empties the regions and the hovered item every frame; draws only while the window is open.
void draw_market_window(UiCtx& ui, MarketWindow& window, const MarketDrawInput& in);

}  // namespace qlm::app
