#include "world_server/player_state.hpp"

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

PlayerState::PlayerState(int32_t char_id, const PlayedCharacter& character) : PlayerState() {
  this->char_id = char_id;
  account_id = character.account_id;
  object_type = character.object_type;
  level = character.level;
  exp = character.exp;
  exp_goal = character.exp_goal;
  for (size_t k = 0; k < 4; ++k) slots[k] = k < character.equipment.size() ? character.equipment[k] : -1;
}

std::vector<proto::StatEntry> PlayerState::stats() const {
  // 0 and 1 health, 3 and 4 magic, 7 the level, 5 and 6 the experience needed and gained, 20 attack,
  // 21 defence, 22 speed, 26 vitality, 27 wisdom, 28 dexterity, 31 the name.
  std::vector<proto::StatEntry> stats = {{31, name}, {1, hp},  {0, max_hp}, {4, mp},   {3, max_mp},
                                         {7, level}, {5, exp_goal}, {6, exp}, {20, 12}, {21, 0},
                                         {22, 50},   {26, 10}, {27, 15},    {28, 75}};
  for (size_t k = 0; k < slots.size(); ++k) stats.push_back({static_cast<uint8_t>(8 + k), slots[k]});
  return stats;
}

int PlayerState::free_inventory_slot() const {
  for (size_t k = 4; k < slots.size(); ++k)
    if (slots[k] == -1) return static_cast<int>(k);
  return -1;
}

}  // namespace qlm::tools
