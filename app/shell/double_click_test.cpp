// A fast double click on the screens, through the input layer as the system reports it: a buy,
// a slot purchase and a delete act once, and the second press never acts on what the first one
// moved under the pointer.
#include <gtest/gtest.h>

#include <optional>

#include "frame/frame_fixture.hpp"
#include "frame/phases.hpp"
#include "hud/market_draw.hpp"
#include "hud/npc_panel_draw.hpp"
#include "menu/menu_input.hpp"
#include "shell/input.hpp"

namespace qlm::app {
namespace {

struct DoubleClick : testing::FrameFixture {
  FrameValues frame;

  void SetUp() override {
    attach_null_graphics(1280, 720);
    if (HasFatalFailure()) return;
    frame.layout = frame_layout(1280, 720);
  }

  // One click of a double click at (x, y): the press and its release, `clicks` as the system
  // counts them.
  void click(float x, float y, uint8_t clicks) {
    app.pointer = {x, y};
    handle_button(app, ButtonEvent{ButtonEvent::Button::Left, true, clicks});
    handle_button(app, ButtonEvent{ButtonEvent::Button::Left, false, clicks});
  }

  // The pointer rests at (x, y) for a frame: what shows on hover is drawn and clickable.
  void hover(float x, float y) {
    app.pointer = {x, y};
    menu_frame();
  }

  // The menu's frame: its clicks, then its drawing, which makes the next frame's regions.
  std::vector<MenuCommand> menu_frame() {
    frame.menu_commands.clear();
    run_menu_keys_clicks_and_drawing(app, frame);
    return frame.menu_commands;
  }
  const MenuHitRegion* menu_region(MenuAction action) const {
    for (const MenuHitRegion& r : app.menu.hit_regions)
      if (r.action == action) return &r;
    return nullptr;
  }
  // A point of `rect` that lies in a region of the current frame other than a field: where the
  // second press would land on whatever the first one uncovered.
  std::optional<Point2d> point_over_another_region(const MenuHitRegion& rect) const {
    for (float y = rect.y + 1; y < rect.y + rect.h; y += 2)
      for (float x = rect.x + 1; x < rect.x + rect.w; x += 2) {
        const std::optional<PressTarget> there = menu_press_target(app.menu, x, y);
        if (there && there->kind != static_cast<uint16_t>(MenuAction::FocusField)) return Point2d{x, y};
      }
    return std::nullopt;
  }

  void show_char_select(int32_t slots, int servers = 1) {
    net::CharListReply list;
    list.account_id = 7;
    list.max_num_chars = slots;
    list.fame = 1000;
    list.next_char_slot_price = 100;
    list.next_char_slot_currency = 1;
    for (int32_t id : {4, 5, 6, 7, 8, 9}) {
      net::CharEntry c;
      c.id = id;
      c.object_type = 782;
      list.chars.push_back(c);
    }
    for (int n = 0; n < servers; ++n) {
      net::ServerEntry server;
      server.name = "Server " + std::to_string(n);
      list.servers.push_back(server);
    }
    app.menu.char_list = std::move(list);
    app.menu.screen = Screen::CharSelect;
    menu_frame();
  }

  // Asks with `ask`, then double-clicks the dialog's Confirm where the screen under it holds
  // another region: the commands of the two frames.
  std::vector<MenuCommand> confirm_by_double_click(MenuAction ask) {
    const MenuHitRegion card = *menu_region(MenuAction::PickChar);
    hover(card.x + card.w / 2, card.y + card.h / 2);  // the delete button shows on the card's hover
    const MenuHitRegion* asking = menu_region(ask);
    if (!asking) {
      ADD_FAILURE() << "nothing asks";
      return {};
    }
    click(asking->x + asking->w / 2, asking->y + asking->h / 2, 1);
    menu_frame();
    const MenuHitRegion* confirm = menu_region(MenuAction::Confirm);
    if (!confirm) {
      ADD_FAILURE() << "no dialog";
      return {};
    }
    const MenuHitRegion dialog_button = *confirm;
    // Where the dialog's button lies over a region of the screen below it.
    MenuState without_dialog = app.menu;
    without_dialog.pending_confirm.reset();
    std::swap(app.menu, without_dialog);
    menu_frame();
    const std::optional<Point2d> at = point_over_another_region(dialog_button);
    std::swap(app.menu, without_dialog);
    menu_frame();
    if (!at) {
      ADD_FAILURE() << "the dialog's button covers no other region: " << dialog_button.x << ","
                    << dialog_button.y << " " << dialog_button.w << "x" << dialog_button.h;
      return {};
    }
    click(static_cast<float>(at->x), static_cast<float>(at->y), 1);
    std::vector<MenuCommand> commands = menu_frame();
    click(static_cast<float>(at->x), static_cast<float>(at->y), 2);
    const std::vector<MenuCommand> second = menu_frame();
    commands.insert(commands.end(), second.begin(), second.end());
    return commands;
  }
};

TEST_F(DoubleClick, ADeleteOrASlotPurchaseIsConfirmedOnceAndTheCardUnderTheButtonIsNotPlayed) {
  struct Case {
    MenuAction ask;
    int32_t slots;
    MenuCommand::Kind sent;
  };
  for (const Case& c : {Case{MenuAction::AskDeleteChar, 7, MenuCommand::Kind::DeleteChar},
                        Case{MenuAction::AskBuyCharSlot, 6, MenuCommand::Kind::BuyCharSlot}}) {
    SCOPED_TRACE(static_cast<int>(c.ask));
    app.menu = MenuState{};
    show_char_select(c.slots);
    const std::vector<MenuCommand> commands = confirm_by_double_click(c.ask);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, c.sent);
    EXPECT_EQ(app.menu.screen, Screen::CharSelect);
    EXPECT_FALSE(app.menu.pending_confirm);
  }
}

TEST_F(DoubleClick, SlowClicksAndRepeatableTargetsStillActEachTime) {
  show_char_select(7, 3);
  ASSERT_TRUE(menu_region(MenuAction::NextServer));
  const MenuHitRegion next = *menu_region(MenuAction::NextServer);
  click(next.x + 2, next.y + 2, 1);
  click(next.x + 2, next.y + 2, 2);
  menu_frame();
  EXPECT_EQ(app.menu.chosen_server, 2u) << "a stepper takes both presses";

  // Two single clicks (slower than the system's double-click time) are two clicks.
  const MenuHitRegion card = *menu_region(MenuAction::PickChar);
  hover(card.x + card.w / 2, card.y + card.h / 2);
  const MenuHitRegion* ask = menu_region(MenuAction::AskDeleteChar);
  ASSERT_TRUE(ask);
  const MenuHitRegion asking = *ask;
  hover(asking.x + 2, asking.y + 2);
  click(asking.x + 2, asking.y + 2, 1);
  menu_frame();
  const MenuHitRegion cancel = *menu_region(MenuAction::Cancel);
  hover(cancel.x + 2, cancel.y + 2);
  click(cancel.x + 2, cancel.y + 2, 1);
  menu_frame();
  hover(asking.x + 2, asking.y + 2);
  click(asking.x + 2, asking.y + 2, 1);
  menu_frame();
  EXPECT_TRUE(app.menu.pending_confirm);
}

struct MarketDoubleClick : DoubleClick {
  void SetUp() override {
    DoubleClick::SetUp();
    if (HasFatalFailure()) return;
    enter_game();
    app.market.reset_and_open(defs);
    app.market.selected_item = 0x21;
    for (int32_t id : {1, 2}) {
      MarketOffer offer;
      offer.offer_id = id;
      offer.item_type = 0x21;
      offer.price = 95;
      app.market.offers.push_back(offer);
    }
    draw();
  }
  void draw() {
    UiCtx ui = app.graphics->ui();
    draw_open_market_window(app, frame, ui);
  }
  const MarketHitRegion& buy_of(int32_t offer_id) const {
    for (const MarketHitRegion& r : app.market.regions)
      if (r.click == MarketClick{MarketClickKind::BuyOffer, offer_id}) return r;
    throw std::runtime_error("no such offer");
  }
  std::vector<int32_t> bought() {
    std::vector<int32_t> ids;
    for (const auto& buy : link().sent_of<proto::client::MarketBuy>()) ids.push_back(buy.offer_id);
    return ids;
  }
};

TEST_F(MarketDoubleClick, ABuyIsSentOnceAndTheOfferThatSlidUpIsNotBought) {
  const MarketHitRegion first = buy_of(1);
  const float x = first.x + first.w / 2, y = first.y + first.h / 2;
  click(x, y, 1);
  run_market_clicks(app, frame);
  // Before the answer the offer is still there: the second press is no second buy of it.
  click(x, y, 2);
  run_market_clicks(app, frame);
  EXPECT_EQ(bought(), std::vector<int32_t>{1});

  // The answer takes the offer away and the next one slides up under the pointer.
  app.session->market_replies.push_back(market::BuyResult{-1, "", 1});
  run_market_clicks(app, frame);
  draw();
  const MarketHitRegion slid = buy_of(2);
  ASSERT_EQ(slid.y, first.y);
  click(x, y, 3);
  run_market_clicks(app, frame);
  EXPECT_EQ(bought(), std::vector<int32_t>{1});

  // A new click buys it.
  click(x, y, 1);
  run_market_clicks(app, frame);
  EXPECT_EQ(bought(), (std::vector<int32_t>{1, 2}));
}

// A storage button sends its request to the server: a triple click on "Store" stores once.
TEST_F(DoubleClick, AStorageButtonActsOncePerClickHowEverFastThePresses) {
  enter_game();
  app.npc_panel.kind = npc_panel::Storage{.data = PotionStorageReply{{5, 0, 12}, 50}};
  UiCtx ui = app.graphics->ui();
  draw_open_npc_panel(app, frame, ui);
  const auto store = std::find_if(
      app.npc_panel.hits.begin(), app.npc_panel.hits.end(),
      [](const NpcHitRegion& r) { return r.hit.kind == NpcHitKind::StorageButton && r.hit.step == 0; });
  ASSERT_NE(store, app.npc_panel.hits.end());
  const float x = store->rect.x + store->rect.w / 2, y = store->rect.y + store->rect.h / 2;
  const auto stored = [&] { return link().sent_of<proto::client::UseStorage>().size(); };
  for (uint8_t n : {1, 2, 3}) {
    click(x, y, n);
    run_npc_panel_input(app, frame);
    draw_open_npc_panel(app, frame, ui);
  }
  EXPECT_EQ(stored(), 1u);
  click(x, y, 1);  // a new click
  run_npc_panel_input(app, frame);
  EXPECT_EQ(stored(), 2u);
}

}  // namespace
}  // namespace qlm::app
