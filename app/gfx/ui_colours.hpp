#pragma once
// The interface's recurring colours, in the menus and in a game (0xRRGGBB).

#include <cstdint>

namespace qlm::app::ui_colour {

inline constexpr uint32_t kMainText = 0xF1ECFF;
inline constexpr uint32_t kSecondaryText = 0xB3A9CC;
inline constexpr uint32_t kHint = 0x7A7096;  // also status lines
inline constexpr uint32_t kAccent = 0xFF7A3D;  // main buttons, links, switches, selection
inline constexpr uint32_t kAccentHover = 0xFFA36B;
inline constexpr uint32_t kError = 0xFF3D5A;
inline constexpr uint32_t kInformation = 0x5BE3A0;
inline constexpr uint32_t kRule = 0x2C2244;
inline constexpr uint32_t kGold = 0xFFE27A;     // gold amounts
inline constexpr uint32_t kCardRim = 0x44365F;  // rims of cards and tooltips
inline constexpr uint32_t kNight = 0x0C0915;  // the darkest background

}  // namespace qlm::app::ui_colour
