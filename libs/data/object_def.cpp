/*
 * Builds object definitions from "Object" elements, filling defaults for whatever is absent. The
 * fields are read first, including nested projectiles and the effect, and only then is the element
 * copied or moved into the result. Rate of fire and projectile count are not stored as fields;
 * they are read from that kept element on each call.
 */
#include "data/object_def.hpp"

#include <algorithm>
#include <array>
#include <numbers>

#include "data/number.hpp"
#include "data/trim.hpp"

namespace qlm::data {
namespace {

// The "Class" texts in the order of ObjectClass, up to Other.
constexpr std::array<std::string_view, 17> kClassTexts = {"GameObject", "Player",          "Character",
                                                          "Wall",       "ConnectedWall",   "CaveWall",
                                                          "DoubleWall", "Container",       "OneWayContainer",
                                                          "Portal",     "GuildHallPortal", "Projectile",
                                                          "Equipment",  "Merchant",        "Sign",
                                                          "SpiderWeb",  "Stalagmite"};

ProjectileDef parse_projectile_def(const Element& p) {
  ProjectileDef d;
  d.id = p.attr_int("id", 0);
  // "Damage" wins: when it is present, "MinDamage" and "MaxDamage" are not looked at.
  if (p.has_child("Damage")) {
    d.min_damage = d.max_damage = p.child_int("Damage", 0);
  } else {
    d.min_damage = p.child_int("MinDamage", 0);
    d.max_damage = p.child_int("MaxDamage", 0);
  }
  if (const auto object_id = p.child_text("ObjectId")) d.object_id = *object_id;
  d.lifetime_ms = p.child_int("LifetimeMS", 0);
  d.speed = p.child_int("Speed", 0);
  d.size = p.child_int("Size", -1);
  // Walks the children directly because this name may occur several times and each text is kept.
  for (const Element& child : p.children) {
    if (child.name == "ConditionEffect") d.condition_effects.push_back(child.text);
  }
  d.multi_hit = p.has_child("MultiHit");
  d.passes_cover = p.has_child("PassesCover");
  d.armor_piercing = p.has_child("ArmorPiercing");
  d.wavy = p.has_child("Wavy");
  d.parametric = p.has_child("Parametric");
  d.boomerang = p.has_child("Boomerang");
  d.amplitude = p.child_f64("Amplitude", 0);
  d.frequency = p.child_f64("Frequency", 1);
  d.magnitude = p.child_f64("Magnitude", 3);
  return d;
}

// The plain decimal attributes of an effect: absent, unparsable and zero values all mean the
// default (a NaN stays NaN).
double effect_float(const Element& f, std::string_view name, double fallback) {
  const auto value = f.attr(name);
  if (!value) return fallback;
  const auto parsed = parse_float_literal(trim_text(*value));
  // A rate of "0", "-0", "abc" or "0x10" gives the fallback, the last because the strict reader
  // takes no hexadecimal. NaN passes since it compares unequal to 0.
  return parsed && *parsed != 0 ? *parsed : fallback;
}

// Zero stands for absent, so size="0" gives 3 and an explicit 0 cannot be set where the fallback
// is not 0.
int32_t effect_int(const Element& f, std::string_view name, int32_t fallback) {
  const int32_t value = f.attr_int(name, 0);
  return value != 0 ? value : fallback;
}

// Keeps the bit pattern: -1 becomes 0xFFFFFFFF.
uint32_t as_u32(int32_t value) { return static_cast<uint32_t>(value); }

// Reads every field but `element`, which the callers copy or move in.
ObjectDef parse_object_fields(const Element& e) {
  ObjectDef d;
  // Keeps the low 16 bits, so a type of 65537 ends up as 1.
  d.type = whole_number_u16(e.attr_f64("type", 0));
  if (const auto id = e.attr("id")) d.id = *id;
  d.display_id = display_id_or_id(e.child_text("DisplayId"), e.attr("id"));
  // Without this child the class stays GameObject, the default of the struct.
  if (const auto text = e.child_text("Class")) {
    d.object_class = object_class_from_text(*text);
    if (d.object_class == ObjectClass::Other) d.other_class = *text;
  }
  d.texture = parse_texture_ref(e);
  d.top = parse_child_texture_ref(e, "Top");
  if (const auto model = e.child_text("Model")) d.model = std::string(*model);

  // A single "Size" fixes both bounds and ignores "MinSize", "MaxSize" and "SizeStep".
  if (e.has_child("Size")) {
    d.min_size = d.max_size = e.child_int("Size", 100);
    d.size_step = 5;
  } else {
    d.min_size = e.child_int("MinSize", 100);
    d.max_size = e.child_int("MaxSize", 100);
    // A given step is raised to at least 1, so 0 or a negative number becomes 1; without the child
    // it is 5.
    d.size_step = e.has_child("SizeStep") ? std::max(e.child_int("SizeStep", 5), 1) : 5;
  }
  d.shadow_size = e.child_int("ShadowSize", 100);
  d.shadow_color = e.child_int("ShadowColor", 0);
  // Checked first so that a missing colour stays empty and differs from a given 0, which is black.
  if (e.has_child("Color")) d.color = as_u32(e.child_int("Color", 0));
  d.z = e.child_f64("Z", 0);
  // One unit is pi / 4 radians, so 2 gives pi / 2, a quarter turn.
  d.angle_correction = e.child_f64("AngleCorrection", 0) * std::numbers::pi / 4;
  d.rotation = e.child_f64("Rotation", 0);

  d.player = e.has_child("Player");
  d.enemy = e.has_child("Enemy");
  d.draw_on_ground = e.has_child("DrawOnGround");
  // Uses draw_on_ground, so it must come after the line that sets it.
  d.draw_under = d.draw_on_ground || e.has_child("DrawUnder");
  d.occupy_square = e.has_child("OccupySquare");
  d.full_occupy = e.has_child("FullOccupy");
  d.enemy_occupy_square = e.has_child("EnemyOccupySquare");
  d.static_object = e.has_child("Static");
  d.no_mini_map = e.has_child("NoMiniMap");
  d.flying = e.has_child("Flying");
  d.show_name = e.has_child("ShowName");
  d.dont_face_attacks = e.has_child("DontFaceAttacks");
  d.dont_face_movement = e.has_child("DontFaceMovement");

  for (const Element& child : e.children) {
    if (child.name == "Projectile") {
      ProjectileDef projectile = parse_projectile_def(child);
      const int32_t id = projectile.id;
      // A later projectile with the same id replaces the earlier one. The map is ordered by id and
      // not by place in the element.
      d.projectiles.insert_or_assign(id, std::move(projectile));
    }
  }
  d.animations = collect_animations(e);
  if (const Element* effect = e.child("Effect")) d.effect = parse_effect_def(*effect);
  return d;
}

}  // namespace

ObjectClass object_class_from_text(std::string_view text) {
  if (text.empty()) return ObjectClass::GameObject;
  // The index found is cast to the enum, so the table and ObjectClass must keep the same order:
  // "Wall" is at index 3, the value of ObjectClass::Wall. A new class has to be added at the same
  // place in both.
  const auto known = std::find(kClassTexts.begin(), kClassTexts.end(), text);
  return known == kClassTexts.end() ? ObjectClass::Other
                                    : static_cast<ObjectClass>(known - kClassTexts.begin());
}

// The fallbacks given here repeat the member defaults of EffectDef. They overwrite those members,
// so a default changed only in the struct has no effect on parsed effects.
EffectDef parse_effect_def(const Element& f) {
  EffectDef d;
  d.name = trim_text(f.text);
  if (const auto particle = f.attr("particle")) d.particle = *particle;
  d.cooldown = f.attr_f64("cooldown", 0);
  d.color = as_u32(f.attr_int("color", 0));
  d.color2 = as_u32(f.attr_int("color2", 0));
  d.rate = effect_float(f, "rate", 5);
  d.speed = effect_float(f, "speed", 0);
  d.speed_variance = effect_float(f, "speedVariance", 0.5);
  d.spread = effect_float(f, "spread", 0);
  d.life = effect_float(f, "life", 1);
  d.life_variance = effect_float(f, "lifeVariance", 0);
  d.friction = effect_float(f, "friction", 0);
  d.rise = effect_float(f, "rise", 3);
  d.rise_variance = effect_float(f, "riseVariance", 0);
  d.rise_acc = effect_float(f, "riseAcc", 0);
  d.z_offset = effect_float(f, "zOffset", 0);
  d.min_radius = effect_float(f, "minRadius", 0);
  d.max_radius = effect_float(f, "maxRadius", 1);
  d.size = effect_int(f, "size", 3);
  d.range_x = effect_int(f, "rangeX", 0);
  d.range_y = effect_int(f, "rangeY", 0);
  d.amount = effect_int(f, "amount", 1);
  // An empty file name counts as none, and the index is then left at 0 without being read.
  if (const auto file = f.attr("bitmapFile"); file && !file->empty()) {
    d.bitmap_file = std::string(*file);
    d.bitmap_index = f.attr_int("bitmapIndex", 0);
  }
  return d;
}

ObjectDef parse_object_def(const Element& object) {
  ObjectDef d = parse_object_fields(object);
  d.element = object;
  return d;
}

ObjectDef parse_object_def(Element&& object) {
  // The fields must be read before the move below, which takes the contents out of `object`.
  ObjectDef d = parse_object_fields(object);
  d.element = std::move(object);
  return d;
}

// Depends on `element`, so a definition built without one, or whose element has been moved away,
// gives the default.
double ObjectDef::rate_of_fire() const { return element.child_f64("RateOfFire", 1.0); }

int32_t ObjectDef::num_projectiles() const {
  // The clamp turns -3 into 0 and 100 into 64, so callers can get 0 projectiles.
  return std::clamp(element.child_int("NumProjectiles", 1), 0, kMaxProjectilesPerShot);
}

}  // namespace qlm::data
