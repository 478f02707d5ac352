/*
 * Turns a set of condition bits into the icons to draw. A constant table, indexed by effect
 * number, ties each effect to its name, its icon list and the sheet those icons come from.
 * condition_icons walks the table, tests each row's bit in the set and picks one frame by the
 * time. The table's spans point into the constant arrays here, so they stay valid for the whole
 * run.
 */
#include "world/condition.hpp"

namespace qlm::world {

namespace {

// Icon lists of the rows that have icons; rows without icons use an empty span.
constexpr uint32_t kQuiet[] = {32};
// Four frames in playing order; at 500 ms each the cycle takes 2000 ms.
constexpr uint32_t kWeak[] = {34, 35, 36, 37};
constexpr uint32_t kSlowed[] = {1};
constexpr uint32_t kSick[] = {39};
constexpr uint32_t kDazed[] = {44};
constexpr uint32_t kStunned[] = {45};
constexpr uint32_t kBlind[] = {41};
constexpr uint32_t kHallucinating[] = {42};
constexpr uint32_t kDrunk[] = {43};
constexpr uint32_t kConfused[] = {2};
// Two frames, so the icon alternates and repeats every 1000 ms.
constexpr uint32_t kParalyzed[] = {53, 54};
constexpr uint32_t kSpeedy[] = {0};
constexpr uint32_t kBleeding[] = {46};
constexpr uint32_t kHealing[] = {47};
constexpr uint32_t kDamaging[] = {49};
constexpr uint32_t kBerserk[] = {50};
constexpr uint32_t kInvulnerable[] = {17};
constexpr uint32_t kArmored[] = {16};
constexpr uint32_t kArmorBroken[] = {55};
// Same icon and sheet as kHallucinating. Duplicates are not merged, so a set with both effects
// yields the icon twice.
constexpr uint32_t kHexed[] = {42};
constexpr uint32_t kNinjaSpeedy[] = {0};
constexpr uint32_t kUnstable[] = {56};
constexpr uint32_t kDarkness[] = {57};
constexpr uint32_t kPetDisable[] = {27};
constexpr uint32_t kCurse[] = {58};
// kQuiet also holds 32, but its row names the other sheet: an icon number means something only
// together with its sheet.
constexpr uint32_t kHpBoost[] = {32};
constexpr uint32_t kMpBoost[] = {33};
constexpr uint32_t kAttBoost[] = {34};
constexpr uint32_t kDefBoost[] = {35};
constexpr uint32_t kSpdBoost[] = {36};
constexpr uint32_t kVitBoost[] = {38};
constexpr uint32_t kWisBoost[] = {39};
// Dex takes 37, ahead of Vit and Wis, although its effect number follows theirs. The icon
// therefore can't be computed from the effect number; the debuffs break the order in the same way.
constexpr uint32_t kDexBoost[] = {37};
constexpr uint32_t kSilenced[] = {33};
constexpr uint32_t kExposed[] = {59};
constexpr uint32_t kEnergized[] = {60};
constexpr uint32_t kHpDebuff[] = {48};
constexpr uint32_t kMpDebuff[] = {49};
constexpr uint32_t kAttDebuff[] = {50};
constexpr uint32_t kDefDebuff[] = {51};
constexpr uint32_t kSpdDebuff[] = {52};
constexpr uint32_t kVitDebuff[] = {54};
constexpr uint32_t kWisDebuff[] = {55};
constexpr uint32_t kDexDebuff[] = {53};
constexpr uint32_t kInspired[] = {62};

// Marks a row as having nothing to draw; condition_icons has to skip it before taking a remainder
// by the list's size.
constexpr std::span<const uint32_t> kNone{};
constexpr uint8_t kSmall = static_cast<uint8_t>(IconSheet::Interface2);
constexpr uint8_t kBig = static_cast<uint8_t>(IconSheet::InterfaceBig);

// A row's position is its effect number, so the rows must follow the order of ConditionEffect:
// Weak is 3 and stands fourth. A surplus row fails to compile, but a missing one shifts those
// after it and leaves an empty row at the end.
constexpr std::array<ConditionEffectInfo, kConditionEffectCount> kTable = {{
    {"Nothing", kNone, kSmall},
    {"Dead", kNone, kSmall},
    {"Quiet", kQuiet, kSmall},
    {"Weak", kWeak, kSmall},
    {"Slowed", kSlowed, kSmall},
    {"Sick", kSick, kSmall},
    {"Dazed", kDazed, kSmall},
    {"Stunned", kStunned, kSmall},
    {"Blind", kBlind, kSmall},
    {"Hallucinating", kHallucinating, kSmall},
    {"Drunk", kDrunk, kSmall},
    {"Confused", kConfused, kSmall},
    {"Stun Immune", kNone, kSmall},
    {"Invisible", kNone, kSmall},
    {"Paralyzed", kParalyzed, kSmall},
    {"Speedy", kSpeedy, kSmall},
    {"Bleeding", kBleeding, kSmall},
    {"Armor Broken Immune", kNone, kSmall},
    {"Healing", kHealing, kSmall},
    {"Damaging", kDamaging, kSmall},
    {"Berserk", kBerserk, kSmall},
    {"Paused", kNone, kSmall},
    {"Stasis", kNone, kSmall},
    {"Stasis Immune", kNone, kSmall},
    {"Invincible", kNone, kSmall},
    {"Invulnerable", kInvulnerable, kSmall},
    {"Armored", kArmored, kSmall},
    {"Armor Broken", kArmorBroken, kSmall},
    {"Hexed", kHexed, kSmall},
    {"Ninja Speedy", kNinjaSpeedy, kSmall},
    {"Unstable", kUnstable, kSmall},
    {"Darkness", kDarkness, kSmall},
    {"Slowed Immune", kNone, kSmall},
    {"Dazed Immune", kNone, kSmall},
    {"Paralyzed Immune", kNone, kSmall},
    {"Petrify", kNone, kSmall},
    {"Petrify Immune", kNone, kSmall},
    {"Pet Disable", kPetDisable, kBig},
    {"Curse", kCurse, kSmall},
    {"Curse Immune", kNone, kSmall},
    {"HP Boost", kHpBoost, kBig},
    {"MP Boost", kMpBoost, kBig},
    {"Att Boost", kAttBoost, kBig},
    {"Def Boost", kDefBoost, kBig},
    {"Spd Boost", kSpdBoost, kBig},
    {"Vit Boost", kVitBoost, kBig},
    {"Wis Boost", kWisBoost, kBig},
    {"Dex Boost", kDexBoost, kBig},
    {"Silenced", kSilenced, kSmall},
    {"Exposed", kExposed, kSmall},
    {"Energized", kEnergized, kSmall},
    {"HP Debuff", kHpDebuff, kBig},
    {"MP Debuff", kMpDebuff, kBig},
    {"Att Debuff", kAttDebuff, kBig},
    {"Def Debuff", kDefDebuff, kBig},
    {"Spd Debuff", kSpdDebuff, kBig},
    {"Vit Debuff", kVitDebuff, kBig},
    {"Wis Debuff", kWisDebuff, kBig},
    {"Dex Debuff", kDexDebuff, kBig},
    {"Inspired", kInspired, kSmall},
}};

}  // namespace

// Any value other than InterfaceBig gives the small sheet's name. The views refer to string
// literals and never dangle.
std::string_view icon_sheet_name(IconSheet sheet) {
  return sheet == IconSheet::InterfaceBig ? "lofiInterfaceBig" : "lofiInterface2";
}

const std::array<ConditionEffectInfo, kConditionEffectCount>& condition_table() { return kTable; }

std::vector<ConditionIcon> condition_icons(uint64_t conditions, int32_t now) {
  std::vector<ConditionIcon> icons;
  // Negative times hold the first frame. Without this, -700 / 500 = -1 would become 4294967295
  // when unsigned, and a four-frame row would show its last icon.
  const uint32_t frame = now < 0 ? 0 : static_cast<uint32_t>(now / 500);
  // Walks effects rather than bits, so a set bit that belongs to no effect is ignored. Row 0 is
  // left out because Nothing has no bit.
  for (int k = 1; k < kConditionEffectCount; ++k) {
    const ConditionEffectInfo& row = kTable[k];
    // The empty check also protects the remainder below from a division by zero.
    if (row.icons.empty() || !has_condition(conditions, static_cast<ConditionEffect>(k))) continue;
    // At 1499 ms the frame is 2: Weak shows its third icon, 36, while Paralyzed wraps to its
    // first, 53.
    icons.push_back({row.sheet, row.icons[frame % row.icons.size()]});
  }
  return icons;
}

}  // namespace qlm::world
