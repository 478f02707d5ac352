#pragma once
// The interface's one-line text fields as the game's windows draw them: an editor's text with its
// selection, and the framed box of the market's fields.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "gfx/ui.hpp"
#include "keys/text_edit.hpp"

namespace qlm::app {

// The characters [start, end) of an edited text that are shown in a field `width` wide: the caret
// stays in view, the text scrolls left as the caret moves right. `advances` holds each
// character's width.
struct InputWindow {
  size_t start = 0, end = 0;
};
InputWindow input_window(std::span<const float> advances, size_t caret, float width);

// The part of the edited text that fits `width` from (x, y), with its selection behind it;
// gives the caret's x.
float draw_edited_text(UiCtx& ui, const TextEdit& edit, float x, float y, float px, uint8_t font,
                       uint32_t colour, float width);

// A framed one-line field; the clock (ms) blinks the caret of a focused box, 500 ms on, 500 off.
void draw_input_box(UiCtx& ui, const UiRect& rect, const TextEdit& edit, std::string_view placeholder,
                    bool focused, float scale, uint32_t clock_ms);

}  // namespace qlm::app
