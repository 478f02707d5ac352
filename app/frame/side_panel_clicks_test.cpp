// The side panel's clicks on a game of the scripted connection: presses, drags and drops turned
// into slot actions and packets, the player menu and the chat sender names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "frame/frame_fixture.hpp"
#include "frame/phases.hpp"
#include "hud/player_menu.hpp"
#include "proto/client_packet.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;
using world::testing::int_stat;
using world::testing::text_stat;

constexpr int32_t kScroll = 0x1032;  // usable from the inventory
constexpr int32_t kHealthPotion = 0x0A22;
constexpr int32_t kSword = 0x0B01;
constexpr int32_t kArmour = 0x0B02;

// The sword has slot type 1 and the robe 6. The tests write these numbers into an equipment slot's
// `value` to say what it takes.
const char* const kItems = R"(<Objects>
  <Object type="0x0B01" id="Sword"><Class>Equipment</Class><Item/><SlotType>1</SlotType></Object>
  <Object type="0x0B02" id="Robe"><Class>Equipment</Class><Item/><SlotType>6</SlotType></Object>
</Objects>)";

struct SidePanelClicks : testing::GameFrameFixture {
  void SetUp() override {
    ASSERT_TRUE(data::load_object_defs(defs, kItems).ok());
    GameFrameFixture::SetUp();
  }

  // Puts the player in the world with these stats and hands the game to the app. Afterwards `game`
  // is moved from, and the tests reach it through app.session.
  void enter_with(std::vector<proto::StatEntry> stats) {
    enter(0, map_info(), std::move(stats));
    app.set_session(std::move(game));
  }

  // One frame's clicks at `now`: the model afresh, then the step; `tweak` changes the model first.
  template <class Tweak>
  void step(uint32_t now, Tweak tweak) {
    // The model is rebuilt so that the clicks see the stats the previous step left. That also
    // discards an earlier tweak, which is why drag() passes its tweak to each step.
    frame.clock.now_ms = now;
    build_side_panel_model(app, frame);
    tweak(*frame.panel_model);
    run_side_panel_clicks(app, frame);
  }
  void step(uint32_t now) {
    step(now, [](SidePanelModel&) {});
  }

  // Matches the kind as well as the number, because slots of different kinds may share a number.
  // It leaves a fresh model in the frame.
  Point2d centre(PanelSlotKind kind, uint8_t slot) {
    build_side_panel_model(app, frame);
    for (const PanelSlot& s : frame.panel_model->slots)
      if (s.kind == kind && s.slot == slot) return {s.rect.x + s.rect.w / 2, s.rect.y + s.rect.h / 2};
    ADD_FAILURE() << "no such slot";
    return {};
  }
  // The rectangle of the open player menu's entry for `action` in a fresh model.
  std::optional<UiRect> menu_entry(PlayerMenuAction action) {
    build_side_panel_model(app, frame);
    for (const PanelHitRegion& region : frame.panel_model->regions)
      if (region.action.tag == PanelActionTag::PlayerMenuChoice &&
          region.action.byte == static_cast<uint8_t>(action))
        return region.rect;
    return std::nullopt;
  }
  void press(Point2d p) {
    // Both are set because they are read separately: the start of a drag looks at the pointer,
    // while a queued click carries its own position.
    app.pointer = p;
    app.clicks.push_back({QueuedClick::kPress, p.x, p.y});
  }
  void release(Point2d p) {
    app.pointer = p;
    app.clicks.push_back({QueuedClick::kRelease, p.x, p.y});
  }
  // Press on `from`, move to `to` (the drag starts on the next frame), release there.
  template <class Tweak>
  void drag(Point2d from, Point2d to, uint32_t now, Tweak tweak) {
    // It takes three frames: the press becomes pending_press, the moved pointer turns that into
    // dragged_slot, and the release drops it. The target must be more than 4 px away, or the
    // assertion below fails.
    press(from);
    step(now, tweak);
    app.pointer = to;
    step(now + 20, tweak);
    ASSERT_TRUE(app.dragged_slot);
    release(to);
    step(now + 40, tweak);
  }
  void drag(Point2d from, Point2d to, uint32_t now) {
    drag(from, to, now, [](SidePanelModel&) {});
  }

  template <class T>
  std::vector<T> sent() {
    return link().sent_of<T>();
  }
  std::vector<std::string> sounds() const {
    std::vector<std::string> names;
    for (const QueuedSound& s : app.session->sounds) names.push_back(s.name);
    return names;
  }
  // Glyphs are sprite instances tinted in their text's colour.
  bool drew_text_in(uint32_t colour) const {
    for (const render::Instance& i : app.graphics->renderer.instances)
      if (i.mul == render::colour_rgba(colour)) return true;
    return false;
  }
  world::WorldObject& me() { return *app.session->world->player(); }
  // Another object arrives on the session's connection.
  void add(int32_t id, int32_t type, float x, float y, std::vector<proto::StatEntry> stats) {
    proto::server::Update update;
    update.new_objects.push_back(world::testing::new_object(id, type, x, y, std::move(stats)));
    // The object arrives as a packet, the way the server would send it, and is in the world only
    // after update() has read it.
    link().push_packet(update);
    app.session->update(0, defs);
  }
};

TEST_F(SidePanelClicks, TwoPressesUseTheItemWithin349MsAndNotAt350) {
  struct Case {
    uint32_t gap;
    size_t uses;
  };
  // The bounds of the double click: at 349 ms the second press uses the item, at 350 it only
  // counts as a new first press.
  for (const Case c : {Case{349, 1}, Case{350, 0}}) {
    SCOPED_TRACE(c.gap);
    link().sent.clear();
    app.session.reset();
    // Each pass needs a new game, because enter_with() moves the last one into the app.
    game = Game::create(net::ConnectTarget{"127.0.0.1", std::nullopt, 2050}, hello(),
                        world::CharacterChoice{world::CharacterChoice::Load{testing::kCharId}}, network.opener());
    app.last_click.reset();
    enter_with({int_stat(12, kScroll)});
    const Point2d slot = centre(PanelSlotKind::Inventory, 4);
    press(slot);
    // The release in the same frame clears the pending press, so the next frame finds nothing to
    // drag.
    release(slot);
    step(1000);
    press(slot);
    release(slot);
    step(1000 + c.gap);
    EXPECT_EQ(sent<proto::client::UseItem>().size(), c.uses);
    EXPECT_TRUE(sent<proto::client::InvSwap>().empty()) << "a press that does not move drags nothing";
    EXPECT_FALSE(app.left_down_on_world);
  }
}

TEST_F(SidePanelClicks, ADoubleClickedPotionIsStoredBelowTheCapAndRefusedAtIt) {
  enter_with({int_stat(12, kHealthPotion), int_stat(65, 5)});
  const Point2d slot = centre(PanelSlotKind::Inventory, 4);
  // Both presses fall in one frame and so carry the same time; a gap of 0 ms still makes a double
  // click.
  const auto double_click = [&](uint32_t now) {
    press(slot);
    release(slot);
    press(slot);
    release(slot);
    step(now);
  };
  // Stat 12 is slot 4 and stat 65 the count of stored potions. Both change at once, to -1 and 6,
  // without an answer from the server.
  double_click(1000);
  const auto swaps = sent<proto::client::InvSwap>();
  ASSERT_EQ(swaps.size(), 1u);
  EXPECT_EQ(swaps[0].from, (proto::SlotRef{testing::kPlayerId, 4, kHealthPotion}));
  EXPECT_EQ(swaps[0].to, (proto::SlotRef{testing::kPlayerId, kHealthPotionSlot, -1}));
  EXPECT_EQ(me().stat_int(12), -1);
  EXPECT_EQ(me().stat_int(65), 6);
  EXPECT_THAT(sounds(), ElementsAre("inventory_move_item"));

  me().stats[12] = kHealthPotion;  // another potion, with the quick slot full
  app.session->sounds.clear();
  // With 6 already stored the potion is refused: the number of swaps stays at 1, the stats keep
  // their values and the error sound plays.
  double_click(3000);
  EXPECT_EQ(sent<proto::client::InvSwap>().size(), 1u);
  EXPECT_EQ(me().stat_int(12), kHealthPotion);
  EXPECT_EQ(me().stat_int(65), 6);
  EXPECT_THAT(sounds(), ElementsAre("error"));
}

TEST_F(SidePanelClicks, ASwordGoesOnlyWhereItsSlotTypeIsTaken) {
  enter_with({int_stat(12, kSword)});
  // slots[1] is the equipment slot aimed at. It takes type 6, so the sword of type 1 must bounce.
  const auto armour_takes_robes = [](SidePanelModel& model) { model.slots[1].value = 6; };
  drag(centre(PanelSlotKind::Inventory, 4), centre(PanelSlotKind::Equipment, 1), 1000, armour_takes_robes);
  EXPECT_TRUE(sent<proto::client::InvSwap>().empty());
  EXPECT_EQ(me().stat_int(12), kSword);
  EXPECT_FALSE(app.dragged_slot);

  // Between inventory slots the type does not matter. Slot 7 is stat 15 and empty, so the swap
  // names -1 as its item.
  drag(centre(PanelSlotKind::Inventory, 4), centre(PanelSlotKind::Inventory, 7), 2000, armour_takes_robes);
  ASSERT_EQ(sent<proto::client::InvSwap>().size(), 1u);
  EXPECT_EQ(sent<proto::client::InvSwap>()[0].to, (proto::SlotRef{testing::kPlayerId, 7, -1}));
  EXPECT_EQ(me().stat_int(15), kSword);
  EXPECT_EQ(me().stat_int(12), -1);

  // An equipment slot the class gives no type takes anything.
  drag(centre(PanelSlotKind::Inventory, 7), centre(PanelSlotKind::Equipment, 2), 3000);
  EXPECT_EQ(sent<proto::client::InvSwap>().size(), 2u);
  EXPECT_EQ(me().stat_int(10), kSword);
}

TEST_F(SidePanelClicks, UsingAnInventoryWeaponEquipsItInPlaceOfTheEquippedOne) {
  enter_with({int_stat(8, kArmour), int_stat(14, kSword)});
  const auto weapon_slot_takes_swords = [](SidePanelModel& model) { model.slots[0].value = 1; };
  // Queued directly, without a click, which shows that the step also carries out actions that were
  // waiting before it. Slot 6 is stat 14.
  app.slot_actions.push_back(slot_action::Use{PanelSlot{PanelSlotKind::Inventory, 3, 0, testing::kPlayerId, kSword,
                                                        {}, 6}});
  step(1000, weapon_slot_takes_swords);
  const auto swaps = sent<proto::client::InvSwap>();
  ASSERT_EQ(swaps.size(), 1u);
  // The sword's type 1 leads it to slot 0. The armour there is named as the target's item, and the
  // two stats trade places.
  EXPECT_EQ(swaps[0].to, (proto::SlotRef{testing::kPlayerId, 0, kArmour}));
  EXPECT_EQ(me().stat_int(8), kSword);
  EXPECT_EQ(me().stat_int(14), kArmour);
  EXPECT_TRUE(app.slot_actions.empty());
}

TEST_F(SidePanelClicks, CtrlMovesAnItemToTheBackpackOnlyWhenThereIsOne) {
  // Stat 67 fills slot 12, the first of the backpack, while stat 75, which says that there is a
  // backpack, is still missing.
  enter_with({int_stat(12, kSword), int_stat(67, kArmour)});
  app.ctrl = true;
  press(centre(PanelSlotKind::Inventory, 4));
  step(1000);
  EXPECT_TRUE(sent<proto::client::InvSwap>().empty());
  EXPECT_FALSE(app.pending_press) << "consumed";

  // Now the search runs from slot 12, finds it taken and stops at 13.
  me().stats[75] = 1;
  press(centre(PanelSlotKind::Inventory, 4));
  step(2000);
  const auto swaps = sent<proto::client::InvSwap>();
  ASSERT_EQ(swaps.size(), 1u);
  EXPECT_EQ(swaps[0].to, (proto::SlotRef{testing::kPlayerId, 13, -1})) << "the backpack's first empty slot";
}

TEST_F(SidePanelClicks, ADropOnTheWorldSendsTheDropAndEmptiesTheSlot) {
  enter_with({int_stat(13, kArmour)});
  // The point (300, 300) lies on the world, away from the panel. Slot 5 is stat 13, which becomes
  // -1 once the drop is sent.
  drag(centre(PanelSlotKind::Inventory, 5), {300, 300}, 1000);
  EXPECT_THAT(sent<proto::client::InvDrop>(),
              ElementsAre(proto::client::InvDrop{proto::SlotRef{testing::kPlayerId, 5, kArmour}}));
  EXPECT_EQ(me().stat_int(13), -1);
  EXPECT_TRUE(sent<proto::client::InvSwap>().empty());
  EXPECT_FALSE(app.left_down_on_world) << "a release never shoots";
}

TEST_F(SidePanelClicks, ADropOnAWindowThatTakesNoItemsDoesNothing) {
  // Each window opens while the item is dragged; the release lands inside it.
  struct Case {
    const char* window;
    Point2d release;
    std::function<void(App&, SidePanelModel&)> open;
  };
  const Case cases[] = {
      {"the trade window",
       {300, 300},
       [](App&, SidePanelModel& model) {
         model.trade_window = UiRect{200, 200, 300, 200};
       }},
      {"the player menu",
       {300, 300},
       [](App&, SidePanelModel& model) {
         model.player_menu = UiRect{250, 250, 160, 120};
       }},
      {"the chat input", {40, 695}, [](App& a, SidePanelModel&) { a.chat_input = TextEdit{}; }},
  };
  // One item serves all the cases, since none of the releases may take it out of its slot.
  enter_with({int_stat(13, kArmour)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    // An open chat input would send the next press to the world instead of the slot.
    app.chat_input.reset();
    // Every case presses the same slot at time 1000. If the last click were kept, the gap of 0 ms
    // would make a double click, and no drag would start.
    app.last_click.reset();
    const Point2d from = centre(PanelSlotKind::Inventory, 5);
    press(from);
    step(1000);
    app.pointer = c.release;
    step(1020);
    ASSERT_TRUE(app.dragged_slot);
    release(c.release);
    // The window opens only for the release, because an open player menu or chat input would have
    // taken the press before the slot could.
    step(1040, [&](SidePanelModel& model) { c.open(app, model); });
    EXPECT_FALSE(app.dragged_slot);
    EXPECT_TRUE(sent<proto::client::InvDrop>().empty());
    EXPECT_EQ(me().stat_int(13), kArmour);
  }
}

TEST_F(SidePanelClicks, ADropOnTheWorldFillsAnOpenContainersEmptySlotFirst) {
  enter_with({int_stat(13, kArmour)});
  // Stat 8 is slot 0 of the container, so slot 1 is its first empty one and receives the armour.
  add(40, 0x0500, 10.5f, 10.5f, {int_stat(8, kSword)});
  drag(centre(PanelSlotKind::Inventory, 5), {300, 300}, 1000);
  EXPECT_TRUE(sent<proto::client::InvDrop>().empty());
  const auto swaps = sent<proto::client::InvSwap>();
  ASSERT_EQ(swaps.size(), 1u);
  EXPECT_EQ(swaps[0].to, (proto::SlotRef{40, 1, -1}));
}

TEST_F(SidePanelClicks, CtrlWithTheRightButtonBreaksDownInventoryItemsOnly) {
  enter_with({int_stat(12, kSword), int_stat(8, kSword)});
  app.ctrl = true;
  // Only the last point qualifies: the first two are slots of the wrong kind, and inventory slot 5
  // is empty.
  app.right_clicks = {centre(PanelSlotKind::Equipment, 0), centre(PanelSlotKind::QuickPotion, kHealthPotionSlot),
                      centre(PanelSlotKind::Inventory, 5), centre(PanelSlotKind::Inventory, 4)};
  // A time made of four different bytes shows their order in the encoded packet.
  step(0x01020304);
  const auto sent_breakdowns = sent<proto::client::BreakdownSlot>();
  ASSERT_EQ(sent_breakdowns.size(), 1u);
  // Time, then the slot, then the holder.
  EXPECT_EQ(proto::encode_client_packet(sent_breakdowns[0]),
            (proto::Bytes{0, 0, 0, 14, 86, 0x01, 0x02, 0x03, 0x04, 4, 0, 0, 0, testing::kPlayerId}));

  app.ctrl = false;
  app.right_clicks = {centre(PanelSlotKind::Inventory, 4)};
  step(2000);
  EXPECT_EQ(sent<proto::client::BreakdownSlot>().size(), 1u);
  // Without Ctrl nothing is sent, yet the right click is used up and cannot act in a later frame.
  EXPECT_TRUE(app.right_clicks.empty());
}

TEST_F(SidePanelClicks, AChatNameOfAnAbsentPlayerPrefillsTheWhisper) {
  enter_with({});
  add(30, testing::kPlayerType, 12.5f, 10.5f, {text_stat(31, "Rowan")});
  add(31, testing::kSlimeType, 14.5f, 10.5f, {text_stat(31, "Ooze")});
  // Three rows, each 16 px high: y 645 falls in Nobody's (640 to 656), 625 in Ooze's and 605 in
  // Rowan's.
  app.chat_name_regions = {{"Rowan", 20, 600, 60, 16}, {"Ooze", 20, 620, 60, 16}, {"Nobody", 20, 640, 60, 16}};

  press({30, 645});
  step(1000);
  ASSERT_TRUE(app.chat_input);
  EXPECT_EQ(app.chat_input->text, "/tell Nobody ");
  // The caret stands at the end: "/tell " is 6 characters, the name 6 more, and the closing space
  // makes 13.
  EXPECT_EQ(app.chat_input->caret, 13u);
  EXPECT_FALSE(app.chat_input->anchor);
  EXPECT_FALSE(app.left_down_on_world);
  EXPECT_FALSE(app.player_menu_state.open);

  press({30, 625});  // a monster's name: a whisper too
  step(1100);
  EXPECT_EQ(app.chat_input->text, "/tell Ooze ");

  // Cleared so that the check below proves that a present player's name opens the menu without
  // starting a whisper.
  app.chat_input.reset();
  press({30, 605});
  step(1200);
  EXPECT_FALSE(app.chat_input);
  EXPECT_TRUE(app.player_menu_state.open);
  EXPECT_EQ(app.player_menu_state.target, 30u);
  EXPECT_FLOAT_EQ(app.player_menu_state.x, 30);
}

TEST_F(SidePanelClicks, AMenuEntryRunsOnceAndAPressOnTheWorldClosesTheMenuAndShoots) {
  enter_with({});
  add(30, testing::kPlayerType, 12.5f, 10.5f, {text_stat(31, "Rowan"), text_stat(38, "acc-rowan")});
  app.player_menu_state = {true, 30, 400, 200};
  const std::optional<UiRect> lock = menu_entry(PlayerMenuAction::Lock);
  ASSERT_TRUE(lock);
  press({lock->x + 4, lock->y + 4});
  // One step does it all: the press closes the menu and queues the entry, and the queue is carried
  // out before the step ends.
  step(1000);
  EXPECT_FALSE(app.player_menu_state.open);
  EXPECT_THAT(sent<proto::client::EditAccountList>(), ElementsAre(proto::client::EditAccountList{0, true, 30}));
  EXPECT_TRUE(app.session->locked_accounts.contains("acc-rowan"));
  EXPECT_FALSE(app.left_down_on_world);

  app.player_menu_state = {true, 30, 400, 200};
  // This point is outside both the menu and the panel, so the press closes the menu and still goes
  // to the world. The count of packets below stays at 1 because no entry was hit.
  press({100, 600});
  step(1100);
  EXPECT_FALSE(app.player_menu_state.open);
  EXPECT_TRUE(app.left_down_on_world);
  EXPECT_EQ(sent<proto::client::EditAccountList>().size(), 1u);
}

// The menu lies over the chat: a press on its entry is the entry's, even over a sender's name.
TEST_F(SidePanelClicks, APressOnTheMenuOverAChatNameIsTheMenus) {
  enter_with({});
  add(30, testing::kPlayerType, 12.5f, 10.5f, {text_stat(31, "Rowan")});
  app.player_menu_state = {true, 30, 100, 560};
  const std::optional<UiRect> trade = menu_entry(PlayerMenuAction::Trade);
  ASSERT_TRUE(trade);
  // The name's region covers the entry exactly, so only the precedence of the windows decides who
  // gets the press.
  app.chat_name_regions = {{"Rowan", trade->x, trade->y, trade->w, trade->h}};
  press({trade->x + 4, trade->y + 4});
  step(1000);
  EXPECT_THAT(sent<proto::client::RequestTrade>(), ElementsAre(proto::client::RequestTrade{"Rowan"}));
  EXPECT_FALSE(app.player_menu_state.open) << "not opened again by the name under it";
  EXPECT_FALSE(app.chat_input);

  press({trade->x + 4, trade->y + 4});  // with the menu closed, the name takes the press
  step(1100);
  EXPECT_TRUE(app.player_menu_state.open);
}

TEST_F(SidePanelClicks, WhisperingATargetThatLeftGivesAnEmptyName) {
  enter_with({});
  // Object 99 is not in the world, so the name between the two spaces is empty.
  const std::optional<TextEdit> input = run_player_menu_action(*app.session, PlayerMenuAction::Whisper, 99, 0);
  ASSERT_TRUE(input);
  EXPECT_EQ(input->text, "/tell  ");
  EXPECT_EQ(input->max_chars, 128u);
}

TEST_F(SidePanelClicks, ThePlayerMenuDrawsItsEntriesAndIgnoreInRed) {
  enter_with({});
  add(30, testing::kPlayerType, 12.5f, 10.5f, {text_stat(31, "Rowan")});
  app.player_menu_state = {true, 30, 400, 200};
  build_side_panel_model(app, frame);
  UiCtx ui = app.graphics->ui();
  draw_open_player_menu(app, frame, ui);
  EXPECT_TRUE(drew_text_in(0xFF8A80)) << "Ignore";
  EXPECT_TRUE(drew_text_in(0xFFA36B)) << "the title";
  EXPECT_TRUE(drew_colour(0x44365F)) << "the border";

  // Starts the renderer on a new frame, since red glyphs left from the first drawing would still
  // be found by the last check.
  app.graphics->renderer.begin_frame();
  app.session->world->objects.erase(30);  // the target left: the model holds no menu
  // player_menu_state is still open here; it is the rebuilt model that leaves the menu out, and
  // then nothing is drawn.
  build_side_panel_model(app, frame);
  draw_open_player_menu(app, frame, ui);
  EXPECT_FALSE(drew_text_in(0xFF8A80));
}

}  // namespace
}  // namespace qlm::app
