#pragma once
// The window icon, carried inside the program as a PNG file.

#include <cstdint>
#include <span>

namespace qlm::app {

std::span<const uint8_t> icon_png();

}  // namespace qlm::app
