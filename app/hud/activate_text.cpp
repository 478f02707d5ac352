#include "hud/activate_text.hpp"

#include <fmt/format.h>

#include <array>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "data/element.hpp"
#include "hud/number_text.hpp"

namespace qlm::app {
namespace {

using data::Element;

std::string num(const Element& e, std::string_view name, double fallback = 0) {
  return number_text(e.attr_f64(name, fallback));
}
std::string text(const Element& e, std::string_view name) { return attr_or_empty(e.attributes, name); }
std::string_view stat_name(const Element& e) { return stat_display_name(e.attr_int("stat", -1)); }

std::string decoy(const Element& e) { return fmt::format("A decoy that draws enemies for {} secs", num(e, "duration")); }
std::string opens(const Element& e) { return fmt::format("Opens {}", text(e, "id")); }
std::string blast(const Element& e) {
  const bool has_radius = e.attr("radius").has_value();
  return fmt::format("{} damage within {} sqrs", num(e, "totalDamage"), num(e, has_radius ? "radius" : "range"));
}

using Describe = std::string (*)(const Element&);
struct KindText {
  std::string_view kind;
  Describe describe;
};

const std::array<KindText, 44> kKinds{{
    {"Pet", [](const Element& e) { return fmt::format("Summons the pet {}", text(e, "objectId")); }},
    {"Heal", [](const Element& e) { return fmt::format("Heals {} HP", num(e, "amount")); }},
    {"Trap",
     [](const Element& e) {
       const std::string effect = e.attr("condEffect") ? text(e, "condEffect") : "Slowed";
       return fmt::format("Trap: {} damage within {} sqrs, and {} for {} secs", num(e, "totalDamage"),
                          num(e, "radius"), effect, num(e, "condDuration", 5));
     }},
    {"Halo",
     [](const Element& e) {
       return fmt::format("Heals {} HP to allies within {} sqrs, for {} secs", num(e, "amount"), num(e, "range"),
                          num(e, "duration"));
     }},
    {"Fame", [](const Element& e) { return fmt::format("+{} fame", num(e, "amount")); }},
    {"Gold", [](const Element& e) { return fmt::format("+{} gold", num(e, "amount")); }},
    {"Magic", [](const Element& e) { return fmt::format("Restores {} MP", num(e, "amount")); }},
    {"Decoy", decoy},
    {"Shoot", [](const Element&) { return std::string("Fires its shots"); }},
    {"Summon",
     [](const Element& e) {
       return fmt::format("Summons a {} for {} secs", text(e, "objectId"), num(e, "duration"));
     }},
    {"Create", opens},
    {"HealNova",
     [](const Element& e) {
       return fmt::format("Heals {} HP to you and allies within {} sqrs", num(e, "amount"), num(e, "range"));
     }},
    {"Teleport", [](const Element& e) { return fmt::format("Teleports you up to {} sqrs", num(e, "maxDistance")); }},
    {"Exchange", [](const Element& e) { return fmt::format("Gives you a {}", text(e, "id")); }},
    {"Backpack", [](const Element&) { return std::string("Gives you a backpack"); }},
    {"MagicNova",
     [](const Element& e) {
       return fmt::format("Restores {} MP to you and allies within {} sqrs", num(e, "amount"), num(e, "range"));
     }},
    {"Lightning",
     [](const Element& e) {
       std::string out = fmt::format("Lightning: {} damage, to up to {} enemies", num(e, "totalDamage"),
                                     num(e, "maxTargets"));
       if (e.attr_f64("decrDamage", 0) > 0) out += fmt::format(", {} less for each after the first", num(e, "decrDamage"));
       return out;
     }},
    {"DazeBlast", blast},
    {"MultiDecoy", decoy},
    {"BulletNova", [](const Element& e) { return fmt::format("Fires a ring of {} shots", num(e, "numShots", 20)); }},
    {"TomeDamage", blast},
    {"ObjectToss", [](const Element& e) { return fmt::format("Throws a {}", text(e, "objectId")); }},
    {"BuildTower",
     [](const Element& e) {
       return fmt::format("Builds a {} for {} secs ({} damage)", text(e, "objectId"), num(e, "duration"),
                          num(e, "totalDamage"));
     }},
    {"UnlockSkin", [](const Element&) { return std::string("Unlocks a skin"); }},
    {"StasisBlast",
     [](const Element& e) {
       return fmt::format("Puts enemies within {} sqrs in stasis for {} secs", num(e, "radius", 3),
                          num(e, "duration"));
     }},
    {"MonsterToss", [](const Element& e) { return fmt::format("Throws a {} to fight for you", text(e, "objectId")); }},
    {"MysteryDyes", [](const Element&) { return std::string("Gives you one of the items listed"); }},
    {"VampireBlast",
     [](const Element& e) {
       return fmt::format("Steals {} HP from each enemy within {} sqrs, healing you and allies nearby",
                          num(e, "totalDamage"), num(e, "radius"));
     }},
    {"BulletCreate", [](const Element& e) { return fmt::format("Fires {} shots", num(e, "numShots")); }},
    {"PearlAbility", [](const Element& e) { return fmt::format("Summons a {}", text(e, "objectId")); }},
    {"CreatePortal", opens},
    {"IncrementStat",
     [](const Element& e) { return fmt::format("Permanently +{} {}", e.attr_int("amount", 0), stat_name(e)); }},
    {"PoisonGrenade",
     [](const Element& e) {
       std::string out = fmt::format("Poison: {} damage over {} secs, within {} sqrs", num(e, "totalDamage"),
                                     num(e, "duration"), num(e, "radius"));
       if (e.attr_f64("impactDamage", 0) > 0) out += fmt::format(", plus {} on impact", num(e, "impactDamage"));
       return out;
     }},
    {"StatBoostSelf",
     [](const Element& e) {
       return fmt::format("+{} {} for {} secs", num(e, "amount"), stat_name(e), num(e, "duration"));
     }},
    {"StatBoostAura",
     [](const Element& e) {
       return fmt::format("+{} {} to you and allies within {} sqrs for {} secs", num(e, "amount"), stat_name(e),
                          num(e, "range"), num(e, "duration"));
     }},
    {"UnlockPetSkin", [](const Element&) { return std::string("Unlocks a pet skin"); }},
    {"SamuraiAbility", blast},
    {"GenericActivate",
     [](const Element& e) {
       const char* target = e.attr("target") == "enemy" ? "enemies" : "allies";
       return fmt::format("{} to {} within {} sqrs for {} secs", text(e, "effect"), target, num(e, "range"),
                          num(e, "duration"));
     }},
    {"ConditionEffectSelf",
     [](const Element& e) { return fmt::format("{} for {} secs", text(e, "effect"), num(e, "duration")); }},
    {"ConditionEffectAura",
     [](const Element& e) {
       return fmt::format("{} to you and allies within {} sqrs for {} secs", text(e, "effect"), num(e, "range"),
                          num(e, "duration"));
     }},
    {"RemoveNegativeConditions",
     [](const Element& e) {
       return fmt::format("Removes negative conditions from allies within {} sqrs", num(e, "range"));
     }},
    {"ClearConditionEffectAura",
     [](const Element& e) {
       return fmt::format("Removes {} from allies within {} sqrs", text(e, "effect"), num(e, "range"));
     }},
    {"ClearConditionEffectSelf", [](const Element& e) { return fmt::format("Removes {}", text(e, "effect")); }},
    {"RemoveNegativeConditionsSelf", [](const Element&) { return std::string("Removes your negative conditions"); }},
}};

// An unknown kind in its own words: a space before every capital but the first character.
std::string spaced_words(std::string_view kind) {
  const std::string valid = base::is_valid_utf8(kind) ? std::string(kind) : base::decode_utf8_lossy(kind);
  std::string out;
  size_t at = 0;
  bool first = true;
  while (at < valid.size()) {
    const char32_t c = base::next_code_point(valid, at);
    if (!first && base::is_uppercase(c)) out += ' ';
    base::append_utf8(out, c);
    first = false;
  }
  return out;
}

}  // namespace

std::string attr_or_empty(const std::vector<std::pair<std::string, std::string>>& attributes,
                          std::string_view name) {
  for (const auto& [key, value] : attributes) {
    if (key == name) return value;
  }
  return {};
}

std::string_view stat_display_name(int32_t stat) {
  switch (stat) {
    case 0: return "Maximum HP";
    case 3: return "Maximum MP";
    case 20: return "Attack";
    case 21: return "Defense";
    case 22: return "Speed";
    case 26: return "Vitality";
    case 27: return "Wisdom";
    case 28: return "Dexterity";
    default: return "Stat";
  }
}

std::string activate_effect_lines(const data::Element& activate) {
  const std::string_view kind = base::trim_white_space(activate.text);
  std::string out;
  bool known = false;
  for (const KindText& row : kKinds) {
    if (row.kind == kind) {
      out = row.describe(activate);
      known = true;
      break;
    }
  }
  if (!known) out = spaced_words(kind);
  if (activate.attr("condEffect") && kind != "Trap") {
    out += fmt::format(", and {} for {} secs", text(activate, "condEffect"), num(activate, "condDuration"));
  }
  if (activate.attr("useWisMod") == "true") out += " (raised by Wisdom)";
  return out;
}

}  // namespace qlm::app
