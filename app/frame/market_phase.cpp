// The market window's phases: its presses, the server's replies and the requests they raise
// early in the frame, and its drawing among the game's windows.

#include <chrono>

#include "frame/phases.hpp"
#include "hud/market_actions.hpp"
#include "hud/market_draw.hpp"

namespace qlm::app {

void run_market_clicks(App& app, FrameValues&) {
  MarketWindow& market = app.market;
  std::vector<MarketRequest> requests;
  if (market.open) {
    // The open window takes every left-button event of the frame: nothing behind it reacts.
    for (const QueuedClick& click : std::exchange(app.clicks, {})) {
      if (click.kind != QueuedClick::kPress) continue;
      if (app.press_chain.admits(click.repeat, market_press_target(market, click.x, click.y)))
        press_market_window(market, click.x, click.y, requests);
    }
    app.left_down_on_world = false;
  }
  Game& game = *app.session;
  for (const MarketReply& reply : std::exchange(game.market_replies, {}))
    apply_market_reply(market, reply, requests);
  for (const MarketRequest& request : requests) game.send(market_packet(request));
}

void draw_open_market_window(App& app, FrameValues& frame, UiCtx& ui) {
  const world::WorldObject* player = app.session->world ? app.session->world->player() : nullptr;
  const int64_t now_unix_s =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  const MarketDrawInput in{.layout = frame.layout,
                           .player = player,
                           .pointer_x = app.pointer.x,
                           .pointer_y = app.pointer.y,
                           .now_ms = frame.clock.now_ms,
                           .now_unix_s = now_unix_s};
  draw_market_window(ui, app.market, in);
}

}  // namespace qlm::app
