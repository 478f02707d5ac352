/*
 * Draws one menu frame from back to front and rebuilds the list of clickable regions on the way.
 * MenuState::draw paints the moving sky, darkens it, adds the logo block where logo_placement
 * gives one, and then hands a MenuFrame to the function of the current screen. The version label
 * and the confirmation dialog come last, so they lie above the screen.
 */
#include "menu/menu_frame.hpp"

#include "gfx/game_title.hpp"
#include "gfx/text.hpp"
#include "gfx/ui_colours.hpp"
#include "menu/account_screens.hpp"
#include "menu/char_select.hpp"
#include "menu/class_screens.hpp"
#include "menu/confirm_dialog.hpp"
#include "menu/entry_screens.hpp"
#include "menu/legends_screens.hpp"
#include "menu/logo.hpp"
#include "render/renderer.hpp"

#include <algorithm>
#include <cmath>

namespace qlm::app {
namespace {

// The dark layer over the backdrop on the screens of a signed-in player.
std::optional<float> overlay_alpha(Screen screen) {
  // Memorial is tested first because the next test goes by enum order and could claim it too. That
  // order matters: a screen numbered from CharSelect upward gets the 0.4 layer.
  if (screen == Screen::Memorial) return 0.6f;
  if (static_cast<uint16_t>(screen) >= static_cast<uint16_t>(Screen::CharSelect)) return 0.4f;
  return std::nullopt;
}

void draw_screen(MenuState& menu, MenuFrame& frame) {
  switch (menu.screen) {
    case Screen::MainMenu:
      return draw_main_menu(menu, frame);
    case Screen::SignIn:
      return draw_sign_in(menu, frame);
    case Screen::Register:
      return draw_register(menu, frame);
    case Screen::Busy:
      return draw_busy(menu, frame);
    case Screen::CharSelect:
      return draw_char_select(menu, frame);
    case Screen::ChooseClass:
      return draw_choose_class(menu, frame);
    case Screen::ClassPage:
      return draw_class_page(menu, frame);
    case Screen::Legends:
      return draw_legends(menu, frame);
    case Screen::Graveyard:
      return draw_graveyard(menu, frame);
    case Screen::Account:
      return draw_account(menu, frame);
    case Screen::Memorial:
      return draw_memorial(menu, frame);
    case Screen::Servers:
      return draw_servers(menu, frame);
  }
}

}  // namespace

std::optional<LogoPlacement> logo_placement(Screen screen, float width, float height, float s) {
  if (screen == Screen::Busy) return LogoPlacement{width / 2, 0.3f * height, 0.7f * width};
  if (screen != Screen::SignIn && screen != Screen::Register) return std::nullopt;
  if (is_wide_window(width, height)) {
    const float px = wide_form_left(width, s);
    // Centred in the space left of the form, with 32 * s free on either side: px 900 at s 1 gives
    // centre 450 and budget 836.
    return LogoPlacement{px / 2, 0.3f * height, px - 64 * s};
  }
  return LogoPlacement{width / 2, 0.1f * height, 0.86f * width};
}

void draw_logo_block(UiCtx& ui, const LogoPlacement& place, float s) {
  // Rounded down because draw_logo rounds to the nearest: a budget of 566 for 59 cells gives 9.59,
  // and a cell of 10 would need 590. The minimum of 2 wins over the budget in a very narrow space.
  const float cell = std::max(std::floor(std::min(place.budget / logo_width_cells(kGameTitle), 10 * s)), 2.0f);
  const float caption = ui_text_px(11, s);
  draw_centred_text(ui, "ENTER", place.centre_x, place.top - 2 * caption, caption, 1, ui_colour::kSecondaryText);
  const float hl = draw_logo(ui.renderer, place.centre_x, place.top, cell);
  draw_centred_text(ui, "A Hollowreach private server", place.centre_x, place.top + hl + 8 * s,
                    std::max(std::round(16 * s), 10.0f), 0, ui_colour::kMainText);
}

void MenuState::draw(UiCtx& ui, float width, float height, double pointer_x, double pointer_y, uint32_t now) {
  // Both lists describe one frame only; without clearing, regions of the previous screen would
  // stay beside the new ones.
  hit_regions.clear();
  field_layouts.clear();
  const float s = menu_scale(width, height);
  sky.fit(width, height, s);
  const float dt = sky.step(now);
  sky.draw(ui.renderer, width, height, dt, static_cast<float>(now) / 1000);

  if (const auto alpha = overlay_alpha(screen)) ui.renderer.fill_rect(0, 0, width, height, ui_colour::kNight, *alpha);
  draw_rounded_rect(ui.renderer, {0, 0, width, 0.2f * height}, 0, 0x000000, 0.35f, 0x000000, 0);
  if (const auto place = logo_placement(screen, width, height, s)) draw_logo_block(ui, *place, s);

  MenuFrame frame{ui, width, height, s, pointer_x, pointer_y, now};
  draw_screen(*this, frame);

  if (!version_label.empty() && screen != Screen::Busy) draw_version_label(*this, frame);
  draw_confirm_dialog(*this, frame);
}

}  // namespace qlm::app
