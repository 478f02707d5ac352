// The player menu's window, drawn after the trade window whenever the frame's model holds it.

#include "frame/phases.hpp"
#include "hud/player_menu.hpp"

namespace qlm::app {

void draw_open_player_menu(App& app, FrameValues& frame, UiCtx& ui) {
  if (!frame.panel_model || !frame.panel_model->player_menu || !app.session->world) return;
  draw_player_menu(ui, *frame.panel_model, *app.session->world, app.pointer.x, app.pointer.y, frame.layout.ui);
}

}  // namespace qlm::app
