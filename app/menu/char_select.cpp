/*
 * Draws the character screen anew each frame and, while drawing, appends the regions that turn a
 * press into a menu action. The frame's size and scale fix a grid, the stored scroll is clamped to
 * it, and the visible rows are drawn from the character list with one extra card at the end. The
 * server pill and the notice hang below the last visible row, so they move with the grid. The rank
 * tooltip is drawn last to lie over the cards. Lengths are multiples of the scale `s`, and a
 * pending confirmation turns off most hover effects.
 */
#include "menu/char_select.hpp"

#include "data/definitions.hpp"
#include "gfx/redraw.hpp"
#include "gfx/text.hpp"
#include "gfx/ui_colours.hpp"
#include "menu/class_quests.hpp"
#include "menu/entry_screens.hpp"
#include "menu/menu_cards.hpp"
#include "render/renderer.hpp"
#include "session/playable_classes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace qlm::app {
namespace {

using namespace ui_colour;

constexpr uint32_t kGrey = 0xB3B3B3;
constexpr Gradient kPanelFace{0x1F1733, 0.92f, 0x161025, 0.92f};

// A whole-number count from a float: negative and NaN give 0.
uint32_t count_of(float value) { return value >= 1 ? static_cast<uint32_t>(std::min(value, 4e9f)) : 0; }

// What the drawing helpers share for one frame. It holds references, `list` pointing into the
// menu's own character list, so that list must not be replaced while a View is in use. `bb` is the
// border thickness, the scale but at least one pixel.
struct View {
  MenuState& menu;
  MenuFrame& frame;
  const net::CharListReply& list;
  float s, bb;
  bool confirm_pending;

  // Text sizes are rounded to whole pixels, 13 at scale 1.5 being 20. Measuring and drawing both
  // go through here, so a measured width belongs to the size that is drawn.
  float px(float n) const { return std::round(n * s); }
  float width(std::string_view text, float n, uint8_t font) const {
    return menu_text_width(frame.ui, text, px(n), font);
  }
  void text(std::string_view t, float x, float y, float n, uint8_t font, uint32_t colour) const {
    draw_shadowed_text(frame.ui, t, x, y, px(n), font, colour);
  }
  void centred(std::string_view t, float centre_x, float y, float n, uint8_t font, uint32_t colour) const {
    draw_centred_text(frame.ui, t, centre_x, y, px(n), font, colour);
  }
  // Nothing counts as hovered while a confirmation is pending; code that calls pointer_in directly
  // skips that rule.
  bool hovered(UiRect r) const { return frame.pointer_in(r) && !confirm_pending; }
  // Regions are kept in the order of the calls, so a button's region comes after that of the card
  // it lies on.
  void push(MenuAction action, UiRect r, uint32_t arg_u32 = 0) const {
    MenuHitRegion region = region_for(action, r);
    region.arg_u32 = arg_u32;
    menu.hit_regions.push_back(region);
  }
};

// The top bar hands these back so that the tooltip can wait until the rest of the screen is drawn.
struct RankBlock {
  int64_t rank;
  UiRect area;
};

RankBlock draw_top_bar(const View& sc, uint64_t playable) {
  const float s = sc.s, W = sc.frame.width;
  render::Renderer& r = sc.frame.ui.renderer;
  draw_rounded_rect(r, {0, 0, W, 68 * s}, 0, kPanelFace.top, kPanelFace.top_alpha, kPanelFace.bottom,
                    kPanelFace.bottom_alpha);
  // Drawn inside the bar, ending exactly at its lower edge of 68 units.
  r.fill_rect(0, 68 * s - sc.bb, W, sc.bb, kRule, 1);
  sc.text(sc.list.account_name, 24 * s, 12 * s, 24, 1, kMainText);

  int64_t rank = 0;
  // Each class adds 0 to 5 stars: best fames of 450 and 20 give 3 + 1, a rank of 4.
  for (const auto& [type, stat] : sc.list.class_stats) rank += class_stars(stat.best_fame);
  const std::string number = std::to_string(rank);
  const float label_w = sc.width("Rank", 14, 0), number_w = sc.width(number, 14, 1);
  const float nx = 24 * s + label_w + 6 * s;
  sc.text("Rank", 24 * s, 42 * s, 14, 0, kSecondaryText);
  sc.text(number, nx, 42 * s, 14, 1, kMainText);
  draw_star_badge(r, nx + number_w + 11 * s, 42 * s + 0.55f * sc.px(14), s, star_rank_colour(rank, playable));

  struct Value {
    const char* label;
    int32_t value;
    uint32_t colour;
  };
  const std::array<Value, 2> values{Value{"Fame", sc.list.fame, kAccent},
                                    Value{"Gold", sc.list.credits, kGold}};
  // The wider of the two rows on the right; the buttons start to the left of it, so large amounts
  // push them along instead of being covered.
  float widest = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string v = std::to_string(values[i].value);
    const float vw = sc.width(v, 16, 1), lw = sc.width(values[i].label, 14, 0);
    const float y = 10 * s + 25 * s * static_cast<float>(i);
    sc.text(v, W - 24 * s - vw, y, 16, 1, values[i].colour);
    // The label is smaller than its value, so it sits 0.6 of the size difference lower, which
    // brings their baselines together: 1.2 pixels at scale 1.
    sc.text(values[i].label, W - 24 * s - vw - 6 * s - lw, y + 0.6f * (sc.px(16) - sc.px(14)), 14, 0,
            kSecondaryText);
    widest = std::max(widest, vw + 6 * s + lw);
  }

  struct Button {
    const char* label;
    MenuAction action;
  };
  // Listed from right to left: the first button stands nearest the amounts.
  const std::array<Button, 6> buttons{Button{"Main menu", MenuAction::OpenMainMenu},
                                      sc.menu.guest ? Button{"Register", MenuAction::OpenRegister}
                                                    : Button{"Account", MenuAction::OpenAccount},
                                      Button{"Servers", MenuAction::OpenServers},
                                      Button{"Legends", MenuAction::OpenLegends},
                                      Button{"Graveyard", MenuAction::OpenGraveyard},
                                      Button{"Changelog", MenuAction::ShowChangelog}};
  for (size_t j = 0; j < buttons.size(); ++j) {
    const auto fj = static_cast<float>(j);
    // At scale 1, width 1280 and a widest row of 100, the first button starts at 1280 - 24 - 100 -
    // 22 - 104 = 1030 and the next 112 further left, at 918.
    const UiRect rect{W - 24 * s - widest - 22 * s - 104 * s * (fj + 1) - 8 * s * fj, 16 * s, 104 * s,
                      36 * s};
    menu_button(sc.menu, sc.frame, rect, buttons[j].label, 1, region_for(buttons[j].action, {}));
  }
  return {rank, {24 * s, 38 * s, label_w + 6 * s + number_w + 20 * s, 1.6f * sc.px(14)}};
}

// The white cross of a delete button, two bars through the centre.
void draw_cross(render::Renderer& r, float cx, float cy, float s) {
  // At 45 degrees a bar of 9 times the square root of 2 spans 9 units both across and down. The
  // minimum thickness keeps it visible at small scales.
  const float length = 9 * s * std::numbers::sqrt2_v<float>, thick = std::max(2 * s, 1.5f);
  for (const float angle : {std::numbers::pi_v<float> / 4, -std::numbers::pi_v<float> / 4}) {
    const float dx = std::cos(angle), dy = std::sin(angle);
    const float nx = -dy, ny = dx;
    // One corner, then the two edge vectors: stepping back half of each edge from the centre puts
    // the middle of the bar on cx, cy.
    const render::QuadTransform quad{
        {cx - dx * length / 2 - nx * thick / 2, cy - dy * length / 2 - ny * thick / 2},
        {dx * length, dy * length, nx * thick, ny * thick}};
    r.push_sprite(r.white, {0, 0, 1, 1}, quad, render::ColourTransform{}, render::SpriteFilter::None);
  }
}

void draw_character_card(const View& sc, const net::CharEntry& c, float x, float y) {
  const float s = sc.s;
  UiCtx& ui = sc.frame.ui;
  render::Renderer& r = ui.renderer;
  // Tested at the card's resting place, before the lift. Everything below uses the lifted y, so
  // the contents and the regions move with the card.
  const bool hovered = sc.hovered({x, y, 380 * s, 88 * s});
  if (hovered) y -= 2 * s;
  const UiRect card{x, y, 380 * s, 88 * s};
  draw_soft_shadow(r, card, 10 * s, hovered ? 16 * s : 9 * s, hovered ? 0.12833333f : 0.09333333f);
  draw_rimmed_card(r, card, 10 * s, hovered ? kAccent : kCardRim, 1, sc.bb,
                   {0x1F1733, 0.95f, 0x161025, 0.97f});
  sc.push(MenuAction::PickChar, card, static_cast<uint32_t>(c.id));
  draw_rounded_rect(r, {x + 10 * s, y + 10 * s, 68 * s, 68 * s}, 8 * s, kNight, 0.9f, 0x150F24, 0.9f);

  // The class gives the name and the look gives the portrait. Either may be missing: the name then
  // reads "Unknown", or the portrait frame stays empty.
  const data::ObjectDef* class_def = ui.definitions.object(c.object_type);
  if (const data::ObjectDef* look = look_definition(ui.definitions, c.object_type, c.texture)) {
    draw_portrait(ui, *look, static_cast<uint32_t>(c.tex1), static_cast<uint32_t>(c.tex2), x + 44 * s,
                  y + 44 * s, 0.85f * s);
  }
  sc.text(class_def ? class_def->display_id : std::string("Unknown"), x + 90 * s, y + 9 * s, 18, 1,
          kMainText);

  float sx = x + 90 * s;
  // Writes one piece of the line and moves `sx` past it, so the calls below must stay in reading
  // order.
  const auto stat = [&](std::string_view t, uint8_t font, uint32_t colour, float gap_after) {
    sc.text(t, sx, y + 35 * s, 13, font, colour);
    sx += sc.width(t, 13, font) + gap_after;
  };
  stat("Level", 0, kSecondaryText, 5 * s);
  stat(std::to_string(c.level), 1, kMainText, 12 * s);
  stat("Fame", 0, kSecondaryText, 5 * s);
  stat(std::to_string(c.current_fame), 1, kAccent, 0);

  // Places for four items are set from the right edge. At scale 1 the first starts at x + 236 and
  // the fourth at x + 338, ending 12 short of the edge. A shorter list leaves the right-hand
  // places empty.
  for (size_t k = 0; k < std::min<size_t>(c.equipment.size(), 4); ++k) {
    const float slot_x = x + 380 * s - 12 * s - 34 * s * static_cast<float>(4 - k) + 4 * s;
    draw_equipment_slot(ui, {slot_x, y + 26 * s, 30 * s, 30 * s}, c.equipment[k], 5 * s, sc.bb, 0.64f * s,
                        0x1A1329, s);
  }

  // A class without an entry counts as best fame 0, so the quest line then rests on this
  // character's fame alone.
  const auto best = sc.list.class_stats.find(c.object_type);
  const int32_t best_fame = best == sc.list.class_stats.end() ? 0 : best->second.best_fame;
  draw_star(r, x + 97 * s, y + 64 * s + 0.6f * sc.px(12), 7 * s, kGrey);
  sc.text(class_quest_line(c.current_fame, best_fame), x + 108 * s, y + 64 * s, 12, 0, kGrey);

  const UiRect del{x + 380 * s - 30 * s, y + 6 * s, 24 * s, 24 * s};
  // The text stands in for the delete button, and leaving here means no delete region is added
  // while the request is under way.
  if (sc.menu.in_flight.deleting(c.id)) {
    draw_right_aligned_text(sc.frame.ui, "Deleting\u2026", del.x + del.w, y + 8 * s, sc.px(12), 1, kError);
    return;
  }
  // Without the confirmation rule of `hovered`, so the button can show and light up even when the
  // card itself doesn't.
  const bool over_delete = sc.frame.pointer_in(del);
  if (!hovered && !over_delete) return;
  const uint32_t face = over_delete ? kError : 0x2E2448;
  draw_rounded_rect(r, del, 12 * s, face, 0.95f, face, 0.95f);
  draw_cross(r, del.x + 12 * s, del.y + 12 * s, s);
  sc.push(MenuAction::AskDeleteChar, del, static_cast<uint32_t>(c.id));
}

// Has three states: a purchase under way, which takes no press; a full list, which offers another
// slot; and otherwise a new character.
void draw_extra_card(const View& sc, float x, float y) {
  const float s = sc.s;
  const UiRect card{x, y, 380 * s, 88 * s};
  const bool hovered = sc.hovered(card);
  draw_rimmed_card(sc.frame.ui.renderer, card, 10 * s, hovered ? kAccent : kRule, 0.9f, sc.bb,
                   {0x1A1430, 0.6f, 0x120C20, 0.6f});
  const float cx = x + 190 * s, cy = y + 44 * s;
  const net::CharListReply& list = sc.list;
  if (sc.menu.in_flight.char_slot) {
    sc.centred("Buying a character slot\u2026", cx, y + (88 * s - 1.22f * sc.px(17)) / 2, 17, 1,
               kSecondaryText);
    return;
  }
  // With a limit of 2, two characters lead to the offer and one doesn't. A count above the limit
  // is treated as full too.
  if (static_cast<int64_t>(list.chars.size()) >= list.max_num_chars) {
    sc.centred("Buy another character slot", cx, cy - 1.25f * sc.px(17), 17, 1,
               hovered ? kAccentHover : kMainText);
    // Currency 1 is fame and any other value is shown as gold; the balance must come from the same
    // choice. Too small a balance turns the price red, but the card still takes the press.
    const bool fame = list.next_char_slot_currency == 1;
    const int32_t balance = fame ? list.fame : list.credits;
    sc.centred(fmt::format("{} {}", list.next_char_slot_price, fame ? "fame" : "gold"), cx, cy + 4 * s, 15, 1,
               balance < list.next_char_slot_price ? kError : kAccent);
    sc.push(MenuAction::AskBuyCharSlot, card);
    return;
  }
  const uint32_t colour = hovered ? kAccentHover : kSecondaryText;
  const float plus_w = sc.width("+", 30, 1), label_w = sc.width("New character", 17, 1);
  // The plus and the label are centred together as one group, so both widths are needed before
  // either is drawn.
  const float left = cx - (plus_w + 12 * s + label_w) / 2;
  sc.text("+", left, y + (88 * s - 1.22f * sc.px(30)) / 2, 30, 1, colour);
  sc.text("New character", left + plus_w + 12 * s, y + (88 * s - 1.22f * sc.px(17)) / 2, 17, 1, colour);
  sc.push(MenuAction::OpenChooseClass, card);
}

void draw_server_pill(const View& sc, float g) {
  const auto& servers = sc.list.servers;
  if (servers.empty()) return;
  const float s = sc.s, W = sc.frame.width;
  // The stored choice can lie past the end of the list, so the last server stands in for it. The
  // stored value itself isn't changed.
  const size_t index = std::min(sc.menu.chosen_server, servers.size() - 1);
  const std::string label = fmt::format("Server: {}", servers[index].name);
  const bool arrows = servers.size() >= 2;
  // With arrows the label has 45 units free on either side. Each arrow's hot area covers 4 to 32
  // units from its end of the pill, so it stays clear of the label.
  const float w = sc.width(label, 15, 1) + (arrows ? 90 * s : 36 * s);
  const UiRect pill{(W - w) / 2, g + 10 * s, w, 34 * s};
  draw_rimmed_card(sc.frame.ui.renderer, pill, 17 * s, sc.hovered(pill) ? kAccent : kRule, 1, sc.bb,
                   {0x1F1733, 0.9f, 0x161025, 0.9f});
  sc.centred(label, pill.x + w / 2, pill.y + (34 * s - 1.22f * sc.px(15)) / 2, 15, 1, kMainText);
  // Added before the arrows' regions, which lie on top of the pill.
  sc.push(MenuAction::OpenServers, pill);
  if (!arrows) return;
  const float ay = pill.y + (34 * s - 1.22f * sc.px(22)) / 2;
  const auto arrow = [&](const char* glyph, float ax, MenuAction action) {
    const UiRect hot{ax - 6 * s, pill.y, 28 * s, 34 * s};
    sc.text(glyph, ax, ay, 22, 1, sc.frame.pointer_in(hot) ? kAccentHover : kAccent);
    sc.push(action, hot);
  };
  arrow("\u2039", pill.x + 10 * s, MenuAction::PreviousServer);
  arrow("\u203A", pill.x + w - 26 * s, MenuAction::NextServer);
}

void draw_rank_tooltip(const View& sc, int64_t rank, uint64_t n) {
  const float s = sc.s;
  render::Renderer& r = sc.frame.ui.renderer;
  const float pw = 230 * s, ph = 184 * s;
  // Keeps the panel on the surface with 4 pixels to spare. The lower bound comes last, so a panel
  // larger than the surface starts at 0: for size 184, a surface of 200 allows at most 12, and one
  // of 150 gives 0.
  const auto limit = [](float wanted, uint32_t surface, float size) {
    return std::max(std::min(wanted, static_cast<float>(surface) - size - 4), 0.0f);
  };
  const float x = limit(24 * s, r.config.width, pw),
              y = limit(38 * s + 1.6f * sc.px(14) + 6 * s, r.config.height, ph);
  const UiRect panel{x, y, pw, ph};
  draw_soft_shadow(r, panel, 8 * s, 12 * s, 0.11666667f);
  // The border is a full-size panel with a smaller face laid over it, inset by `bb`. The inner
  // radius shrinks by the same amount and must not go negative.
  draw_rounded_rect(r, panel, 8 * s, kCardRim, 0.9f, 0x332947, 0.9f);
  draw_rounded_rect(r, {x + sc.bb, y + sc.bb, pw - 2 * sc.bb, ph - 2 * sc.bb}, std::max(8 * s - sc.bb, 0.0f),
                    0x1F1733, 0.97f, 0x161025, 0.98f);
  const std::string title = fmt::format("You have earned {}", rank);
  const float tx = x + 10 * s, ty = y + 8 * s;
  sc.text(title, tx, ty, 13, 1, kGrey);
  draw_star(r, tx + sc.width(title, 13, 1) + 10 * s, ty + 0.62f * sc.px(13), 6.5f * s, kGrey);
  sc.text("You can earn more by completing Class Quests.", tx, ty + 22 * s, 11.5f, 0, kSecondaryText);
  r.fill_rect(tx, ty + 42 * s, 210 * s, sc.bb, kRule, 1);
  for (uint32_t k = 0; k < 6; ++k) {
    const float ry = ty + 50 * s + 20 * s * static_cast<float>(k);
    const std::string row = rank_legend_row(k, n);
    // There are five rank colours for six rows, so the last row takes white instead of reading
    // past the array.
    draw_star(r, x + 17 * s, ry + 0.62f * sc.px(13), 6.5f * s, k < 5 ? kStarRankColours[k] : 0xFFFFFF);
    sc.text(row, x + 25 * s, ry, 13, 1, kGrey);
    draw_star(r, x + 25 * s + sc.width(row, 13, 1) + 9 * s, ry + 0.62f * sc.px(13), 6.5f * s, kGrey);
  }
}

}  // namespace

std::string rank_legend_row(uint32_t k, uint64_t playable) {
  // As star_rank_colour, no playable class counts as one, so the legend names the badge's ranges.
  const uint64_t n = std::max<uint64_t>(playable, 1);
  // With 14 classes, row 0 reads 0 - 13, row 4 reads 56 - 69, and row 5 reads 70, which is five
  // stars in each class.
  return k < 5 ? fmt::format(": {} - {}", k * n, (k + 1) * n - 1) : fmt::format(": {}", 5 * n);
}

CharGrid char_grid(size_t cards, float width, float height, float s) {
  CharGrid grid;
  // The last column needs no gap, so 10 is added back to the room. At scale 1 and width 1280 that
  // is 1222 / 390, three columns.
  const uint32_t fit = count_of(std::floor((width - 48 * s - 20 * s + 10 * s) / (390 * s)));
  grid.columns = fit == 0 ? 1 : static_cast<uint32_t>(std::min<uint64_t>({fit, cards, 4}));
  // Without cards the minimum above is 0, and the next line divides by it.
  grid.columns = std::max(grid.columns, 1u);
  // Rounds up: five cards in three columns take two rows.
  grid.rows = static_cast<uint32_t>((cards + grid.columns - 1) / grid.columns);
  grid.width = static_cast<float>(grid.columns) * 390 * s - 10 * s;
  grid.x = (width - grid.width) / 2;
  // Leaves room for the parts above and below the grid, but at least the height of one card.
  const float avail = std::max(height - 128 * s - 120 * s, 88 * s);
  const uint32_t fitting = count_of(std::floor((avail + 10 * s) / (98 * s)));
  grid.visible = fitting == 0 ? 1 : std::min(fitting, grid.rows);
  // Centres the rows in the free height, without the gap after the last one. At scale 1, height
  // 720 and two rows, that is 128 + (472 - 196 + 10) / 2 = 271.
  grid.top = std::max(128 * s, 128 * s + (avail - 98 * s * static_cast<float>(grid.visible) + 10 * s) / 2);
  return grid;
}

std::string class_quest_line(int32_t current_fame, int32_t class_best_fame) {
  // A character with 100 fame in a class whose best is 500 aims for 800, not 150, since the class
  // has already passed the marks below; the line reads "100 of 800".
  const auto goal = next_fame_goal(std::max(class_best_fame, current_fame));
  if (!goal) return "Class Quests completed";
  return fmt::format("Class Quest: {} of {} Fame", current_fame, *goal);
}

void draw_char_select(MenuState& menu, MenuFrame& frame) {
  if (!menu.char_list) return;
  const float s = frame.s, W = frame.width, H = frame.height;
  const View sc{menu, frame, *menu.char_list, s, std::max(s, 1.0f), static_cast<bool>(menu.pending_confirm)};
  const net::CharListReply& list = sc.list;
  const uint64_t playable = playable_classes(frame.ui.definitions).size();
  const RankBlock rank = draw_top_bar(sc, playable);

  const size_t characters = list.chars.size();
  const CharGrid grid = char_grid(characters + 1, W, H, s);
  // The subtraction is unsigned. It can't wrap, because the extra card makes at least one row and
  // char_grid shows no more rows than there are.
  menu.char_scroll = std::min(menu.char_scroll, grid.rows - grid.visible);
  sc.centred("Choose your character", W / 2, grid.top - 40 * s, 22, 1, kMainText);
  // Runs one past the characters; that last index is the extra card.
  for (size_t i = 0; i <= characters; ++i) {
    const auto row = static_cast<uint32_t>(i / grid.columns),
               column = static_cast<uint32_t>(i % grid.columns);
    // Rows scrolled out of view are skipped whole, so they leave no regions to press either.
    if (row < menu.char_scroll || row >= menu.char_scroll + grid.visible) continue;
    const float x = grid.x + 390 * s * static_cast<float>(column);
    const float y = grid.top + 98 * s * static_cast<float>(row - menu.char_scroll);
    if (i < characters) {
      draw_character_card(sc, list.chars[i], x, y);
    } else {
      draw_extra_card(sc, x, y);
    }
  }

  if (grid.rows > grid.visible) {
    const float track = 98 * s * static_cast<float>(grid.visible) - 10 * s;
    const float tx = grid.x + grid.width + 10 * s;
    draw_rounded_rect(frame.ui.renderer, {tx, grid.top, 5 * s, track}, 2.5f * s, 0x08060F, 0.9f, 0x08060F,
                      0.9f);
    // With two of five rows visible at scale 1, the track is 186 and the thumb 74.4. At the last
    // scroll, 3, the thumb starts 111.6 down and ends exactly with the track. The condition above
    // keeps the divisor from being 0.
    const float thumb = static_cast<float>(grid.visible) * track / static_cast<float>(grid.rows);
    const float ty = grid.top + (track - thumb) * static_cast<float>(menu.char_scroll) /
                                    static_cast<float>(grid.rows - grid.visible);
    draw_rounded_rect(frame.ui.renderer, {tx, ty, 5 * s, thumb}, 2.5f * s, kAccent, 0.9f, kAccent, 0.9f);
  }

  const float g = grid.top + 98 * s * static_cast<float>(grid.visible);
  draw_server_pill(sc, g);
  draw_notice_box(menu, frame.ui, W / 2, g + 60 * s, 0.8f * W, s);
  sc.centred(
      grid.rows > grid.visible ? "Click a character to play; scroll for more" : "Click a character to play",
      W / 2, H - 2.2f * sc.px(13), 13, 0, kHint);
  if (sc.hovered(rank.area)) draw_rank_tooltip(sc, rank.rank, playable);
}

}  // namespace qlm::app
