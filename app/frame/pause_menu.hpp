#pragma once
// The game menu over a running game (the world goes on behind it): the clicks that reach its
// buttons and its drawing.

#include "gfx/ui.hpp"
#include "hud/pause_menu_layout.hpp"

namespace qlm::app {

struct App;

// The frame's clicks while paused: all of them are taken; the first press on a button acts.
// True when the action dropped the game (Return home, Log out): the frame then ends at once.
bool run_pause_clicks(App& app);

// The dim over the window, the panel, its title and hint, and the buttons, whose regions replace
// the ones the clicks are tested against.
void draw_pause_menu(App& app, UiCtx& ui, float width, float height);

}  // namespace qlm::app
