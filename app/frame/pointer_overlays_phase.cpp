// The overlay beside the pointer, drawn after the game's windows so that it lies above them.

#include "frame/phases.hpp"
#include "hud/pointer_overlay.hpp"

namespace qlm::app {

void draw_pointer_overlays(App& app, FrameValues& frame, UiCtx& ui) {
  const Game& game = *app.session;
  const PointerOverlayInput in{.model = frame.panel_model ? &*frame.panel_model : nullptr,
                               .world = game.world ? &*game.world : nullptr,
                               .dragged = &app.dragged_slot,
                               .pointer_x = app.pointer.x,
                               .pointer_y = app.pointer.y,
                               .s = frame.layout.ui};
  draw_pointer_overlay(ui, frame.layout, choose_pointer_overlay(in), in);
}

}  // namespace qlm::app
