#pragma once
// What a world object offers the player standing next to it, and the equipment slot types of a
// character class. Pure reads of the definitions and the world; no state.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qlm::data {
struct Definitions;
struct Element;
struct ObjectDef;
}  // namespace qlm::data
namespace qlm::world {
struct WorldObject;
}

namespace qlm::app {

enum class InteractionKind : uint8_t { Container = 0, Portal = 1, Merchant = 2, Npc = 3, None = 4 };

// Holds references into the frame's world and definitions: valid for the frame only. Only `kind`
// means anything when it is None.
struct Interaction {
  const world::WorldObject* object = nullptr;
  const data::ObjectDef* definition = nullptr;
  double distance = 0;  // world units from the player
  InteractionKind kind = InteractionKind::None;
  uint8_t npc_kind = 0;   // an NpcKind for an NPC, else 0
  int32_t first = 0;      // a merchant's item type (-1: none); an NPC's rank needed
  int32_t price = 0;      // merchants only
  int32_t currency = 0;   // merchants only: 1 fame, 2 guild fame, else gold
  int32_t rank_needed = 0;  // merchants only
};

// What `object` offers the player; None unless it lies strictly closer than one unit.
Interaction find_interaction(const data::Definitions& definitions, const world::WorldObject& player,
                             const world::WorldObject& object);

// The split of a "SlotTypes" text at every comma, empty pieces kept.
struct SlotTypesSplit {
  std::string_view rest;
  bool done = false;
};
// The next piece as a decimal number (trimmed; empty, not a number or out of range gives 0), or
// none when the pieces are used up.
std::optional<int32_t> slot_types_next(SlotTypesSplit& split);

// The class's "SlotTypes" list in written order; empty without an element or without that child.
std::vector<int32_t> parse_slot_types(const data::Element* class_element);

}  // namespace qlm::app
