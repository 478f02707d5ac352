#include "view/label_passes.hpp"

#include "menu/playable_classes.hpp"
#include "world/condition.hpp"

namespace qlm::app {
namespace {

using world::ConditionEffect;
using world::has_condition;

}  // namespace

void draw_condition_icon_pass(const LabelPainter& painter, const LabelInputs& in) {
  LabelPainter p = painter;
  for (const AnchoredObject& a : in.anchors) p.condition_icons(a.conditions, a.anchor.x, a.anchor.y);
}

void draw_health_bar_pass(const ObjectScene& scene, const LabelPainter& painter, const LabelInputs& in) {
  const ViewParams& view = scene.view;
  if (!view.health_bars) return;
  LabelPainter p = painter;
  // Everything read of an object here was taken with the draw list.
  for (const DrawItem& item : in.items) {
    if (item.kind != DrawKind::Sprite) continue;
    const data::ObjectDef& def = *item.def;
    const SpriteFacts& f = item.facts;
    if (!(def.enemy || def.player) || def.no_mini_map) continue;
    if (sprite_opacity(view, *item.def, item.facts) <= 0) continue;
    const uint64_t c = f.conditions;
    if (has_condition(c, ConditionEffect::Invincible)) continue;
    if (has_condition(c, ConditionEffect::Invulnerable) && !def.player) continue;
    if (!f.has_hit_points || !f.has_max_hit_points) continue;
    p.health_bar(health_bar(f.hit_points, f.max_hit_points, def.player, def.player && !f.own, f.foot_x, f.foot_y, p.s));
  }
}

void draw_text_pass(const ObjectScene& scene, const LabelPainter& painter, const LabelInputs& in) {
  const ViewParams& view = scene.view;
  const world::World& world = view.world;
  LabelPainter p = painter;
  auto screen_of = [&](const world::WorldObject& o) { return world_to_screen(view.camera, o.x, o.y); };

  for (const FloatingText& text : view.floating_texts) {
    if (!view.damage_numbers && text.colour == 0xFF0000 && text.text.starts_with("-")) continue;
    const world::WorldObject* object = world.find(static_cast<uint32_t>(text.object));
    if (!object) continue;
    const ScreenPoint at = screen_of(*object);
    p.floating_text(text.text, text.colour, static_cast<float>(at.x), static_cast<float>(at.y), text.start);
  }

  if (view.speech_balloons_on) {
    for (const SpeechBalloon& balloon : view.speech_balloons) {
      const world::WorldObject* object = world.find(static_cast<uint32_t>(balloon.object));
      if (!object) continue;
      const ScreenPoint at = screen_of(*object);
      p.speech_balloon({balloon.text, balloon.fill, balloon.border, balloon.text_colour},
                       static_cast<float>(at.x), static_cast<float>(at.y),
                       object->stat_int(world::stat::kSize));
    }
  }

  const world::WorldObject* own = world.player();
  std::optional<int32_t> own_group;
  std::optional<std::string_view> own_guild;
  if (own) {
    if (const auto g = own->stat_int(world::stat::kGroup); g && *g != 0) own_group = g;
    if (const auto g = own->stat_str(world::stat::kGuildName); g && !g->empty()) own_guild = g;
  }
  std::optional<size_t> class_count;  // counted the first time a star needs it
  for (const DrawItem& item : in.items) {
    if (item.kind != DrawKind::Sprite) continue;
    const data::ObjectDef& def = *item.def;
    const world::WorldObject& object = *item.object;
    const bool other = def.player && !item.facts.own;
    const bool nexus_portal = def.object_class == data::ObjectClass::Portal && def.element.has_child("NexusPortal");
    if (!other && !def.show_name && !nexus_portal) continue;
    if (sprite_opacity(view, *item.def, item.facts) <= 0) continue;
    const std::optional<std::string_view> name = object.name();
    if (!name) continue;
    const float x = item.facts.foot_x, y = item.facts.foot_y;
    if (!other) {
      p.name(*name, x, y, 0xFFFFFF);
      continue;
    }
    NameRelation relation;
    relation.same_group = own_group && object.stat_int(world::stat::kGroup) == own_group;
    relation.same_guild = own_guild && object.stat_str(world::stat::kGuildName) == own_guild;
    relation.gold = object.stat_int(world::stat::kNameChosen).value_or(0) != 0;
    if (!class_count) class_count = playable_classes(view.definitions).size();
    const uint32_t star = rank_star_colour(object.stat_int(world::stat::kStars).value_or(0), *class_count);
    p.name_with_star(*name, x, y, other_player_name_colour(relation), star);
  }
}

}  // namespace qlm::app
