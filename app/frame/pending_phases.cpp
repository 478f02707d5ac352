// Phases of the frame whose windows and rules come with later parts of the interface. Each keeps
// its place in the frame's order; until its part is built it does only what is noted here.

#include "frame/phases.hpp"

namespace qlm::app {

void settle_npc_service_replies(App&, FrameValues&) {}

void run_npc_panel_input(App&, FrameValues&) {}
void draw_open_npc_panel(App&, FrameValues&, UiCtx&) {}

}  // namespace qlm::app
