/*
 * Builds an item's tooltip as a list of text lines with size, colour and font; nothing is drawn
 * here. build_item_tooltip looks up the definition, gathers the item's numbers with
 * weapon_tooltip_stats and, through comparison_target, those of the item worn in the matching
 * slot. The worn item affects only the colours of lines, never their text. The push helpers append
 * to one shared list, so the order of the calls is the order on screen.
 */
#include "hud/tooltip.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "base/decimal_text.hpp"
#include "base/unicode.hpp"
#include "data/definitions.hpp"
#include "hud/activate_text.hpp"
#include "hud/interaction.hpp"
#include "hud/number_text.hpp"
#include "prefs/text_lines.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

using data::Element;

constexpr uint32_t kBetter = 0x00FF00;
constexpr uint32_t kWorse = 0xFF0000;
// Used both for a number equal to the worn item's and for one with nothing to compare to.
constexpr uint32_t kNeutral = 0xFFFF8F;
constexpr uint32_t kPlain = 0xB3B3B3;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint8_t kBold = 1;
// Equipment slot k is read from stat 8 + k, so slot 2 is stat 10.
constexpr uint8_t kFirstEquipmentStat = 8;

struct Label {
  std::string_view flag;
  uint32_t name_colour, tier_colour;
};
constexpr std::array<Label, 4> kLabels{{{"Admin", 0xFF8BDE, 0xFC65D0},
                                        {"Ethereal", 0xFF5A5A, 0xF61D1D},
                                        {"Ascended", 0x66FFF0, 0x1BF7DD},
                                        {"Legendary", 0xFFE066, 0xFFC800}}};

// The order of kLabels is the precedence: an item flagged both "Admin" and "Legendary" gets the
// "Admin" colours. The result points into the constant table and is null for an item without a
// flag.
const Label* label_of(const Element& e) {
  for (const Label& label : kLabels) {
    if (e.has_child(label.flag)) return &label;
  }
  return nullptr;
}

// The slot types whose tooltip shows a "Rate of Fire" line.
bool is_weapon_slot(int32_t slot_type) {
  switch (slot_type) {
    case 1: case 2: case 3: case 8: case 17: case 24: return true;
    default: return false;
  }
}

// None both when the child is missing and when its text is not a number, so callers can tell
// either case from a real 0.
std::optional<double> trimmed_decimal(const Element& e, std::string_view tag) {
  const auto text = e.child_text(tag);
  return text ? base::parse_decimal_f64(base::trim_white_space(*text)) : std::nullopt;
}
std::string trimmed_text(const Element& e, std::string_view tag) {
  return std::string(base::trim_white_space(e.child_text(tag).value_or("")));
}

// A speed of 150 over a lifetime of 1000 ms gives 150 * 1000 / 10000 = 15.
double range_of(const data::ProjectileDef& p) { return double(p.speed) * double(p.lifetime_ms) / 10000; }

// The numbers of the item worn in the slot that this item would go into, when the tooltip
// compares with one.
std::optional<ItemTooltipStats> comparison_target(const data::Definitions& definitions, uint16_t item_type,
                                                  const Element& item, const world::WorldObject* player,
                                                  uint8_t kind) {
  // A worn item is not compared with itself, and without a player there is nothing worn.
  if (!player || kind == slot_kind::kEquipment) return std::nullopt;
  const int32_t t = item.child_int("SlotType", 0);
  const data::ObjectDef* cls = definitions.object(player->type);
  const std::vector<int32_t> slots = parse_slot_types(cls ? &cls->element : nullptr);
  // At most four class slots are looked at, which keeps the stat number within 8 to 11.
  for (size_t k = 0; k < std::min<size_t>(slots.size(), 4); ++k) {
    // Type 0 is skipped, or an item without a `SlotType` would be compared with whatever an
    // untyped slot holds.
    if (slots[k] == 0 || slots[k] != t) continue;
    const auto worn = player->stat_int(static_cast<uint8_t>(kFirstEquipmentStat + k));
    // The first slot of the right type settles the search: when it is empty or holds this same
    // item, there is no comparison, even if a later slot has the same type.
    if (!worn || *worn < 1 || *worn == item_type) return std::nullopt;
    const data::ObjectDef* worn_def = *worn <= 0xFFFF ? definitions.object(static_cast<uint16_t>(*worn)) : nullptr;
    if (!worn_def) return std::nullopt;
    return weapon_tooltip_stats(*worn_def);
  }
  return std::nullopt;
}

uint32_t higher_is_better(bool comparing, double a, double e) {
  // Differences up to 1e-9 count as equal, which absorbs rounding in computed values. Written as a
  // negated `>` so that a NaN also ends up neutral.
  if (!comparing || !(std::fabs(a - e) > 1e-9)) return kNeutral;
  return a > e ? kBetter : kWorse;
}
uint32_t lower_is_better(bool comparing, double a, double e) {
  if (!comparing || !(std::fabs(a - e) > 1e-9)) return kNeutral;
  return a < e ? kBetter : kWorse;
}

void push_line(std::vector<TooltipLine>& lines, std::string text, uint32_t colour, float size = 13,
               uint8_t font = 0) {
  lines.push_back(TooltipLine{std::move(text), size, colour, font});
}

void push_description(std::vector<TooltipLine>& lines, const Element& item) {
  const auto description = item.child_text_unescaped("Description");
  if (!description) return;
  for (std::string_view line : split_lines(*description)) {
    const std::string_view trimmed = base::trim_white_space(line);
    // A blank line is kept as a line of size 6, which separates paragraphs by less than a full
    // line.
    push_line(lines, std::string(trimmed), kPlain, trimmed.empty() ? 6.0f : 13.0f);
  }
}

void push_weapon(std::vector<TooltipLine>& lines, const data::ProjectileDef& shot, const Element& item,
                 const ItemTooltipStats& own, const std::optional<ItemTooltipStats>& worn) {
  // A worn item without a shot has zeros in its weapon fields. Comparing with those would turn
  // every number green, so has_weapon is required too.
  const bool comparing = worn && worn->has_weapon;
  const auto colour = [&](double a, double ItemTooltipStats::*field) {
    // `worn` is dereferenced only when comparing, since it may be empty.
    return higher_is_better(comparing, a, comparing ? (*worn).*field : 0);
  };
  push_labelled_line(lines, "Shots", std::to_string(item.child_int("NumProjectiles", 1)),
                     colour(own.shots, &ItemTooltipStats::shots));
  push_labelled_line(lines, "Damage",
                     shot.min_damage == shot.max_damage ? std::to_string(shot.min_damage)
                                                        : fmt::format("{} - {}", shot.min_damage, shot.max_damage),
                     colour(own.average_damage, &ItemTooltipStats::average_damage));
  // The text is rounded to two decimals, as 12.3456 to 12.35, but the colour compares the
  // unrounded ranges. Two ranges that read the same can therefore still differ in colour.
  push_labelled_line(lines, "Range", number_text(std::round(range_of(shot) * 100) / 100),
                     colour(own.range, &ItemTooltipStats::range));
  const double slot_type = item.child_f64("SlotType", NAN);
  // The value is clamped before the cast because converting a double outside the range of int32_t
  // is undefined; a missing `SlotType` arrives as NaN and is stopped by isfinite.
  if (std::isfinite(slot_type) && is_weapon_slot(static_cast<int32_t>(std::clamp(slot_type, -1e9, 1e9)))) {
    // The rate is a factor, so 0.85 shows as 85% and a missing one as 100%.
    const double percent = item.child_f64("RateOfFire", 1) * 100;
    push_labelled_line(lines, "Rate of Fire",
                       std::isnan(percent) ? std::string("NaN%") : fmt::format("{:.0f}%", percent),
                       colour(own.rate_of_fire, &ItemTooltipStats::rate_of_fire));
  }
  for (const std::string& effect : shot.condition_effects) push_labelled_line(lines, "Shot effect", effect, kNeutral);
}

void push_perma_pet(std::vector<TooltipLine>& lines, const Element& activate) {
  push_line(lines, "Gives a permanent pet", kNeutral);
  if (const auto dps = activate.attr("petDps")) push_line(lines, fmt::format("    Pet damage: {} per second", *dps), kNeutral);
  struct PetRow {
    std::string_view attribute, verb, word;
  };
  for (const PetRow row : {PetRow{"petHp", "heals", "HP"}, PetRow{"petMp", "restores", "MP"}}) {
    const auto amount = activate.attr(row.attribute);
    if (!amount) continue;
    // The interval sits in a sibling attribute named after the amount, such as petHpMs, in
    // milliseconds: 1500 gives 1.5 seconds, and a missing one counts as 0.
    const double interval = activate.attr_f64(std::string(row.attribute) + "Ms", 0) / 1000;
    push_line(lines, fmt::format("    Pet {} {} {} every {}s", row.verb, *amount, row.word, number_text(interval)),
              kNeutral);
  }
}

// An item the player's class cannot wear gets no hint to equip it: a double-click would do nothing.
void push_usage_hint(std::vector<TooltipLine>& lines, const Element& item, uint8_t kind, bool wearable) {
  // The first matching branch wins, so at most one hint appears. A consumable in a container gets
  // the hint to use it, not the one to take it, because that test comes first.
  if (kind == slot_kind::kTrade) return;
  if (item.has_child("Usable") && kind == slot_kind::kEquipment) {
    push_line(lines, "Press [Space] in the world to use", kWhite);
  } else if (item.has_child("Consumable") || item.has_child("InvUse")) {
    push_line(lines, "Double-click or shift-click to use", kWhite);
  } else if (kind == slot_kind::kContainer) {
    push_plain_line(lines, "Double-click to take");
  } else if (kind != slot_kind::kEquipment && wearable && item.has_child("SlotType") &&
             item.child_int("SlotType", 0) != 10) {
    push_plain_line(lines, "Double-click to equip");
  }
}

}  // namespace

TooltipLine TooltipLine::grey(std::string text) { return TooltipLine{std::move(text), 14, 0x9B9B9B, 0}; }

void push_labelled_line(std::vector<TooltipLine>& lines, std::string_view label, std::string value,
                        uint32_t colour) {
  push_line(lines, fmt::format("{}: {}", label, value), colour);
}

void push_plain_line(std::vector<TooltipLine>& lines, std::string_view text) {
  push_line(lines, std::string(text), kPlain);
}

std::string_view slot_type_name(uint32_t slot_type) {
  static constexpr std::array<std::string_view, 25> kNames{
      "Any",   "Sword",      "Dagger", "Bow",    "Tome",  "Shield", "Leather Armor", "Armor",    "Wand",
      "Accessory", "Potion", "Spell",  "Holy Seal", "Cloak", "Robe", "Quiver",       "Helm",     "Staff",
      "Poison", "Skull",     "Trap",   "Orb",    "Prism", "Scepter", "Shuriken"};
  // The names end at 24. The parameter is unsigned, so a negative number passed in becomes a large
  // one and also gives "Item".
  return slot_type < kNames.size() ? kNames[slot_type] : "Item";
}

// Collects the numbers that tooltips compare, for the shown item and the worn one alike. The has_
// flags record whether a value was really given, so a default is not mistaken for one.
ItemTooltipStats weapon_tooltip_stats(const data::ObjectDef& item) {
  const Element& e = item.element;
  ItemTooltipStats stats;
  // Only projectile 0 describes the weapon; an item without it keeps has_weapon unset even if it
  // has others.
  if (const auto shot = item.projectiles.find(0); shot != item.projectiles.end()) {
    stats.has_weapon = true;
    stats.shots = e.child_int("NumProjectiles", 1);
    stats.average_damage = (double(shot->second.min_damage) + double(shot->second.max_damage)) * 0.5;
    stats.range = range_of(shot->second);
    stats.rate_of_fire = e.child_f64("RateOfFire", 1);
  }
  if (e.has_child("Usable")) {
    stats.usable = true;
    // The comma joins both assignments under the `if`, so the flag and the value are set together
    // or not at all.
    if (const auto cost = trimmed_decimal(e, "MpCost")) stats.has_mp_cost = true, stats.mp_cost = *cost;
    stats.cooldown = e.child_f64("Cooldown", 0.5);
  }
  if (const auto bonus = trimmed_decimal(e, "FameBonus")) stats.has_fame_bonus = true, stats.fame_bonus = *bonus;
  for (const Element& child : e.children) {
    // Each bonus stays a separate entry, even when several name the same stat; the tooltip adds up
    // the worn item's entries itself.
    if (child.name != "ActivateOnEquip" || base::trim_white_space(child.text) != "IncrementStat") continue;
    stats.stat_bonuses.emplace_back(child.attr_int("stat", -1), child.attr_int("amount", 0));
  }
  return stats;
}

std::optional<uint16_t> item_definition_type(int32_t item_type) {
  // Refuses numbers that do not fit 16 bits, which the cast below would otherwise turn into
  // another item's type.
  if (item_type < 0 || item_type > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(item_type);
}

std::vector<TooltipLine> build_item_tooltip(const data::Definitions& definitions, int32_t wide_type,
                                            const world::WorldObject* player, uint8_t kind) {
  std::vector<TooltipLine> lines;
  const std::optional<uint16_t> key = item_definition_type(wide_type);
  const data::ObjectDef* def = key ? definitions.object(*key) : nullptr;
  // Unknown numbers end here with a single line, so everything below can rely on a definition.
  if (!def) {
    push_line(lines, "Unknown item", kWhite, 14, kBold);
    return lines;
  }
  const uint16_t item_type = *key;
  const Element& item = def->element;
  const std::optional<ItemTooltipStats> worn = comparison_target(definitions, item_type, item, player, kind);
  const ItemTooltipStats own = weapon_tooltip_stats(*def);
  const Label* label = label_of(item);

  push_line(lines, def->display_id, label ? label->name_colour : kWhite, 16, kBold);
  // Any one of these four children suppresses the tier line.
  if (!item.has_child("Consumable") && !item.has_child("NoTierTag") && !item.has_child("Treasure") &&
      !item.has_child("PetFood")) {
    std::string tier;
    uint32_t colour = 0;
    if (item.has_child("Tier")) {
      tier = "T" + trimmed_text(item, "Tier"), colour = kWhite;
    } else if (item.attr("setType")) {
      tier = "ST", colour = 0xF2FF00;
    } else {
      tier = "UT", colour = 0xE22BC9;
    }
    // A label's tier colour overrides the one chosen above, while the text stays the same.
    push_line(lines, std::move(tier), label ? label->tier_colour : colour, 14, kBold);
  }
  push_description(lines, item);

  if (const auto shot = def->projectiles.find(0); shot != def->projectiles.end()) {
    push_weapon(lines, shot->second, item, own, worn);
  }
  if (own.usable) {
    if (item.has_child("MpCost")) {
      // The text is shown as written in the definition, even when it is no number; has_mp_cost is
      // then unset and the colour stays neutral.
      push_labelled_line(lines, "MP Cost", trimmed_text(item, "MpCost"),
                         lower_is_better(worn && worn->has_mp_cost && own.has_mp_cost, own.mp_cost,
                                         worn ? worn->mp_cost : 0));
    }
    push_labelled_line(lines, "Cooldown", fmt::format("{} secs", number_text(own.cooldown)),
                       lower_is_better(worn && worn->usable, own.cooldown, worn ? worn->cooldown : 0));
  }
  if (item.has_child("Doses")) push_labelled_line(lines, "Doses", trimmed_text(item, "Doses"), kNeutral);
  if (item.has_child("FameBonus")) {
    // A worn item without a bonus counts as 0 here, so a bonus of 5 against none is green. The MP
    // cost above differs: it needs a value on both sides.
    const bool comparing = worn && own.has_fame_bonus;
    const double theirs = worn && worn->has_fame_bonus ? worn->fame_bonus : 0;
    push_labelled_line(lines, "Fame Bonus", trimmed_text(item, "FameBonus") + "%",
                       higher_is_better(comparing, own.fame_bonus, theirs));
  }
  if (!own.stat_bonuses.empty()) {
    push_line(lines, "On Equip:", kPlain);
    for (const auto& [stat, amount] : own.stat_bonuses) {
      // With nothing worn to compare to, the sign alone picks the colour.
      uint32_t colour = amount < 0 ? kWorse : kBetter;
      if (worn) {
        // The worn item may raise one stat in several entries, so they are summed, in 64 bits to
        // avoid overflow. A +4 against worn entries of +3 and +2 compares 4 with 5 and turns red.
        int64_t sum = 0;
        for (const auto& [their_stat, their_amount] : worn->stat_bonuses) {
          if (their_stat == stat) sum += their_amount;
        }
        colour = amount > sum ? kBetter : amount < sum ? kWorse : kNeutral;
      }
      // The `+` format prints the sign of gains too, so 5 reads "+5".
      push_line(lines, fmt::format("    {:+} {}", amount, stat_display_name(stat)), colour);
    }
  }
  for (const Element& child : item.children) {
    if (child.name != "Activate") continue;
    // A permanent pet is described by its own lines and does not consult `ignoreOnTooltip`.
    if (base::trim_white_space(child.text) == "PermaPet") {
      push_perma_pet(lines, child);
    } else if (child.attr("ignoreOnTooltip") != "true") {
      push_line(lines, activate_effect_lines(child), kNeutral);
    }
  }
  if (item.has_child("Consumable")) push_line(lines, "Consumed with use", kPlain);
  // Worked out before the usage hint, which depends on it, but printed after it as the last line
  // of the tooltip.
  std::optional<std::string> not_usable;
  if (player) {
    const int32_t t = item.child_int("SlotType", 0);
    const data::ObjectDef* cls = definitions.object(player->type);
    const std::vector<int32_t> slots = parse_slot_types(cls ? &cls->element : nullptr);
    const auto first_four = std::span(slots).first(std::min<size_t>(slots.size(), 4));
    // Only types 1 to 24 other than 10 are checked against the class. With class slots 1, 5, 6 and
    // 9, an item of type 2 is reported as not usable, while one of type 0 or 10 is not.
    if (t >= 1 && t <= 24 && t != 10 && std::find(first_four.begin(), first_four.end(), t) == first_four.end()) {
      not_usable = fmt::format("Not usable by {}", cls ? std::string_view(cls->display_id) : "you");
    }
  }
  push_usage_hint(lines, item, kind, !not_usable);
  if (item.has_child("Soulbound")) push_line(lines, "Soulbound", kPlain);
  if (not_usable) push_line(lines, std::move(*not_usable), 0xFC8642);
  return lines;
}

}  // namespace qlm::app
