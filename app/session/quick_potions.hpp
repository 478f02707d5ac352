#pragma once
// The two quick potions, health then magic: the stat that counts each, its item type and the slot
// id that a UseItem names it by.

#include <array>
#include <cstdint>

#include "world/stats.hpp"

namespace qlm::app {

struct QuickPotion {
  uint8_t count_stat;
  int32_t item_type;
  uint8_t slot_id;
};
inline constexpr std::array<QuickPotion, 2> kQuickPotions{{
    {world::stat::kHealthPotions, 0x0A22, 254},
    {world::stat::kHealthPotions + 1, 0x0A23, 255},
}};

}  // namespace qlm::app
