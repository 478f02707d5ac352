// Phases of the frame whose windows and rules come with later parts of the interface. Each keeps
// its place in the frame's order; until its part is built it does only what is noted here.

#include "frame/phases.hpp"

#include <utility>

namespace qlm::app {

bool slot_being_dragged(const App&) { return false; }

void run_hotkeys(App&, FrameValues&) {}

// Of the interactions, only the effect switches and a stand-in of the --npc hook so far (until the
// interactions phase lands): the hook opens its panel once the player is in the world.
void run_interactions(App& app, FrameValues& frame) {
  const world::World* world = app.session->world ? &*app.session->world : nullptr;
  if (app.npc_name && world && world->player()) {
    const NpcKind kind = queued_npc_kind(*std::exchange(app.npc_name, std::nullopt));
    const net::CharListReply* list = app.menu.char_list ? &*app.menu.char_list : nullptr;
    if (kind != NpcKind::None &&
        open_npc_panel(kind, world, app.npc_panel, app.market, list, app.graphics->definitions)) {
      frame.leave_after_frame = true;
    }
  }
  Effects& effects = app.session->effects;
  effects.particles_off = !app.settings.particles;
  effects.pets_effects_hidden = !app.settings.petEffects;
  effects.pets_shots_shown = app.settings.petShots;
  effects.pet_shot_look = app.settings.petShotLook;
}

void run_market_clicks(App&, FrameValues&) {}
void run_side_panel_clicks(App& app, FrameValues&) {
  app.clicks.clear();
  app.right_clicks.clear();
}
void send_chat_texts(App& app, FrameValues&) { app.chat_texts.clear(); }

void draw_chat_box(App&, FrameValues&, UiCtx&) {}
void draw_open_trade_window(App&, FrameValues&, UiCtx&) {}
void draw_open_player_menu(App&, FrameValues&, UiCtx&) {}
void draw_open_market_window(App&, FrameValues&, UiCtx&) {}
void draw_pointer_overlays(App&, FrameValues&, UiCtx&) {}

}  // namespace qlm::app
