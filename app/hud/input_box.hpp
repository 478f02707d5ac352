#pragma once
// The interface's one-line text fields as the game's windows draw them: an editor's text with its
// selection, and the framed box of the market's fields.

#include <cstdint>
#include <string_view>

#include "gfx/ui.hpp"
#include "menu/text_edit.hpp"

namespace qlm::app {

// The edited text at (x, y) with its selection behind it; gives the caret's x.
float draw_edited_text(UiCtx& ui, const TextEdit& edit, float x, float y, float px, uint8_t font,
                       uint32_t colour);

// A framed one-line field; the clock (ms) blinks the caret of a focused box, 500 ms on, 500 off.
void draw_input_box(UiCtx& ui, const UiRect& rect, const TextEdit& edit, std::string_view placeholder,
                    bool focused, float scale, uint32_t clock_ms);

}  // namespace qlm::app
