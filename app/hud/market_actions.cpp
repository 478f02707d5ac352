/*
 * Turns presses on the market window into changes to MarketWindow and into requests for the
 * server, and folds the server's replies back into the same window. A press is matched against the
 * rectangles recorded by the last draw and handed to apply_market_click; market_press_target does
 * the same lookup without acting on it. Requests are appended to the caller's vector, and
 * market_packet wraps them for sending. Sending a buy or an add leaves the offers and picks as
 * they are: a reply with code -1 removes the bought offer or clears the picks.
 */
#include "hud/market_actions.hpp"

#include <algorithm>
#include <charconv>

#include "hud/side_panel_model.hpp"

namespace qlm::app {
namespace {

void set_message(MarketWindow& window, std::string_view text, bool is_error) {
  window.message = std::string(text);
  window.message_is_error = is_error;
}

// Accepts text that is a number from first to last character: "0015" gives 15, while "", "12a", "
// 5" and values beyond int32_t give nullopt. A minus sign parses, so the caller checks the range.
std::optional<int32_t> parse_price(const std::string& text) {
  int32_t price = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), price);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return price;
}

// Scrolls by a whole page but stops where the last page is still full. With 45 results and 5 rows
// a page there are 12 rows, so the last start is 7: Down goes 0, 5, 7, and Up then gives 2.
void page(MarketWindow& window, bool down) {
  // A page_rows of zero counts as one row, so a press still moves the list.
  const size_t p = std::max<size_t>(window.page_rows, 1);
  if (!down) {
    // Compared before subtracting because size_t would wrap: row 3 less a page of 5 must give 0.
    window.scroll_row = window.scroll_row > p ? window.scroll_row - p : 0;
    return;
  }
  const size_t total_rows = (window.results.size() + 3) / 4;
  const size_t last_start = total_rows > p ? total_rows - p : 0;
  window.scroll_row = std::min(window.scroll_row + p, last_start);
}

// Leaves the picks and the price text in place after queueing the add, so a refused one can be
// pressed again; the AddResult branch clears the picks.
void sell(MarketWindow& window, std::vector<MarketRequest>& requests) {
  const std::optional<int32_t> price = parse_price(window.price_text.text);
  if (!price || *price < 1) return set_message(window, kNoPriceText, true);
  if (window.sell_slots.empty()) return set_message(window, kNothingPickedText, true);
  proto::client::MarketAdd add;
  add.slots = window.sell_slots;
  add.price = *price;
  requests.push_back(std::move(add));
}

}  // namespace

void press_market_window(MarketWindow& window, double x, double y, std::vector<MarketRequest>& requests) {
  if (!window.open) return;
  // Before the first draw there is no panel_rect, so no point counts as outside and the window
  // stays open.
  if (window.panel_rect && !rect_contains(*window.panel_rect, x, y)) {
    window.open = false;
    return;
  }
  for (const MarketHitRegion& region : window.regions) {
    if (rect_contains({region.x, region.y, region.w, region.h}, x, y))
      return apply_market_click(window, region.click, requests);
  }
}

std::optional<PressTarget> market_press_target(const MarketWindow& window, double x, double y) {
  // Fills the field that otherwise holds the click kind.
  constexpr uint16_t kOutside = 0xFFFF;
  if (!window.open) return std::nullopt;
  if (window.panel_rect && !rect_contains(*window.panel_rect, x, y))
    return PressTarget{PressTarget::Screen::Market, kOutside, 0, false};
  for (const MarketHitRegion& region : window.regions) {
    if (!rect_contains({region.x, region.y, region.w, region.h}, x, y)) continue;
    using Kind = MarketClickKind;
    const Kind kind = region.click.kind;
    // Buying, selling, removing and searching send a request each time: one press, one request.
    const bool repeatable = kind == Kind::Tab || kind == Kind::FocusSearch || kind == Kind::FocusPrice ||
                            kind == Kind::PageUp || kind == Kind::PageDown || kind == Kind::CycleSort ||
                            kind == Kind::ToggleSellSlot;
    return PressTarget{PressTarget::Screen::Market, static_cast<uint16_t>(kind),
                       static_cast<uint32_t>(region.click.argument), repeatable};
  }
  return std::nullopt;
}

void apply_market_click(MarketWindow& window, const MarketClick& click,
                        std::vector<MarketRequest>& requests) {
  switch (click.kind) {
    case MarketClickKind::Tab:
      window.tab = click.argument == int32_t(MarketTab::Selling) ? MarketTab::Selling : MarketTab::Buying;
      window.price_focused = window.tab == MarketTab::Selling;
      window.message.reset();
      // Raised on each press of the Sell tab, even when it is already the current one.
      if (window.tab == MarketTab::Selling) requests.push_back(proto::client::MarketMyOffers{});
      break;
    case MarketClickKind::Close:
      window.open = false;
      break;
    case MarketClickKind::FocusSearch:
      window.price_focused = false;
      break;
    case MarketClickKind::FocusPrice:
      window.price_focused = true;
      break;
    case MarketClickKind::PickItem:
      window.selected_item = static_cast<uint16_t>(click.argument);
      // Emptied before the reply comes, or the previous item's offers would stand under the new
      // item's name.
      window.offers.clear();
      window.message.reset();
      requests.push_back(proto::client::MarketSearch{click.argument});
      break;
    case MarketClickKind::PageUp:
      page(window, false);
      break;
    case MarketClickKind::PageDown:
      page(window, true);
      break;
    case MarketClickKind::BuyOffer:
      requests.push_back(proto::client::MarketBuy{click.argument});
      break;
    case MarketClickKind::CycleSort:
      // Wraps from 3 back to 0, then reorders the offers already held without asking the server.
      window.sort = static_cast<MarketSort>((static_cast<uint8_t>(window.sort) + 1) % 4);
      sort_market_offers(window.sort, window.offers);
      break;
    case MarketClickKind::ToggleSellSlot: {
      const auto slot = static_cast<uint8_t>(click.argument);
      const auto at = std::find(window.sell_slots.begin(), window.sell_slots.end(), slot);
      if (at != window.sell_slots.end())
        window.sell_slots.erase(at);
      else
        window.sell_slots.push_back(slot);
      break;
    }
    case MarketClickKind::SellItems:
      sell(window, requests);
      break;
    case MarketClickKind::RemoveOffer:
      requests.push_back(proto::client::MarketRemove{click.argument});
      break;
  }
}

void apply_market_reply(MarketWindow& window, const MarketReply& reply,
                        std::vector<MarketRequest>& requests) {
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, market::SearchResult>) {
          window.offers = r.offers;
          sort_market_offers(window.sort, window.offers);
          if (!r.text.empty()) set_message(window, r.text, true);
        } else if constexpr (std::is_same_v<T, market::BuyResult>) {
          if (r.code != -1) return set_message(window, r.text, true);
          std::erase_if(window.offers, [&](const MarketOffer& offer) { return offer.offer_id == r.value; });
          set_message(window, r.text.empty() ? kBoughtText : std::string_view(r.text), false);
        } else if constexpr (std::is_same_v<T, market::AddResult>) {
          // Set even when the text is empty, unlike the search and remove branches, which then
          // keep the current message.
          set_message(window, r.text, r.code != -1);
          if (r.code != -1) return;
          window.sell_slots.clear();
          requests.push_back(proto::client::MarketMyOffers{});
        } else if constexpr (std::is_same_v<T, market::RemoveResult>) {
          if (!r.text.empty()) set_message(window, r.text, r.code != -1);
          // Own offers are fetched again whether or not the removal succeeded.
          requests.push_back(proto::client::MarketMyOffers{});
        } else {
          // Catches whatever the branches above leave, so a new kind of reply needs its own branch
          // or it is treated as a list of own offers.
          window.my_offers = r.offers;
          sort_market_offers(MarketSort::JustAdded, window.my_offers);
        }
      },
      reply);
}

proto::ClientPacket market_packet(const MarketRequest& request) {
  return std::visit([](const auto& packet) { return proto::ClientPacket{packet}; }, request);
}

}  // namespace qlm::app
