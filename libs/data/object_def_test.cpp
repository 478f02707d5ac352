/*
 * Checks how object and effect elements turn into definitions, by parsing small XML snippets and
 * comparing the resulting fields. Two helpers wrap a snippet in its element, pass it through
 * element_of and hand the result to the parser under test, so a test states just the children or
 * attributes it cares about. Many cases separate three inputs that look alike: a value that is
 * absent, one that is present but empty, and one that cannot be read as a number. Tables of cases
 * stream their input into the failure message, since the line number alone would not tell them
 * apart.
 */
#include "data/object_def.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "data/test_support.hpp"

using namespace qlm::data;
using qlm::data::testing::element_of;

namespace {
// Both strings are pasted into the markup as they are, so a caller must escape special characters
// and quote attribute values itself. If the snippet does not parse, element_of records a failure
// and returns an empty element, and the test carries on with that.
ObjectDef object_of(std::string_view inner, std::string_view attributes = "") {
  return parse_object_def(
      element_of("<Object " + std::string(attributes) + ">" + std::string(inner) + "</Object>", "Object"));
}
// The text goes between the tags, where the effect's name is read from; the settings come from
// attributes.
EffectDef effect_of(std::string_view attributes, std::string_view text = "") {
  return parse_effect_def(
      element_of("<Effect " + std::string(attributes) + ">" + std::string(text) + "</Effect>", "Effect"));
}
}  // namespace

TEST(ObjectDef, AnObjectWithoutChildrenTakesEveryDefault) {
  const ObjectDef d = object_of("");
  EXPECT_EQ(d.type, 0);
  EXPECT_EQ(d.id, "");
  EXPECT_EQ(d.display_id, "");
  EXPECT_EQ(d.object_class, ObjectClass::GameObject);
  EXPECT_EQ(d.min_size, 100);
  EXPECT_EQ(d.max_size, 100);
  EXPECT_EQ(d.size_step, 5);
  EXPECT_EQ(d.shadow_size, 100);
  EXPECT_EQ(d.shadow_color, 0);
  EXPECT_EQ(d.z, 0);
  EXPECT_FALSE(d.color);
  EXPECT_FALSE(d.model);
  EXPECT_FALSE(d.effect);
  EXPECT_FALSE(d.top);
  EXPECT_TRUE(d.projectiles.empty());
  EXPECT_TRUE(d.animations.empty());
  EXPECT_EQ(d.texture.kind, TextureKind::Empty);
  // One loop covers the flags that must be off without a child element. A failure here does not
  // say which flag was set.
  for (bool flag : {d.player, d.enemy, d.draw_on_ground, d.draw_under, d.occupy_square, d.full_occupy,
                    d.enemy_occupy_square, d.static_object, d.no_mini_map, d.flying, d.show_name,
                    d.dont_face_attacks, d.dont_face_movement}) {
    EXPECT_FALSE(flag);
  }
  // An absent rate gives 1.0, while an empty RateOfFire element gives 0.0, as the rate test below
  // shows.
  EXPECT_EQ(d.rate_of_fire(), 1.0);
  EXPECT_EQ(d.num_projectiles(), 1);
}

TEST(ObjectDef, ReadsFieldsFlagsAndTheWholeElement) {
  const ObjectDef d = object_of(
      "<Class>Wall</Class><DisplayId>Stone Wall</DisplayId><Model>crate</Model><Z>0.5</Z>"
      "<AngleCorrection>1</AngleCorrection><Rotation>90</Rotation><Color>0xFF8000</Color>"
      "<ShadowColor>0xFFFFFFFF</ShadowColor><ShadowSize>-1</ShadowSize><DrawOnGround/><Static/>"
      "<Enemy>anything</Enemy><NoMiniMap/><ShowName/><DontFaceAttacks/><DontFaceMovement/>"
      "<Top><Texture><File>walls</File><Index>3</Index></Texture></Top>"
      "<Texture><File>walls</File><Index>2</Index></Texture><Tier>4</Tier>"
      "<Effect particle=\"spark\">Glow</Effect><Effect particle=\"second\"/>",
      "type=\"0x0A1F\" id=\"stone wall\"");
  // Hexadecimal type: 0x0A1F is 10 * 256 + 1 * 16 + 15 = 2591.
  EXPECT_EQ(d.type, 2591);
  EXPECT_EQ(d.id, "stone wall");
  EXPECT_EQ(d.display_id, "Stone Wall");
  EXPECT_EQ(d.object_class, ObjectClass::Wall);
  EXPECT_EQ(d.model, "crate");
  EXPECT_EQ(d.z, 0.5);
  // AngleCorrection counts in eighths of a turn, so 1 becomes pi / 4 radians. Rotation, by
  // contrast, keeps the written 90.
  EXPECT_EQ(d.angle_correction, 0.7853981633974483);
  EXPECT_EQ(d.rotation, 90);
  EXPECT_EQ(d.color, 0xFF8000u);
  // The shadow colour is signed, so all 32 bits set reads as -1. The plain colour above is
  // compared as unsigned.
  EXPECT_EQ(d.shadow_color, -1);
  EXPECT_EQ(d.shadow_size, -1);
  EXPECT_TRUE(d.draw_on_ground);
  EXPECT_TRUE(d.draw_under);  // DrawOnGround alone sets both
  // Flags go by the presence of the child, not its text: Enemy holds "anything" and still counts
  // as set.
  EXPECT_TRUE(d.static_object && d.enemy && d.no_mini_map && d.show_name && d.dont_face_attacks &&
              d.dont_face_movement);
  EXPECT_FALSE(d.player || d.flying || d.occupy_square);
  // The assertion stops the test before an empty optional is dereferenced below.
  ASSERT_TRUE(d.top);
  // Top carries its own Texture with index 3, and it comes first in the snippet. It must not be
  // mistaken for the object's own texture, which has index 2.
  EXPECT_EQ(d.top->cell, (SheetCell{"walls", 3}));
  EXPECT_EQ(d.texture.cell, (SheetCell{"walls", 2}));
  ASSERT_TRUE(d.effect);
  // Of the two Effect children the first one counts; "second" must not replace "spark".
  EXPECT_EQ(d.effect->particle, "spark");
  EXPECT_EQ(d.effect->name, "Glow");
  EXPECT_EQ(d.element.child_int("Tier", 0), 4);  // unknown children stay readable
  EXPECT_EQ(d.element.name, "Object");
  // An empty Model element gives a present but empty name, unlike a missing one, which gives no
  // model at all.
  EXPECT_EQ(object_of("<Model/>").model, "");
  // A display id in braces is not shown as written; the object's id takes its place.
  EXPECT_EQ(object_of("<DisplayId>{x}</DisplayId>", "id=\"g1\"").display_id, "g1");
  // Types keep their low 16 bits: 0x10001 is 65537, and 65537 - 65536 = 1.
  EXPECT_EQ(object_of("", "type=\"0x10001\"").type, 1);
}

TEST(ObjectDef, ClassTextsAreExact) {
  // Matching is case-sensitive, so "wall" is Other and not Wall. An empty text means GameObject,
  // the same as no Class element.
  const struct {
    const char* text;
    ObjectClass expected;
  } cases[] = {
      {"GameObject", ObjectClass::GameObject},
      {"", ObjectClass::GameObject},
      {"Player", ObjectClass::Player},
      {"Character", ObjectClass::Character},
      {"ConnectedWall", ObjectClass::ConnectedWall},
      {"CaveWall", ObjectClass::CaveWall},
      {"DoubleWall", ObjectClass::DoubleWall},
      {"Container", ObjectClass::Container},
      {"OneWayContainer", ObjectClass::OneWayContainer},
      {"Portal", ObjectClass::Portal},
      {"GuildHallPortal", ObjectClass::GuildHallPortal},
      {"Projectile", ObjectClass::Projectile},
      {"Equipment", ObjectClass::Equipment},
      {"Merchant", ObjectClass::Merchant},
      {"Sign", ObjectClass::Sign},
      {"SpiderWeb", ObjectClass::SpiderWeb},
      {"Stalagmite", ObjectClass::Stalagmite},
      {"wall", ObjectClass::Other},
      {"Pet", ObjectClass::Other},
  };
  for (const auto& c : cases) {
    // The blanks around the text show that it is trimmed before the comparison. For the empty case
    // the element holds blanks alone.
    const ObjectDef d = object_of(std::string("<Class> ") + c.text + " </Class>");
    EXPECT_EQ(d.object_class, c.expected) << c.text;
    // The written text is kept just for classes without a value of their own, such as "Pet"; for
    // the known ones it stays empty.
    EXPECT_EQ(d.other_class, c.expected == ObjectClass::Other ? c.text : "") << c.text;
  }
}

// Size overrides the other size children: with Size 80, MinSize 50 and SizeStep 9, both bounds are
// 80 and the step stays at its default 5. Without Size, a step of zero, a negative step or an
// unreadable one becomes 1, so a step is never below 1. An empty Size reads as 0, not as the
// default 100.
TEST(ObjectDef, Sizes) {
  const struct {
    const char* inner;
    int32_t min, max, step;
  } cases[] = {
      {"<Size>80</Size><MinSize>50</MinSize><SizeStep>9</SizeStep>", 80, 80, 5},
      {"<MinSize>50</MinSize><MaxSize>150</MaxSize>", 50, 150, 5},
      {"<SizeStep>0</SizeStep>", 100, 100, 1},
      {"<SizeStep>-3</SizeStep>", 100, 100, 1},
      {"<SizeStep>abc</SizeStep>", 100, 100, 1},
      {"<SizeStep>10</SizeStep>", 100, 100, 10},
      {"<Size/>", 0, 0, 5},
  };
  for (const auto& c : cases) {
    const ObjectDef d = object_of(c.inner);
    EXPECT_EQ(d.min_size, c.min) << c.inner;
    EXPECT_EQ(d.max_size, c.max) << c.inner;
    EXPECT_EQ(d.size_step, c.step) << c.inner;
  }
}

TEST(ObjectDef, Projectiles) {
  const ObjectDef d = object_of(
      "<Projectile id=\"1\"><ObjectId>Bolt</ObjectId><Damage>50</Damage><MinDamage>10</MinDamage>"
      "<LifetimeMS>800</LifetimeMS><Speed>140.9</Speed><Size>120</Size><ConditionEffect duration=\"2\">Slowed"
      "</ConditionEffect><ConditionEffect>Weak</ConditionEffect><MultiHit/><PassesCover/><ArmorPiercing/>"
      "<Wavy/><Parametric/><Boomerang/><Amplitude>0.5</Amplitude><Frequency>2</Frequency>"
      "<Magnitude>4</Magnitude></Projectile>"
      "<Projectile><MinDamage>5</MinDamage><MaxDamage>9</MaxDamage></Projectile>"
      "<Projectile><Size>x</Size></Projectile>");
  // Three elements give two entries, because the entries are keyed by id and two of the elements
  // have none.
  ASSERT_EQ(d.projectiles.size(), 2u);
  const ProjectileDef& p = d.projectiles.at(1);
  EXPECT_EQ(p.id, 1);
  EXPECT_EQ(p.object_id, "Bolt");
  // Damage wins over MinDamage and sets both ends of the range, so the written minimum of 10 has
  // no effect.
  EXPECT_EQ(p.min_damage, 50);
  EXPECT_EQ(p.max_damage, 50);
  EXPECT_EQ(p.lifetime_ms, 800);
  // Speed is a whole number and the fraction is cut off, not rounded: 140.9 becomes 140.
  EXPECT_EQ(p.speed, 140);
  EXPECT_EQ(p.size, 120);
  EXPECT_EQ(p.condition_effects, (std::vector<std::string>{"Slowed", "Weak"}));
  EXPECT_TRUE(p.multi_hit && p.passes_cover && p.armor_piercing && p.wavy && p.parametric && p.boomerang);
  EXPECT_EQ(p.amplitude, 0.5);
  EXPECT_EQ(p.frequency, 2);
  EXPECT_EQ(p.magnitude, 4);
  // Two projectiles without id: the second replaces the first under id 0.
  const ProjectileDef& last = d.projectiles.at(0);
  // An unreadable size is 0, whereas a missing one is -1, as the plain projectile below shows. The
  // replacement is complete too: nothing of the earlier 5 to 9 damage range remains.
  EXPECT_EQ(last.size, 0);
  EXPECT_EQ(last.min_damage, 0);
  EXPECT_EQ(last.max_damage, 0);
  // This has to be a copy, because the object it is taken from is a temporary that ends with this
  // statement.
  const ProjectileDef plain = object_of("<Projectile/>").projectiles.at(0);
  EXPECT_EQ(plain.size, -1);
  EXPECT_EQ(plain.amplitude, 0);
  EXPECT_EQ(plain.frequency, 1);
  EXPECT_EQ(plain.magnitude, 3);
  EXPECT_EQ(plain.object_id, "");
  EXPECT_FALSE(plain.multi_hit || plain.boomerang);
}

// The shot count is held between 0 and kMaxProjectilesPerShot: -5 and "nan" both give 0, and two
// billion gives the upper limit. A written 0 stays 0 and does not fall back to the default of 1.
TEST(ObjectDef, RateOfFireAndShotCount) {
  EXPECT_EQ(object_of("<RateOfFire/>").rate_of_fire(), 0.0);
  EXPECT_EQ(object_of("<RateOfFire>1.5</RateOfFire>").rate_of_fire(), 1.5);
  const struct {
    const char* inner;
    int32_t shots;
  } cases[] = {{"<NumProjectiles>3</NumProjectiles>", 3},
               {"<NumProjectiles>0</NumProjectiles>", 0},
               {"<NumProjectiles>-5</NumProjectiles>", 0},
               {"<NumProjectiles>nan</NumProjectiles>", 0},
               {"<NumProjectiles>2000000000</NumProjectiles>", kMaxProjectilesPerShot}};
  for (const auto& c : cases) EXPECT_EQ(object_of(c.inner).num_projectiles(), c.shots) << c.inner;
}

TEST(EffectDef, DefaultsAndTheirReadingRules) {
  const EffectDef d = effect_of("");
  EXPECT_EQ(d.name, "");
  EXPECT_EQ(d.particle, "");
  EXPECT_FALSE(d.bitmap_file);
  EXPECT_EQ(d.bitmap_index, 0);
  EXPECT_EQ(d.cooldown, 0);
  // The two arrays are matched by position, so a field added to one needs its default at the same
  // place in the other. The printed index names the field: 7 is rise, with default 3.
  const double floats[] = {d.rate,          d.speed,      d.speed_variance, d.spread,        d.life,
                           d.life_variance, d.friction,   d.rise,           d.rise_variance, d.rise_acc,
                           d.z_offset,      d.min_radius, d.max_radius};
  const double defaults[] = {5, 0, 0.5, 0, 1, 0, 0, 3, 0, 0, 0, 0, 1};
  for (size_t i = 0; i < std::size(floats); ++i) EXPECT_EQ(floats[i], defaults[i]) << i;
  EXPECT_EQ(d.color, 0u);
  EXPECT_EQ(d.color2, 0u);
  EXPECT_EQ(d.size, 3);
  EXPECT_EQ(d.range_x, 0);
  EXPECT_EQ(d.range_y, 0);
  EXPECT_EQ(d.amount, 1);

  // A rate of zero counts as not given and yields the default 5. Size and amount below follow the
  // same rule, while a speed of -1 is kept.
  EXPECT_EQ(effect_of("rate=\"0\"").rate, 5);
  EXPECT_EQ(effect_of("rate=\"0x10\"").rate, 5);  // plain decimal syntax only
  EXPECT_EQ(effect_of("rate=\" 2.5 \"").rate, 2.5);
  EXPECT_EQ(effect_of("rate=\"junk\"").rate, 5);
  // NaN is a readable number here and passes through, while "junk" falls back to the default.
  EXPECT_TRUE(std::isnan(effect_of("rate=\"NaN\"").rate));
  EXPECT_EQ(effect_of("speed=\"-1\"").speed, -1);
  EXPECT_EQ(effect_of("size=\"0\"").size, 3);
  EXPECT_EQ(effect_of("amount=\"0\"").amount, 1);
  EXPECT_EQ(effect_of("amount=\"0x4\"").amount, 4);
  // Unlike rate, cooldown accepts hexadecimal, and an unreadable value becomes NaN instead of the
  // default 0.
  EXPECT_EQ(effect_of("cooldown=\"0x10\"").cooldown, 16);
  EXPECT_TRUE(std::isnan(effect_of("cooldown=\"x\"").cooldown));
  EXPECT_EQ(effect_of("color=\"0xFFFFFFFF\" color2=\"0xFF\"").color, 0xFFFFFFFFu);
  EXPECT_EQ(effect_of("color2=\"0xFF\"").color2, 0xFFu);
  // An empty file name counts as no bitmap, and its index is then ignored: the written 4 reads as
  // 0.
  EXPECT_FALSE(effect_of("bitmapFile=\"\" bitmapIndex=\"4\"").bitmap_file);
  EXPECT_EQ(effect_of("bitmapFile=\"\" bitmapIndex=\"4\"").bitmap_index, 0);
  const EffectDef bitmap = effect_of("bitmapFile=\"fx\" bitmapIndex=\"4\"", "  Sparkle ");
  EXPECT_EQ(bitmap.bitmap_file, "fx");
  EXPECT_EQ(bitmap.bitmap_index, 4);
  EXPECT_EQ(bitmap.name, "Sparkle");
}
