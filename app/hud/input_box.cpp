/*
 * Draws a one-line text field with its selection, scrolling and blinking caret. draw_input_box
 * paints the frame, passes the text to draw_edited_text and places the caret at the x that it
 * returns. draw_edited_text measures the characters, lets input_window choose the range that fits,
 * then draws the selection and the text. Caret and anchor count characters while the text is cut
 * by bytes, so a table of offsets links the two.
 */
#include "hud/input_box.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/utf8.hpp"
#include "gfx/text.hpp"
#include "gfx/ui.hpp"
#include "gfx/ui_colours.hpp"
#include "render/renderer.hpp"

namespace qlm::app {

// The start moves right until the text before the caret fits width - 4, then the end moves left
// until the rest fits. Five characters of width 10 in a width of 30 give [3, 5) with the caret at
// 5, and [0, 3) with the caret at 0.
InputWindow input_window(std::span<const float> advances, size_t caret, float width) {
  caret = std::min(caret, advances.size());
  const auto width_of = [&](size_t from, size_t to) {
    float sum = 0;
    for (size_t i = from; i < to; ++i) sum += advances[i];
    return sum;
  };
  // Both loops stop at the caret, so start <= caret <= end holds even for a width too small for
  // one character.
  InputWindow window{0, advances.size()};
  while (window.start < caret && width_of(window.start, caret) > width - 4) ++window.start;
  while (window.end > caret && width_of(window.start, window.end) > width) --window.end;
  return window;
}

float draw_edited_text(UiCtx& ui, const TextEdit& edit, float x, float y, float px, uint8_t font,
                       uint32_t colour, float width) {
  const std::string_view text = edit.text;
  // Byte offset and width of every character, measured the way the text is drawn.
  std::vector<size_t> offsets;
  std::vector<float> advances;
  const uint32_t size = pixel_size(px);
  for (size_t at = 0; at < text.size();) {
    offsets.push_back(at);
    // Moves `at` past the character, which is why the loop has no step of its own.
    const char32_t ch = base::next_code_point(text, at);
    advances.push_back(
        glyph_sprite(ui.glyphs, ui.fonts, ui.renderer, GlyphKey{uint32_t(ch), size, font}).advance);
  }
  const size_t caret = std::min(edit.caret, advances.size());
  const InputWindow window = input_window(advances, caret, width);
  // The index after the last character has no stored offset and maps to the end of the text.
  const auto byte_at = [&](size_t i) { return i < offsets.size() ? offsets[i] : text.size(); };
  const auto x_of = [&](size_t i) {
    // Positions scrolled out of view land on the window's edge, which keeps the highlight within
    // the shown text.
    const size_t to = std::clamp(i, window.start, std::max(window.start, window.end));
    const std::string_view before = text.substr(byte_at(window.start), byte_at(to) - byte_at(window.start));
    return x + text_advance(ui.glyphs, ui.fonts, ui.renderer, before, size, font);
  };
  // The anchor may lie on either side of the caret; on the caret itself it selects nothing. The
  // highlight is filled before the text so that the letters stay on top.
  if (edit.anchor && *edit.anchor != caret) {
    const float from = x_of(std::min(*edit.anchor, caret)), to = x_of(std::max(*edit.anchor, caret));
    ui.renderer.fill_rect(from, y - 1, to - from, 1.3f * px, ui_colour::kAccent, 0.45f);
  }
  if (!text.empty()) {
    const std::string_view shown =
        text.substr(byte_at(window.start), byte_at(window.end) - byte_at(window.start));
    draw_shadowed_text(ui, shown, x, y, px, font, colour);
  }
  return x_of(caret);
}

void draw_input_box(UiCtx& ui, const UiRect& rect, const TextEdit& edit, std::string_view placeholder,
                    bool focused, float scale, uint32_t clock_ms) {
  const float s = scale;
  draw_field_frame(ui.renderer, rect, focused, s);
  const float f = std::round(14 * s);
  const float text_x = rect.x + 10 * s;
  const float text_y = rect.y + (rect.h - 1.22f * f) / 2;
  const float caret_x = draw_edited_text(ui, edit, text_x, text_y, f, 0, 0xF1ECFF, rect.w - 20 * s);
  if (edit.text.empty() && !focused) draw_shadowed_text(ui, placeholder, text_x, text_y, f, 0, 0x7A7096);
  // At 1200 ms the division gives 2, which is even, so the caret shows; at 1700 ms it gives 3 and
  // the caret is hidden.
  if (focused && (clock_ms / 500) % 2 == 0) {
    ui.renderer.fill_rect(caret_x + s, rect.y + 7 * s, std::max(1.5f * s, 1.0f), rect.h - 14 * s, 0xFF7A3D,
                          1);
  }
}

}  // namespace qlm::app
