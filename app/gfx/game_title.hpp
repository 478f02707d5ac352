#pragma once
// The game's title: the window's title and the main menu's block letters.

#include <string_view>

namespace qlm::app {

inline constexpr std::string_view kGameTitle = "Zarnhollow";

}  // namespace qlm::app
