#pragma once
// The menu's immediate-mode pieces: what one frame of menu drawing is given (MenuFrame), text
// measures, and the widgets the screens share: labelled text fields (dots for passwords, caret
// scrolling, selection, a blinking caret, placeholders), prompt links and the notice box. Each
// pushes its hit region onto the menu state as it draws, and a text field its caret map.

#include "gfx/ui.hpp"
#include "menu/menu_state.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::app {

// One frame of menu drawing: the context, the window size in pixels, the menu scale, the pointer
// in window pixels and the frame clock in milliseconds.
struct MenuFrame {
  UiCtx& ui;
  float width = 0, height = 0;
  float s = 1;
  double pointer_x = 0, pointer_y = 0;
  uint32_t now = 0;

  // The pointer is compared as 32-bit floats, left and top edges inside.
  bool pointer_in(UiRect rect) const;
};

// Whether (x, y), compared as 32-bit floats, lies in the rectangle: left and top edges inside.
bool point_in(UiRect rect, double x, double y);

// The width of a text at the whole pixel size of `size`, in font 0 (regular) or 1 (bold).
float menu_text_width(UiCtx& ui, std::string_view text, float size, uint8_t font);

// The width of characters [from, to) of a list: the sum of their regular advances at pixel size
// round(size). Requires from <= to <= size of the list.
float text_range_width(UiCtx& ui, std::span<const char32_t> chars, size_t from, size_t to, float size);

// A button that pushes its region right after it is drawn; hovered while the pointer is inside.
void menu_button(MenuState& menu, MenuFrame& frame, UiRect rect, std::string_view label, uint8_t style,
                 MenuHitRegion region);

// A region with an action (and its arguments) over a rectangle.
MenuHitRegion region_for(MenuAction action, UiRect rect);

// Draws text field `field` with its label's top-left at (x, y) and returns the next field's y
// (72 s lower). Pushes a FocusField region over the box and, unless the placeholder was shown,
// the field's caret map. What is wrong with the text (`problem`, or else a paste cut at the
// field's limit) is said at the right end of the label's line, while it is typed.
float draw_text_field(MenuState& menu, UiCtx& ui, size_t field, std::string_view label,
                      std::string_view placeholder, float x, float y, float width, float s, uint32_t now,
                      const std::optional<std::string>& problem = std::nullopt);

// A centred line of a plain prompt and a bold link; only the link is clickable (the template's
// action and arguments over the link's rectangle) and it lights up under the pointer.
void draw_prompt_link(MenuState& menu, UiCtx& ui, MenuHitRegion link_region, float centre_x, float y,
                      std::string_view prompt, std::string_view link, float size, double pointer_x,
                      double pointer_y);

// The notice, if any, word-wrapped in a rounded box centred on centre_x: red for errors, green
// for information.
void draw_notice_box(MenuState& menu, UiCtx& ui, float centre_x, float top_y, float width, float s);

// A form's window panel that holds its notice: `rect` as laid out, grown at the bottom by the
// notice box while there is a notice, so that the message stays inside its card. Draws the
// notice there too; call it before the form's contents, which it must not cover.
void draw_form_panel_with_notice(MenuState& menu, UiCtx& ui, UiRect rect, float s);

// The notice box's lines: words (runs without White_Space) joined by single spaces while they fit
// in `room`; a word too long for a line of its own is broken between characters.
std::vector<std::string> break_notice_lines(std::string_view text, float room,
                                            const std::function<float(std::string_view)>& width);

}  // namespace qlm::app
