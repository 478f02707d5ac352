/*
 * Builds animation definitions from parsed elements: collect_animations picks out the "Animation"
 * children and parse_animation reads their attributes and frames, turning seconds into
 * milliseconds.
 */
#include "data/animation.hpp"

#include "data/number.hpp"

namespace qlm::data {
namespace {

// The files give seconds; the fields hold milliseconds.
int32_t seconds_attr_as_ms(const Element& e, std::string_view name) {
  const auto value = e.attr(name);
  // "0.2" is scaled to 200 before it becomes an integer; a missing attribute gives 0.
  return value ? whole_number(parse_number(*value) * 1000) : 0;
}

}  // namespace

AnimationDef parse_animation(const Element& a) {
  AnimationDef animation;
  animation.prob = a.attr_f64("prob", 1);
  animation.period = seconds_attr_as_ms(a, "period");
  animation.period_jitter = seconds_attr_as_ms(a, "periodJitter");
  // Only the exact text "true" counts; a missing attribute, "True" or "1" gives false.
  animation.sync = a.attr("sync") == std::optional<std::string_view>("true");
  for (const Element& child : a.children) {
    if (child.name == "Frame") {
      animation.frames.push_back({parse_texture_ref(child), seconds_attr_as_ms(child, "time")});
    }
  }
  return animation;
}

std::vector<AnimationDef> collect_animations(const Element& definition) {
  std::vector<AnimationDef> animations;
  for (const Element& child : definition.children) {
    // Looks at direct children only; an animation without frames is kept too.
    if (child.name == "Animation") animations.push_back(parse_animation(child));
  }
  return animations;
}

}  // namespace qlm::data
