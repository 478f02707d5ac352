#pragma once
// The window shell over SDL2: the event loop on the main thread, the window and its operations,
// and the clipboard.

#include "menu/clipboard.hpp"
#include "shell/app.hpp"

namespace qlm::app {

// Where a window can be shown, as the environment names it; empty when unset.
struct DisplayEnvironment {
  std::string x11_display;      // DISPLAY
  std::string wayland_display;  // WAYLAND_DISPLAY
  std::string video_driver;     // SDL_VIDEODRIVER
};

// The error when no window could be seen: neither an X11 nor a Wayland display is named and no
// video driver is asked for by name (SDL would fall back to a driver that shows nothing).
base::Status check_display(const DisplayEnvironment& environment);

// Starts SDL's video and events; the error when the loop cannot be created or, outside Windows,
// when check_display finds no display.
base::Status init_event_loop();
void shut_down_event_loop();

// Runs the loop with `app` as its handler until the handler ends it; `app.proxy` is set first.
// The error when the loop fails.
base::Status run_event_loop(App& app);

// SDL's clipboard in its Unicode text form.
Clipboard sdl_clipboard();

}  // namespace qlm::app
