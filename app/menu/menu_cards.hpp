#pragma once
// The shapes the signed-in screens build their cards and rows from: soft shadows, rimmed faces,
// equipment slots, and texts placed by their right end or centred in a span.

#include "gfx/ui.hpp"
#include "prefs/text_lines.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace qlm::data {
struct Definitions;
struct ObjectDef;
}  // namespace qlm::data

namespace qlm::app {

// A vertical gradient from one colour to another at two alphas.
struct Gradient {
  uint32_t top = 0;
  float top_alpha = 1;
  uint32_t bottom = 0;
  float bottom_alpha = 1;
};

// A rim in `rim` (darkened toward the bottom) at `rim_alpha`, and the face inset by `inset`.
void draw_rimmed_card(render::Renderer& renderer, UiRect rect, float radius, uint32_t rim, float rim_alpha,
                      float inset, Gradient face);

// An equipment slot: an empty one (item below 1) as a dark double frame whose inner face ends in
// `empty_bottom`, else the item's coloured slot with its icon scaled by `icon_scale`.
void draw_equipment_slot(UiCtx& ui, UiRect rect, int32_t item, float radius, float inset, float icon_scale,
                         uint32_t empty_bottom, float s);

// The definition a character is drawn with: its skin's when it wears one that is defined, else
// its class's (none when the class is unknown too).
const data::ObjectDef* look_definition(const data::Definitions& definitions, uint16_t class_type,
                                       int32_t texture);

// A text whose line ends at `right`.
void draw_right_aligned_text(UiCtx& ui, std::string_view text, float right, float y, float size, uint8_t font,
                             uint32_t colour);

}  // namespace qlm::app
