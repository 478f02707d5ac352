#pragma once
// Asks a window of the test's display to close, as a window manager does when the user clicks
// its close button: a WM_DELETE_WINDOW message. Kept apart so that no X11 macro meets the tests.

#include <string>

// `window` is the decimal id xdotool prints; false when the display or the window is not there.
bool ask_window_to_close(const std::string& window);
