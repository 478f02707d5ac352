#pragma once
// How the frame hands the pointer to the options and changelog windows before anything else.

#include "client/app.hpp"

namespace qlm::app {

// A queued click for the options window: a release ends its slider drag (saving the settings
// when one was on) and goes on to the menu; a press while it is open is its own. True when taken.
bool offer_click_to_options(App& app, const QueuedClick& click);

// While the changelog window is open it takes every queued click; while closed, only the presses
// on the toast, which open it.
void route_changelog_clicks(App& app);

// Opens the options window over a game. The window has the keyboard now: the held keys are let
// go, so no walk goes on under it.
void open_options_in_game(App& app);

// Over a game, the open options window takes the frame's clicks and moves a dragged slider, and
// no shooting starts under it.
void run_options_window_in_game(App& app);

}  // namespace qlm::app
