/*
 * Lays out and draws the main menu, the two account forms and the busy spinner, anew on each
 * frame. Positions run from the top down: a row or text field gives the y from which the next one
 * is placed, and nearly all sizes are multiples of the frame's scale s. Both forms start with
 * draw_form_frame, which places the panel by the window's shape and returns the corner that the
 * rest is measured from. Buttons, links and the toggle carry a menu action in their hit region, so
 * the drawing code itself carries out no action.
 */
#include "menu/entry_screens.hpp"

#include "base/numbers.hpp"
#include "base/unicode.hpp"
#include "gfx/game_title.hpp"
#include "gfx/text.hpp"
#include "gfx/ui_colours.hpp"
#include "menu/logo.hpp"
#include "render/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace qlm::app {
namespace {

using namespace ui_colour;

// In units of s. draw_form_frame and the 190 s half width used below repeat this size as plain
// numbers, so they have to change with it.
constexpr uint32_t kPanelWidth = 380;
constexpr const char* kSampleEmail = "you@example.com";

void draw_back_button(MenuState& menu, MenuFrame& frame) {
  const float s = frame.s;
  menu_button(menu, frame, {16 * s, 16 * s, 110 * s, 38 * s}, "‹ Back", 1, region_for(MenuAction::OpenMainMenu, {}));
}

// The back button and the form's panel; gives the panel's corner and its content column's left.
struct FormFrame {
  float px, py, cx;
};
// The content column is inset by 28 s; with fields 324 s wide this leaves the same margin on the
// right, as 28 + 324 + 28 = 380.
FormFrame draw_form_frame(MenuState& menu, MenuFrame& frame, float panel_height) {
  const float s = frame.s;
  draw_back_button(menu, frame);
  const FormPanel panel = form_panel(frame.width, frame.height, s, panel_height);
  draw_form_panel_with_notice(menu, frame.ui, {panel.x, panel.y, 380 * s, panel_height * s}, s);
  return {panel.x, panel.y, panel.x + 28 * s};
}

void draw_server_label(MenuState& menu, MenuFrame& frame) {
  const float v = std::max(std::round(12 * frame.s), 9.0f);
  draw_shadowed_text(frame.ui, menu.server_label, 12 * frame.s, frame.height - 1.7f * v, v, 0, kHint);
}

// The knob is 16 s wide and moves by 16 s in a 36 s track, which keeps a 2 s gap at either end: it
// spans 2 to 18 when off and 18 to 34 when on. The hit region is 160 s wide, so a click on the
// label toggles it too.
void draw_remember_me(MenuState& menu, MenuFrame& frame, float cx, float yb) {
  const float s = frame.s;
  const bool on = menu.remember_me;
  const uint32_t track = on ? kAccent : 0x2E2448;
  draw_rounded_rect(frame.ui.renderer, {cx, yb + 2 * s, 36 * s, 20 * s}, 10 * s, track, 1, track, 1);
  const float kx = on ? cx + 16 * s : cx;
  draw_rounded_rect(frame.ui.renderer, {kx + 2 * s, yb + 4 * s, 16 * s, 16 * s}, 8 * s, 0xFFFFFF, 1, 0xFFFFFF, 1);
  draw_shadowed_text(frame.ui, "Remember me", cx + 46 * s, yb + 3 * s, ui_text_px(14, s), 0,
                     kSecondaryText);
  menu.hit_regions.push_back(region_for(MenuAction::ToggleRememberMe, {cx, yb + 2 * s, 160 * s, 20 * s}));
}

// A pair of half-width buttons, or one full-width button, in the main menu's column.
struct ButtonColumn {
  MenuState& menu;
  MenuFrame& frame;
  float bx;
  // Two buttons of 154 s with a 12 s gap fill the same 320 s as one full button, which keeps the
  // column's edges straight.
  void pair(float y, float h, const char* left, MenuAction left_action, const char* right, MenuAction right_action) {
    const float s = frame.s;
    menu_button(menu, frame, {bx, y, 154 * s, h}, left, 1, region_for(left_action, {}));
    menu_button(menu, frame, {bx + 166 * s, y, 154 * s, h}, right, 1, region_for(right_action, {}));
  }
  void full(float y, float h, const char* label, MenuAction action, uint8_t style) {
    menu_button(menu, frame, {bx, y, 320 * frame.s, h}, label, style, region_for(action, {}));
  }
};

}  // namespace

bool is_wide_window(float width, float height) { return width >= 1.3f * height; }

float wide_form_left(float width, float s) {
  // Centres the panel on 79% of the width (190 s is half a panel) unless that leaves less than 24
  // px at the right. At s = 1, a width of 1600 gives 1074, while 1000 gives 596 instead of 600.
  return std::min(0.79f * width - 190 * s, width - static_cast<float>(kPanelWidth) * s - 24);
}

FormPanel form_panel(float width, float height, float s, float panel_height) {
  const float ph = panel_height * s;
  // On a wide window the panel is centred vertically, but its top never goes above 16 px.
  if (is_wide_window(width, height)) return {wide_form_left(width, s), std::max((height - ph) / 2, 16.0f)};
  // On other windows the panel sits 28 px above the bottom, but no higher than 45% of the height;
  // the last limit keeps 8 px below it and wins. At s = 1 with a 520 panel, a height of 1000 gives
  // y = 452, and 800 gives 272 rather than 360.
  return {(width - static_cast<float>(kPanelWidth) * s) / 2,
          std::min(std::max(height - ph - 28, 0.45f * height), height - ph - 8)};
}

// The light moves on every 90 units of the clock and comes round after 900: at 1000, 1000 / 90 is
// 11, so dot 1 is lit.
uint32_t spinner_lit_dot(uint32_t now) { return now / 90 % 10; }

float spinner_dot_alpha(uint32_t lit, uint32_t k) {
  // Counts how many steps dot k lies behind the lit one. The subtraction is signed because k may
  // be the larger: lit 1 and k 9 give -8, which wraps to 2 and an alpha of 0.83. The lit dot has
  // alpha 1 and the faintest 0.235.
  const int32_t behind = base::euclid_rem(static_cast<int32_t>(lit) - static_cast<int32_t>(k), 10);
  return 1 - 0.85f * static_cast<float>(behind) / 10;
}

void draw_centred_text(UiCtx& ui, std::string_view text, float centre_x, float y, float size, uint8_t font,
                       uint32_t colour) {
  draw_shadowed_text(ui, text, centre_x - menu_text_width(ui, text, size, font) / 2, y, size, font, colour);
}

std::optional<std::string> register_name_note(std::string_view typed_name) {
  constexpr size_t kMaxNameLetters = 10;
  const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // Spaces around the name are ignored, while one inside it fails the letter test. An empty name
  // passes both tests and so gets no note.
  const std::string_view name = base::trim_white_space(typed_name);
  // This test has to come before the length test: once only A to Z remain, each letter is one byte
  // and size() is the number of letters.
  if (!std::all_of(name.begin(), name.end(), is_letter)) return "Letters A to Z only, no spaces";
  if (name.size() > kMaxNameLetters)
    return fmt::format("{} letters: names have up to {}", name.size(), kMaxNameLetters);
  return std::nullopt;
}

void draw_main_menu(MenuState& menu, MenuFrame& frame) {
  UiCtx& ui = frame.ui;
  const float W = frame.width, H = frame.height, s = frame.s;
  const float cells = logo_width_cells(kGameTitle);
  // The logo takes up to 70% of the width with cells of at most 11 s. Rounding down gives whole
  // pixels per cell, and 2 px is the least even when the logo then grows wider than that share.
  const float cell = std::max(std::floor(std::min(0.7f * W / cells, 11 * s)), 2.0f);
  const float top = std::max(0.12f * H, 16 * s);
  const float hl = draw_logo(ui.renderer, W / 2, top, cell);
  draw_centred_text(ui, "A Hollowreach private server", W / 2, top + hl + 8 * s, std::max(std::round(16 * s), 10.0f),
                    0, kMainText);

  const float y1 = top + hl + 56 * s;
  const float a = ui_text_px(14, s);
  std::string account_line;
  if (menu.char_list) {
    const std::string& name = menu.char_list->account_name;
    account_line = menu.guest ? fmt::format("Playing as a guest ({})", name) : fmt::format("Signed in as {}", name);
  } else if (menu.signing_in) {
    account_line = "Signing in…";
  }
  if (!account_line.empty()) draw_centred_text(ui, account_line, W / 2, y1, a, 0, kSecondaryText);

  ButtonColumn column{menu, frame, (W - 320 * s) / 2};
  // The account line's height is counted even when there is no line, so the buttons don't jump
  // when signing in starts or ends.
  const float play_y = y1 + 1.6f * a + 6 * s;
  column.full(play_y, 52 * s, "Play", MenuAction::Play, 0);
  const float row2 = play_y + 52 * s + 12 * s;
  // A loaded character list means there is an account, and the guest flag then tells which kind. A
  // guest is offered registration as a way to keep the progress; only a full account gets the
  // log-out button.
  if (!menu.char_list) {
    column.pair(row2, 46 * s, "Sign in", MenuAction::OpenSignIn, "Register", MenuAction::OpenRegister);
  } else if (menu.guest) {
    column.pair(row2, 46 * s, "Save progress", MenuAction::OpenRegister, "Sign in", MenuAction::OpenSignIn);
  } else {
    column.full(row2, 46 * s, "Log out", MenuAction::SubmitLogOut, 1);
  }
  const float row3 = row2 + 46 * s + 12 * s;
  column.pair(row3, 46 * s, "Options", MenuAction::ShowOptions, "Changelog", MenuAction::ShowChangelog);
  const float row4 = row3 + 46 * s + 12 * s;
  column.full(row4, 46 * s, "Quit", MenuAction::QuitGame, 1);
  const float yq = row4 + 46 * s + 12 * s;

  // The hint and the notice box share the space under the last button, so the hint gives way to a
  // notice.
  if (!menu.char_list && !menu.notice) {
    constexpr std::string_view hint =
        "No account needed: Play starts you as a guest. Register any time to keep your progress.";
    const float size = ui_text_px(13, s);
    const float w = std::min(menu_text_width(ui, hint, size, 0), W - 32);
    draw_shadowed_text(ui, hint, (W - w) / 2, yq + 4 * s, size, 0, kSecondaryText);
  }
  draw_notice_box(menu, ui, W / 2, yq + 8 * s, std::min(W - 32, 560 * s), s);
  draw_server_label(menu, frame);
}

void draw_sign_in(MenuState& menu, MenuFrame& frame) {
  UiCtx& ui = frame.ui;
  const float s = frame.s;
  const auto [px, py, cx] = draw_form_frame(menu, frame, kSignInPanelHeight);
  draw_shadowed_text(ui, "Welcome back", cx, py + 24 * s, std::round(26 * s), 1, kMainText);
  draw_shadowed_text(ui, "Sign in to continue your adventure", cx, py + 60 * s, std::round(14 * s), 0, kSecondaryText);
  // Each field returns the y at which the next element goes, so fields can be added without
  // working out the later positions.
  float y = draw_text_field(menu, ui, MenuState::kEmail, "Email", kSampleEmail, cx, py + 96 * s, 324 * s, s, frame.now);
  const float yb =
      draw_text_field(menu, ui, MenuState::kPassword, "Password", "Your password", cx, y, 324 * s, s, frame.now);
  draw_remember_me(menu, frame, cx, yb);
  menu_button(menu, frame, {cx, yb + 40 * s, 324 * s, 44 * s}, "Sign in", 0, region_for(MenuAction::SubmitSignIn, {}));
  // The rule and the link below it are measured from the panel's top, not from the last field.
  // They must stay below the Sign in button and within kSignInPanelHeight.
  ui.renderer.fill_rect(cx, py + 366 * s, 324 * s, std::max(s, 1.0f), kRule, 1);
  draw_prompt_link(menu, ui, region_for(MenuAction::OpenRegister, {}), px + 190 * s, py + 380 * s,
                   "New here?  ", "Create an account", ui_text_px(14, s), frame.pointer_x, frame.pointer_y);
  draw_server_label(menu, frame);
}

void draw_register(MenuState& menu, MenuFrame& frame) {
  UiCtx& ui = frame.ui;
  const float s = frame.s;
  const auto [px, py, cx] = draw_form_frame(menu, frame, kRegisterPanelHeight);
  // A guest with a loaded list already has progress to keep, so the same form gets another title.
  const char* title = menu.guest && menu.char_list ? "Save your progress" : "Create your account";
  draw_shadowed_text(ui, title, cx, py + 24 * s, std::round(24 * s), 1, kMainText);
  float y = py + 66 * s;
  y = draw_text_field(menu, ui, MenuState::kName, "Name", "Up to 10 letters", cx, y, 324 * s, s, frame.now,
                      register_name_note(menu.fields[MenuState::kName].text));
  y = draw_text_field(menu, ui, MenuState::kEmail, "Email", kSampleEmail, cx, y, 324 * s, s, frame.now);
  y = draw_text_field(menu, ui, MenuState::kPassword, "Password", "Choose a password", cx, y, 324 * s, s, frame.now);
  const float yb = draw_text_field(menu, ui, MenuState::kConfirmPassword, "Confirm password", "Type it again", cx, y,
                                   324 * s, s, frame.now);
  menu_button(menu, frame, {cx, yb + 4 * s, 324 * s, 44 * s}, "Create account", 0,
              region_for(MenuAction::SubmitRegister, {}));
  draw_prompt_link(menu, ui, region_for(MenuAction::OpenSignIn, {}), px + 190 * s, py + 484 * s,
                   "Have an account?  ", "Sign in", ui_text_px(14, s), frame.pointer_x, frame.pointer_y);
}

void draw_busy(MenuState& menu, MenuFrame& frame) {
  const float s = frame.s;
  const float cx = 0.5f * frame.width, cy = 0.74f * frame.height;
  const uint32_t lit = spinner_lit_dot(frame.now);
  for (uint32_t k = 0; k < 10; ++k) {
    // Dot 0 is at the top, a quarter turn back from angle 0. Since y grows downwards, higher dots
    // follow clockwise, and so does the light.
    const float angle = static_cast<float>(k) / 10 * 2 * std::numbers::pi_v<float> - std::numbers::pi_v<float> / 2;
    const float x = cx + 18 * s * std::cos(angle), y = cy + 18 * s * std::sin(angle);
    const float alpha = spinner_dot_alpha(lit, k);
    draw_rounded_rect(frame.ui.renderer, {x - 2.5f * s, y - 2.5f * s, 5 * s, 5 * s}, 2.5f * s, kAccent, alpha, kAccent,
                      alpha);
  }
  draw_centred_text(frame.ui, menu.busy_text, cx, cy + 30 * s, std::round(18 * s), 1, kMainText);
}

}  // namespace qlm::app
