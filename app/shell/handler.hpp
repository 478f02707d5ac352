#pragma once
// The one entry through which the window loop hands every event to the application: it creates
// the window and runs the graphics start-up on the first resume notice, installs the start-up
// result and starts the session, keeps the surface size in step, queues input, and runs one frame
// per redraw request, asking for the next, so that frames run back to back.

#include "client/app.hpp"

#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace qlm::app {

void handle_app_event(App& app, AppEvent event, EventLoop& loop);

// One frame of the frame driver: the frame's budgets for new pictures open, then run_frame.
void drive_frame(App& app);

// The window's attributes at creation: title, --size, icon, and hidden while a resume is pending.
WindowAttributes initial_window_attributes(const App& app);

// The program's 32 by 32 icon as RGBA pixels, or none when it does not decode.
std::optional<std::vector<uint8_t>> window_icon_rgba();

// Ends the program at once, with status 1, with a fixed message and the failure's description;
// `tell_player`, when given, then tells the player (a message box) before the end.
[[noreturn]] void stop_program(std::string_view message, std::string_view detail = {},
                               const std::function<void()>& tell_player = {});

}  // namespace qlm::app
