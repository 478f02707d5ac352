#pragma once
// Whether this machine has a display to show the window on, before SDL is asked for one: SDL would
// otherwise fall back to a driver that shows nothing, and the program would run unseen.

#include <string>

#include "base/result.hpp"

namespace qlm::app {

// Where a window can be shown, as the environment names it; empty when unset.
struct DisplayEnvironment {
  std::string x11_display;      // DISPLAY
  std::string wayland_display;  // WAYLAND_DISPLAY
  std::string video_driver;     // SDL_VIDEODRIVER
};

// The error when no window could be seen: neither an X11 nor a Wayland display is named and no
// video driver is asked for by name.
base::Status check_display(const DisplayEnvironment& environment);

// check_display of this process's environment; Windows always has its desktop.
base::Status check_this_display();

}  // namespace qlm::app
