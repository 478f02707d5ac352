#include "world_server/player_state.hpp"

#include "world_server/world_layout.hpp"

namespace qlm::tools {

namespace item = layout::item;

PlayerState::PlayerState()
    : slots{item::kOakWand,
            -1,
            item::kApprenticeRobe,
            item::kRingOfVigor,
            item::kHealthPotion,
            item::kOakShield,
            item::kIronSword,
            -1,
            -1,
            -1,
            -1,
            -1} {}

std::vector<proto::StatEntry> PlayerState::stats() const {
  // 0 and 1 health, 3 and 4 magic, 7 the level, 5 and 6 the experience needed and gained, 20 attack,
  // 21 defence, 22 speed, 26 vitality, 27 wisdom, 28 dexterity, 31 the name.
  std::vector<proto::StatEntry> stats = {{31, name}, {1, hp},   {0, max_hp}, {4, mp},   {3, max_mp},
                                         {7, 5},     {5, 1000}, {6, 340},    {20, 12},  {21, 0},
                                         {22, 50},   {26, 10},  {27, 15},    {28, 75}};
  for (size_t k = 0; k < slots.size(); ++k) stats.push_back({static_cast<uint8_t>(8 + k), slots[k]});
  return stats;
}

int PlayerState::free_inventory_slot() const {
  for (size_t k = 4; k < slots.size(); ++k)
    if (slots[k] == -1) return static_cast<int>(k);
  return -1;
}

}  // namespace qlm::tools
