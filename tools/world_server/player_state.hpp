#pragma once
// The visiting player as the server keeps it: the character it plays, health, the four equipment
// slots and the eight inventory slots, carried from map to map on one connection's greeting.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "proto/records.hpp"
#include "world_server/world_layout.hpp"

namespace qlm::tools {

// A character of the account service as the world plays it.
struct PlayedCharacter {
  int32_t account_id = 0;
  int32_t object_type = 0;  // the class
  int32_t level = 1;
  int32_t exp = 0;
  int32_t exp_goal = 0;  // the experience of the next level
  std::vector<int32_t> equipment;  // up to four slots, -1 for an empty one
};

struct PlayerState {
  std::string name = "Tester";
  // The character loaded (0 until a load), its account and class. Without an account service the
  // world plays the sample wizard.
  int32_t char_id = 0;
  int32_t account_id = 0;
  int32_t object_type = layout::type::kWizard;
  int32_t level = 5;
  int32_t exp = 340;
  int32_t exp_goal = 1000;
  int32_t max_hp = 100;
  int32_t hp = 100;
  int32_t max_mp = 100;
  int32_t mp = 100;
  int32_t gold = 75;   // kept here only: the merchant takes it
  float x = 0, y = 0;  // as the client last reported it
  // Stats 8 to 19: equipment, then inventory; -1 is an empty slot.
  std::array<int32_t, 12> slots{};
  bool dead = false;

  PlayerState();
  // The sample player playing character `char_id` of the account service: its class, level,
  // experience and equipment.
  PlayerState(int32_t char_id, const PlayedCharacter& character);
  // Every stat the client shows of the player.
  std::vector<proto::StatEntry> stats() const;
  // The first empty inventory slot (4 to 11), or -1 when the inventory is full.
  int free_inventory_slot() const;
};

}  // namespace qlm::tools
