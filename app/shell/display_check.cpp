/*
 * Judges from environment variables alone whether a window could be seen; no connection is tried.
 */
#include "shell/display_check.hpp"

#include <cstdlib>

namespace qlm::app {

base::Status check_display(const DisplayEnvironment& environment) {
  if (!environment.x11_display.empty() || !environment.wayland_display.empty() ||
      !environment.video_driver.empty()) {
    return {};
  }
  return base::Error{"no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set"};
}

base::Status check_this_display() {
#ifdef _WIN32
  return {};
#else
  const auto value = [](const char* name) -> std::string {
    const char* set = std::getenv(name);
    // getenv returns null for an unset name, and a std::string must not be built from null; unset
    // thus reads as empty.
    return set ? set : "";
  };
  return check_display({value("DISPLAY"), value("WAYLAND_DISPLAY"), value("SDL_VIDEODRIVER")});
#endif
}

}  // namespace qlm::app
