/*
 * Draws the legends, which are a ranking for one of three time spans or the recent deaths, and the
 * graveyard of the player's own fallen characters. The legends screen settles its state in a fixed
 * order: an error, a list not yet loaded, an empty list, then the rows; the first three draw a
 * message or spinner with the Back button and return. The rows are built on each frame as pointers
 * into the menu's lists and are not kept. Scroll position, spinner start and scrollbar geometry
 * live in the menu state, so drawing also updates them.
 */
#include "menu/legends_screens.hpp"

#include "base/utf8.hpp"
#include "data/definitions.hpp"
#include "gfx/redraw.hpp"
#include "gfx/text.hpp"
#include "menu/entry_screens.hpp"
#include "menu/menu_cards.hpp"
#include "gfx/ui_colours.hpp"
#include "net/fame_replies.hpp"
#include "render/renderer.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace qlm::app {
namespace {

using namespace ui_colour;

// The position here is the legends_span value sent by the tabs. Span 3 is treated apart from the
// others throughout, as it reads recent_deaths instead of fame_list, so reordering the labels
// would break that link.
constexpr std::array<const char*, 4> kSpanLabels{"This week", "This month", "All time", "Recent Deaths"};
// Applies to both kinds of list, so page size, scroll range and footer count from at most 20 rows.
constexpr size_t kMostRows = 20;

// One row of the legends, from a fame-list entry or a recent death.
struct LegendsRow {
  // These pointers borrow from the lists in the menu state and are valid only while those lists
  // stay unchanged.
  const net::FameRowCharacter* character = nullptr;
  const std::vector<int32_t>* equipment = nullptr;  // none for a death
  // Set only for a death. The drawing code tells the two kinds of row apart by this pointer, and
  // reads equipment only when it is null.
  const net::RecentDeath* death = nullptr;
  int32_t total_fame = 0;
};

// The list for the current span must be loaded, as it is read without a test; draw_legends returns
// earlier when it is not.
std::vector<LegendsRow> legends_rows(const MenuState& menu) {
  std::vector<LegendsRow> rows;
  if (menu.legends_span == 3) {
    for (const net::RecentDeath& d : *menu.recent_deaths)
      rows.push_back({&d.character, nullptr, &d, d.total_fame});
  } else {
    for (const net::FameListEntry& e : *menu.fame_list)
      rows.push_back({&e.character, &e.equipment, nullptr, e.total_fame});
  }
  if (rows.size() > kMostRows) rows.resize(kMostRows);
  return rows;
}

void draw_title(MenuFrame& frame, std::string_view title) {
  draw_centred_text(frame.ui, title, frame.width / 2, 24 * frame.s, std::round(26 * frame.s), 1, kMainText);
}

void draw_back(MenuState& menu, MenuFrame& frame) {
  const float s = frame.s;
  menu_button(menu, frame, {(frame.width - 140 * s) / 2, frame.height - 66 * s, 140 * s, 40 * s}, "Back", 1,
              region_for(MenuAction::Back, {}));
}

void draw_spinner(MenuState& menu, render::Renderer& r, float cx, float cy, float s) {
  const auto now = std::chrono::steady_clock::now();
  // The first draw sets the starting point, so the turn begins at dot 0 and later frames measure
  // from the same moment.
  if (!menu.legends_spinner_start) menu.legends_spinner_start = now;
  const auto t =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - *menu.legends_spinner_start).count();
  const int64_t p = t / 90 % 10;
  for (int64_t k = 0; k < 10; ++k) {
    const float angle =
        static_cast<float>(k) / 10 * 2 * std::numbers::pi_v<float> - std::numbers::pi_v<float> / 2;
    const float x = cx + 16 * s * std::cos(angle), y = cy + 16 * s * std::sin(angle);
    // In C++ the remainder of a negative number is negative, hence the added 10 and the second
    // remainder. With p = 1 and k = 9, -8 becomes 2 and the alpha is 0.83.
    const float alpha = 1 - 0.85f * static_cast<float>(((p - k) % 10 + 10) % 10) / 10;
    draw_rounded_rect(r, {x - 2.5f * s, y - 2.5f * s, 5 * s, 5 * s}, 2.5f * s, kAccent, alpha, kAccent,
                      alpha);
  }
}

// The class definition of a row and the look to draw it with.
struct RowLook {
  const data::ObjectDef* class_def = nullptr;
  const data::ObjectDef* look = nullptr;
};
// The two lookups may fail separately, and the row copes with either: without a look it has no
// portrait, without a class it has an empty class name.
RowLook row_look(const data::Definitions& defs, const net::FameRowCharacter& c) {
  RowLook out;
  out.class_def = defs.object(c.object_type);
  out.look = look_definition(defs, c.object_type, c.texture);
  return out;
}

// Here i is the row's place in the whole list, not on the page, so rank and stripe stay with a row
// as it scrolls. rc is the room kept for the rank number: 40 s in a ranking, 0 for deaths, which
// have none.
void draw_legends_row(MenuState& menu, MenuFrame& frame, const LegendsRow& row, uint64_t i, UiRect rect,
                      float rc, bool wide) {
  UiCtx& ui = frame.ui;
  render::Renderer& r = ui.renderer;
  const float s = frame.s, rx = rect.x, ry = rect.y, rw = rect.w, right = rx + rw;
  const auto px = [s](float n) { return std::round(n * s); };
  const bool has_action = row.death != nullptr;
  // Only deaths can be clicked, so only they light up under the pointer. The highlight is held
  // back during a scrollbar drag, when the pointer may cross the rows.
  if (has_action && !menu.legends_dragging && frame.pointer_in(rect)) {
    draw_rounded_rect(r, rect, 6 * s, 0xFFFFFF, 0.08f, 0xFFFFFF, 0.08f);
  } else if (i % 2 == 0) {
    draw_rounded_rect(r, rect, 6 * s, 0xFFFFFF, 0.03f, 0xFFFFFF, 0.03f);
  }
  if (!row.death) {
    const uint32_t colour = i == 0 ? 0xFFD24A : i == 1 ? 0xD8DDE6 : i == 2 ? 0xE0975A : kHint;
    // Centres the number in the 46 s row, taking a line to be 1.22 times the text size: at s = 1
    // the text starts (46 - 21.96) / 2 = 12.02 below the row's top.
    draw_shadowed_text(ui, std::to_string(i + 1), rx + 12 * s, ry + (46 * s - 1.22f * px(18)) / 2, px(18), 1,
                       colour);
  }
  const net::FameRowCharacter& c = *row.character;
  const RowLook look = row_look(ui.definitions, c);
  if (look.look) {
    draw_portrait(ui, *look.look, static_cast<uint32_t>(c.tex1), static_cast<uint32_t>(c.tex2),
                  rx + 30 * s + rc, ry + 23 * s, 0.8f * s);
  }
  const std::string class_name = look.class_def ? look.class_def->display_id : std::string();
  const float name_x = rx + 60 * s + rc;
  draw_shadowed_text(ui, c.name, name_x, ry + 4 * s, px(16), 1, kMainText);
  const std::string fame = std::to_string(row.total_fame);

  if (!row.death) {
    draw_shadowed_text(ui, class_name, name_x, ry + 24 * s, px(12), 0, kSecondaryText);
    if (wide) {
      // At most four slots, and fewer when the list is shorter. The fourth ends 130 s before the
      // row's right edge, which leaves that space for the fame number.
      for (size_t k = 0; k < std::min<size_t>(row.equipment->size(), 4); ++k) {
        const UiRect slot{right - 270 * s + 36 * s * static_cast<float>(k), ry + 7 * s, 32 * s, 32 * s};
        draw_equipment_slot(ui, slot, (*row.equipment)[k], 5 * s, std::max(s, 1.0f), 0.7f * s, 0x1A1429, s);
      }
    }
    draw_right_aligned_text(ui, fame, right - 14 * s, ry + (46 * s - 1.22f * px(18)) / 2, px(18), 1, kAccent);
    // Ranking rows end here and push no hit region; the rest is for deaths alone.
    return;
  }
  const net::RecentDeath& d = *row.death;
  const float name_w = menu_text_width(ui, c.name, px(16), 1);
  // The level is smaller than the name it follows, so it is lowered by 0.9 of the difference in
  // size to bring the baselines together: 2.7 px at s = 1.
  draw_shadowed_text(ui, fmt::format("Lv {}", d.level), name_x + name_w + 8 * s,
                     ry + 4 * s + (px(16) - px(13)) * 0.9f, px(13), 0, kHint);
  std::string description = fmt::format("{} \u00B7 killed by {}", class_name,
                                        d.killer.empty() ? std::string("something") : d.killer);
  if (!d.world.empty()) description += fmt::format(" in {}", d.world);
  const auto width = [&](std::string_view t) { return menu_text_width(ui, t, px(12), 0); };
  // The text starts 60 s + rc into the row, so this limit ends it 120 s before the right edge,
  // clear of the fame and the age.
  draw_shadowed_text(ui, shorten_to_fit(description, rw - 180 * s - rc, width), name_x, ry + 25 * s, px(12),
                     0, kSecondaryText);
  draw_right_aligned_text(ui, fame, right - 14 * s, ry + 4 * s, px(18), 1, kAccent);
  draw_right_aligned_text(ui, death_age_text(d.ago), right - 14 * s, ry + 26 * s, px(12), 0, kHint);
  MenuHitRegion region = region_for(MenuAction::OpenLegendsMemorial, rect);
  // The memorial needs both ids, so the account goes into the 32-bit argument and the character
  // into the 64-bit one. The cast to 32 bits first keeps a negative id from filling the upper
  // half: -1 is passed as 4294967295.
  region.arg_u32 = static_cast<uint32_t>(c.account_id);
  region.arg_u64 = static_cast<uint32_t>(c.char_id);
  menu.hit_regions.push_back(region);
}

// A list that failed to load: what went wrong, and a button that asks for the same span again.
void draw_legends_failure(MenuState& menu, MenuFrame& frame, UiRect panel, const std::string& error) {
  UiCtx& ui = frame.ui;
  const float s = frame.s;
  const auto px = [s](float n) { return std::round(n * s); };
  constexpr std::string_view title = "Couldn't load the legends.";
  const auto width = [&](std::string_view t) { return menu_text_width(ui, t, px(13), 0); };
  const std::vector<std::string> lines = break_notice_lines(error, panel.w - 48 * s, width);
  const float line_h = 1.3f * px(13);
  // Adds up heading, error lines, a 12 s gap and the 38 s button so the block can be centred as a
  // whole. With one line at s = 1 that is 24 + 16.9 + 12 + 38 = 90.9. A change to the spacing
  // below has to be made here too.
  const float block_h = 1.5f * px(16) + line_h * static_cast<float>(lines.size()) + 12 * s + 38 * s;
  const float centre_x = panel.x + panel.w / 2;
  float y = panel.y + std::max((panel.h - block_h) / 2, 8 * s);
  draw_centred_text(ui, title, centre_x, y, px(16), 1, kMainText);
  y += 1.5f * px(16);
  for (const std::string& line : lines) {
    draw_centred_text(ui, line, centre_x, y, px(13), 0, kError);
    y += line_h;
  }
  MenuHitRegion retry = region_for(MenuAction::PickLegendsSpan, {});
  // The button sends the same action as a tab, with the current span as its argument.
  retry.arg_u64 = menu.legends_span;
  menu_button(menu, frame, {centre_x - 60 * s, y + 12 * s, 120 * s, 38 * s}, "Retry", 0, retry);
}

}  // namespace

// Expects scroll + shown to be at most n, since the unsigned subtraction would wrap otherwise;
// draw_legends limits the scroll before the call. For 0, 9 and 20 the text is "1 to 9 of 20 ·
// scroll for 11 more". On the last page the hint to scroll goes and the colour turns fainter.
LegendsFooter legends_footer(uint64_t scroll, uint64_t shown, uint64_t n) {
  if (scroll + shown == n) return {fmt::format("{} to {} of {}", scroll + 1, n, n), kHint};
  return {fmt::format("{} to {} of {} \u00B7 scroll for {} more", scroll + 1, scroll + shown, n,
                      n - scroll - shown),
          kSecondaryText};
}

// Takes an age in seconds; a negative one also reads "just now". Divisions round down, so 7100 is
// "1 h ago" and 200000 is "2 days ago".
std::string death_age_text(int64_t a) {
  if (a <= 59) return "just now";
  if (a < 3600) return fmt::format("{} min ago", a / 60);
  if (a < 86400) return fmt::format("{} h ago", a / 3600);
  if (a < 172800) return "yesterday";
  return fmt::format("{} days ago", a / 86400);
}

std::string graveyard_day_text(int64_t now, int64_t date) {
  // Saturating: a date far in the past still reads as many days ago.
  const int64_t age = date < 0 && now > INT64_MAX + date ? INT64_MAX : std::max<int64_t>(now - date, 0);
  // Counts full spans of 24 hours, not calendar days: 80000 seconds is still "today", 170000 is
  // "yesterday". A date in the future has been raised to age 0 and reads "today".
  const int64_t days = age / 86400;
  if (days == 0) return "today";
  if (days == 1) return "yesterday";
  return fmt::format("{} days ago", days);
}

std::string shorten_to_fit(std::string_view text, float limit,
                           const std::function<float(std::string_view)>& width) {
  if (width(text) <= limit) return std::string(text);
  std::string cut(text);
  // The width is tested with the ellipsis included, so the result fits as it will be drawn.
  // Cutting stops once fewer than five code points are left, so with a very small limit the result
  // can still be wider than asked.
  while (base::code_point_count(cut) >= 5 && width(cut + "\u2026") > limit) {
    drop_last_character(cut);
  }
  return cut + "\u2026";
}

void draw_legends(MenuState& menu, MenuFrame& frame) {
  UiCtx& ui = frame.ui;
  const float s = frame.s, w = frame.width, h = frame.height;
  const auto px = [s](float n) { return std::round(n * s); };
  // Cleared on each frame and set again only when the list is longer than a page, so no old
  // geometry remains after an early return.
  menu.legends_scrollbar.reset();
  draw_title(frame, "Legends");

  // Four tabs and three 10 s gaps, shrunk to keep 16 px on either side. At s = 1 a 500 px window
  // gives tabs of 109.5 instead of 130.
  const float tw = std::min(130 * s, (w - 32 - 30 * s) / 4);
  const float tabs_x = (w - 4 * tw - 30 * s) / 2;
  for (uint32_t k = 0; k < 4; ++k) {
    const UiRect tab{tabs_x + (tw + 10 * s) * static_cast<float>(k), 70 * s, tw, 30 * s};
    const bool current = menu.legends_span == k;
    const uint32_t face = current ? kAccent : frame.pointer_in(tab) ? 0x2E2448 : 0x221A36;
    draw_rounded_rect(ui.renderer, tab, 15 * s, face, 0.95f, face, 0.95f);
    const float label_w = menu_text_width(ui, kSpanLabels[k], px(14), 1);
    draw_shadowed_text(ui, kSpanLabels[k], tab.x + (tw - label_w) / 2, 70 * s + (30 * s - 1.22f * px(14)) / 2,
                       px(14), 1, current ? 0x1F0A02 : kSecondaryText);
    MenuHitRegion region = region_for(MenuAction::PickLegendsSpan, tab);
    region.arg_u64 = k;
    menu.hit_regions.push_back(region);
  }

  const float pw = std::min(760 * s, w - 32), ph = h - 208 * s;
  const float panel_x = std::max(w - 760 * s, 16.0f) / 2, py = 116 * s;
  draw_window_panel(ui.renderer, {panel_x, py, pw, ph}, s);

  const bool deaths = menu.legends_span == 3;
  // Tested before the lists, because a failed load may leave no list and would otherwise show the
  // spinner instead of the error.
  if (menu.legends_error) {
    draw_legends_failure(menu, frame, {panel_x, py, pw, ph}, *menu.legends_error);
    draw_back(menu, frame);
    return;
  }
  if (deaths ? !menu.recent_deaths : !menu.fame_list) {
    draw_spinner(menu, ui.renderer, panel_x + pw / 2, py + ph / 2, s);
    draw_back(menu, frame);
    return;
  }
  const std::vector<LegendsRow> rows = legends_rows(menu);
  if (rows.empty()) {
    const char* message = deaths ? "No one has died yet." : "No legends yet. Be the first!";
    draw_shadowed_text(ui, message, panel_x + (pw - menu_text_width(ui, message, px(16), 1)) / 2, py + ph / 2,
                       px(16), 1, kSecondaryText);
    draw_back(menu, frame);
    return;
  }

  const uint64_t n = rows.size();
  // A row takes 50 s, 46 s plus a 4 s gap, and the panel keeps 8 s free above and below. At s = 1
  // and a height of 700 the panel is 492 high and 9 rows fit.
  const float fit = std::floor((ph - 16 * s) / (50 * s));
  // A tiny window still shows one row. The upper limit is there because converting a float too
  // large for the integer type is undefined.
  const uint64_t per_page = fit >= 1 ? static_cast<uint64_t>(std::min(fit, 1e6f)) : 1;
  const uint64_t shown = std::min(n, per_page);
  // Brings the scroll back into range when the window has grown or the list has become shorter: 20
  // rows with 9 shown allow at most 11. The result is stored, so later scrolling starts from the
  // row really shown.
  menu.legends_scroll = static_cast<uint32_t>(std::min<uint64_t>(menu.legends_scroll, n - shown));
  const uint64_t scroll = menu.legends_scroll;
  const float sw = n > per_page ? 14 * s : 0;
  const float rx = panel_x + 8 * s, rw = pw - 16 * s - sw, lt = py + 8 * s;
  const float rc = deaths ? 0 : 40 * s;
  const bool wide = pw - sw >= 560 * s;
  for (uint64_t i = scroll; i < scroll + shown; ++i) {
    const UiRect rect{rx, lt + static_cast<float>(i - scroll) * 50 * s, rw, 46 * s};
    draw_legends_row(menu, frame, rows[i], i, rect, rc, wide);
  }

  if (n > per_page) {
    const LegendsFooter footer = legends_footer(scroll, shown, n);
    const float fs = std::max(px(12), 9.0f);
    const float lb = lt + 50 * s * static_cast<float>(shown), pb = py + ph;
    // The footer goes into the space under the last row if a line fits there, otherwise just below
    // the panel. For a height of 700 at s = 1, 30 px remain and the 12 px text needs 15.6, so it
    // stays inside.
    const float top = pb - lb - 4 * s >= 1.3f * fs ? lb + (pb - lb - 4 * s - 1.22f * fs) / 2 : pb + 3 * s;
    draw_shadowed_text(ui, footer.text, (w - menu_text_width(ui, footer.text, fs, 0)) / 2, top, fs, 0,
                       footer.colour);

    const float tx = panel_x + pw - 18 * s, th = 50 * s * static_cast<float>(shown) - 4 * s;
    draw_rounded_rect(ui.renderer, {tx, lt, 6 * s, th}, 3 * s, 0x08060F, 0.9f, 0x08060F, 0.9f);
    const float thumb = static_cast<float>(shown) * th / static_cast<float>(n);
    // The thumb's length is the shown share of the track, and it travels over what is left. With 9
    // of 20 rows, scroll 11 puts it right at the bottom. The divisor can't be 0, as this branch
    // has more rows than a page.
    const float thumb_y = lt + (th - thumb) * static_cast<float>(scroll) / static_cast<float>(n - shown);
    // Reaches 6 s beyond the thin bar on both sides so that it is easier to catch.
    const UiRect grab{tx - 6 * s, lt, 18 * s, th};
    const uint32_t colour = menu.legends_dragging || frame.pointer_in(grab) ? kAccentHover : kAccent;
    draw_rounded_rect(ui.renderer, {tx, thumb_y, 6 * s, thumb}, 3 * s, colour, 0.9f, colour, 0.9f);
    menu.hit_regions.push_back(region_for(MenuAction::GrabLegendsScrollbar, grab));
    menu.legends_scrollbar = LegendsScrollbar{tx, lt, 6 * s, th, n, shown};
  }
  draw_back(menu, frame);
}

void draw_graveyard(MenuState& menu, MenuFrame& frame) {
  UiCtx& ui = frame.ui;
  render::Renderer& r = ui.renderer;
  const float s = frame.s, w = frame.width, h = frame.height;
  const auto px = [s](float n) { return std::round(n * s); };
  draw_title(frame, "Graveyard");
  const float pw = std::min(640 * s, w - 32), ph = h - 172 * s;
  const float panel_x = std::max(w - 640 * s, 16.0f) / 2, py = 80 * s;
  draw_window_panel(r, {panel_x, py, pw, ph}, s);

  struct Grave {
    const net::NewsItem* item;
    int32_t char_id;
  };
  // Only news items whose link parses as a fame link count as graves; other news is passed over.
  // The pointers refer to the menu's own list, which this function leaves unchanged.
  std::vector<Grave> graves;
  if (menu.char_list) {
    for (const net::NewsItem& item : menu.char_list->news)
      if (const auto id = net::parse_fame_link(item)) graves.push_back({&item, *id});
  }
  if (graves.empty()) {
    constexpr std::string_view message = "No one has fallen yet.";
    draw_shadowed_text(ui, message, panel_x + (pw - menu_text_width(ui, message, px(16), 1)) / 2,
                       80 * s + ph / 2, px(16), 1, kSecondaryText);
    draw_back(menu, frame);
    return;
  }
  // A clock set before 1970 is raised to 0, which keeps the subtraction in graveyard_day_text
  // within range for future dates.
  const int64_t now = std::max<int64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count(),
      0);
  const float fit = std::floor((ph - 16 * s) / (58 * s));
  const size_t per_page = fit >= 1 ? static_cast<size_t>(std::min(fit, 1e6f)) : 1;
  // Draws as many graves as fit, in the order of the news list, with at least one row; this screen
  // has no scrolling.
  for (size_t k = 0; k < std::min(per_page, graves.size()); ++k) {
    const net::NewsItem& item = *graves[k].item;
    const float rx = panel_x + 8 * s, ry = 88 * s + 58 * s * static_cast<float>(k), rw = pw - 16 * s;
    const UiRect row{rx, ry, rw, 52 * s};
    const float alpha = frame.pointer_in(row) ? 0.08f : k % 2 == 0 ? 0.03f : 0;
    if (alpha > 0) draw_rounded_rect(r, row, 6 * s, 0xFFFFFF, alpha, 0xFFFFFF, alpha);
    // Three rectangles make a gravestone: the slab, then the upright and the bar of a cross. All
    // are centred 27 s from the row's left, so they have to be moved together.
    draw_rounded_rect(r, {rx + 14 * s, ry + 9 * s, 26 * s, 32 * s}, 11 * s, kHint, 1, kHint, 1);
    draw_rounded_rect(r, {rx + 25 * s, ry + 16 * s, 4 * s, 16 * s}, 1, kRule, 1, kRule, 1);
    draw_rounded_rect(r, {rx + 20 * s, ry + 21 * s, 14 * s, 4 * s}, 1, kRule, 1, kRule, 1);
    draw_shadowed_text(ui, item.title, rx + 56 * s, ry + 7 * s, px(16), 1, kMainText);
    draw_shadowed_text(ui, item.tag_line, rx + 56 * s, ry + 29 * s, px(13), 0, kAccent);
    draw_right_aligned_text(ui, graveyard_day_text(now, item.date), rx + rw - 14 * s,
                            ry + (52 * s - 1.22f * px(12)) / 2, px(12), 0, kHint);
    MenuHitRegion region = region_for(MenuAction::OpenOwnMemorial, row);
    // Unlike the legends, only the character id is passed, as these graves come from the player's
    // own list.
    region.arg_u32 = static_cast<uint32_t>(graves[k].char_id);
    menu.hit_regions.push_back(region);
  }
  draw_back(menu, frame);
}

}  // namespace qlm::app
