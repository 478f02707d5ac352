#pragma once
// The visiting player as the server keeps it: health, the four equipment slots and the eight
// inventory slots, carried from map to map on one connection's greeting.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "proto/records.hpp"

namespace qlm::tools {

struct PlayerState {
  std::string name = "Tester";
  int32_t max_hp = 100;
  int32_t hp = 100;
  int32_t max_mp = 100;
  int32_t mp = 100;
  int32_t gold = 75;  // kept here only: the merchant takes it
  float x = 0, y = 0;  // as the client last reported it
  // Stats 8 to 19: equipment, then inventory; -1 is an empty slot.
  std::array<int32_t, 12> slots{};
  bool dead = false;

  PlayerState();
  // Every stat the client shows of the player.
  std::vector<proto::StatEntry> stats() const;
  // The first empty inventory slot (4 to 11), or -1 when the inventory is full.
  int free_inventory_slot() const;
};



}  // namespace qlm::tools
