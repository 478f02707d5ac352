#include <cmath>

#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "hud/market.hpp"
#include "render/renderer.hpp"

namespace qlm::app {

void draw_input_box(UiCtx& ui, const UiRect& rect, std::string_view text, std::string_view placeholder, bool focused,
                    float scale, uint32_t clock_ms) {
  const float s = scale;
  draw_field_frame(ui.renderer, rect, focused, s);
  const float f = std::round(14 * s);
  const float text_x = rect.x + 10 * s;
  const float text_y = rect.y + (rect.h - 1.22f * f) / 2;
  if (!text.empty()) {
    draw_shadowed_text(ui, text, text_x, text_y, f, 0, 0xF1ECFF);
  } else if (!focused) {
    draw_shadowed_text(ui, placeholder, text_x, text_y, f, 0, 0x7A7096);
  }
  if (focused && (clock_ms / 500) % 2 == 0) {
    const float advance = text_advance(ui.glyphs, ui.fonts, ui.renderer, text, pixel_size(f), 0);
    ui.renderer.fill_rect(text_x + advance + s, rect.y + 7 * s, std::max(1.5f * s, 1.0f), rect.h - 14 * s, 0xFF7A3D, 1);
  }
}

}  // namespace qlm::app
