/*
 * Draws the labels over the world's objects: condition icons, health bars, then floating texts,
 * names and speech balloons, each over what came before. The passes read the anchors and the
 * sorted draw list left by the object phases and push through a copy of the painter. To spare work
 * on unchanged frames, the bars go through a KeptPass and the names through a label cache, both
 * held in scene.ground_tiles, so their state outlasts the frame.
 */
#include "view/label_passes.hpp"

#include "session/playable_classes.hpp"
#include "view/kept_pass_draw.hpp"
#include "view/name_labels.hpp"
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
  KeptPass<HealthBarInput>& kept = scene.ground_tiles.health_bars;
  std::vector<HealthBarInput>& bars = kept.inputs;
  // draw_kept_pass swaps this list with drawn_from after a draw, so it still holds bars of an
  // earlier frame.
  bars.clear();
  // Everything read of an object here was taken with the draw list.
  for (const DrawItem& item : in.items) {
    if (item.kind != DrawKind::Sprite) continue;
    const data::ObjectDef& def = *item.def;
    const SpriteFacts& f = item.facts;
    if (!(def.enemy || def.player) || def.no_mini_map) continue;
    if (sprite_opacity(view, *item.def, item.facts) <= 0) continue;
    const uint64_t c = f.conditions;
    if (has_condition(c, ConditionEffect::Invincible)) continue;
    // An invulnerable monster loses its bar, while an invulnerable player keeps it.
    if (has_condition(c, ConditionEffect::Invulnerable) && !def.player) continue;
    if (!f.has_hit_points || !f.has_max_hit_points) continue;
    bars.push_back({f.foot_x, f.foot_y, f.hit_points, f.max_hit_points, def.player, def.player && !f.own});
  }
  // The foot points are screen positions, so a camera move changes the inputs; the 0 says that
  // nothing else goes into the bars. With unchanged inputs the first frame draws, the second draws
  // and keeps, and the third pushes the kept records. The lambda may read bars because
  // draw_kept_pass swaps the lists only after calling it.
  draw_kept_pass(kept, scene.renderer, p.s, 0, [&] {
    for (const HealthBarInput& b : bars) {
      p.health_bar(health_bar(b.hit_points, b.max_hit_points, b.player, b.other_player, b.x, b.y, p.s));
    }
  });
}

void draw_text_pass(const ObjectScene& scene, const LabelPainter& painter, const LabelInputs& in) {
  const ViewParams& view = scene.view;
  const world::World& world = view.world;
  LabelPainter p = painter;
  auto screen_of = [&](const world::WorldObject& o) { return world_to_screen(view.camera, o.x, o.y); };

  for (const FloatingText& text : view.floating_texts) {
    // Only pure red texts with a leading minus count as damage: a red "miss" or a "-25" in another
    // colour stays.
    if (!view.damage_numbers && text.colour == 0xFF0000 && text.text.starts_with("-")) continue;
    const world::WorldObject* object = world.find(static_cast<uint32_t>(text.object));
    if (!object) continue;
    const ScreenPoint at = screen_of(*object);
    p.floating_text(text.text, text.colour, static_cast<float>(at.x), static_cast<float>(at.y), text.start);
  }

  const world::WorldObject* own = world.player();
  // The context carries what a label takes from outside its own object. When the player leaves a
  // guild no other object's revision moves, so the change has to reach the cache this way.
  NameLabelContext context;
  context.world_serial = world.serial;
  context.definitions = &view.definitions;
  context.font_size = p.name_size();
  if (own) {
    // Group 0 and an empty guild name count as none; otherwise players without a group would pass
    // for members of the same one.
    if (const auto g = own->stat_int(world::stat::kGroup); g && *g != 0) context.own_group = g;
    if (const auto g = own->stat_str(world::stat::kGuildName); g && !g->empty()) context.own_guild = std::string(*g);
  }
  NameLabelCache& names = scene.ground_tiles.names;
  names.open_frame(context);
  std::optional<size_t> class_count;  // counted the first time a star needs it
  const auto make_label = [&](const world::WorldObject& object, bool other) -> std::optional<NameLabel> {
    const std::optional<std::string_view> name = object.name();
    if (!name) return std::nullopt;
    NameLabel label;
    label.name = *name;
    label.width = p.name_width(*name);
    if (!other) return label;
    const NameLabelContext& c = context;
    NameRelation relation;
    // own_group must be set before comparing, since two missing stats would compare equal.
    relation.same_group = c.own_group && object.stat_int(world::stat::kGroup) == c.own_group;
    relation.same_guild = c.own_guild && object.stat_str(world::stat::kGuildName) == c.own_guild;
    relation.gold = object.stat_int(world::stat::kNameChosen).value_or(0) != 0;
    label.colour = other_player_name_colour(relation);
    if (!class_count) class_count = playable_classes(view.definitions).size();
    label.star = rank_star_colour(object.stat_int(world::stat::kStars).value_or(0), *class_count);
    return label;
  };
  for (size_t i = 0; i < in.items.size(); ++i) {
    prefetch_ahead(in.items, i);
    const DrawItem& item = in.items[i];
    if (item.kind != DrawKind::Sprite) continue;
    const data::ObjectDef& def = *item.def;
    const world::WorldObject& object = *item.object;
    const bool other = def.player && !item.facts.own;
    const bool nexus_portal = def.object_class == data::ObjectClass::Portal && def.element.has_child("NexusPortal");
    if (!other && !def.show_name && !nexus_portal) continue;
    if (sprite_opacity(view, *item.def, item.facts) <= 0) continue;
    const float x = item.facts.foot_x, y = item.facts.foot_y;
    // The own name is made every frame, so a crowd's budget never holds it back; objects whose
    // stats the world never set are not kept, as nothing tells when theirs change.
    if (object.revision == 0 || item.facts.own) {
      if (std::optional<NameLabel> label = make_label(object, other)) p.name(*label, x, y);
      continue;
    }
    // A null pointer means that no label is kept for this revision. A kept but empty optional
    // means the object has no name, which is remembered as well.
    std::optional<NameLabel>* kept = names.find(object.id, object.revision);
    if (!kept) {
      // Over the budget the object goes unnamed this frame, but the loop goes on, as later objects
      // may have kept labels.
      if (!names.may_make()) continue;
      kept = &names.keep(object.id, object.revision, make_label(object, other));
    }
    if (*kept) p.name(**kept, x, y);
  }
  names.close_frame();

  // What is said is read over the names of whoever stands near the speaker.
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
}

}  // namespace qlm::app
