/*
 * Composes cards, equipment slots and right-aligned texts from the basic drawing calls, and picks
 * the definition a character is drawn with.
 */
#include "menu/menu_cards.hpp"

#include "data/definitions.hpp"

#include "gfx/redraw.hpp"
#include "gfx/text.hpp"
#include "hud/item_colors.hpp"
#include "menu/menu_widgets.hpp"
#include "render/renderer.hpp"

#include <algorithm>
#include <cmath>

namespace qlm::app {

void draw_rimmed_card(render::Renderer& renderer, UiRect rect, float radius, uint32_t rim, float rim_alpha,
                      float inset, Gradient face) {
  draw_rounded_rect(renderer, rect, radius, rim, rim_alpha, scaled(rim, 0.75f), rim_alpha);
  // The face goes over the rim, so a face alpha below 1 lets the rim show through. Its radius
  // shrinks with the inset to keep the rim even at the corners: radius 10 and inset 3 give 7.
  draw_rounded_rect(renderer, {rect.x + inset, rect.y + inset, rect.w - 2 * inset, rect.h - 2 * inset},
                    std::max(radius - inset, 0.0f), face.top, face.top_alpha, face.bottom, face.bottom_alpha);
}

void draw_equipment_slot(UiCtx& ui, UiRect rect, int32_t item, float radius, float inset, float icon_scale,
                         uint32_t empty_bottom, float s) {
  // Both 0 and -1 count as empty; radius, inset and empty_bottom matter only here.
  if (item < 1) {
    draw_rimmed_card(ui.renderer, rect, radius, 0x2C2244, 1, inset, {0x2A2042, 1, empty_bottom, 1});
    return;
  }
  const auto type = static_cast<uint16_t>(item);
  draw_slot(ui.renderer, rect, item_name_color(ui.definitions, type), false, s);
  draw_item_icon(ui, type, 80, rect.x + rect.w / 2, rect.y + rect.h / 2, icon_scale);
}

const data::ObjectDef* look_definition(const data::Definitions& definitions, uint16_t class_type,
                                       int32_t texture) {
  const data::ObjectDef* class_def = definitions.object(class_type);
  // An unknown class gives null even when the texture names a defined skin, so callers must check
  // the result.
  if (!class_def) return nullptr;
  const data::ObjectDef* skin =
      texture != 0 ? definitions.object(static_cast<uint16_t>(static_cast<uint32_t>(texture))) : nullptr;
  return skin ? skin : class_def;
}

void draw_right_aligned_text(UiCtx& ui, std::string_view text, float right, float y, float size, uint8_t font,
                             uint32_t colour) {
  // Measured with the size and font it is drawn in, or the right end would miss.
  draw_shadowed_text(ui, text, right - menu_text_width(ui, text, size, font), y, size, font, colour);
}

}  // namespace qlm::app
