#include "hud/input_box.hpp"

#include <algorithm>
#include <cmath>

#include "base/utf8.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "gfx/ui_colours.hpp"
#include "render/renderer.hpp"

namespace qlm::app {

float draw_edited_text(UiCtx& ui, const TextEdit& edit, float x, float y, float px, uint8_t font,
                       uint32_t colour) {
  const std::string_view text = edit.text;
  const auto x_of = [&](size_t index) {
    const std::string_view before = text.substr(0, base::byte_offset_of(text, index));
    return x + text_advance(ui.glyphs, ui.fonts, ui.renderer, before, pixel_size(px), font);
  };
  const size_t caret = std::min(edit.caret, char_count(text));
  if (edit.anchor && *edit.anchor != caret) {
    const float from = x_of(std::min(*edit.anchor, caret)), to = x_of(std::max(*edit.anchor, caret));
    ui.renderer.fill_rect(from, y - 1, to - from, 1.3f * px, ui_colour::kAccent, 0.45f);
  }
  if (!text.empty()) draw_shadowed_text(ui, text, x, y, px, font, colour);
  return x_of(caret);
}

void draw_input_box(UiCtx& ui, const UiRect& rect, const TextEdit& edit, std::string_view placeholder,
                    bool focused, float scale, uint32_t clock_ms) {
  const float s = scale;
  draw_field_frame(ui.renderer, rect, focused, s);
  const float f = std::round(14 * s);
  const float text_x = rect.x + 10 * s;
  const float text_y = rect.y + (rect.h - 1.22f * f) / 2;
  const float caret_x = draw_edited_text(ui, edit, text_x, text_y, f, 0, 0xF1ECFF);
  if (edit.text.empty() && !focused) draw_shadowed_text(ui, placeholder, text_x, text_y, f, 0, 0x7A7096);
  if (focused && (clock_ms / 500) % 2 == 0) {
    ui.renderer.fill_rect(caret_x + s, rect.y + 7 * s, std::max(1.5f * s, 1.0f), rect.h - 14 * s, 0xFF7A3D,
                          1);
  }
}

}  // namespace qlm::app
