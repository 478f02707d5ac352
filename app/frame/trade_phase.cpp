// The trade window, the first of the game's windows: drawn while a trade is open and the side
// panel's model laid it out.

#include "frame/phases.hpp"
#include "hud/trade_window.hpp"

namespace qlm::app {

void draw_open_trade_window(App& app, FrameValues& frame, UiCtx& ui) {
  const Game& game = *app.session;
  if (!game.world || !game.trade || !frame.panel_model || !frame.panel_model->trade_window) return;
  draw_trade_window(ui, frame.layout, *game.trade, *frame.panel_model, game.world->player(), app.pointer.x,
                    app.pointer.y, static_cast<int32_t>(frame.clock.now_ms));
}

}  // namespace qlm::app
