#pragma once
// Reads what a window of the test's display shows, for frames of screens that a run passes on
// its way (the --shot hook saves one frame and ends the run). Kept apart so that no X11 macro
// meets the tests.

#include <optional>
#include <string>

#include "assets/image.hpp"

namespace qlm::world_test {

// `window` is the decimal id xdotool prints; none when the display or the window is not there.
std::optional<assets::RgbaImage> grab_window(const std::string& window);

}  // namespace qlm::world_test
