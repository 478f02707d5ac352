#pragma once
// Condition effects: the server sends them as two integer stats (29 for effects 1..31, 120 for
// effects 32..59); the client keeps them as one 64-bit set and tests single bits by effect.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qlm::world {

enum class ConditionEffect : uint8_t {
  Nothing = 0,
  Dead,
  Quiet,
  Weak,
  Slowed,
  Sick,
  Dazed,
  Stunned,
  Blind,
  Hallucinating,
  Drunk,
  Confused,
  StunImmune,
  Invisible,
  Paralyzed,
  Speedy,
  Bleeding,
  ArmorBrokenImmune,
  Healing,
  Damaging,
  Berserk,
  Paused,
  Stasis,
  StasisImmune,
  Invincible,
  Invulnerable,
  Armored,
  ArmorBroken,
  Hexed,
  NinjaSpeedy,
  Unstable,
  Darkness,
  SlowedImmune,
  DazedImmune,
  ParalyzedImmune,
  Petrify,
  PetrifyImmune,
  PetDisable,
  Curse,
  CurseImmune,
  HpBoost,
  MpBoost,
  AttBoost,
  DefBoost,
  SpdBoost,
  VitBoost,
  WisBoost,
  DexBoost,
  Silenced,
  Exposed,
  Energized,
  HpDebuff,
  MpDebuff,
  AttDebuff,
  DefDebuff,
  SpdDebuff,
  VitDebuff,
  WisDebuff,
  DexDebuff,
  Inspired,
};

inline constexpr int kConditionEffectCount = 60;

// Effect k < 32 is bit k - 1 (stat 29 fills the low half); effect k >= 32 is bit k (stat 120,
// whose bit 0 is effect 32, fills the high half). `Nothing` has no bit.
constexpr uint64_t condition_bit(ConditionEffect effect) {
  const int k = static_cast<int>(effect);
  if (k == 0) return 0;
  return k < 32 ? uint64_t{1} << (k - 1) : uint64_t{1} << k;
}

constexpr bool has_condition(uint64_t conditions, ConditionEffect effect) {
  return (conditions & condition_bit(effect)) != 0;
}

// The set made of the two condition stats' integer values.
constexpr uint64_t condition_set(uint32_t stat29, uint32_t stat120) {
  return uint64_t{stat29} | (uint64_t{stat120} << 32);
}

// Sheets that hold the condition icons.
enum class IconSheet : uint8_t { Interface2 = 0, InterfaceBig = 1 };
std::string_view icon_sheet_name(IconSheet sheet);  // "lofiInterface2" / "lofiInterfaceBig"

struct ConditionEffectInfo {
  std::string_view name;
  std::span<const uint32_t> icons;
  uint8_t sheet = 0;  // IconSheet value
};

// The 60 rows of the condition table, indexed by effect number.
const std::array<ConditionEffectInfo, kConditionEffectCount>& condition_table();

struct ConditionIcon {
  uint8_t sheet = 0;
  uint32_t icon = 0;
  friend bool operator==(const ConditionIcon&, const ConditionIcon&) = default;
};

// One icon per active effect that has icons, in effect order; animated rows step every 500 ms,
// every object in step.
std::vector<ConditionIcon> condition_icons(uint64_t conditions, int32_t now);

}  // namespace qlm::world
