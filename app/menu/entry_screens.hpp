#pragma once
// The screens a player meets before being signed in: the main menu (title, Play, sign-in or
// register, options, changelog, quit), the sign-in and register forms, and the busy spinner.
// Each draws its elements and pushes its regions, in drawing order, from the menu state and the
// window alone.

#include "menu/menu_widgets.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::app {

// A window at least 1.3 times as wide as it is high puts the forms on the right.
bool is_wide_window(float width, float height);

// The top-left corner of a form panel 380 s wide and panel_height high.
struct FormPanel {
  float x = 0, y = 0;
};
FormPanel form_panel(float width, float height, float s, float panel_height);
// The panel's left edge on a wide window (the logo block sits in the space left of it).
float wide_form_left(float width, float s);

inline constexpr float kSignInPanelHeight = 420;
inline constexpr float kRegisterPanelHeight = 520;

// The busy spinner's lit dot at frame clock `now`, and the alpha of dot k.
uint32_t spinner_lit_dot(uint32_t now);
float spinner_dot_alpha(uint32_t lit, uint32_t k);

// What is wrong with a name as it is typed, short enough for the field's label line: other
// characters than A to Z, or too many letters. None for a good name, or one not begun.
std::optional<std::string> register_name_note(std::string_view typed_name);

void draw_main_menu(MenuState& menu, MenuFrame& frame);
void draw_sign_in(MenuState& menu, MenuFrame& frame);
void draw_register(MenuState& menu, MenuFrame& frame);
void draw_busy(MenuState& menu, MenuFrame& frame);

// Draws a text with its line's top at y, centred on centre_x.
void draw_centred_text(UiCtx& ui, std::string_view text, float centre_x, float y, float size, uint8_t font,
                       uint32_t colour);

}  // namespace qlm::app
