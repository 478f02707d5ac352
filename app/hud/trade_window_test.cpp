// The trade window: the Accept button's countdown, the room rule of the status lines, and how an
// item that cannot be traded is drawn.

#include <gtest/gtest.h>

#include "hud/hud_fixture.hpp"
#include "hud/side_panel_model.hpp"
#include "hud/trade_window.hpp"
#include "session/game.hpp"
#include "view/frame_layout.hpp"

namespace qlm::app {
namespace {

// Four equipment slots, then `inventory` slots of which the first `filled` hold an item.
std::vector<proto::TradeItem> slots(size_t inventory, size_t filled, bool tradeable = true) {
  std::vector<proto::TradeItem> items(4, proto::TradeItem{-1, 0, true, false, ""});
  for (size_t i = 0; i < inventory; ++i) items.push_back({i < filled ? 0x0A22 : -1, 0, tradeable, false, ""});
  return items;
}

TradeSession trade_of(size_t my_filled, size_t their_filled) {
  TradeSession trade;
  trade.partner = "Ann";
  trade.my_items = slots(8, my_filled);
  trade.partner_items = slots(8, their_filled);
  trade.my_offer.assign(trade.my_items.size(), false);
  trade.partner_offer.assign(trade.partner_items.size(), false);
  trade.last_change = 10000;
  return trade;
}

TEST(TradeWindow, AcceptCountsDownTheLastThreeSeconds) {
  const TradeSession trade = trade_of(2, 2);
  struct Case {
    int32_t remaining;
    const char* label;
    uint8_t style;
  };
  for (const Case c : {Case{3000, "Accept (3)", 1}, Case{2001, "Accept (3)", 1}, Case{2000, "Accept (2)", 1},
                       Case{1000, "Accept (1)", 1}, Case{1, "Accept (1)", 1}, Case{0, "Accept", 0},
                       Case{-50000, "Accept", 0}}) {
    const TradeAcceptLook look = trade_accept_look(trade, trade.last_change + 3000 - c.remaining);
    EXPECT_EQ(look.label, c.label) << c.remaining;
    EXPECT_EQ(look.style, c.style) << c.remaining;
    EXPECT_EQ(look.hoverable, c.style == 0) << c.remaining;
  }
}

TEST(TradeWindow, ASideWithoutRoomSaysSoAndAcceptStaysDark) {
  // The partner offers three items; the player has two free slots and offers nothing back.
  TradeSession trade = trade_of(6, 8);
  for (size_t i : {4, 5, 6}) trade.partner_offer[i] = true;
  const int32_t later = trade.last_change + 5000;
  EXPECT_EQ(own_trade_status(trade).text, "Not enough space!");
  EXPECT_EQ(own_trade_status(trade).colour, kTradeRed);
  EXPECT_EQ(partner_trade_status(trade).text, "Choosing items…");
  EXPECT_EQ(trade_accept_look(trade, later).label, "Accept");
  EXPECT_EQ(trade_accept_look(trade, later).style, 1);

  // Offering one item back makes room; empty equipment slots never count.
  trade.my_offer[4] = true;
  EXPECT_EQ(own_trade_status(trade).text, "Click the items to offer");
  EXPECT_EQ(trade_accept_look(trade, later).style, 0);
  trade.my_items[0].item_type = -1;
  trade.my_offer[4] = false;
  EXPECT_EQ(own_trade_status(trade).text, "Not enough space!");

  // The player's own acceptance shows even when the trade is no longer ready.
  trade.i_accepted = true;
  trade.partner_accepted = true;
  EXPECT_EQ(trade_accept_look(trade, later).label, "Accepted");
  EXPECT_EQ(partner_trade_status(trade).text, "Trade accepted!");
}

struct TradeWindowDrawing : ::testing::Test {
  testing::NullUi null_ui;
  UiCtx ui = null_ui.ui();
  FrameLayout layout{1280, 720, 720.0f / 700, 1074};  // as the frame lays out a 1280 × 720 window
  SidePanelModel model;

  void SetUp() override {
    null_ui.definitions =
        testing::objects_from("<Object type=\"1\" id=\"Hero\"><Class>Player</Class><Player/></Object>" +
                              testing::item_xml(0x0A22, "") + testing::item_xml(0x0B10, "<Tier>10</Tier>"));
  }
  // The window's regions as the side panel lays them out for the trade.
  void lay_out(const TradeSession& trade) {
    world::World world = world::testing::make_world(16, 16);
    world.objects[1] = testing::object_at(1, 1, 8, 8);
    world.player_id = 1;
    PanelGameState game;
    game.trade_offer_slots = trade.my_offer.size();
    model = build_side_panel_model(world, null_ui.definitions, layout, game);
  }

  size_t vertices_of(uint32_t colour, float alpha) {
    size_t count = 0;
    for (const render::Vertex& v : null_ui.renderer->vertices) count += v.mul == render::colour_rgba(colour, alpha);
    return count;
  }
  UiRect own_slot(size_t i) {
    for (const PanelHitRegion& region : model.regions)
      if (region.action.tag == PanelActionTag::TradeSlot && region.action.id == i) return region.rect;
    ADD_FAILURE() << "no slot " << i;
    return {};
  }
};

TEST_F(TradeWindowDrawing, AnUntradeableItemIsShadedAndNeverLit) {
  TradeSession trade = trade_of(1, 0);
  lay_out(trade);
  const UiRect slot = own_slot(4);
  const double x = slot.x + slot.w / 2, y = slot.y + slot.h / 2;

  draw_trade_window(ui, layout, trade, model, nullptr, x, y, 20000);
  const size_t shades_when_tradeable = vertices_of(0, 0.5f);
  EXPECT_GT(vertices_of(0x443B59, 1), 0u) << "a tradeable item under the pointer is lit";

  null_ui.renderer->begin_frame();
  trade.my_items[4].tradeable = false;
  draw_trade_window(ui, layout, trade, model, nullptr, x, y, 20000);
  EXPECT_GT(vertices_of(0, 0.5f), shades_when_tradeable);
  EXPECT_EQ(vertices_of(0x443B59, 1), 0u);
}

TEST_F(TradeWindowDrawing, ATypeAboveSixteenBitsIsNotTheItemOfItsLowBits) {
  TradeSession trade = trade_of(1, 0);
  lay_out(trade);
  const UiRect slot = own_slot(4);
  const double x = slot.x + slot.w / 2, y = slot.y + slot.h / 2;
  constexpr uint32_t kTierTen = 0x7FB2FF;
  // The tier-10 item's name colour rims its slot (0.85) and its tooltip (0.9) ...
  trade.my_items[4].item_type = 0x0B10;
  draw_trade_window(ui, layout, trade, model, nullptr, x, y, 20000);
  EXPECT_GT(vertices_of(kTierTen, 0.85f), 0u);
  EXPECT_GT(vertices_of(kTierTen, 0.9f), 0u);
  // ... and a type 65536 higher has no definition at all.
  null_ui.renderer->begin_frame();
  trade.my_items[4].item_type = 0x10B10;
  draw_trade_window(ui, layout, trade, model, nullptr, x, y, 20000);
  EXPECT_EQ(vertices_of(kTierTen, 0.85f), 0u);
  EXPECT_EQ(vertices_of(kTierTen, 0.9f), 0u);
}

TEST_F(TradeWindowDrawing, OfferedSlotsAreGreen) {
  TradeSession trade = trade_of(2, 2);
  trade.partner_offer[4] = true;
  lay_out(trade);
  draw_trade_window(ui, layout, trade, model, nullptr, 0, 0, 20000);
  EXPECT_GT(vertices_of(kTradeGreen, 0.85f), 0u);
  EXPECT_GT(vertices_of(kTradeGreen, 0.18f), 0u);
}

}  // namespace
}  // namespace qlm::app
