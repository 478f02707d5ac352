#pragma once
// The pieces of the update monitor that tests look at on their own.

#include "update/update_state.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

struct App;

// What the player is told once when the install folder refuses the updater's files, and what to do.
inline constexpr std::string_view kUpdatesOffText = "Updates are off: the game's folder can't be written to.";
inline constexpr std::string_view kUpdatesOffAdvice =
    "Move the Zarnhollow folder into Documents or onto the Desktop, and start the game from there.";

// A menu screen on which the program may end for a hand-over without losing what the player is
// doing: no confirmation, account request or changelog open, and the main menu, the character
// select, or a sign-in form with both fields empty.
bool menu_is_calm(const App& app);

// The menus' version label: the version and build, then what the updater reports (none: updates
// are off).
std::string version_label_text(const std::optional<UpdateState>& state);

}  // namespace qlm::app
