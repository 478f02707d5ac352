/*
 * Turns one "Ground" element into a GroundDef through the name lookups of Element. Both overloads
 * of parse_ground_def share parse_ground_fields and differ only in whether they copy or move the
 * element into the result.
 */
#include "data/ground_def.hpp"

#include "data/number.hpp"

namespace qlm::data {
namespace {

// The match is exact, including case, and any other text means no animation.
GroundAnimateKind animate_kind(std::string_view text) {
  if (text == "Wave") return GroundAnimateKind::Wave;
  if (text == "Flow") return GroundAnimateKind::Flow;
  return GroundAnimateKind::NoAnimation;
}

// Reads every field but `element`, which the callers copy or move in.
GroundDef parse_ground_fields(const Element& g) {
  GroundDef d;
  d.type = whole_number_u16(g.attr_f64("type", 0));
  if (const auto id = g.attr("id")) d.id = *id;
  d.display_id = display_id_or_id(g.child_text("DisplayId"), g.attr("id"));
  d.texture = parse_texture_ref(g);
  d.edge = parse_child_texture_ref(g, "Edge");
  // An Edge element switches the corners on even when it is empty. Without one they are left unset
  // here and remain reachable only through `element`.
  if (d.edge) {
    d.corner = parse_child_texture_ref(g, "Corner");
    d.inner_corner = parse_child_texture_ref(g, "InnerCorner");
  }
  if (const Element* top = g.child("Top")) {
    const Element* top_animate = g.child("TopAnimate");
    d.top.emplace(parse_texture_ref(*top), top_animate ? parse_animate(*top_animate) : GroundAnimate{});
  }
  if (const Element* animate = g.child("Animate")) d.animate = parse_animate(*animate);
  // The optional keeps a missing Color apart from a Color of 0.
  if (g.has_child("Color")) d.color = static_cast<uint32_t>(g.child_int("Color", 0));
  d.speed = g.child_f64("Speed", 1);
  d.x_offset = g.child_f64("XOffset", 0);
  d.y_offset = g.child_f64("YOffset", 0);
  d.slide_amount = g.child_f64("SlideAmount", 0);
  d.min_damage = g.child_int("MinDamage", 0);
  d.max_damage = g.child_int("MaxDamage", 0);
  d.blend_priority = g.child_int("BlendPriority", -1);
  d.composite_priority = g.child_int("CompositePriority", 0);
  // For the flags only the presence of the child counts; its text is not read, so even "false"
  // inside it sets the flag.
  d.no_walk = g.has_child("NoWalk");
  d.push = g.has_child("Push");
  d.sink = g.has_child("Sink");
  d.sinking = g.has_child("Sinking");
  d.random_offset = g.has_child("RandomOffset");
  d.same_type_edge_mode = g.has_child("SameTypeEdgeMode");
  return d;
}

}  // namespace

GroundAnimate parse_animate(const Element& a) {
  return {a.attr_f64("dx", 0), a.attr_f64("dy", 0), animate_kind(a.text)};
}

GroundDef parse_ground_def(const Element& ground) {
  GroundDef d = parse_ground_fields(ground);
  d.element = ground;
  return d;
}

GroundDef parse_ground_def(Element&& ground) {
  // The fields must be read before the move, since afterwards the lookups would run on a
  // moved-from element.
  GroundDef d = parse_ground_fields(ground);
  d.element = std::move(ground);
  return d;
}

}  // namespace qlm::data
