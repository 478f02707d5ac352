// The hotkeys and the interactions of the game path, run on a game of the scripted connection with
// a graphics state over the null device.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frame/frame_fixture.hpp"
#include "frame/frame_values.hpp"
#include "frame/interactions.hpp"
#include "frame/phases.hpp"
#include "frame/run_frame.hpp"
#include "hud/hud_fixture.hpp"
#include "keys/bindings.hpp"
#include "render/gpu_null.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using world::testing::int_stat;

// These numbers must match the type attributes in the XML below, because the tests add objects by
// number while the definitions are loaded from the text.
constexpr uint16_t kPortalType = 0x0701, kMerchantType = 0x0702, kBoardType = 0x0703, kChangerType = 0x0704;
constexpr const char* kPlaces = R"(<Objects>
  <Object type="0x0701" id="Nexus Portal"><Class>Portal</Class></Object>
  <Object type="0x0702" id="Merchant"><Class>Merchant</Class></Object>
  <Object type="0x0703" id="Guild Board"><Class>GuildBoard</Class></Object>
  <Object type="0x0704" id="Character Changer"><Class>CharacterChanger</Class></Object>
</Objects>)";

// The lookup's result is dereferenced unchecked, so the action and slot must have a row in the
// binding table.
std::size_t row_of(BindingAction action, uint8_t slot = 0) { return *binding_row_for_action(action, slot); }

// The frame record lives as long as the test, not for one press. Flags such as ability_pressed and
// leave_after_frame therefore stay set from one press to the next unless a test clears them.
struct Hotkeys : testing::FrameFixture {
  FrameValues frame;

  void SetUp() override {
    ASSERT_TRUE(data::load_object_defs(defs, kPlaces).ok());
    auto renderer = render::Renderer::create(std::make_unique<render::gpu::NullDevice>(), 1280, 720);
    ASSERT_TRUE(renderer) << renderer.error().text;
    app.graphics = std::make_unique<Graphics>(Graphics{std::move(renderer).value()});
    app.graphics->definitions = defs;
    // ui is the smaller of 720 ÷ 700 and 1280 × 0.28 ÷ 200, so about 1.03 here, and the height
    // decides it.
    frame.layout = frame_layout(1280, 720);
  }

  // Moves the fixture's game into the app. After this call the game is reached through
  // app.session, and a test that needs a second one must create it or move it back.
  void enter_map(const std::string& name, std::vector<proto::StatEntry> player_stats = {}) {
    enter(0, map_info(name, name), std::move(player_stats));
    app.set_session(std::move(game));
  }

  void add(int32_t id, uint16_t type, float x, float y) {
    proto::server::Update update;
    update.new_objects.push_back(world::testing::new_object(id, type, x, y));
    link().push_packet(update);
    // The packet only waits on the connection until the session is updated, so this makes the
    // object part of the world before the next press.
    app.session->update(0, defs);
  }

  // One frame's hotkeys and interactions for the keys, with the panel model the frame would build.
  void press(std::initializer_list<KeyIndex> keys) {
    frame.pressed_keys.assign(keys);
    // The model is rebuilt before the hotkeys run because the item keys look up their slot in it.
    // Without a world it stays empty and the item keys do nothing.
    frame.panel_model.reset();
    if (app.session->world) build_side_panel_model(app, frame);
    run_hotkeys(app, frame);
    // The session is checked again because a hotkey may have ended it, just as run_hotkeys checks
    // before each key.
    if (app.session) run_interactions(app, frame);
  }

  // Also checks that every line in the chat carries the client's error name, so a line from
  // another source fails the test that calls this.
  std::vector<std::string> chat_texts() const {
    std::vector<std::string> texts;
    for (const ChatLine& line : app.session->chat) {
      EXPECT_EQ(line.name, "*Error*");
      texts.push_back(line.text);
    }
    return texts;
  }
  // The list covers everything sent on the connection so far, not just the last press; the same
  // goes for the helpers below.
  std::vector<std::string> said() {
    std::vector<std::string> texts;
    for (const auto& text : link().sent_of<proto::client::PlayerText>()) texts.push_back(text.text);
    return texts;
  }
  size_t escapes() { return link().sent_of<proto::client::Escape>().size(); }
  std::vector<int32_t> portals_used() {
    std::vector<int32_t> ids;
    for (const auto& use : link().sent_of<proto::client::UsePortal>()) ids.push_back(use.object_id);
    return ids;
  }
};

TEST_F(Hotkeys, PlaceKeysInThePlaceItselfOnlySayWhereThePlayerIs) {
  struct Case {
    const char* map;
    BindingAction action;
    std::vector<std::string> lines;   // the client's own chat lines
    std::vector<std::string> said;    // chat commands sent
    size_t escapes;
  };
  // Expected lines are listed for one press and doubled below, while commands and escapes are
  // given as totals for both presses. The two guild hall rows show that the map name is compared
  // exactly: "GuildHall" counts as being there, "Guild Hall" with a space does not, so the command
  // is sent.
  const Case cases[] = {
      {"Nexus", action::escapeToNexus, {"You're already in the Nexus."}, {}, 0},
      {"Vault", action::escapeToNexus, {}, {}, 2},
      {"Vault", action::reconVault, {"You're already in the Vault."}, {}, 0},
      {"GuildHall", action::reconGuildHall, {"You're already in the Guild Hall."}, {}, 0},
      {"Guild Hall", action::reconGuildHall, {}, {"/ghall", "/ghall"}, 0},
      {"Nexus", action::reconVault, {}, {"/vault", "/vault"}, 0},
      {"Realm", action::reconRealm, {"You're already in the Realm."}, {}, 0},
      {"Nexus", action::reconRealm, {}, {"/realm", "/realm"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.map) + " " + std::string(KEY_BINDINGS[row_of(c.action)].settings_key));
    // The previous case moved the game into the app, so each case starts with a new game on a new
    // connection and its packets are counted from nothing.
    network.connections.clear();
    game = Game::create(net::ConnectTarget{"127.0.0.1", std::nullopt, 2050}, hello(),
                        world::CharacterChoice{world::CharacterChoice::Load{testing::kCharId}}, network.opener());
    enter_map(c.map);
    // Defaults are restored so that F1 is no longer bound to the previous case's action, whose row
    // could come first and win.
    app.settings = Settings{};
    app.settings.keys[row_of(c.action)] = key::F1;
    // Taken after entering the map, so that packets sent while joining do not count.
    const size_t sent_before = link().sent.size();
    press({key::F1, key::F1});
    const std::vector<std::string> twice = [&] {
      std::vector<std::string> both = c.lines;
      both.insert(both.end(), c.lines.begin(), c.lines.end());
      return both;
    }();
    EXPECT_EQ(chat_texts(), twice);
    EXPECT_EQ(said(), c.said);
    EXPECT_EQ(escapes(), c.escapes);
    if (c.said.empty() && c.escapes == 0) {
      EXPECT_EQ(link().sent.size(), sent_before) << "nothing was sent";
    }
  }
}

TEST_F(Hotkeys, TheNexusKeyDoesNothingBeforeTheMapIsKnown) {
  // The game is handed over without entering a map, so there is no map name and escape_to_nexus
  // returns before it can write a line or send anything.
  app.set_session(std::move(game));
  press({key::KeyR});
  EXPECT_THAT(app.session->chat, IsEmpty());
  EXPECT_EQ(escapes(), 0u);
}

TEST_F(Hotkeys, TheFirstRowBoundToAKeyWins) {
  // The stat puts an item into the first inventory slot, so "Item 1" would have something to use
  // if its row were chosen.
  enter_map("Nexus", {int_stat(12, 0x0A22)});
  app.settings.keys[row_of(action::autofireToggle)] = key::Digit1;  // row 10, before "Item 1" (row 13)
  press({key::Digit1});
  EXPECT_TRUE(app.auto_fire);
  EXPECT_THAT(app.slot_actions, IsEmpty());
  // Automatic fire is on from the press before; three more toggles give off, on, off.
  press({key::Digit1, key::Digit1, key::Digit1});
  EXPECT_FALSE(app.auto_fire);
}

TEST_F(Hotkeys, NumpadKeysHaveTheirOwnMeaningOnlyWhileUnbound) {
  enter_map("Nexus", {int_stat(65, 2)});
  // The portal is 0.7 below the player, near enough for the interact key.
  add(30, kPortalType, 10.5f, 11.2f);
  press({key::Numpad0});
  EXPECT_THAT(portals_used(), ElementsAre(30));

  // The zoom is unsigned. The key subtracts the smaller of the zoom and 1, so at 0 it takes away
  // nothing instead of wrapping to a huge value.
  app.minimap_zoom = 0;
  press({key::NumpadAdd});
  EXPECT_EQ(app.minimap_zoom, 0u) << "zooming in stops at the closest level";
  // From 0 the keys give 1, 2 and then 1 again.
  press({key::NumpadSubtract, key::NumpadSubtract, key::NumpadAdd});
  EXPECT_EQ(app.minimap_zoom, 1u);

  // A bound row is looked up before the numpad fallback, so the key no longer interacts. The
  // portal list still holds the 30 from the first press and nothing new.
  app.settings.keys[row_of(action::useHealthPotion)] = key::Numpad0;
  press({key::Numpad0});
  EXPECT_THAT(portals_used(), ElementsAre(30)) << "bound, it drinks instead";
  EXPECT_EQ(link().sent_of<proto::client::UseItem>().size(), 1u);
  // The plus key now zooms out, so the level goes from 1 to 2 and not back to 0.
  app.settings.keys[row_of(action::miniMapZoomOut)] = key::NumpadAdd;
  press({key::NumpadAdd});
  EXPECT_EQ(app.minimap_zoom, 2u);
}

TEST_F(Hotkeys, ItemKeysUseTheSlotsOfTheShownPage) {
  // An item in inventory slot 4 (page slot 1), slot 5 empty, a backpack with an item in slot 12.
  enter_map("Nexus", {int_stat(12, 0x1032), int_stat(75, 1), int_stat(67, 0x0A22)});
  press({key::Digit1, key::Digit2});
  ASSERT_EQ(app.slot_actions.size(), 1u) << "the empty second slot does nothing";
  const auto* use = std::get_if<slot_action::Use>(&app.slot_actions[0]);
  ASSERT_TRUE(use);
  EXPECT_EQ(use->slot.kind, PanelSlotKind::Inventory);
  EXPECT_EQ(use->slot.slot, 4);
  EXPECT_EQ(use->slot.item, 0x1032);

  app.slot_actions.clear();
  // KeyB changes the tab at once, but the slots come from the model built before the keys ran, so
  // Digit1 still uses slot 4.
  press({key::KeyB, key::Digit1});  // the frame's model still shows the inventory page
  EXPECT_EQ(app.inventory_tab, 1);
  ASSERT_EQ(app.slot_actions.size(), 1u);
  EXPECT_EQ(std::get<slot_action::Use>(app.slot_actions[0]).slot.slot, 4);
  app.slot_actions.clear();
  // This press builds a new model from the changed tab, so the same key now reaches slot 12 in the
  // backpack.
  press({key::Digit1});
  ASSERT_EQ(app.slot_actions.size(), 1u);
  EXPECT_EQ(std::get<slot_action::Use>(app.slot_actions[0]).slot.slot, 12);
}

TEST_F(Hotkeys, TheOptionsKeyOpensTheWindowAndLetsGoOfHeldKeys) {
  enter_map("Nexus");
  app.held_keys = {key::KeyW, key::KeyD};
  // Starts with a key capture in progress, to show that opening the window ends it.
  app.options.capture_action = action::moveUp;
  press({key::KeyO});
  EXPECT_TRUE(app.options.open);
  EXPECT_FALSE(app.options.capturing());
  EXPECT_THAT(app.held_keys, IsEmpty());
}

TEST_F(Hotkeys, TogglesAreSavedAtOnceAndTheOtherKeysAct) {
  enter_map("Nexus");
  ASSERT_TRUE(app.settings.cameraCentered);
  press({key::KeyX});
  EXPECT_FALSE(app.settings.cameraCentered);
  // Reads the settings back from storage, which tells a saved toggle apart from one changed only
  // in memory.
  EXPECT_FALSE(load_settings().cameraCentered) << "written to the settings file";
  // The camera setting goes from false to true and back, while the statistics toggle between them
  // is saved too.
  press({key::KeyX, key::KeyL, key::KeyX});
  EXPECT_FALSE(app.settings.cameraCentered) << "toggled twice";
  EXPECT_TRUE(load_settings().showStatistics);
  EXPECT_FALSE(load_settings().cameraCentered);

  app.settings.keys[row_of(action::partyInviteWorld)] = key::F2;
  app.settings.keys[row_of(action::partyJoinWorld)] = key::F3;
  // Enter and KeyW reach the default branch of run_hotkey and do nothing there, so just the two
  // party commands are sent.
  press({key::F2, key::F3, key::Space, key::Enter, key::KeyW});
  EXPECT_THAT(said(), ElementsAre("/pinviteworld", "/pjoin"));
  EXPECT_TRUE(frame.ability_pressed);
  EXPECT_FALSE(app.chat_input) << "the chat keys are the event handler's";
}

struct Interactions : Hotkeys {
  size_t buys() { return link().sent_of<proto::client::Buy>().size(); }
};

TEST_F(Interactions, TheInteractKeyDoesWhatTheObjectNextToThePlayerOffers) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, float>> objects;  // type and distance to the right of the player
    std::vector<int32_t> portals;                     // UsePortal ids of one press
    size_t buys;
  };
  // Objects get ids from 40 in the order listed, so 41 is the second one. The chest is the nearest
  // object in its row, yet the portal behind it is used: objects that offer nothing are passed
  // over. A portal at exactly 1.0 is already out of reach.
  const Case cases[] = {
      {"a portal", {{kPortalType, 0.5f}}, {40}, 0},
      {"a merchant", {{kMerchantType, 0.5f}}, {}, 1},
      {"a chest nearer than a portal", {{0x0500, 0.2f}, {kPortalType, 0.8f}}, {41}, 0},
      {"the nearer of two portals", {{kPortalType, 0.7f}, {kPortalType, 0.3f}}, {41}, 0},
      {"a chest alone", {{0x0500, 0.2f}}, {}, 0},
      {"a portal out of reach", {{kPortalType, 1.0f}}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    network.connections.clear();
    game = Game::create(net::ConnectTarget{"127.0.0.1", std::nullopt, 2050}, hello(),
                        world::CharacterChoice{world::CharacterChoice::Load{testing::kCharId}}, network.opener());
    enter_map("Nexus");
    int32_t id = 40;
    for (const auto& [type, distance] : c.objects) add(id++, type, 10.5f + distance, 10.5f);
    press({key::Digit0});
    EXPECT_EQ(portals_used(), c.portals);
    EXPECT_EQ(buys(), c.buys);
    EXPECT_EQ(app.session->sent_counts.count("Buy"), c.buys) << "buying is counted, portals are not";
    EXPECT_EQ(app.session->sent_counts.count("UsePortal"), 0u);
  }
}

TEST_F(Interactions, AnNpcOpensItsPanelAndTheCharacterChangerLeavesAfterTheFrame) {
  enter_map("Nexus");
  add(50, kBoardType, 10.9f, 10.5f);
  app.held_keys = {key::KeyW};
  press({key::Digit0});
  EXPECT_TRUE(std::holds_alternative<npc_panel::Board>(app.npc_panel.kind));
  EXPECT_THAT(app.held_keys, IsEmpty());
  EXPECT_FALSE(frame.leave_after_frame);

  // The changer stands 0.1 from the player and the board 0.4, so the changer is the one chosen.
  add(51, kChangerType, 10.6f, 10.5f);
  press({key::Digit0});
  // The key only raises a flag for the end of the frame; the session is not dropped in the middle
  // of it.
  EXPECT_TRUE(frame.leave_after_frame);
}

TEST_F(Interactions, TheNpcHookWaitsForThePlayerAndIsTakenOnce) {
  app.npc_hook = "GuildBoard";
  // There is no player yet, so the hook has to survive this frame instead of being used up.
  app.set_session(std::move(game));  // still connecting
  press({});
  EXPECT_EQ(app.npc_hook, "GuildBoard");
  // The connecting game is taken back out of the app so that enter_map can finish joining with the
  // same game and hand it over again.
  game = std::move(*app.session);
  app.session.reset();
  enter_map("Nexus");
  app.held_keys = {key::KeyW};
  press({});
  EXPECT_FALSE(app.npc_hook);
  EXPECT_TRUE(std::holds_alternative<npc_panel::Board>(app.npc_panel.kind));
  EXPECT_THAT(app.held_keys, ElementsAre(key::KeyW)) << "only the interact key lets go of held keys";

  close_npc_panel(app.npc_panel);
  // The hook is cleared whether or not its name is known; otherwise it would be tried again every
  // frame.
  app.npc_hook = "Blacksmith";
  press({});
  EXPECT_FALSE(app.npc_hook) << "an unknown name is forgotten";
  EXPECT_FALSE(app.npc_panel.is_open());
  app.npc_hook = "MarketNPC";
  press({});
  EXPECT_TRUE(app.market.open);
}

TEST_F(Interactions, TheOpenOptionsWindowTakesTheClicksAndSavesASliderOnReleasing) {
  enter_map("Nexus");
  app.options.open = true;
  app.left_down_on_world = true;
  app.options.drag = SliderKind::sfxVolume;
  // The track starts at x 100 and is 200 wide, so the pointer at 150 gives (150 − 100) ÷ 200 =
  // 0.25.
  app.options.drag_track = {100, 100, 200, 10};
  app.pointer = {150, 105};
  press({});
  EXPECT_FALSE(app.left_down_on_world) << "no shooting under the window";
  EXPECT_FLOAT_EQ(app.settings.sfxVolume, 0.25f);
  EXPECT_FLOAT_EQ(load_settings().sfxVolume, Settings{}.sfxVolume) << "nothing written while dragging";

  // The release ends the drag and writes the value once. The click is also taken off the queue, so
  // nothing under the window sees it.
  app.clicks = {{QueuedClick::kRelease, 150, 105}};
  press({});
  EXPECT_THAT(app.clicks, IsEmpty());
  EXPECT_EQ(app.options.drag, SliderKind::none);
  EXPECT_FLOAT_EQ(load_settings().sfxVolume, 0.25f);

  // The effects keep flags of their own, which the interactions phase refreshes from the settings.
  // The particle flag has the opposite sense: particles false becomes particles_off true.
  app.settings.particles = false;
  app.settings.petShots = false;
  press({});
  EXPECT_TRUE(app.effects.particles_off);
  EXPECT_FALSE(app.effects.pets_shots_shown);
}

TEST_F(Interactions, ReturnHomeFromTheOptionsWindowEndsTheFrameUnpresented) {
  enter_map("Nexus");
  app.options.open = true;
  app.options.return_home = true;
  FrameTrace trace;
  // Runs the whole frame rather than single phases, because the point is that no phase follows the
  // interactions once the session is gone.
  run_frame(app, &trace);
  EXPECT_EQ(trace.phases.back(), "interactions");
  EXPECT_FALSE(app.session);
  // The request is cleared when it is carried out, so it cannot send the player home again from a
  // later game.
  EXPECT_FALSE(app.options.return_home);
}

}  // namespace
}  // namespace qlm::app
