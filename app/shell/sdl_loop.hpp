#pragma once
// The window shell over SDL2: the event loop on the main thread, the window and its operations,
// and the clipboard.

#include "client/app.hpp"
#include "client/startup_failure.hpp"
#include "keys/clipboard.hpp"
#include "shell/display_loss.hpp"
#include "shell/gl_warm_up.hpp"

namespace qlm::app {

// Starts SDL's video and events; the error when the loop cannot be created or when
// check_this_display finds no display.
base::Status init_event_loop();
void shut_down_event_loop();

// Runs the loop with `app` as its handler until the handler ends it; `app.proxy` is set first.
// The GL driver's warm-up is released once the window is made; the graphics start-up takes the
// assets read ahead. With a watch, the window's connection to the window system is watched, and
// its loss ends the loop as a close does. After a failed start-up the player is told
// (tell_player_startup_failed). The error when the loop fails.
base::Status run_event_loop(App& app, GlDriverWarmUp gl_warm_up = {}, AssetsAhead assets = {},
                            DisplayLossWatch* display_loss = nullptr);

// Where no standard error stream is attached (a program started from Explorer, whose log is only
// its file), a message box tells the player what failed and what to try; elsewhere nothing, so that
// a script reading standard error never waits on a box.
void tell_player_startup_failed(StartupFailure failure);

// SDL's clipboard in its Unicode text form.
Clipboard sdl_clipboard();

}  // namespace qlm::app
