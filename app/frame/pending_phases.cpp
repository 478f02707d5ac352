// Phases of the frame whose windows and rules come with later parts of the interface. Each keeps
// its place in the frame's order; until its part is built it does only what is noted here.

#include "frame/phases.hpp"

namespace qlm::app {

bool slot_being_dragged(const App&) { return false; }

void settle_npc_service_replies(App&, FrameValues&) {}

void run_market_clicks(App&, FrameValues&) {}
void run_npc_panel_input(App&, FrameValues&) {}
void run_side_panel_clicks(App& app, FrameValues&) {
  app.clicks.clear();
  app.right_clicks.clear();
}
void send_chat_texts(App& app, FrameValues&) { app.chat_texts.clear(); }

void draw_chat_box(App&, FrameValues&, UiCtx&) {}
void draw_open_trade_window(App&, FrameValues&, UiCtx&) {}
void draw_open_player_menu(App&, FrameValues&, UiCtx&) {}
void draw_open_npc_panel(App&, FrameValues&, UiCtx&) {}
void draw_open_market_window(App&, FrameValues&, UiCtx&) {}

}  // namespace qlm::app
