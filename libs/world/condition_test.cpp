/*
 * Checks the condition code from its data up to its result: the table's rows, the mapping from
 * effects and stats to bits, and the icons chosen for a set at a given time. The bit tests also go
 * through a WorldObject, whose two condition stats are joined into one set. Expected icons are
 * written as a sheet and icon pair, with sheet 0 for lofiInterface2 and 1 for lofiInterfaceBig.
 */
#include "world/condition.hpp"

#include <gtest/gtest.h>

#include "world/test_world.hpp"

namespace qlm::world {
namespace {

using E = ConditionEffect;

// The pinned rows are spread over the table, so a row added, lost or swapped before one of them
// shifts a name and shows up.
TEST(ConditionTable, HasSixtyRowsNamedAsTheServerNamesThem) {
  const auto& table = condition_table();
  ASSERT_EQ(table.size(), 60u);
  EXPECT_EQ(table[0].name, "Nothing");
  EXPECT_EQ(table[12].name, "Stun Immune");
  EXPECT_EQ(table[17].name, "Armor Broken Immune");
  EXPECT_EQ(table[29].name, "Ninja Speedy");
  EXPECT_EQ(table[37].name, "Pet Disable");
  EXPECT_EQ(table[40].name, "HP Boost");
  EXPECT_EQ(table[58].name, "Dex Debuff");
  EXPECT_EQ(table[59].name, "Inspired");
  // These rows are looked up through the enum, which ties its numbering to the table's order.
  EXPECT_EQ(table[static_cast<int>(E::ArmorBroken)].name, "Armor Broken");
  EXPECT_EQ(table[static_cast<int>(E::Petrify)].name, "Petrify");
  EXPECT_EQ(table[static_cast<int>(E::Exposed)].name, "Exposed");

  std::vector<int> without_icons;
  // Gathers every index first, so a failure prints the whole list and shows which row gained or
  // lost its icons.
  for (int k = 0; k < 60; ++k)
    if (table[k].icons.empty()) without_icons.push_back(k);
  EXPECT_EQ(without_icons, (std::vector<int>{0, 1, 12, 13, 17, 21, 22, 23, 24, 32, 33, 34, 35, 36, 39}));
}

TEST(ConditionBits, LowHalfIsStat29AndHighHalfIsStat120) {
  EXPECT_EQ(condition_bit(E::Nothing), 0u);
  EXPECT_EQ(condition_bit(E::Dead), 1u << 0);
  EXPECT_EQ(condition_bit(E::Weak), 1u << 2);
  // Darkness is effect 31, the last of the low half, at bit 30. The next effect, 32, goes to bit
  // 32, so bit 31 stays unused.
  EXPECT_EQ(condition_bit(E::Darkness), uint64_t{1} << 30);
  EXPECT_EQ(condition_bit(E::SlowedImmune), uint64_t{1} << 32);
  EXPECT_EQ(condition_bit(E::Petrify), uint64_t{1} << 35);
  EXPECT_EQ(condition_bit(E::Inspired), uint64_t{1} << 59);

  WorldObject object;
  object.stats[stat::kConditions] = int32_t{1 << 20};  // Paused
  object.stats[stat::kConditions2] = int32_t{1 << 3};  // Petrify (35 - 32)
  EXPECT_TRUE(has_condition(object.conditions(), E::Paused));
  EXPECT_TRUE(has_condition(object.conditions(), E::Petrify));
  // Stasis is the neighbour of Paused, at bit 21, so a shift by one place would be caught here.
  EXPECT_FALSE(has_condition(object.conditions(), E::Stasis));

  // The text spells 1 << 20, so parsing it would bring Paused back; only Petrify, from the second
  // stat, may remain.
  object.stats[stat::kConditions] = std::string("1048576");  // a text counts as no conditions
  EXPECT_EQ(object.conditions(), condition_bit(E::Petrify));

  object.stats[stat::kConditions] = int32_t{-1};  // all 32 bits, sign bit included
  // The mask leaves out the high half, where Petrify is still set.
  EXPECT_EQ(object.conditions() & 0xFFFFFFFFu, 0xFFFFFFFFu);
}

TEST(ConditionIcons, AnimateEveryHalfSecondInEffectOrder) {
  const uint64_t weak = condition_bit(E::Weak);
  struct Case {
    int32_t now;
    uint32_t icon;
  };
  // The times sit on both sides of a frame change. 2000 ms is frame 4, which wraps to the first
  // icon, and a negative time shows the first icon too.
  for (const Case& c : {Case{0, 34}, Case{499, 34}, Case{500, 35}, Case{1499, 36}, Case{1500, 37},
                        Case{2000, 34}, Case{-700, 34}}) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(condition_icons(weak, c.now), (std::vector<ConditionIcon>{{0, c.icon}}));
  }
  const uint64_t paralyzed = condition_bit(E::Paralyzed);
  EXPECT_EQ(condition_icons(paralyzed, 500), (std::vector<ConditionIcon>{{0, 54}}));
  EXPECT_EQ(condition_icons(paralyzed, 1000), (std::vector<ConditionIcon>{{0, 53}}));

  // The result follows effect numbers, not the order of the operands: Quiet (2), Slowed (4),
  // HpBoost (40), DexDebuff (58). Paused has no icon and leaves no gap.
  const uint64_t several = condition_bit(E::DexDebuff) | condition_bit(E::Slowed) | condition_bit(E::Paused) |
                           condition_bit(E::HpBoost) | condition_bit(E::Quiet);
  EXPECT_EQ(condition_icons(several, 0), (std::vector<ConditionIcon>{{0, 32}, {0, 1}, {1, 32}, {1, 53}}));
}

TEST(ConditionIcons, IconlessEffectsShowNothing) {
  EXPECT_TRUE(condition_icons(condition_bit(E::Paused), 0).empty());
  EXPECT_TRUE(condition_icons(condition_bit(E::Invincible) | condition_bit(E::Petrify), 0).empty());
  EXPECT_TRUE(condition_icons(0, 0).empty());
  // Bit 31 belongs to no effect.
  EXPECT_TRUE(condition_icons(uint64_t{1} << 31, 0).empty());
}

// Equality covers both sheet and icon. Speedy and NinjaSpeedy match in both, whereas Quiet and
// HpBoost share the number 32 but differ in sheet.
TEST(ConditionIcons, SharedIcons) {
  EXPECT_EQ(condition_icons(condition_bit(E::Speedy), 0), condition_icons(condition_bit(E::NinjaSpeedy), 0));
  EXPECT_EQ(condition_icons(condition_bit(E::Hallucinating), 0), condition_icons(condition_bit(E::Hexed), 0));
  EXPECT_EQ(condition_icons(condition_bit(E::Quiet), 0), (std::vector<ConditionIcon>{{0, 32}}));
  EXPECT_EQ(condition_icons(condition_bit(E::HpBoost), 0), (std::vector<ConditionIcon>{{1, 32}}));
  EXPECT_EQ(icon_sheet_name(IconSheet::Interface2), "lofiInterface2");
  EXPECT_EQ(icon_sheet_name(IconSheet::InterfaceBig), "lofiInterfaceBig");
}

}  // namespace
}  // namespace qlm::world
