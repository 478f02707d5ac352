/*
 * Draws three menu screens straight from MenuState, laying each one out anew on every call with
 * sizes multiplied by the frame's scale s. Nothing here reacts to a press: buttons get a region
 * built by region_for, and each server row appends its own to menu.hit_regions. The memorial reads
 * one fame reply, looks its statistics up by name and turns them into text rows that share a
 * running y. Because the panel's height is worked out before those rows are drawn, the height
 * formula and the drawing steps have to agree.
 */
#include "menu/account_screens.hpp"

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
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace qlm::app {
namespace {

using namespace ui_colour;

// Scans in order, so the first entry wins if a name occurs twice. A missing name gives 0, the same
// as a real zero; has_statistic tells the two apart.
int64_t statistic(const std::vector<net::FameStat>& stats, std::string_view name) {
  for (const net::FameStat& stat : stats)
    if (stat.name == name) return stat.value;
  return 0;
}

bool has_statistic(const std::vector<net::FameStat>& stats, std::string_view name) {
  return std::any_of(stats.begin(), stats.end(),
                     [&](const net::FameStat& stat) { return stat.name == name; });
}

}  // namespace

std::string accuracy_text(const std::vector<net::FameStat>& stats) {
  // The test for fewer than 1 shot also keeps zero out of the division below.
  const int64_t shots = statistic(stats, "Shots");
  if (!has_statistic(stats, "Shots") || shots < 1) return "-";
  int64_t hundredfold = 0;
  // Counts near the 64-bit limit saturate rather than wrap.
  if (__builtin_mul_overflow(statistic(stats, "ShotsThatDamage"), int64_t{100}, &hundredfold)) {
    // The product overflows towards the sign of the count, so that sign picks which limit stands
    // in for it.
    hundredfold = statistic(stats, "ShotsThatDamage") < 0 ? std::numeric_limits<int64_t>::min()
                                                          : std::numeric_limits<int64_t>::max();
  }
  // Integer division drops the fraction: 1 damaging shot of 3 gives 100 / 3, shown as 33%. The
  // result is not capped at 100.
  return fmt::format("{}%", hundredfold / shots);
}

ServerLoad server_load(float usage) {
  // The thresholds are tested from the highest down, so 0.7 fails the first test and becomes
  // Crowded. A NaN fails both comparisons and ends as Normal.
  if (usage >= 1) return {"Full", kError};
  if (usage >= 0.66f) return {"Crowded", 0xFC8642};
  return {"Normal", kInformation};
}

void draw_stat_row(const StatRowFrame& row, UiCtx& ui, std::string_view label, std::string_view value,
                   uint32_t value_colour, float& y) {
  draw_shadowed_text(ui, label, row.panel.x + row.inset, y, row.size, 0, kSecondaryText);
  draw_right_aligned_text(ui, value, row.panel.x + row.panel.w - row.inset, y, std::round(row.size), 1,
                          value_colour);
  // The caller's y is the only link between rows: at size 15 the next one starts 21.75 lower.
  y += 1.45f * row.size;
}

void draw_memorial(MenuState& menu, MenuFrame& frame) {
  // Without a record there is nothing to draw, so the screen changes and this call leaves the
  // frame empty.
  if (!menu.memorial) {
    menu.show(Screen::CharSelect);
    return;
  }
  const net::CharFameReply& record = *menu.memorial;
  UiCtx& ui = frame.ui;
  const float s = frame.s, w = frame.width, h = frame.height;
  const auto px = [s](float n) { return std::round(n * s); };
  const float panel_x = (w - 520 * s) / 2, py = 30 * s;
  const float z = px(15), g = px(13);
  // The bonuses that fit are counted against the tallest panel the window holds; the panel then
  // ends a little below the statistics, so a tall window shows no empty band over the button.
  const float first_bonus_y = py + 100 * s + 1.45f * z;
  // Counts the bonus rows left once the margins, the 230 s for everything below the bonuses and
  // the base fame row are taken off. With s = 1 and h = 600 that is (600 - 30 - 230 - 151.75) /
  // 21.75, rounded down to 8.
  const float room = std::floor((h - 30 * s - 230 * s - first_bonus_y) / (1.45f * z));
  // Testing the float before the cast matters, since converting a negative value to size_t is
  // undefined. At most 12 bonuses are listed.
  const size_t most = room >= 1 ? static_cast<size_t>(std::min(room, 12.0f)) : 0;
  const size_t bonuses = std::min(most, record.bonuses.size());
  // Repeats the steps y takes further down: the bonuses, 10 s for the rule, the total fame line,
  // then three statistic rows 1.6 g apart, the last one g high. Change a step there and this sum
  // must follow.
  const float statistics_end =
      first_bonus_y + static_cast<float>(bonuses) * 1.45f * z + 10 * s + 1.8f * px(20) + 2 * 1.6f * g + g;
  // Adds a 24 s gap and the button's 60 s strip. The cap leaves 30 s free under the panel, as much
  // as above it.
  const float ph = std::min(h - 60 * s, statistics_end + 24 * s + 60 * s - py);
  draw_window_panel(ui.renderer, {panel_x, py, 520 * s, ph}, s);
  const float lx = panel_x + 28 * s, iw = 520 * s - 56 * s, pb = py + ph;

  // An object type without a definition gives null here, and the sentence then falls back to a
  // generic subject.
  const data::ObjectDef* class_def = ui.definitions.object(record.object_type);
  const std::string class_name = class_def ? class_def->display_id : std::string("Your character");
  const bool in_memory = menu.memorial_from_graveyard || menu.memorial_from_legends;
  draw_shadowed_text(ui, in_memory ? "In memory" : "You died", lx, py + 20 * s, px(30), 1, kError);
  draw_shadowed_text(ui,
                     fmt::format("{}, level {}, killed by {}", class_name, record.level,
                                 record.killed_by.empty() ? std::string("something") : record.killed_by),
                     lx, py + 62 * s, px(15), 0, kSecondaryText);
  const CharacterLook& worn = menu.memorial_look;
  if (const data::ObjectDef* look = look_definition(ui.definitions, record.object_type, worn.texture)) {
    draw_portrait(ui, *look, static_cast<uint32_t>(worn.tex1), static_cast<uint32_t>(worn.tex2),
                  panel_x + 520 * s - 70 * s, py + 50 * s, 1.6f * s);
  }

  const StatRowFrame rows{{panel_x, py, 520 * s, ph}, 28 * s, z};
  float y = py + 100 * s;
  draw_stat_row(rows, ui, "Base fame", std::to_string(record.base_fame), kMainText, y);
  for (size_t k = 0; k < bonuses; ++k) {
    draw_stat_row(rows, ui, record.bonuses[k].description, fmt::format("+{}", record.bonuses[k].amount),
                  kInformation, y);
  }
  ui.renderer.fill_rect(lx, y + 2 * s, iw, std::max(s, 1.0f), kRule, 1);
  y += 10 * s;
  draw_shadowed_text(ui, "Total fame", lx, y, px(20), 1, kMainText);
  draw_right_aligned_text(ui, std::to_string(record.total_fame), panel_x + 520 * s - 28 * s, y, px(20), 1,
                          kAccent);
  y += 1.8f * px(20);

  const auto& stats = record.stats;
  // A statistic missing from the reply reads 0 here, whereas accuracy shows "-".
  const auto plain = [&](std::string_view name) { return std::to_string(statistic(stats, name)); };
  const std::array<std::pair<const char*, std::string>, 6> entries{{
      {"Monsters killed", plain("MonsterKills")},
      {"Gods killed", plain("GodKills")},
      {"Accuracy", accuracy_text(stats)},
      {"Quests completed", plain("QuestsCompleted")},
      {"Tiles uncovered", plain("TilesUncovered")},
      {"Minutes played", plain("MinutesActive")},
  }};
  for (size_t k = 0; k < entries.size(); ++k) {
    // Entries fill two columns row by row: k = 3 lands in row 1, right column.
    const float top = y + static_cast<float>(k / 2) * 1.6f * g;
    // Stops 10 s above the button, whose top is at pb - 60 s. Later entries are never higher up,
    // so the loop can end at the first one that does not fit.
    if (top + g > pb - 70 * s) break;
    const float column_x = lx + static_cast<float>(k % 2) * iw / 2;
    draw_shadowed_text(ui, entries[k].first, column_x, top, g, 0, kHint);
    draw_right_aligned_text(ui, entries[k].second, column_x + iw / 2 - 16 * s, top, g, 1, kMainText);
  }
  menu_button(menu, frame, {panel_x + (520 * s - 180 * s) / 2, pb - 60 * s, 180 * s, 42 * s}, "Continue", 0,
              region_for(MenuAction::Back, {}));
}

void draw_account(MenuState& menu, MenuFrame& frame) {
  UiCtx& ui = frame.ui;
  const float s = frame.s, w = frame.width, h = frame.height;
  // In a window too short for the panel its top stays 16 pixels down instead of going negative.
  const float panel_x = (w - 380 * s) / 2, py = std::max((h - 420 * s) / 2, 16.0f);
  draw_form_panel_with_notice(menu, ui, {panel_x, py, 380 * s, 420 * s}, s);
  const float lx = panel_x + 28 * s, iw = 380 * s - 56 * s;
  draw_shadowed_text(ui, "Account", lx, py + 24 * s, std::round(24 * s), 1, kMainText);
  draw_shadowed_text(ui, menu.fields[MenuState::kEmail].text, lx, py + 58 * s, std::round(14 * s), 0,
                     kSecondaryText);
  float y = py + 90 * s;
  // Each field returns the y at which the next item starts, so the order of these calls is the
  // order on screen.
  y = draw_text_field(menu, ui, MenuState::kPassword, "Current password", "Your password", lx, y, iw, s,
                      frame.now);
  y = draw_text_field(menu, ui, MenuState::kNewPassword, "New password", "At least 6 characters", lx, y, iw,
                      s, frame.now);
  y = draw_text_field(menu, ui, MenuState::kConfirmNewPassword, "Confirm new password", "Type it again", lx,
                      y, iw, s, frame.now);
  // Two equal buttons and a 10 s gap fill the row: at s = 1, 157 + 10 + 157 = 324.
  const float bw = (iw - 10 * s) / 2;
  menu_button(menu, frame, {lx, y + 4 * s, bw, 42 * s}, "Back", 1, region_for(MenuAction::Back, {}));
  // Computed ahead of the branch so that the waiting label takes exactly the button's place.
  const UiRect submit{lx + bw + 10 * s, y + 4 * s, bw, 42 * s};
  if (menu.in_flight.password) {
    draw_button(ui, submit, "Saving\u2026", 1, false, s);  // sent once: not a button until it is answered
  } else {
    menu_button(menu, frame, submit, "Change password", 0, region_for(MenuAction::SubmitChangePassword, {}));
  }
}

void draw_servers(MenuState& menu, MenuFrame& frame) {
  UiCtx& ui = frame.ui;
  render::Renderer& r = ui.renderer;
  const float s = frame.s, w = frame.width, h = frame.height;
  const auto px = [s](float n) { return std::round(n * s); };
  draw_centred_text(ui, "Servers", w / 2, 24 * s, px(26), 1, kMainText);
  // Gives the reference below something to bind to when there is no character list; being static,
  // it outlives the call.
  static const std::vector<net::ServerEntry> kNone;
  const std::vector<net::ServerEntry>& servers = menu.char_list ? menu.char_list->servers : kNone;
  const size_t n = servers.size();
  // A choice beyond the end highlights the last row, so 5 of 3 servers gives row 2. The test on n
  // keeps n - 1 from wrapping on an empty list. The stored choice stays as it was.
  const size_t highlighted = std::min(menu.chosen_server, n > 0 ? n - 1 : 0);
  const float pw = std::min(640 * s, w - 32), panel_x = std::max(w - 640 * s, 16.0f) / 2, py = 80 * s,
              ph = h - 172 * s;
  draw_window_panel(r, {panel_x, py, pw, ph}, s);
  if (n == 0) {
    constexpr std::string_view message = "The account server lists no world servers.";
    draw_shadowed_text(ui, message, panel_x + (pw - menu_text_width(ui, message, px(16), 1)) / 2, py + ph / 2,
                       px(16), 1, kSecondaryText);
  }
  // A row takes 58 s, a 52 s card and a 6 s gap: at s = 1 and h = 720 the panel is 548 high and
  // (548 - 16) / 58 rounds down to 9 rows.
  const float fit = std::floor((ph - 16 * s) / (58 * s));
  // At least one row is allowed however low the panel is, and the upper cap keeps the cast within
  // range.
  const size_t per_page = fit >= 1 ? static_cast<size_t>(std::min(fit, 1e6f)) : 1;
  const float b = std::max(s, 1.0f);
  for (size_t k = 0; k < std::min(per_page, n); ++k) {
    const net::ServerEntry& server = servers[k];
    const UiRect row{panel_x + 8 * s, py + 8 * s + 58 * s * static_cast<float>(k), pw - 16 * s, 52 * s};
    const bool hovered = frame.pointer_in(row);
    // The chosen server keeps its accent border under the pointer; hovering then shows only in the
    // card's fill.
    const uint32_t border = k == highlighted ? kAccent : hovered ? kCardRim : kRule;
    draw_rimmed_card(r, row, 8 * s, border, 1, b, {0x2A2042, hovered ? 0.95f : 0.8f, 0x1A1429, 0.9f});
    const std::string name = server.admin_only ? fmt::format("{} (admin)", server.name) : server.name;
    draw_shadowed_text(ui, name, row.x + 18 * s, row.y + (52 * s - 1.22f * px(18)) / 2, px(18), 1, kMainText);
    const ServerLoad load = server_load(server.usage);
    const std::string text = server.usage_text.empty() ? std::string(load.word)
                                                       : fmt::format("{} {}", load.word, server.usage_text);
    draw_right_aligned_text(ui, text, row.x + row.w - 18 * s, row.y + (52 * s - 1.22f * px(16)) / 2, px(16),
                            1, load.colour);
    MenuHitRegion region = region_for(MenuAction::ChooseServer, row);
    // The region carries the row's index into the server list, which tells the rows apart because
    // they all share one action.
    region.arg_u64 = k;
    menu.hit_regions.push_back(region);
  }
  menu_button(menu, frame, {(w - 140 * s) / 2, h - 66 * s, 140 * s, 40 * s}, "Back", 1,
              region_for(MenuAction::Back, {}));
}

}  // namespace qlm::app
