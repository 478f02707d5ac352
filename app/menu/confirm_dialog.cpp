/*
 * Asks the player to confirm a deletion or a purchase, and draws the version label. The kind and
 * ids in the menu's pending confirmation choose the title, body, button word and style, which are
 * built anew on each frame from the loaded character list and the definitions. A pending question
 * empties the list of hit regions before the dialog adds its own buttons, so a region pushed after
 * the dialog would stay clickable beside them.
 */
#include "menu/confirm_dialog.hpp"

#include "base/numbers.hpp"
#include "data/definitions.hpp"
#include "gfx/text.hpp"
#include "gfx/ui_colours.hpp"
#include "render/renderer.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace qlm::app {
namespace {

constexpr int32_t kDefaultSkinPrice = 300;

// Falls back to "this character" while no list is loaded or when the id is not in it. A character
// whose class has no definition still shows its level, as in "character (level 7)".
std::string character_title(const MenuState& menu, const data::Definitions& definitions, int32_t id) {
  if (!menu.char_list) return "this character";
  const auto& chars = menu.char_list->chars;
  const auto found = std::find_if(chars.begin(), chars.end(), [&](const net::CharEntry& c) { return c.id == id; });
  if (found == chars.end()) return "this character";
  const data::ObjectDef* def = definitions.object(found->object_type);
  return fmt::format("{} (level {})", def ? def->display_id : "character", found->level);
}

}  // namespace

void draw_version_label(MenuState& menu, MenuFrame& frame) {
  const float s = frame.s;
  const float v = ui_text_px(12, s);
  const float w = menu_text_width(frame.ui, menu.version_label, v, 1);
  const UiRect rect{frame.width - w - 14 * s, frame.height - 1.7f * v, w, 1.3f * v};
  draw_shadowed_text(frame.ui, menu.version_label, rect.x, rect.y, v, 1,
                     frame.pointer_in(rect) ? ui_colour::kAccentHover : ui_colour::kHint);
  menu.hit_regions.push_back(region_for(MenuAction::ShowChangelog, rect));
}

int32_t skin_price(const data::Definitions& definitions, uint16_t skin_type) {
  const data::ObjectDef* def = definitions.object(skin_type);
  if (!def) return kDefaultSkinPrice;
  const double cost = def->element.child_f64("Cost", kDefaultSkinPrice);
  // The fraction is dropped, so a Cost of 299.9 gives 299. NaN and infinity are caught first
  // because they have no whole number.
  return std::isfinite(cost) ? base::sat_i32(std::trunc(cost)) : 0;
}

ConfirmTexts confirm_texts(const MenuState& menu, const data::Definitions& definitions) {
  // Lets the cases below read prices and credits without testing for a list; it must live as long
  // as the reference that may be bound to it.
  const net::CharListReply none{};
  const net::CharListReply& list = menu.char_list ? *menu.char_list : none;
  const PendingConfirm& asked = menu.pending_confirm;
  switch (asked.kind) {
    case PendingConfirm::Kind::DeleteChar:
      return {fmt::format("Delete {}?", character_title(menu, definitions, asked.char_id)),
              "Its items and fame are gone for good.", "Delete", 2};
    case PendingConfirm::Kind::BuyCharSlot:
      return {fmt::format("Buy a character slot for {} {}?", list.next_char_slot_price,
                          list.next_char_slot_currency == 1 ? "fame" : "gold"),
              "You'll have room for one more character.", "Buy", 0};
    case PendingConfirm::Kind::BuySkin: {
      const data::ObjectDef* def = definitions.object(asked.skin_type);
      return {fmt::format("Buy {} for {} gold?", def ? def->display_id : "this skin",
                          skin_price(definitions, asked.skin_type)),
              fmt::format("You have {} gold.", list.credits), "Buy", 0};
    }
    case PendingConfirm::Kind::None:
      break;
  }
  return {};
}

void draw_confirm_dialog(MenuState& menu, MenuFrame& frame) {
  if (!menu.pending_confirm) return;
  menu.hit_regions.clear();  // modal: only its own buttons can be hit
  UiCtx& ui = frame.ui;
  const float s = frame.s, W = frame.width, H = frame.height;
  const ConfirmTexts texts = confirm_texts(menu, ui.definitions);

  ui.renderer.fill_rect(0, 0, W, H, 0x000000, 0.55f);
  const float title_size = std::round(20 * s);
  // The title plus 26 s on either side, at least 440 s. The window limit is applied last and wins:
  // at s = 1 a 500 px title asks for 552, but a 500 px window gives 468.
  const float dw = std::min(std::max(52 * s + menu_text_width(ui, texts.title, title_size, 1), 440 * s), W - 32);
  const float dh = 170 * s;
  const float x = (W - dw) / 2, y = (H - dh) / 2;
  draw_window_panel(ui.renderer, {x, y, dw, dh}, s);
  draw_shadowed_text(ui, texts.title, x + 26 * s, y + 24 * s, title_size, 1, ui_colour::kMainText);
  draw_shadowed_text(ui, texts.body, x + 26 * s, y + 58 * s, std::round(14 * s), 0, ui_colour::kSecondaryText);
  // Both buttons are placed from the right edge: Confirm ends 24 s inside it, and Cancel ends 10 s
  // before Confirm begins.
  menu_button(menu, frame, {x + dw - 290 * s, y + dh - 62 * s, 128 * s, 40 * s}, "Cancel", 1,
              region_for(MenuAction::Cancel, {}));
  menu_button(menu, frame, {x + dw - 152 * s, y + dh - 62 * s, 128 * s, 40 * s}, texts.confirm_label,
              texts.confirm_style, region_for(MenuAction::Confirm, {}));
}

}  // namespace qlm::app
