// The market window's presses, replies, requests and drawn layout, over the null renderer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hud/hud_fixture.hpp"
#include "hud/market_actions.hpp"
#include "hud/market_draw.hpp"
#include "hud/stat_types.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;
using K = MarketClickKind;

// Defaults leave the fields a test doesn't name equal across offers, so an expected order rests on
// the values it passes.
MarketOffer offer(int32_t id, int32_t price, int32_t added = 0) {
  MarketOffer o;
  o.offer_id = id;
  o.item_type = 0x20;
  o.text = "seller";
  o.price = price;
  o.added = added;
  return o;
}

// Reduces a list to its ids in order, which lets one matcher check both membership and sorting.
std::vector<int32_t> ids(const std::vector<MarketOffer>& offers) {
  std::vector<int32_t> found;
  for (const MarketOffer& o : offers) found.push_back(o.offer_id);
  return found;
}

MarketWindow open_window() {
  MarketWindow w;
  w.open = true;
  return w;
}

// The third case fails both checks, a zero price and no picks, and must show the price text; that
// is what fixes the order.
TEST(MarketClicks, SellChecksThePriceBeforeThePicks) {
  struct Case {
    const char* price;
    std::vector<uint8_t> picks;
    std::optional<std::string_view> message;
  };
  // "0000" is a valid number but below 1, while "0015" parses to 15. The picks 6, 4 are out of
  // numeric order on purpose: the request must keep the order they were picked in.
  const Case cases[] = {{"", {4}, kNoPriceText},
                        {"0000", {4, 5}, kNoPriceText},
                        {"0", {}, kNoPriceText},
                        {"15", {}, kNothingPickedText},
                        {"0015", {6, 4}, std::nullopt}};
  for (const Case& c : cases) {
    MarketWindow w = open_window();
    w.price_text.text = c.price;
    w.sell_slots = c.picks;
    std::vector<MarketRequest> requests;
    apply_market_click(w, {K::SellItems, 0}, requests);
    EXPECT_EQ(w.message, c.message ? std::optional<std::string>(*c.message) : std::nullopt) << c.price;
    if (c.message) {
      EXPECT_TRUE(w.message_is_error);
      EXPECT_TRUE(requests.empty());
    } else {
      ASSERT_EQ(requests.size(), 1u);
      const auto& add = std::get<proto::client::MarketAdd>(requests[0]);
      EXPECT_EQ(add.slots, (proto::Bytes{6, 4}));
      EXPECT_EQ(add.price, 15);
      EXPECT_EQ(w.sell_slots, (std::vector<uint8_t>{6, 4}));  // kept until the add succeeds
      EXPECT_EQ(w.price_text.text, "0015");
    }
  }
}

TEST(MarketClicks, TheAddPacketCarriesSlotsPriceOneAndTwentyFourHours) {
  MarketWindow w = open_window();
  // 300 is 1 * 256 + 44, which gives the bytes 0, 0, 1, 44 in the frame.
  w.price_text.text = "300";
  std::vector<MarketRequest> requests;
  apply_market_click(w, {K::ToggleSellSlot, 7}, requests);
  apply_market_click(w, {K::ToggleSellSlot, 12}, requests);
  apply_market_click(w, {K::ToggleSellSlot, 5}, requests);
  apply_market_click(w, {K::ToggleSellSlot, 12}, requests);  // picked twice: dropped again
  apply_market_click(w, {K::SellItems, 0}, requests);
  ASSERT_EQ(requests.size(), 1u);
  // The length 20 counts the whole frame: 4 bytes of length, 1 of id, 1 of count, 2 slots and
  // three 4-byte numbers. sell() sets just the slots and the price, so the closing 1 and 24 come
  // from the packet's side.
  const proto::Bytes frame = proto::encode_client_packet(market_packet(requests[0]));
  // length, id 80, then count, slots, price, 1 and 24, big-endian
  EXPECT_EQ(frame, (proto::Bytes{0, 0, 0, 20, 80, 2, 7, 5, 0, 0, 1, 44, 0, 0, 0, 1, 0, 0, 0, 24}));
}

TEST(MarketClicks, PickTabsSortAndRequests) {
  MarketWindow w = open_window();
  w.message = "old";
  // Stale offers and a stale message, there to show that picking an item clears both.
  w.offers = {offer(1, 30), offer(2, 10)};
  std::vector<MarketRequest> requests;
  apply_market_click(w, {K::PickItem, 0x1234}, requests);
  EXPECT_EQ(w.selected_item, 0x1234);
  EXPECT_TRUE(w.offers.empty());
  EXPECT_FALSE(w.message);
  apply_market_click(w, {K::Tab, 1}, requests);
  EXPECT_EQ(w.tab, MarketTab::Selling);
  EXPECT_TRUE(w.price_focused);
  apply_market_click(w, {K::FocusSearch, 0}, requests);
  EXPECT_FALSE(w.price_focused);
  apply_market_click(w, {K::Tab, 0}, requests);  // no request for the Buy tab
  apply_market_click(w, {K::BuyOffer, 77}, requests);
  apply_market_click(w, {K::RemoveOffer, 78}, requests);
  // Compared as packets rather than requests, so market_packet is checked for four kinds along
  // with the order they were raised in.
  std::vector<proto::ClientPacket> packets;
  for (const MarketRequest& r : requests) packets.push_back(market_packet(r));
  EXPECT_THAT(packets, ElementsAre(proto::ClientPacket{proto::client::MarketSearch{0x1234}},
                                   proto::ClientPacket{proto::client::MarketMyOffers{}},
                                   proto::ClientPacket{proto::client::MarketBuy{77}},
                                   proto::ClientPacket{proto::client::MarketRemove{78}}));

  // Offers 1 and 3 tie at price 30 and are expected in their starting order, although 3 was added
  // later.
  w.offers = {offer(1, 30, 5), offer(2, 10, 9), offer(3, 30, 7)};
  apply_market_click(w, {K::CycleSort, 0}, requests);
  EXPECT_EQ(w.sort, MarketSort::HighestPrice);
  EXPECT_THAT(ids(w.offers), ElementsAre(1, 3, 2));
  // Three more presses complete the cycle of four and bring the sort back to where the window
  // began.
  for (int k = 0; k < 3; ++k) apply_market_click(w, {K::CycleSort, 0}, requests);
  EXPECT_EQ(w.sort, MarketSort::LowestPrice);
}

TEST(MarketClicks, PagingStopsAtTheLastFullPage) {
  struct Case {
    size_t results;
    std::vector<size_t> rows_after;  // after Down, Down, Up
  };
  // With 5 rows a page, 40 results make 10 rows and a last start of 5, so the second Down stays
  // put. One result more makes 11 rows and a last start of 6, and Up from there lands on 1. Ten
  // results fit on one page, and an empty list must not wrap below zero.
  const Case cases[] = {{10, {0, 0, 0}}, {40, {5, 5, 0}}, {41, {5, 6, 1}}, {0, {0, 0, 0}}};
  for (const Case& c : cases) {
    MarketWindow w = open_window();
    w.results.assign(c.results, 0x20);
    w.page_rows = 5;
    std::vector<MarketRequest> requests;
    std::vector<size_t> rows;
    for (K kind : {K::PageDown, K::PageDown, K::PageUp}) {
      apply_market_click(w, {kind, 0}, requests);
      rows.push_back(w.scroll_row);
    }
    EXPECT_EQ(rows, c.rows_after) << c.results << " results";
  }
}

TEST(MarketClicks, APressOutsideClosesAndAPressInsideMeetsTheFirstRegion) {
  MarketWindow w = open_window();
  std::vector<MarketRequest> requests;
  press_market_window(w, 5, 5, requests);  // not drawn yet: no rectangle, no regions
  EXPECT_TRUE(w.open);

  w.panel_rect = UiRect{100, 100, 200, 100};
  // The regions overlap: the first spans 110 to 160 both ways and the second 110 to 190. Point
  // (150, 150) lies in both and must go to the first, while (180, 180) lies in the second alone.
  w.regions = {{{K::BuyOffer, 1}, 110, 110, 50, 50}, {{K::BuyOffer, 2}, 110, 110, 80, 80}};
  press_market_window(w, 150, 150, requests);
  press_market_window(w, 180, 180, requests);
  press_market_window(w, 250, 180, requests);  // inside, on no region
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(std::get<proto::client::MarketBuy>(requests[0]).offer_id, 1);
  EXPECT_EQ(std::get<proto::client::MarketBuy>(requests[1]).offer_id, 2);
  // The panel spans x from 100 up to, but not including, 300.
  press_market_window(w, 300, 150, requests);  // the right edge is outside
  EXPECT_FALSE(w.open);
  press_market_window(w, 150, 150, requests);  // closed: the window's buttons are gone
  EXPECT_EQ(requests.size(), 2u);
}

TEST(MarketReplies, BuyRemovesEveryOfferWithTheIdOrShowsTheFailure) {
  MarketWindow w;
  // Id 4 appears twice, so erasing just the first match would fail here.
  w.offers = {offer(4, 1), offer(5, 2), offer(4, 3)};
  std::vector<MarketRequest> requests;
  apply_market_reply(w, market::BuyResult{-1, "", 4}, requests);
  EXPECT_THAT(ids(w.offers), ElementsAre(5));
  EXPECT_EQ(w.message, "Bought!");
  EXPECT_FALSE(w.message_is_error);
  // Names an offer that is still listed, to show that a failed buy leaves it there.
  apply_market_reply(w, market::BuyResult{2, "Not enough fame", 5}, requests);
  EXPECT_THAT(ids(w.offers), ElementsAre(5));
  EXPECT_EQ(w.message, "Not enough fame");
  EXPECT_TRUE(w.message_is_error);
  // The server's own text takes the place of the default "Bought!".
  apply_market_reply(w, market::BuyResult{-1, "Enjoy", 5}, requests);
  EXPECT_TRUE(w.offers.empty());
  EXPECT_EQ(w.message, "Enjoy");
  EXPECT_TRUE(requests.empty());
}

TEST(MarketReplies, EveryKindUpdatesTheWindowAndRefreshesOwnOffers) {
  // The window keeps its state from one step to the next, so each expectation below builds on the
  // replies before it.
  MarketWindow w;  // closed: replies still count
  w.sort = MarketSort::HighestPrice;
  w.sell_slots = {4, 5};
  std::vector<MarketRequest> requests;

  // Arrives cheapest first and must be reordered by the window's sort, highest price first.
  apply_market_reply(w, market::SearchResult{{offer(1, 10), offer(2, 30)}, ""}, requests);
  EXPECT_THAT(ids(w.offers), ElementsAre(2, 1));
  EXPECT_FALSE(w.message);
  apply_market_reply(w, market::SearchResult{{}, "Market closed"}, requests);
  EXPECT_EQ(w.message, "Market closed");
  EXPECT_TRUE(w.message_is_error);

  // A refused add keeps both picks and raises no refresh; the accepted one below clears them and
  // raises the first request.
  apply_market_reply(w, market::AddResult{3, "Too many offers"}, requests);
  EXPECT_TRUE(w.message_is_error);
  EXPECT_EQ(w.sell_slots.size(), 2u);
  EXPECT_TRUE(requests.empty());
  apply_market_reply(w, market::AddResult{-1, ""}, requests);
  EXPECT_EQ(w.message, "");  // an empty text clears the line
  EXPECT_FALSE(w.message_is_error);
  EXPECT_TRUE(w.sell_slots.empty());
  EXPECT_EQ(requests.size(), 1u);

  // With no text the message stays as the add left it, yet the refresh is still raised. The two
  // removals and the earlier add make three requests.
  apply_market_reply(w, market::RemoveResult{5, ""}, requests);
  EXPECT_EQ(w.message, "");
  apply_market_reply(w, market::RemoveResult{5, "Already sold"}, requests);
  EXPECT_EQ(w.message, "Already sold");
  EXPECT_TRUE(w.message_is_error);
  EXPECT_EQ(requests.size(), 3u);
  for (const MarketRequest& r : requests)
    EXPECT_TRUE(std::holds_alternative<proto::client::MarketMyOffers>(r));

  // Equal prices under a HighestPrice sort leave the added times 300, 200, 100 to decide the
  // order.
  apply_market_reply(w, market::MyOffersResult{{offer(1, 9, 100), offer(2, 9, 300), offer(3, 9, 200)}},
                     requests);
  EXPECT_THAT(ids(w.my_offers), ElementsAre(2, 3, 1));  // newest first, whatever the sort
}

TEST(MarketDrawing, HoursLeftHaveOneDecimalAndNeverGoBelowZero) {
  // 9000 seconds divided by 3600 is 2.5 hours.
  EXPECT_EQ(market_hours_left(1'000'000 + 9000, 1'000'000), "2.5");
  EXPECT_EQ(market_hours_left(1'000'000 + 86400, 1'000'000), "24.0");
  EXPECT_EQ(market_hours_left(1'000'000 - 50, 1'000'000), "0.0");
  // The two times lie further apart than 32 bits can hold, so the subtraction has to be done in
  // 64.
  EXPECT_EQ(market_hours_left(INT32_MIN, int64_t{INT32_MAX} + 10), "0.0");
}

struct MarketDraw : ::testing::Test {
  testing::NullUi null;
  MarketWindow window = open_window();
  FrameLayout layout{1280, 800, 800 / 700.0f, 1051};
  world::WorldObject player = testing::object_at(1, 0x300, 5, 5);

  void SetUp() override {
    std::string items;
    // Types 0x20 to 0x4C, 45 in number: eleven full grid rows and one cell in a twelfth.
    for (int type = 0x20; type < 0x20 + 45; ++type)
      items += testing::item_xml(type, "<SlotType>9</SlotType>");
    // Soulbound and so not sellable: it stays out of the 45 results and gets no toggle region on
    // the Sell tab.
    items += testing::item_xml(0x90, "<Soulbound/>");
    null.definitions = testing::objects_from(items);
    window.reset_and_open(null.definitions);
  }
  // Takes a pointer so that a test can draw with no player at all.
  void draw(const world::WorldObject* who) {
    UiCtx ui = null.ui();
    draw_market_window(ui, window, MarketDrawInput{.layout = layout, .player = who, .now_unix_s = 0});
  }
  // Joins neighbouring regions of the same kind into one entry, so the order of the groups can be
  // checked apart from how many each holds.
  std::vector<K> kinds() const {
    std::vector<K> found;
    for (const MarketHitRegion& r : window.regions)
      if (found.empty() || found.back() != r.click.kind) found.push_back(r.click.kind);
    return found;
  }
  size_t count(K kind) const {
    return size_t(std::count_if(window.regions.begin(), window.regions.end(),
                                [&](const MarketHitRegion& r) { return r.click.kind == kind; }));
  }
};

TEST_F(MarketDraw, TheBuyTabRegistersItsRegionsInDrawingOrder) {
  window.selected_item = 0x21;
  for (int id = 1; id <= 10; ++id) window.offers.push_back(offer(id, id));
  draw(&player);
  ASSERT_TRUE(window.panel_rect);
  // Recomputes the centred left edge from the same scale, since the drawn corner is rounded to a
  // whole pixel.
  const float a = market_window_scale(layout);
  EXPECT_FLOAT_EQ(window.panel_rect->x, std::round((layout.panel_x - 780 * a) / 2));
  EXPECT_EQ(window.page_rows, 5u);
  EXPECT_THAT(kinds(), ElementsAre(K::Tab, K::Close, K::FocusSearch, K::PickItem, K::PageUp, K::PageDown,
                                   K::CycleSort, K::BuyOffer));
  EXPECT_EQ(count(K::PickItem), 20u);
  EXPECT_EQ(count(K::BuyOffer), 8u);  // the pane shows eight rows and does not scroll

  // Row 10 begins at result 40, which leaves 5 of the 45 to draw.
  window.scroll_row = 10;  // past the last page
  draw(&player);
  EXPECT_EQ(count(K::PickItem), 5u);
  // Drawing a closed window must take away the earlier regions and rectangle, or presses would
  // still find them.
  window.open = false;
  draw(&player);
  EXPECT_TRUE(window.regions.empty());
  EXPECT_FALSE(window.panel_rect);
}

TEST_F(MarketDraw, TheSellTabOffersOnlySellableSlotsAndNeedsThePlayer) {
  window.tab = MarketTab::Selling;
  // An own offer is present, yet without a player the tab stops before its list, leaving the
  // header's regions.
  window.my_offers = {offer(9, 5)};
  draw(nullptr);
  EXPECT_THAT(kinds(), ElementsAre(K::Tab, K::Close));

  player.stats[stat::kInventory] = int32_t{0x20};      // slot 4
  player.stats[stat::kInventory + 1] = int32_t{0x90};  // slot 5: soulbound
  player.stats[stat::kBackpack] = int32_t{0x21};       // slot 12, shown only with a backpack
  draw(&player);
  EXPECT_THAT(kinds(),
              ElementsAre(K::Tab, K::Close, K::ToggleSellSlot, K::FocusPrice, K::SellItems, K::RemoveOffer));
  EXPECT_EQ(count(K::ToggleSellSlot), 1u);
  // The same stats drawn again with the flag set: slot 12 now joins slot 4.
  player.stats[stat::kHasBackpack] = int32_t{1};
  draw(&player);
  EXPECT_EQ(count(K::ToggleSellSlot), 2u);
  // Indices 0 and 1 are the tabs and 2 is the close box, so 3 is the first slot cell. Slot 5 is
  // passed over because it registers no region.
  EXPECT_EQ(window.regions[3].click, (MarketClick{K::ToggleSellSlot, 4}));
  EXPECT_EQ(window.regions[4].click, (MarketClick{K::ToggleSellSlot, 12}));
}

// Checks hovered_item, which the status line takes the name from.
TEST_F(MarketDraw, TheItemUnderThePointerNamesItselfInTheStatusLine) {
  draw(&player);
  const MarketHitRegion cell = window.regions[5];  // after the tabs, the close box, the search box and a cell
  ASSERT_EQ(cell.click.kind, K::PickItem);
  UiCtx ui = null.ui();
  // The pointer sits one pixel inside the cell recorded by the first draw; the second draw lays
  // the cells out in the same places.
  draw_market_window(
      ui, window,
      MarketDrawInput{.layout = layout, .player = &player, .pointer_x = cell.x + 1, .pointer_y = cell.y + 1});
  EXPECT_EQ(window.hovered_item, cell.click.argument);
}

}  // namespace
}  // namespace qlm::app
