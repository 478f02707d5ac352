#pragma once
// The label phases of the world view, over everything drawn before: condition icons over the
// anchors, health bars, then floating texts, names and speech balloons.

#include <span>

#include "view/object_passes.hpp"
#include "view/world_labels.hpp"

namespace qlm::app {

// What the object phases leave for the labels: the anchors of the drawn sprite objects and the
// sorted draw list. The floating texts and balloons come with the view record.
struct LabelInputs {
  std::span<const AnchoredObject> anchors;
  std::span<const DrawItem> items;
};

// Phase "v.icons": the condition icons over every anchor.
void draw_condition_icon_pass(const LabelPainter& painter, const LabelInputs& in);
// Phase "v.hp": the health bars of monsters and players, when the setting shows them.
void draw_health_bar_pass(const ObjectScene& scene, const LabelPainter& painter, const LabelInputs& in);
// Phase "v.text": floating texts, the names, then speech balloons over them.
void draw_text_pass(const ObjectScene& scene, const LabelPainter& painter, const LabelInputs& in);

}  // namespace qlm::app
