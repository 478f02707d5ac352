#pragma once
// Object definitions: everything in the world that is not ground (players, monsters, walls,
// containers, portals, projectiles, items, signs) has an object type whose look and basic
// behaviour come from one "Object" element. The element itself is kept, so that other subsystems
// can read children this reader does not know.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/animation.hpp"
#include "data/element.hpp"
#include "data/texture.hpp"

namespace qlm::data {

// Values in the order of the "Class" texts that select them; any other text gives Other, and
// ObjectDef::other_class keeps that text.
enum class ObjectClass : uint8_t {
  GameObject = 0,  // "GameObject", an empty text or no "Class" child
  Player,
  Character,
  Wall,
  ConnectedWall,
  CaveWall,
  DoubleWall,
  Container,
  OneWayContainer,
  Portal,
  GuildHallPortal,
  Projectile,
  Equipment,
  Merchant,
  Sign,
  SpiderWeb,
  Stalagmite,
  Other,
};

// The class a "Class" text selects (exact, case-sensitive).
ObjectClass object_class_from_text(std::string_view text);

// One "Projectile" child of an object.
struct ProjectileDef {
  std::string object_id;                       // "ObjectId": the id of the object drawn for it
  std::vector<std::string> condition_effects;  // every "ConditionEffect" text, in order
  double amplitude = 0;
  double frequency = 1;
  double magnitude = 3;
  int32_t id = 0;           // "id" attribute; the key in ObjectDef::projectiles
  int32_t lifetime_ms = 0;  // "LifetimeMS"
  int32_t speed = 0;        // squares per 10 000 ms
  int32_t size = -1;        // -1: none given
  int32_t min_damage = 0;   // "Damage" sets both
  int32_t max_damage = 0;
  bool multi_hit = false;
  bool passes_cover = false;
  bool armor_piercing = false;
  bool wavy = false;
  bool parametric = false;
  bool boomerang = false;
};

// The particle emitter of an object (its "Effect" child; values from attributes).
struct EffectDef {
  std::string name;      // the element's own text
  std::string particle;  // id of a particle definition
  std::optional<std::string> bitmap_file;
  int32_t bitmap_index = 0;
  double cooldown = 0;
  double rate = 5;
  double speed = 0;
  double speed_variance = 0.5;
  double spread = 0;
  double life = 1;
  double life_variance = 0;
  double friction = 0;
  double rise = 3;
  double rise_variance = 0;
  double rise_acc = 0;
  double z_offset = 0;
  double min_radius = 0;
  double max_radius = 1;
  uint32_t color = 0;
  uint32_t color2 = 0;
  int32_t size = 3;
  int32_t range_x = 0;
  int32_t range_y = 0;
  int32_t amount = 1;
};

// Shot patterns never fire more than this many projectiles at once, whatever "NumProjectiles" says.
inline constexpr int32_t kMaxProjectilesPerShot = 64;

struct ObjectDef {
  std::string id;          // "id" attribute; the key of Definitions::object_ids
  std::string display_id;  // display_id_or_id of "DisplayId" and the id
  std::vector<AnimationDef> animations;
  Element element;  // the whole "Object" element
  TextureRef texture;
  std::optional<std::string> model;  // name of a model of the manifest
  std::optional<EffectDef> effect;
  std::optional<TextureRef> top;
  ObjectClass object_class = ObjectClass::GameObject;
  std::string other_class;                       // the "Class" text when object_class is Other
  std::optional<uint32_t> color;                 // 0xRRGGBB
  std::map<int32_t, ProjectileDef> projectiles;  // by projectile id
  double z = 0;
  double angle_correction = 0;  // radians ("AngleCorrection" counts eighths of a turn)
  double rotation = 0;
  int32_t shadow_size = 100;
  int32_t min_size = 100;
  int32_t max_size = 100;
  int32_t size_step = 5;
  int32_t shadow_color = 0;
  uint16_t type = 0;  // "type" attribute; the key of Definitions::objects
  bool player = false;
  bool enemy = false;
  bool draw_on_ground = false;
  bool draw_under = false;  // also set by "DrawOnGround"
  bool occupy_square = false;
  bool full_occupy = false;
  bool enemy_occupy_square = false;
  bool static_object = false;
  bool no_mini_map = false;
  bool flying = false;
  bool show_name = false;
  bool dont_face_attacks = false;
  bool dont_face_movement = false;

  // "RateOfFire" as a number; 1 without that child.
  double rate_of_fire() const;
  // "NumProjectiles" as a whole number, 1 without that child, kept within 0..kMaxProjectilesPerShot.
  int32_t num_projectiles() const;
};

// Both never fail: what is missing takes its default.
ObjectDef parse_object_def(const Element& object);
ObjectDef parse_object_def(Element&& object);  // keeps the element without copying it
EffectDef parse_effect_def(const Element& effect);

}  // namespace qlm::data
