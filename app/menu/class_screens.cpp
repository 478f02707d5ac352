/*
 * Draws the two screens for making a character, the class chooser and the page of one class, and
 * adds their press regions as it goes. The chooser shrinks its tiles until the grid fits and marks
 * each tile with its class type; the page then reads the chosen class and skin from the menu
 * state. Skin cells and wrapped description lines are worked out by functions that don't draw, the
 * wrapping taking its text measure from the caller. Both screens draw nothing without a character
 * list.
 */
#include "menu/class_screens.hpp"

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "data/definitions.hpp"
#include "gfx/redraw.hpp"
#include "gfx/text.hpp"
#include "gfx/ui_colours.hpp"
#include "menu/class_quests.hpp"
#include "menu/entry_screens.hpp"
#include "menu/menu_cards.hpp"
#include "render/renderer.hpp"
#include "session/class_skins.hpp"
#include "session/playable_classes.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace qlm::app {
namespace {

using namespace ui_colour;

constexpr uint32_t kLitStar = 0xCCCCCC;
constexpr uint32_t kUnlitStar = 0x333333;
constexpr uint32_t kBestLevel = 0x5EB531;
constexpr uint32_t kNextGoal = 0xFC8642;
constexpr uint32_t kLockedLabel = 0xFFB070;
constexpr Gradient kCardFace{0x1F1733, 0.95f, 0x161025, 0.97f};

// A class with no entry in the list gets a default ClassStat, so callers need no check of their
// own.
net::ClassStat class_stat(const net::CharListReply& list, uint16_t type) {
  const auto it = list.class_stats.find(type);
  return it == list.class_stats.end() ? net::ClassStat{} : it->second;
}

// The size a tile's or a cell's name is drawn at: `px`, or smaller until it fits `room` (never below
// 7 pixels), so that the name is read whole rather than cut or covered by the next tile.
float fitted_name_px(UiCtx& ui, std::string_view name, float px, float room) {
  while (px > 7 && menu_text_width(ui, name, px, 1) > room) --px;
  // Callers pass whole sizes, so the steps of one pixel end exactly at 7. The name may still be
  // too wide then, and the caller has to deal with that.
  return px;
}

// `first_x` is the centre of the first star, not the left edge of the row.
void draw_stars(render::Renderer& r, float first_x, float step, float y, float radius, uint32_t lit) {
  for (uint32_t i = 1; i <= 5; ++i)
    draw_star(r, first_x + step * static_cast<float>(i - 1), y, radius, lit >= i ? kLitStar : kUnlitStar);
}


}  // namespace

std::vector<SkinCell> skin_cells(const data::Definitions& definitions, const data::ObjectDef& class_def,
                                 const net::CharListReply& list) {
  // The class's own look comes first, as skin type 0 and owned. The page compares this 0 with the
  // menu's chosen skin.
  std::vector<SkinCell> cells{{&class_def, 0, true, std::nullopt, false}};
  for (const SkinEntry& skin : class_skins(definitions, class_def.type, list)) {
    SkinCell cell{skin.definition, skin.definition->type, skin.owned, std::nullopt, false};
    if (!skin.owned) {
      // The order decides the label: a level lock hides the price, and so does a special unlock. A
      // skin gets a price and can be bought only if neither applies.
      if (skin.locked) {
        cell.label = fmt::format("Level {}", skin.unlock_level);
      } else if (skin.unlock_special) {
        cell.label = "Special";
      } else {
        cell.label = fmt::format("{} gold", skin.cost);
        cell.buyable = true;
      }
    }
    cells.push_back(std::move(cell));
  }
  return cells;
}

// Breaks each paragraph at white space and refills it, so runs of blanks become one space. If
// `width` counts characters and the room is 5, "aa bb cc" gives "aa bb" and "cc".
std::vector<std::string> wrap_description(std::string_view text, float room,
                                          const std::function<float(std::string_view)>& width) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The equal case matters: empty text still gives one empty line, and a newline at the very end
  // gives an empty line after it.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view source = text.substr(start, end - start);
    // Drops the carriage return of a CR LF line end.
    if (!source.empty() && source.back() == '\r') source.remove_suffix(1);
    std::string line, word;
    // A word wider than the room stands alone on its line.
    const auto place = [&] {
      if (word.empty()) return;
      if (line.empty()) {
        line = word;
      } else if (width(line + " " + word) <= room) {
        line += " " + word;
      } else {
        // The line is moved out and given a new value straight away, so its moved-from state isn't
        // read.
        lines.push_back(std::move(line));
        line = word;
      }
      word.clear();
    };
    for (size_t at = 0; at < source.size();) {
      const size_t from = at;
      // Moves `at` past the whole code point. White space of several bytes is recognised that way,
      // and other characters are copied to the word byte for byte.
      const char32_t c = base::next_code_point(source, at);
      if (base::is_white_space(c)) {
        place();
      } else {
        word.append(source.substr(from, at - from));
      }
    }
    // The last word has no white space after it to place it.
    place();
    // Also done for an empty line, which keeps blank paragraphs.
    lines.push_back(std::move(line));
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

void draw_choose_class(MenuState& menu, MenuFrame& frame) {
  if (!menu.char_list) return;
  const net::CharListReply& list = *menu.char_list;
  UiCtx& ui = frame.ui;
  render::Renderer& r = ui.renderer;
  const float s = frame.s, W = frame.width, H = frame.height;
  const std::vector<const data::ObjectDef*> classes = playable_classes(ui.definitions);
  const size_t n = classes.size();

  draw_centred_text(ui, "Choose a class", W / 2, 24 * s, std::round(26 * s), 1, kMainText);
  int64_t earned = 0;
  for (const auto& [type, stat] : list.class_stats) earned += class_stars(stat.best_fame);
  // Signed, because the list may hold stars for classes that aren't playable and the result can
  // fall below zero. With 14 classes and 10 stars, 60 remain.
  const int64_t remaining = 5 * static_cast<int64_t>(n) - earned;
  draw_centred_text(ui,
                    remaining < 1 ? std::string("Every class quest completed")
                                  : fmt::format("{} class quests not yet completed", remaining),
                    W / 2, 58 * s, std::round(13 * s), 0, kSecondaryText);

  // The scale of the tiles alone; headings and buttons keep `s`.
  float a = s;
  uint64_t columns = 1, rows = 0;
  float grid_height = 0;
  const float avail = H - 80 * s - 70 * s;
  // Smaller tiles may also give more columns, so the layout is worked out again at each step. At
  // scale 1 with 14 classes, width 1280 and height 450, 300 is free: two rows need 336, then 312
  // at 0.93, then 291 at 0.865, which fits.
  for (;;) {
    const float fit = std::floor((W - 48 * s + 12 * a) / (140 * a));
    // Capped before the cast, so the value stays in range, and kept between 1 and 12 columns.
    columns = fit >= 1 ? std::min<uint64_t>(static_cast<uint64_t>(std::min(fit, 1e6f)), 12) : 1;
    rows = (n + columns - 1) / columns;
    grid_height = 168 * a * static_cast<float>(rows);
    // Tested before shrinking, so columns, rows and height belong to the scale in `a`. The lower
    // limit ends the loop even if the grid never fits.
    if (a <= 0.45f * s || grid_height <= avail) break;
    a *= 0.93f;
  }
  // A row holds no empty places: fewer classes than fit a row are centred as they are.
  const uint64_t shown_columns = std::clamp<uint64_t>(n, 1, columns);
  const float grid_x = (W - (140 * a * static_cast<float>(shown_columns) - 12 * a)) / 2;
  // A grid that is still too tall starts below the headings and runs on downwards.
  const float grid_y = std::max(80 * s, 80 * s + (avail - grid_height) / 2);
  const float name_px = std::max(std::round(15 * a), 9.0f);
  for (size_t j = 0; j < n; ++j) {
    const data::ObjectDef& def = *classes[j];
    const float x = grid_x + 140 * a * static_cast<float>(j % columns);
    float y = grid_y + 168 * a * static_cast<float>(j / columns);
    // Tested at the resting place; the tile is lifted only afterwards.
    const bool hovered = frame.pointer_in({x, y, 128 * a, 156 * a});
    if (hovered) y -= 3 * a;
    const UiRect tile{x, y, 128 * a, 156 * a};
    draw_soft_shadow(r, tile, 10 * a, hovered ? 14 * a : 8 * a, 0.105f);
    draw_rimmed_card(r, tile, 10 * a, hovered ? kAccent : kCardRim, 1, std::max(a, 1.0f), kCardFace);
    draw_rounded_rect(r, {x + 14 * a, y + 12 * a, 100 * a, 100 * a}, 8 * a, kNight, 0.85f, 0x150F24, 0.85f);
    draw_portrait(ui, def, 0, 0, x + 64 * a, y + 62 * a, 1.15f * a);
    const uint32_t stars = class_stars(class_stat(list, def.type).best_fame);
    // Five stars 10.4 apart take 52 units, from 38 to 90, which centres them on the tile's middle
    // at 64.
    draw_stars(r, x + 38 * a + 5.2f * a, 10.4f * a, y + 103 * a, 5.2f * a, stars);
    draw_centred_text(ui, def.display_id, x + 64 * a, y + 118 * a,
                      fitted_name_px(ui, def.display_id, name_px, 120 * a), 1, kMainText);
    MenuHitRegion region = region_for(MenuAction::OpenClassPage, tile);
    region.arg_u16 = def.type;
    menu.hit_regions.push_back(region);
    // The class's own look isn't in this count, so a class without other skins gets no line.
    const size_t m = class_skins(ui.definitions, def.type, list).size();
    if (m > 0) {
      draw_centred_text(ui, fmt::format("{} skin{}", m, m == 1 ? "" : "s"), x + 64 * a,
                        y + 118 * a + 1.3f * name_px, std::max(std::round(11 * a), 8.0f), 0, kHint);
    }
  }
  menu_button(menu, frame, {(W - 140 * s) / 2, H - 58 * s, 140 * s, 40 * s}, "Back", 1,
              region_for(MenuAction::Back, {}));
  draw_notice_box(menu, ui, W / 2, H - 92 * s, 0.8f * W, s);
}

// Shows the class on the left and its skins on the right. Nothing is drawn if the menu's class
// type has no definition.
void draw_class_page(MenuState& menu, MenuFrame& frame) {
  if (!menu.char_list) return;
  UiCtx& ui = frame.ui;
  const data::ObjectDef* class_def = ui.definitions.object(menu.class_type);
  if (!class_def) return;
  const net::CharListReply& list = *menu.char_list;
  render::Renderer& r = ui.renderer;
  const float s = frame.s, W = frame.width, H = frame.height, bb = std::max(s, 1.0f);
  const auto px = [s](float n) { return std::round(n * s); };

  const float panel_x = std::max(24 * s, 0.06f * W);
  draw_window_panel(r, {panel_x, 90 * s, 300 * s, H - 180 * s}, s);
  const float L = panel_x + 22 * s;
  draw_shadowed_text(ui, class_def->display_id, L, 108 * s, px(28), 1, kMainText);

  // Skin type 0, or one without a definition, falls back to the class's own look.
  const data::ObjectDef* skin_def = menu.skin_type != 0 ? ui.definitions.object(menu.skin_type) : nullptr;
  const data::ObjectDef& shown = skin_def ? *skin_def : *class_def;
  draw_rounded_rect(r, {L, 154 * s, 256 * s, 256 * s}, 10 * s, kNight, 0.9f, 0x1A1430, 0.9f);
  draw_portrait(ui, shown, 0, 0, L + 128 * s, 282 * s, 3 * s);
  draw_centred_text(ui, menu.skin_type != 0 ? shown.display_id : std::string("Classic"), L + 128 * s, 420 * s,
                    px(16), 1, kAccent);

  const net::ClassStat stat = class_stat(list, class_def->type);
  const uint32_t k = class_stars(stat.best_fame);
  draw_stars(r, L + 6.5f * s, 13 * s, 460 * s, 6.5f * s, k);
  draw_shadowed_text(ui, fmt::format("{} of {} Class Quests", k, 5), L + 75 * s, 452 * s, px(13), 1,
                     kMainText);
  draw_shadowed_text(ui, fmt::format("Best level {}, best fame {}", stat.best_level, stat.best_fame), L,
                     474 * s, px(13), 0, kBestLevel);
  float y = 492 * s;
  if (const auto goal = next_fame_goal(stat.best_fame)) {
    draw_shadowed_text(ui, fmt::format("Next goal: earn {} fame with a {}", *goal, class_def->display_id), L,
                       y, px(13), 0, kNextGoal);
    // Moves down only if a goal was drawn, so the description closes up once all marks are
    // reached.
    y += 18 * s;
  }
  if (const auto description = class_def->element.child_text_unescaped("Description")) {
    // Has to measure with the size and font the lines are drawn in, or they could run past the
    // panel.
    const auto width = [&](std::string_view t) { return menu_text_width(ui, t, px(13), 0); };
    float line_y = y + 12 * s;
    for (const std::string& line : wrap_description(*description, 256 * s, width)) {
      draw_shadowed_text(ui, line, L, line_y, px(13), 0, kSecondaryText);
      line_y += 1.3f * px(13);
    }
  }
  menu_button(menu, frame, {L, H - 152 * s, 256 * s, 44 * s}, "Create character", 0,
              region_for(MenuAction::SubmitCreateChar, {}));

  const float x0 = panel_x + 300 * s + 24 * s;
  draw_shadowed_text(ui, "Skins", x0, 94 * s, px(20), 1, kMainText);
  draw_shadowed_text(ui, fmt::format("{} gold", list.credits),
                     x0 + menu_text_width(ui, "Skins", px(20), 1) + 16 * s, 99 * s, px(14), 1, kGold);

  // At least 1, also for a negative or undefined value, because the columns are used as a divisor
  // below.
  const auto whole = [](float v) { return v >= 1 ? static_cast<uint64_t>(std::min(v, 1e6f)) : uint64_t{1}; };
  // At scale 1 and 1280 by 720, the skins start at 400.8: 865.2 / 114 gives seven columns and 500
  // / 138 gives three rows.
  const uint64_t columns = whole(std::floor((W - x0 - 24 * s + 10 * s) / (114 * s)));
  const uint64_t rows = whole(std::floor((H - 180 * s - 40 * s) / (138 * s)));
  const std::vector<SkinCell> cells = skin_cells(ui.definitions, *class_def, list);
  const float name_px = std::max(std::round(12 * s), 8.0f), label_px = std::max(std::round(11 * s), 8.0f);
  // Stops after the rows that fit, which keeps the cells above the Back button.
  for (size_t c = 0; c < cells.size() && c < rows * columns; ++c) {
    const SkinCell& cell = cells[c];
    const UiRect rect{x0 + 114 * s * static_cast<float>(c % columns),
                      130 * s + 138 * s * static_cast<float>(c / columns), 104 * s, 128 * s};
    const bool hovered = frame.pointer_in(rect) && cell.pickable();
    uint32_t rim = kRule;
    // The chosen skin keeps its rim even under the pointer, and a pending confirmation turns off
    // the hover rim of the others.
    if (cell.skin_type == menu.skin_type) {
      rim = kAccent;
    } else if (hovered && !menu.pending_confirm) {
      rim = kAccentHover;
    }
    draw_rimmed_card(r, rect, 8 * s, rim, 1, bb, kCardFace);
    draw_portrait(ui, *cell.definition, 0, 0, rect.x + 52 * s, rect.y + 46 * s, 1.3f * s);
    std::string name = cell.skin_type == 0 ? std::string("Classic") : cell.definition->display_id;
    const float fitted_px = fitted_name_px(ui, name, name_px, 96 * s);
    // Only a name too long even then loses its end, and says so.
    if (menu_text_width(ui, name, fitted_px, 1) > 96 * s) {
      // Measured together with the ellipsis, since both are drawn. The limit of four bytes ends
      // the loop and leaves part of the name in very narrow cells.
      while (menu_text_width(ui, name + "…", fitted_px, 1) > 96 * s && name.size() > 4) {
        drop_last_character(name);
      }
      name += "…";
    }
    draw_centred_text(ui, name, rect.x + 52 * s, rect.y + 88 * s, fitted_px, 1,
                      cell.owned ? kMainText : kSecondaryText);
    // A purchase under way replaces the label and, further down, keeps the cell from getting a
    // region, so the skin can't be picked again meanwhile.
    const bool buying = menu.in_flight.buying_skin(cell.skin_type);
    if (buying) {
      draw_centred_text(ui, "Buying\u2026", rect.x + 52 * s, rect.y + 106 * s, label_px, 1, kSecondaryText);
    } else if (cell.label) {
      // A fixed figure, whatever the skin's own price.
      const uint32_t colour = !cell.buyable ? kLockedLabel : list.credits < 300 ? kError : kAccent;
      draw_centred_text(ui, *cell.label, rect.x + 52 * s, rect.y + 106 * s, label_px, 1, colour);
    }
    if (cell.pickable() && !buying) {
      MenuHitRegion region = region_for(MenuAction::PickSkin, rect);
      region.arg_u16 = cell.skin_type;
      menu.hit_regions.push_back(region);
    }
  }
  menu_button(menu, frame, {x0, H - 70 * s, 120 * s, 40 * s}, "Back", 1, region_for(MenuAction::Back, {}));
  draw_notice_box(menu, ui, W / 2, H - 26 * s, 0.8f * W, s);
}

}  // namespace qlm::app
