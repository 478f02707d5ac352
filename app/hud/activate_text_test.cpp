/*
 * Checks the English sentences made from "Activate" elements and the printed stat names. Each
 * element goes as text through the XML parser first, so attribute reading and sentence making are
 * tested together, and the result must match a literal string. The stat names are looked up
 * directly by id. No state is shared between the cases, so rows can be added in any order.
 */
#include "hud/activate_text.hpp"

#include "data/element.hpp"
#include "hud/hud_fixture.hpp"

namespace qlm::app {
namespace {

std::string describe(const std::string& activate) {
  auto elements = data::parse_xml_children("<Object>" + activate + "</Object>", "Activate");
  EXPECT_TRUE(elements.ok());
  if (!elements.ok() || elements->empty()) return "<none>";
  return activate_effect_lines(elements->front());
}

TEST(ActivateEffectLines, DescribeTheKinds) {
  // Pairs of input and exact expected text. Besides the plain sentences they fix the edge cases:
  // blanks around the kind are ignored but its letter case counts, so "heal" falls back to its own
  // words; an amount of 1.9 prints as 1 and a duration of 0x10 as 16; a missing attribute takes
  // its kind's default, such as Slowed for 5 secs for a Trap. TomeDamage with radius 2 and range 9
  // prints 2, while SamuraiAbility prints its range.
  const std::pair<const char*, const char*> cases[] = {
      {R"(<Activate amount="100">Heal</Activate>)", "Heals 100 HP"},
      {R"(<Activate amount="100"> Heal </Activate>)", "Heals 100 HP"},
      {R"(<Activate amount="100">heal</Activate>)", "heal"},
      {R"(<Activate effect="Berserk" range="3.5" duration="4" useWisMod="true">ConditionEffectAura</Activate>)",
       "Berserk to you and allies within 3.5 sqrs for 4 secs (raised by Wisdom)"},
      {R"(<Activate totalDamage="90" radius="2.5">Trap</Activate>)",
       "Trap: 90 damage within 2.5 sqrs, and Slowed for 5 secs"},
      {R"(<Activate totalDamage="90" radius="2.5" condEffect="Paralyzed" condDuration="2">Trap</Activate>)",
       "Trap: 90 damage within 2.5 sqrs, and Paralyzed for 2 secs"},
      {R"(<Activate totalDamage="150" maxTargets="5" decrDamage="20">Lightning</Activate>)",
       "Lightning: 150 damage, to up to 5 enemies, 20 less for each after the first"},
      {R"(<Activate totalDamage="150" maxTargets="5">Lightning</Activate>)", "Lightning: 150 damage, to up to 5 enemies"},
      {R"(<Activate totalDamage="100" condEffect="Paralyzed" condDuration="1.5">DazeBlast</Activate>)",
       "100 damage within 0 sqrs, and Paralyzed for 1.5 secs"},
      {R"(<Activate totalDamage="100" radius="2" range="9">TomeDamage</Activate>)", "100 damage within 2 sqrs"},
      {R"(<Activate totalDamage="100" range="9">SamuraiAbility</Activate>)", "100 damage within 9 sqrs"},
      {R"(<Activate stat="21" amount="1">IncrementStat</Activate>)", "Permanently +1 Defense"},
      {R"(<Activate stat="99" amount="1.9">IncrementStat</Activate>)", "Permanently +1 Stat"},
      {R"(<Activate amount="1">IncrementStat</Activate>)", "Permanently +1 Stat"},
      {R"(<Activate>ShurikenAbility</Activate>)", "Shuriken Ability"},
      {R"(<Activate>ÉclairNoir</Activate>)", "Éclair Noir"},
      {R"(<Activate></Activate>)", ""},
      {R"(<Activate condEffect="Weak" condDuration="3">DamageBoost</Activate>)", "Damage Boost, and Weak for 3 secs"},
      {R"(<Activate>BulletNova</Activate>)", "Fires a ring of 20 shots"},
      {R"(<Activate>BulletCreate</Activate>)", "Fires 0 shots"},
      {R"(<Activate amount="-2">Fame</Activate>)", "+-2 fame"},
      {R"(<Activate amount="x">Gold</Activate>)", "+NaN gold"},
      {R"(<Activate amount="3" stat="22" duration="5">StatBoostSelf</Activate>)", "+3 Speed for 5 secs"},
      {R"(<Activate amount="5" stat="20" range="4" duration="6">StatBoostAura</Activate>)",
       "+5 Attack to you and allies within 4 sqrs for 6 secs"},
      {R"(<Activate totalDamage="80" duration="3" radius="2" impactDamage="40">PoisonGrenade</Activate>)",
       "Poison: 80 damage over 3 secs, within 2 sqrs, plus 40 on impact"},
      {R"(<Activate effect="Slowed" target="enemy" range="3" duration="2">GenericActivate</Activate>)",
       "Slowed to enemies within 3 sqrs for 2 secs"},
      {R"(<Activate effect="Armored" range="3" duration="2">GenericActivate</Activate>)",
       "Armored to allies within 3 sqrs for 2 secs"},
      {R"(<Activate duration="2">StasisBlast</Activate>)", "Puts enemies within 3 sqrs in stasis for 2 secs"},
      {R"(<Activate id="Lair Key">CreatePortal</Activate>)", "Opens Lair Key"},
      {R"(<Activate objectId="Ember Tower" duration="8" totalDamage="30">BuildTower</Activate>)",
       "Builds a Ember Tower for 8 secs (30 damage)"},
      {R"(<Activate duration="0x10">MultiDecoy</Activate>)", "A decoy that draws enemies for 16 secs"},
      {R"(<Activate>RemoveNegativeConditionsSelf</Activate>)", "Removes your negative conditions"},
  };
  // The element's text is streamed into the message, since all cases fail on this same line and
  // the sentence alone may not tell which one it was.
  for (const auto& [xml, text] : cases) EXPECT_EQ(describe(xml), text) << xml;
}

// The ids have gaps: 0 has a name but 1 has none, so a name can't be found by counting up from 0.
// A negative id must also give the fallback.
TEST(StatDisplayName, NamesTheKnownStats) {
  EXPECT_EQ(stat_display_name(0), "Maximum HP");
  EXPECT_EQ(stat_display_name(28), "Dexterity");
  EXPECT_EQ(stat_display_name(-1), "Stat");
  EXPECT_EQ(stat_display_name(1), "Stat");
}

}  // namespace
}  // namespace qlm::app
