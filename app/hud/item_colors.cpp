/*
 * Picks an item's colour from its definition. The checks run from strongest to weakest and the
 * first match wins: label, consumable or treasure, tier, set, slot type.
 */
#include "hud/item_colors.hpp"

#include "base/decimal_text.hpp"
#include "base/unicode.hpp"
#include "data/definitions.hpp"

namespace qlm::app {
namespace {

constexpr uint32_t kLabelled = 0xFFC800;

// Text that is no 32-bit number gets the colour of tiers 0 to 5.
uint32_t tier_colour(std::string_view tier_text) {
  const auto tier = base::parse_decimal_i32(base::trim_white_space(tier_text));
  if (!tier || (*tier >= 0 && *tier <= 5)) return 0x8A93A6;
  if (*tier >= 6 && *tier <= 9) return 0xC9D2E3;
  if (*tier == 10 || *tier == 11) return 0x7FB2FF;
  return kLabelled;  // 12 and above, and below 0
}

}  // namespace

std::optional<uint32_t> item_name_color(const data::Definitions& definitions, uint16_t type) {
  const data::ObjectDef* def = definitions.object(type);
  if (!def) return std::nullopt;
  const data::Element& e = def->element;
  // Stands before the consumable test, so a legendary consumable still gets the label colour.
  if (e.has_child("Admin") || e.has_child("Ethereal") || e.has_child("Ascended") || e.has_child("Legendary")) {
    return kLabelled;
  }
  if (e.has_child("Consumable") || e.has_child("Treasure")) return std::nullopt;
  // Any "Tier" child ends the search here, even an empty one, so a tiered set item never gets the
  // set colour.
  if (const auto tier = e.child_text("Tier")) return tier_colour(*tier);
  if (e.attr("setType")) return 0xFF9900;
  if (e.has_child("SlotType")) return 0xB070FF;
  return std::nullopt;
}

}  // namespace qlm::app
