#pragma once
// Item tooltips: the lines that describe an item (name, tier, description, weapon numbers, costs,
// bonuses, abilities, how it is used), coloured against what the player wears in the matching
// slot; and the panel that shows them beside the pointer. Rebuilt every frame; nothing is kept.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qlm::data {
struct Definitions;
struct ObjectDef;
}  // namespace qlm::data
namespace qlm::world {
struct WorldObject;
}

namespace qlm::app {

struct TooltipLine {
  std::string text;
  float size = 13;  // design pixels
  uint32_t colour = 0xFFFFFF;
  uint8_t font = 0;  // 0 regular, 1 bold

  // The one-line tooltip of an empty slot.
  static TooltipLine grey(std::string text);
  bool operator==(const TooltipLine&) const = default;
};

// The numbers of an item that a tooltip compares with the equipped one.
struct ItemTooltipStats {
  bool has_weapon = false;
  double shots = 0, average_damage = 0, range = 0, rate_of_fire = 0;
  bool has_mp_cost = false;
  double mp_cost = 0;
  bool usable = false;
  double cooldown = 0;  // seconds
  bool has_fame_bonus = false;
  double fame_bonus = 0;
  std::vector<std::pair<int32_t, int32_t>> stat_bonuses;  // (stat, amount), document order
};

// Where the item is shown.
namespace slot_kind {
inline constexpr uint8_t kEquipment = 0;
inline constexpr uint8_t kInventory = 1;  // inventory and backpack
inline constexpr uint8_t kContainer = 2;
inline constexpr uint8_t kQuickPotion = 3;
inline constexpr uint8_t kTrade = 4;
}  // namespace slot_kind

// Item types are 32-bit in the game and 16-bit in the definitions: a type outside 0..65535 has
// no definition (and no picture, name colour or stats), rather than the one of its low 16 bits.
std::optional<uint16_t> item_definition_type(int32_t item_type);

std::vector<TooltipLine> build_item_tooltip(const data::Definitions& definitions, int32_t item_type,
                                            const world::WorldObject* player, uint8_t slot_kind);
ItemTooltipStats weapon_tooltip_stats(const data::ObjectDef& item);

// "{label}: {value}", size 13, regular.
void push_labelled_line(std::vector<TooltipLine>& lines, std::string_view label, std::string value,
                        uint32_t colour);
// Size 13, 0xB3B3B3, regular.
void push_plain_line(std::vector<TooltipLine>& lines, std::string_view text);

// "Sword", "Bow", ...; "Item" for any number above 24.
std::string_view slot_type_name(uint32_t slot_type);

}  // namespace qlm::app
