/*
 * Draws the market window and, in the same pass, records where its controls are, so that a later
 * press can be matched against what was on screen. draw_market_window drops the previous frame's
 * regions and hovered item, settles scale and position, then draws the header, the current tab and
 * the status line in that order. Layout numbers are design pixels, which Win and Pane turn into
 * window pixels with one scale factor. The pass also writes panel_rect, page_rows and
 * hovered_item, which presses, paging and the status line read.
 */
#include "hud/market_draw.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "data/definitions.hpp"
#include "gfx/redraw.hpp"
#include "gfx/text.hpp"
#include "hud/item_colors.hpp"
#include "hud/side_panel_model.hpp"
#include "hud/stat_types.hpp"
#include "hud/text_wrap.hpp"
#include "gfx/ui_colours.hpp"
#include "render/renderer.hpp"
#include "world/world.hpp"

namespace qlm::app {
namespace {

using ui_colour::kAccent;
using ui_colour::kError;
constexpr uint32_t kBright = ui_colour::kMainText;
constexpr uint32_t kSoft = ui_colour::kSecondaryText;
constexpr uint32_t kDim = ui_colour::kHint;
constexpr uint32_t kPicked = ui_colour::kInformation;  // picked slots and good news
// Label colour of the current tab, whose fill is kAccent.
constexpr uint32_t kOnAccent = 0x1F0A02;
// In design pixels. market_window_scale divides by these, so a change here also changes the scale
// of everything inside.
constexpr float kWindowW = 780, kWindowH = 540;
constexpr size_t kPaneRows = 8;         // floor((430 - 50) / 44): the pane does not scroll
constexpr float kBuyHoursColumn = 170;  // from the pane's left edge, design pixels
// Indexed by the numeric value of MarketSort, so the order must follow that enum.
constexpr std::array<std::string_view, 4> kSortLabels{"Lowest price", "Highest price", "Just added",
                                                      "Ending soon"};
// The wrap measures the regular font; bold runs about a tenth wider.
constexpr float kBoldWidening = 1.12f;

// Gives nullopt for a missing stat, a negative one or one beyond 16 bits. Without the range check,
// the cast would turn -1 into item type 0xFFFF.
std::optional<uint16_t> item_in(const world::WorldObject& player, uint8_t slot) {
  const std::optional<int32_t> value = player.stat_int(static_cast<uint8_t>(stat::slot_stat(slot)));
  if (!value || *value < 0 || *value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

// An unknown type gives an empty string, for which the status line's refusal puts "This item".
std::string display_name(const data::Definitions& definitions, uint16_t type) {
  const data::ObjectDef* def = definitions.object(type);
  return def ? def->display_id : std::string();
}

// The window's drawing context: design pixels of the window to window pixels, sizes, text and
// the regions it registers.
struct Win {
  // References, so a Win must not outlive the draw call that made it. They also let const methods
  // such as region() append to the window.
  UiCtx& ui;
  MarketWindow& w;
  const MarketDrawInput& in;
  float x, y, a;

  // Whole pixels and at least 9, so small text stops shrinking with the window: 12 at a scale of
  // 0.6 is 7.2, rounds to 7 and becomes 9. Measure with size(n), not n * a, or the widths won't
  // match the drawn text.
  float size(float n) const { return std::max(std::round(n * a), 9.0f); }
  UiRect rect(float dx, float dy, float width, float height) const {
    return {x + dx * a, y + dy * a, width * a, height * a};
  }
  // The same rect_contains test as a press uses, so highlight and press agree on the edges.
  bool hovered(const UiRect& r) const { return rect_contains(r, in.pointer_x, in.pointer_y); }
  float width(std::string_view t, float n, uint8_t font) const {
    return text_advance(ui.glyphs, ui.fonts, ui.renderer, t, pixel_size(size(n)), font);
  }
  void text(std::string_view t, float tx, float ty, float n, uint8_t font, uint32_t colour) const {
    draw_shadowed_text(ui, t, tx, ty, size(n), font, colour);
  }
  void centred(std::string_view t, const UiRect& box, float n, uint8_t font, uint32_t colour) const {
    // 1.22 times the size stands for the height of a line. In a box 28 high, text of size 13 takes
    // 15.86 and starts about 6 below the top.
    text(t, box.x + (box.w - width(t, n, font)) / 2, box.y + (box.h - 1.22f * size(n)) / 2, n, font, colour);
  }
  // Lines wrapped to `max_width`, from the top y, one line height apart; at most `max_lines`.
  void wrapped(std::string_view t, float tx, float ty, float max_width, float n, uint8_t font,
               uint32_t colour, size_t max_lines) const {
    const float widening = font == 1 ? kBoldWidening : 1.0f;
    // Bold text is wrapped to a narrower width to make up for the measuring: 736 becomes about
    // 657.
    const std::vector<std::string> lines = wrap_text_lines(ui, t, size(n), max_width / widening);
    // Lines past max_lines are dropped with no mark that text is missing.
    for (size_t k = 0; k < std::min(lines.size(), max_lines); ++k)
      text(lines[k], tx, ty + float(k) * 1.22f * size(n), n, font, colour);
  }
  void region(MarketClickKind kind, int32_t argument, const UiRect& r) const {
    // Stored in window pixels, as presses arrive. The first region holding a point takes the
    // press, so where two overlap the one registered earlier wins.
    w.regions.push_back({{kind, argument}, r.x, r.y, r.w, r.h});
  }
  void item_cell(const UiRect& cell, uint16_t type, std::optional<uint32_t> rim, bool highlighted) const {
    draw_slot(ui.renderer, cell, rim, highlighted, a);
    draw_item_icon(ui, type, 80, cell.x + cell.w / 2, cell.y + cell.h / 2, a);
  }
  // Grid cell k of the left column: four to a row, the first at design (22, top).
  UiRect grid_cell(size_t k, float top) const {
    // Cell 5 is column 1 of row 1: x = 22 + 64 = 86, y = top + 62.
    return rect(22 + 64 * float(k % 4), top + 62 * float(k / 4), 56, 56);
  }
};

// The pane's frame and rows, its corner at (px, py).
struct Pane {
  // Refers to the Win handed to draw_pane, which must live as long as the pane does.
  const Win& win;
  float px, py;

  UiRect row(size_t i) const {
    const float a = win.a;
    // Row 0 starts 44 below the pane's corner, leaving room for the heading. Row 7 ends at 44 +
    // 308 + 40 = 392, inside the pane's height of 430.
    return {px + 8 * a, py + 44 * a + 44 * a * float(i), 450 * a, 40 * a};
  }
  // Texts of a row are centred on its height as a size-14 text is.
  float text_y(const UiRect& r) const { return r.y + (r.h - 1.22f * win.size(14)) / 2; }
  void row_back(size_t i, uint16_t type) const {
    const UiRect r = row(i);
    const float a = win.a;
    // Even rows get a faint backing, which gives the list its stripes.
    if (i % 2 == 0) draw_rounded_rect(win.ui.renderer, r, 5 * a, 0xFFFFFF, 0.03f, 0xFFFFFF, 0.03f);
    draw_item_icon(win.ui, type, 80, px + 28 * a, r.y + 20 * a, 0.8f * a);
  }
  // A row's name column, from px + 54a to `end` design pixels: a long name takes a second line.
  void name(const UiRect& r, std::string_view t, float n, float end) const {
    // The name starts at 54 and stops 8 short of the next column: an end of 170 leaves 108 design
    // pixels, an end of 208 leaves 146.
    const float a = win.a, column = (end - 8 - 54) * a;
    const float widening = kBoldWidening;
    // Counted with the same widening as wrapped() uses, so the choice between one line and two
    // agrees with the lines drawn.
    const size_t lines = wrap_text_lines(win.ui, t, win.size(n), column / widening).size();
    if (lines <= 1) return win.text(t, px + 54 * a, text_y(r), n, 1, kBright);
    // Centres the two lines as a block; at scale 1 and size 14 it is 34.16 high in a row of 40.
    const float block = 2 * 1.22f * win.size(n);
    win.wrapped(t, px + 54 * a, r.y + (r.h - block) / 2, column, n, 1, kBright, 2);
  }
};

void draw_header(const Win& win, int32_t fame) {
  const float a = win.a;
  win.text("Marketplace", win.x + 22 * a, win.y + 16 * a, 22, 1, kBright);
  for (uint8_t t = 0; t < 2; ++t) {
    const UiRect tab = win.rect(200 + 104 * float(t), 18, 96, 28);
    const bool current = uint8_t(win.w.tab) == t;
    // The current tab keeps its accent fill even under the pointer.
    const uint32_t fill = current ? kAccent : win.hovered(tab) ? 0x2E2448 : 0x221A36;
    draw_rounded_rect(win.ui.renderer, tab, 14 * a, fill, 1, fill, 1);
    win.centred(t == 0 ? "Buy" : "Sell", tab, 13, 1, current ? kOnAccent : kSoft);
    win.region(MarketClickKind::Tab, t, tab);
  }
  const float right = win.x + kWindowW * a;
  const std::string fame_text = fmt::format("{} fame", fame);
  // Right-aligned by measured width, ending 70 from the window's edge; the close box starts at 42,
  // so a longer number grows leftwards, away from it.
  win.text(fame_text, right - 70 * a - win.width(fame_text, 14, 1), win.y + 22 * a, 14, 1, kAccent);
  const UiRect close{right - 42 * a, win.y + 14 * a, 28 * a, 28 * a};
  if (win.hovered(close)) draw_rounded_rect(win.ui.renderer, close, 6 * a, 0xFFFFFF, 0.1f, 0xFFFFFF, 0.1f);
  win.centred("×", close, 16, 1, kSoft);
  win.region(MarketClickKind::Close, 0, close);
}

Pane draw_pane(const Win& win) {
  const float a = win.a;
  const UiRect outer = win.rect(292, 62, 466, 430);
  draw_rounded_rect(win.ui.renderer, outer, 8 * a, 0x2C2244, 1, 0x211A33, 1);
  // The border is at least one pixel wide however small the scale. At 0.5 it is 1, and the inner
  // corner radius is 4 - 1 = 3.
  const float m = std::max(a, 1.0f);
  draw_rounded_rect(win.ui.renderer, {outer.x + m, outer.y + m, outer.w - 2 * m, outer.h - 2 * m},
                    std::max(8 * a - m, 0.0f), 0x1A1430, 0.9f, 0x120C20, 0.9f);
  return Pane{win, outer.x, outer.y};
}

void draw_buy_tab(const Win& win) {
  MarketWindow& w = win.w;
  const float a = win.a;
  const UiRect search = win.rect(22, 62, 250, 34);
  draw_input_box(win.ui, search, w.search_text, "Search items (Enter)", !w.price_focused, a, win.in.now_ms);
  win.region(MarketClickKind::FocusSearch, 0, search);

  // Stored for page() in market_actions.cpp, which scrolls by the number of rows drawn here.
  w.page_rows = market_page_rows(a);
  const size_t first = w.scroll_row * 4;
  // A scroll_row past the end makes the loop run zero times, so the grid is blank but no result is
  // read out of range.
  for (size_t k = first; k < std::min(first + w.page_rows * 4, w.results.size()); ++k) {
    const uint16_t type = w.results[k];
    const UiRect cell = win.grid_cell(k - first, 106);
    const bool under = win.hovered(cell);
    win.item_cell(cell, type, w.selected_item == type ? kAccent : item_name_color(win.ui.definitions, type),
                  under);
    if (under) w.hovered_item = type;
    win.region(MarketClickKind::PickItem, type, cell);
  }
  if (w.results.empty()) win.text("Nothing by that name.", win.x + 22 * a, win.y + 112 * a, 13, 0, kDim);
  const UiRect up = win.rect(22, 462, 60, 28), down = win.rect(90, 462, 60, 28);
  draw_button(win.ui, up, "Up", 1, win.hovered(up), 0.8f * a);
  draw_button(win.ui, down, "Down", 1, win.hovered(down), 0.8f * a);
  win.region(MarketClickKind::PageUp, 0, up);
  win.region(MarketClickKind::PageDown, 0, down);
  win.text(fmt::format("{} items", w.results.size()), win.x + 162 * a, win.y + 468 * a, 12, 0, kDim);

  const Pane pane = draw_pane(win);
  const float px = pane.px, py = pane.py;
  // Returns before the sort button and the offers, so neither can be pressed until an item has
  // been picked.
  if (!w.selected_item) {
    win.text("Pick an item to see its offers.", px + 16 * a, py + 16 * a, 14, 0, kDim);
    return;
  }
  win.text(display_name(win.ui.definitions, *w.selected_item), px + 16 * a, py + 12 * a, 16, 1, kBright);
  const UiRect sort{px + 316 * a, py + 8 * a, 136 * a, 26 * a};
  draw_button(win.ui, sort, kSortLabels[uint8_t(w.sort) % 4], 1, false, 0.8f * a);
  win.region(MarketClickKind::CycleSort, 0, sort);
  if (w.offers.empty()) win.text("No one is selling this.", px + 16 * a, py + 50 * a, 13, 0, kDim);
  // Offers past the eighth are not drawn; cycling the sort can bring others into view.
  for (size_t i = 0; i < std::min(w.offers.size(), kPaneRows); ++i) {
    const MarketOffer& offer = w.offers[i];
    const UiRect r = pane.row(i);
    const float ty = pane.text_y(r);
    pane.row_back(i, offer.item_type);
    // The time left stands clear of the price: "24.0h left" is wider than the 30 design pixels
    // between a column at 208 and the price.
    pane.name(r, offer.text, 14, kBuyHoursColumn);
    win.text(fmt::format("{}h left", market_hours_left(offer.end_time, win.in.now_unix_s)),
             px + kBuyHoursColumn * a, ty, 12, 0, kDim);
    win.text(fmt::format("{} fame", offer.price), px + 238 * a, ty, 14, 1, kAccent);
    const UiRect buy{px + 362 * a, r.y + 5 * a, 90 * a, 30 * a};
    draw_button(win.ui, buy, "Buy", 0, win.hovered(buy), 0.85f * a);
    win.region(MarketClickKind::BuyOffer, offer.offer_id, buy);
  }
}

void draw_sell_slots(const Win& win, const world::WorldObject& player) {
  MarketWindow& w = win.w;
  const float a = win.a;
  // Slots 4 to 11 fill two grid rows; the backpack flag adds 12 to 19, two rows more.
  const uint8_t last = player.stat_int(stat::kHasBackpack).value_or(0) != 0 ? 19 : 11;
  for (uint8_t slot = 4; slot <= last; ++slot) {
    const UiRect cell = win.grid_cell(slot - 4u, 86);
    // Picks are held as slot numbers, not item types, so the mark stays with the slot if its
    // content changes.
    const bool picked = std::find(w.sell_slots.begin(), w.sell_slots.end(), slot) != w.sell_slots.end();
    const std::optional<uint16_t> type = item_in(player, slot);
    const bool under = win.hovered(cell);
    bool sellable = false;
    if (!type) {
      draw_slot(win.ui.renderer, cell, picked ? std::optional<uint32_t>(kPicked) : std::nullopt, false, a);
    } else {
      sellable = !is_market_excluded(win.ui.definitions, *type);
      win.item_cell(cell, *type, picked ? kPicked : item_name_color(win.ui.definitions, *type),
                    under && sellable);
      // The veil goes over the icon, so it has to come after item_cell.
      if (!sellable) draw_rounded_rect(win.ui.renderer, cell, 5 * a, 0x000000, 0.55f, 0x000000, 0.55f);
      // Set for unsellable items too, since the status line needs them to explain the refusal.
      if (under) w.hovered_item = *type;
    }
    if (picked) {
      draw_rounded_rect(win.ui.renderer, {cell.x + a, cell.y + a, 54 * a, 54 * a}, 4 * a, kPicked, 0.18f,
                        kPicked, 0.18f);
    }
    // An empty or unsellable slot gets no region, so a press on it picks nothing.
    if (sellable) win.region(MarketClickKind::ToggleSellSlot, slot, cell);
  }
}

void draw_sell_tab(const Win& win) {
  MarketWindow& w = win.w;
  const float a = win.a;
  win.text("Pick items to sell", win.x + 22 * a, win.y + 62 * a, 13, 1, kSoft);
  // Without a player there are no slots to read, and the price box, the sell button and the own
  // offers are left out as well.
  if (!win.in.player) return;
  draw_sell_slots(win, *win.in.player);

  win.text("Price, fame each", win.x + 22 * a, win.y + 390 * a, 12, 0, kSoft);
  const UiRect price = win.rect(22, 412, 250, 34);
  draw_input_box(win.ui, price, w.price_text, "Price", w.price_focused, a, win.in.now_ms);
  win.region(MarketClickKind::FocusPrice, 0, price);
  const UiRect sell = win.rect(22, 454, 250, 36);
  // Counts the picks themselves, so the label shows how many slots the add request will carry.
  const std::string label = w.sell_slots.empty() ? std::string("Sell for a day")
                                                 : fmt::format("Sell {} for a day", w.sell_slots.size());
  draw_button(win.ui, sell, label, 0, win.hovered(sell), a);
  win.region(MarketClickKind::SellItems, 0, sell);

  const Pane pane = draw_pane(win);
  const float px = pane.px, py = pane.py;
  win.text("Your offers", px + 16 * a, py + 12 * a, 16, 1, kBright);
  if (w.my_offers.empty()) win.text("You're not selling anything.", px + 16 * a, py + 50 * a, 13, 0, kDim);
  for (size_t i = 0; i < std::min(w.my_offers.size(), kPaneRows); ++i) {
    const MarketOffer& offer = w.my_offers[i];
    const UiRect r = pane.row(i);
    pane.row_back(i, offer.item_type);
    pane.name(r, display_name(win.ui.definitions, offer.item_type), 13, 208);
    win.text(fmt::format("{} fame · {}h", offer.price, market_hours_left(offer.end_time, win.in.now_unix_s)),
             px + 208 * a, pane.text_y(r), 12, 1, kAccent);
    const UiRect remove{px + 362 * a, r.y + 5 * a, 90 * a, 30 * a};
    draw_button(win.ui, remove, "Remove", 2, false, 0.85f * a);
    win.region(MarketClickKind::RemoveOffer, offer.offer_id, remove);
  }
}

void draw_status_line(const Win& win) {
  const MarketWindow& w = win.w;
  std::string text;
  uint32_t colour = kSoft;
  const auto hovered =
      w.hovered_item ? std::optional<uint16_t>(static_cast<uint16_t>(*w.hovered_item)) : std::nullopt;
  // A dimmed item under the pointer says why it cannot be listed, before any older message.
  const std::optional<std::string> refusal =
      hovered ? market_exclusion_reason(win.ui.definitions, *hovered) : std::nullopt;
  // Order of precedence: a refusal for the hovered item, then the window's message, then the
  // hovered item's name. A message therefore hides the name of a sellable item.
  if (refusal) {
    const std::string name = display_name(win.ui.definitions, *hovered);
    text = fmt::format("{} can't be sold: {}.", name.empty() ? std::string("This item") : name, *refusal);
  } else if (w.message) {
    text = *w.message;
    colour = w.message_is_error ? kError : kPicked;
  } else if (hovered) {
    text = display_name(win.ui.definitions, *hovered);
  }
  if (text.empty()) return;
  const float a = win.a;
  // Two lines fit between the line's top and the window's bottom edge.
  win.wrapped(text, win.x + 22 * a, win.y + 504 * a, (kWindowW - 44) * a, 13, 1, colour, 2);
}

}  // namespace

// Starts from the layout's own scale and shrinks it until the window takes at most 96% of the
// width up to panel_x and of the height. With ui 1, panel_x 650 and height 800, the width gives
// 0.96 * 650 / 780 = 0.8 and the height more than 1, so the result is 0.8.
float market_window_scale(const FrameLayout& layout) {
  const float s = layout.ui;
  return s *
         std::min({1.0f, 0.96f * layout.panel_x / (kWindowW * s), 0.96f * layout.height / (kWindowH * s)});
}

size_t market_page_rows(float a) {
  // The room between the grid's top at 106 and the page buttons at 462, less a gap of 8, is 348;
  // at 62 a row that is 5.6, so 5 rows. A zero scale makes this 0 / 0, which fails the comparison
  // below and gives 1.
  const float fit = std::floor((462 * a - 8 * a - 106 * a) / (62 * a));
  return fit >= 1 ? static_cast<size_t>(fit) : 1;
}

std::string market_hours_left(int32_t ends_at, int64_t now_unix_s) {
  // Widened to 64 bits before subtracting so that distant times don't overflow, then held at zero
  // for offers already past their end.
  const double hours = std::max(double(int64_t{ends_at} - now_unix_s) / 3600.0, 0.0);
  return fmt::format("{:.1f}", hours);
}

void draw_market_window(UiCtx& ui, MarketWindow& window, const MarketDrawInput& in) {
  // Must come before the open check: a closed window then has no regions left to press.
  window.regions.clear();
  window.hovered_item.reset();
  if (!window.open) {
    window.panel_rect.reset();
    return;
  }
  const FrameLayout& layout = in.layout;
  const float a = market_window_scale(layout);
  // The corner is rounded to whole pixels while the size keeps its fraction.
  const UiRect panel{std::round((layout.panel_x - kWindowW * a) / 2),
                     std::round((layout.height - kWindowH * a) / 2), kWindowW * a, kWindowH * a};
  window.panel_rect = panel;
  draw_window_panel(ui.renderer, panel, a);
  const Win win{ui, window, in, panel.x, panel.y, a};
  draw_header(win, in.player ? in.player->stat_int(stat::kFame).value_or(0) : 0);
  if (window.tab == MarketTab::Buying)
    draw_buy_tab(win);
  else
    draw_sell_tab(win);
  // Has to follow the tab, which sets hovered_item for this frame.
  draw_status_line(win);
}

}  // namespace qlm::app
