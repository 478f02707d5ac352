#pragma once
// How other players' pets' shots are drawn: the petShotLook setting, whose file texts are "Normal",
// "Subtle" and "Hidden"; the world's effects follow it.

#include <cstdint>

namespace qlm::app {

enum class PetShotLook : std::uint8_t { Normal = 0, Subtle = 1, Hidden = 2 };

}  // namespace qlm::app
