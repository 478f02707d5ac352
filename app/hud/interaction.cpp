/*
 * Decides what a world object offers a player and reads a class's slot types. find_interaction
 * looks up the object's definition, offer_of turns its class and stats into an offer, and the
 * distance test comes last. parse_slot_types collects the pieces that slot_types_next cuts off one
 * at a time.
 */
#include "hud/interaction.hpp"

#include <cmath>

#include "base/decimal_text.hpp"
#include "base/unicode.hpp"
#include "data/definitions.hpp"
#include "hud/npc_kind.hpp"
#include "hud/stat_types.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

// Leaves `first` to the caller, because only some merchants take their item from the stats. A stat
// that yields no integer counts as 0.
void read_merchant(const world::WorldObject& object, Interaction& out) {
  out.kind = InteractionKind::Merchant;
  out.price = object.stat_int(stat::kPrice).value_or(0);
  out.currency = object.stat_int(stat::kCurrency).value_or(0);
  out.rank_needed = object.stat_int(stat::kRankNeeded).value_or(0);
}

// The offer before the distance test.
Interaction offer_of(const data::ObjectDef& def, const world::WorldObject& object) {
  Interaction out;
  using data::ObjectClass;
  switch (def.object_class) {
    case ObjectClass::Container:
    case ObjectClass::OneWayContainer: out.kind = InteractionKind::Container; break;
    case ObjectClass::Portal:
    case ObjectClass::GuildHallPortal: out.kind = InteractionKind::Portal; break;
    case ObjectClass::Merchant:
      read_merchant(object, out);
      out.first = object.stat_int(stat::kMerchandise).value_or(-1);
      break;
    case ObjectClass::Other:
      if (def.other_class == "ClosedVaultChest" || def.other_class == "GuildMerchant") {
        read_merchant(object, out);
        // These two kinds show no single item, so a merchandise stat on them is ignored.
        out.first = -1;
      } else if (const NpcKind kind = npc_kind(def.other_class); kind != NpcKind::None) {
        out.kind = InteractionKind::Npc;
        out.npc_kind = static_cast<uint8_t>(kind);
        // For an NPC the needed rank goes into `first`; `rank_needed` stays 0.
        out.first = object.stat_int(stat::kRankNeeded).value_or(0);
      }
      break;
    default: break;
  }
  return out;
}

}  // namespace

Interaction find_interaction(const data::Definitions& definitions, const world::WorldObject& player,
                             const world::WorldObject& object) {
  const data::ObjectDef* def = definitions.object(object.type);
  if (!def) return {};
  Interaction out = offer_of(*def, object);
  if (out.kind == InteractionKind::None) return {};
  out.object = &object;
  out.definition = def;
  out.distance = std::hypot(object.x - player.x, object.y - player.y);
  // Written as a negation so that a NaN distance is refused as well, which `distance >= 1` would
  // let through.
  if (!(out.distance < 1)) return {};
  return out;
}

// `done` tells an empty last piece from the end of the list: "7," gives 7, then 0 for the empty
// piece, then none.
std::optional<int32_t> slot_types_next(SlotTypesSplit& split) {
  if (split.done) return std::nullopt;
  const size_t comma = split.rest.find(',');
  const std::string_view piece = split.rest.substr(0, comma);
  if (comma == std::string_view::npos) {
    split.done = true;
    split.rest = {};
  } else {
    split.rest.remove_prefix(comma + 1);
  }
  return base::parse_decimal_i32(base::trim_white_space(piece)).value_or(0);
}

// A "SlotTypes" child with empty text still holds one empty piece and gives {0}, while a missing
// child gives an empty list.
std::vector<int32_t> parse_slot_types(const data::Element* class_element) {
  std::vector<int32_t> types;
  if (!class_element) return types;
  const auto text = class_element->child_text("SlotTypes");
  if (!text) return types;
  SlotTypesSplit split{*text};
  while (const auto type = slot_types_next(split)) types.push_back(*type);
  return types;
}

}  // namespace qlm::app
