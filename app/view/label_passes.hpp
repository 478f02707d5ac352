#pragma once
// The label phases of the world view, over everything drawn before: condition icons over the
// anchors, health bars, then floating texts, speech balloons and names.

#include <span>
#include <string_view>

#include "view/object_passes.hpp"
#include "view/world_labels.hpp"

namespace qlm::app {

struct FontPair;
struct GlyphCache;

// A text over an object, rising with its age.
struct FloatingLabel {
  std::string_view text;
  int32_t object = 0;
  uint32_t colour = 0;
  int32_t start = 0;
};
struct BalloonLabel {
  std::string_view text;
  int32_t object = 0;
  uint32_t fill = 0, border = 0, text_colour = 0;
};

struct LabelInputs {
  std::span<const AnchoredObject> anchors;
  std::span<const DrawItem> items;
  std::span<const FloatingLabel> floating;
  std::span<const BalloonLabel> balloons;
  size_t playable_classes = 0;
};

void draw_condition_icon_pass(const ObjectScene& scene, const LabelPainter& painter, const LabelInputs& in);
void draw_health_bar_pass(const ObjectScene& scene, const LabelPainter& painter, const LabelInputs& in);
void draw_text_pass(const ObjectScene& scene, const LabelPainter& painter, const LabelInputs& in);

}  // namespace qlm::app
