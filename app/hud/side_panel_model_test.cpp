#include "hud/side_panel_model.hpp"

#include <gmock/gmock.h>

#include "hud/hud_fixture.hpp"

namespace qlm::app {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::object_at;
using world::StatValue;

const data::Definitions& panel_defs() {
  static const data::Definitions d = testing::objects_from(R"(
    <Object type="1" id="Hero"><Class>Player</Class><Player/><SlotTypes>1, 5, 10</SlotTypes></Object>
    <Object type="2" id="Gate"><Class>Portal</Class><DisplayId>Old Gate</DisplayId></Object>
    <Object type="7" id="Chest 2"><Class>Container</Class></Object>
    <Object type="9" id="Scribe"><Class>NameChanger</Class></Object>)");
  return d;
}

constexpr FrameLayout kLayout{1000, 700, 1, 800};
constexpr uint32_t kPlayer = 1;

struct PanelModel : ::testing::Test {
  world::World world = world::testing::make_world(64, 64);
  PanelGameState game;

  void SetUp() override {
    world.objects[kPlayer] = object_at(kPlayer, 1, 32, 32);
    world.player_id = kPlayer;
  }
  world::WorldObject& player() { return world.objects[kPlayer]; }
  SidePanelModel build(const FrameLayout& layout = kLayout) {
    return build_side_panel_model(world, panel_defs(), layout, game);
  }
};

std::vector<PanelActionTag> tags(const SidePanelModel& model) {
  std::vector<PanelActionTag> out;
  for (const PanelHitRegion& r : model.regions) out.push_back(r.action.tag);
  return out;
}

TEST_F(PanelModel, WithoutThePlayerObjectTheModelIsEmpty) {
  world.player_id = 99;
  const SidePanelModel model = build();
  EXPECT_TRUE(model.slots.empty());
  EXPECT_TRUE(model.regions.empty());
  EXPECT_FALSE(model.minimap);
}

TEST_F(PanelModel, SlotsSitAtTheirDesignPositionsTimesTheScale) {
  player().stats = {{8, 0xA01}, {9, std::string("text")}, {12, 0xB00}, {65, 3}};
  const FrameLayout scaled{1600, 1400, 2, 1200};
  const SidePanelModel model = build(scaled);
  ASSERT_EQ(model.slots.size(), 4u + 8u + 2u);
  // Equipment: the class's slot types in order, 0 past the list's end; a text stat is empty.
  for (uint8_t i = 0; i < 4; ++i) {
    const PanelSlot& slot = model.slots[i];
    EXPECT_EQ(slot.kind, PanelSlotKind::Equipment);
    EXPECT_EQ(slot.slot, i);
    EXPECT_EQ(slot.owner, kPlayer);
    EXPECT_FLOAT_EQ(slot.rect.x, 1200 + (14 + 44 * i) * 2);
    EXPECT_FLOAT_EQ(slot.rect.y, 307 * 2);
    EXPECT_FLOAT_EQ(slot.rect.w, 80);
  }
  EXPECT_EQ(model.slots[0].value, 1);
  EXPECT_EQ(model.slots[2].value, 10);
  EXPECT_EQ(model.slots[3].value, 0);
  EXPECT_EQ(model.slots[0].item, 0xA01);
  EXPECT_EQ(model.slots[1].item, -1);
  // The inventory page's second row, and the health potion with its count.
  const PanelSlot& fifth = model.slots[4 + 4];
  EXPECT_EQ(fifth.page_index, 5);
  EXPECT_EQ(fifth.slot, 8);
  EXPECT_FLOAT_EQ(fifth.rect.x, 1200 + 14 * 2);
  EXPECT_FLOAT_EQ(fifth.rect.y, (381 + 44) * 2);
  EXPECT_EQ(model.slots[4].item, 0xB00);
  const PanelSlot& health = model.slots[12];
  EXPECT_EQ(health.kind, PanelSlotKind::QuickPotion);
  EXPECT_EQ(health.slot, kHealthPotionSlot);
  EXPECT_EQ(health.item, 0xA22);
  EXPECT_EQ(health.value, 3);
  EXPECT_FLOAT_EQ(model.slots[13].rect.x, 1200 + 58 * 2);
  EXPECT_EQ(model.slots[13].slot, kMagicPotionSlot);
}

TEST_F(PanelModel, TabsAndTheBackpackPageNeedABackpack) {
  game.inventory_tab = 1;
  player().stats = {{67, 0xC01}};
  SidePanelModel model = build();
  EXPECT_FALSE(model.has_backpack);
  EXPECT_EQ(model.slots[4].slot, 4);  // the Backpack tab without a backpack shows the inventory
  EXPECT_EQ(model.slots[11].slot, 11);
  EXPECT_THAT(tags(model), ElementsAre(PanelActionTag::GoToNexus, PanelActionTag::MinimapZoom,
                                       PanelActionTag::MinimapZoom));

  player().stats[75] = 1;
  model = build();
  EXPECT_TRUE(model.has_backpack);
  EXPECT_EQ(model.slots[4].slot, 12);
  EXPECT_EQ(model.slots[4].item, 0xC01);
  EXPECT_EQ(model.slots[11].slot, 19);
  ASSERT_GE(model.regions.size(), 2u);
  EXPECT_EQ(model.regions[0].action, (PanelAction{PanelActionTag::SelectTab, 0}));
  EXPECT_EQ(model.regions[1].action, (PanelAction{PanelActionTag::SelectTab, 1}));
  EXPECT_FLOAT_EQ(model.regions[1].rect.x, 800 + 102);
}

TEST_F(PanelModel, RegionsComeInTheirOrderAndTheFirstHitWins) {
  player().stats = {{75, 1}};
  world.objects[5] = object_at(5, 1, 33, 32, {{31, std::string("Other")}});
  game.invitation = true;
  game.trade_offer_slots = 15;
  game.player_menu = {true, 5, 100, 100};
  const SidePanelModel model = build();
  std::vector<PanelActionTag> expected{PanelActionTag::SelectTab,    PanelActionTag::SelectTab,
                                       PanelActionTag::GoToNexus,    PanelActionTag::MinimapZoom,
                                       PanelActionTag::MinimapZoom,  PanelActionTag::AcceptInvite,
                                       PanelActionTag::DeclineInvite};
  expected.insert(expected.end(), 12, PanelActionTag::TradeSlot);  // never more than twelve
  expected.insert(expected.end(), {PanelActionTag::TradeCancel, PanelActionTag::TradeAccept});
  expected.insert(expected.end(), 6, PanelActionTag::PlayerMenuChoice);
  EXPECT_THAT(tags(model), ElementsAreArray(expected));
  EXPECT_TRUE(model.nearby.empty()) << "an invitation takes the card";

  // The trade window is centred left of the panel. Its first slot lies under an entry of the
  // menu, which comes later in the list: a point in both is the trade slot's.
  ASSERT_TRUE(model.trade_window);
  EXPECT_FLOAT_EQ(model.trade_window->x, (800 - 440) / 2.0f);
  EXPECT_FLOAT_EQ(model.trade_window->y, (700 - 290) / 2.0f);
  const UiRect& first_slot = model.regions[7].rect;
  EXPECT_EQ(hit_test(model.regions, first_slot.x, first_slot.y),
            (PanelAction{PanelActionTag::TradeSlot, 0, 0, 0}));
  EXPECT_EQ(hit_test(model.regions, 1, 1).tag, PanelActionTag::None);
  EXPECT_EQ(hit_test(model.regions, 800 + 106 + 1, 544.5).tag, PanelActionTag::GoToNexus);
  EXPECT_EQ(hit_test(model.regions, 800 + 171, 11), (PanelAction{PanelActionTag::MinimapZoom, 0, -1}));
  EXPECT_EQ(hit_test({}, 0, 0).tag, PanelActionTag::None);
}

TEST_F(PanelModel, LockedPlayersComeFirstThenTheNearest) {
  const auto add = [&](uint32_t id, const char* name) {
    world.objects[id] = object_at(id, 1, 0, 0, {{31, std::string(name)}, {7, 12}});
    return &world.objects[id];
  };
  const NearbyCandidate candidates[] = {
      {3.0, false, add(2, "three")}, {1.0, false, add(3, "one")}, {200.0, true, add(4, "far friend")},
      {2.0, false, add(5, "two")},   {NAN, false, add(6, "nan")}, {0.5, true, add(7, "near friend")}};
  game.nearby = candidates;
  const SidePanelModel model = build();
  std::vector<std::string> names;
  for (const NearbyPlayerRow& row : model.nearby) names.push_back(row.name);
  EXPECT_THAT(names, ElementsAre("near friend", "far friend", "one", "two", "three", "nan"));
  EXPECT_TRUE(model.nearby[1].locked);
  EXPECT_FALSE(model.nearby[2].locked);
  EXPECT_EQ(model.nearby[0].level, 12);
  // One region per row, 14.5 design pixels apart.
  ASSERT_EQ(model.regions.size(), 3u + 6u);
  EXPECT_EQ(model.regions[3].action, (PanelAction{PanelActionTag::NearbyPlayer, 0, 0, 7}));
  EXPECT_FLOAT_EQ(model.regions[8].rect.y, 608 + 14.5f * 5);
}

// A crowd far longer than the frame: its first rows are the ones a full sort puts first, and every
// row the pointer can reach, down to the window's bottom edge, is there to click.
TEST_F(PanelModel, ACrowdShowsItsFirstRowsAndTheyAnswerClicks) {
  std::vector<NearbyCandidate> crowd;
  for (uint32_t i = 0; i < 300; ++i) {
    world.objects[100 + i] = object_at(100 + i, 1, 0, 0, {{31, "p" + std::to_string(i)}});
    // Each distance 0..99 three times, at i, i + 100 and i + 200; two locked players further off.
    crowd.push_back({double(i * 37 % 100), i == 7 || i == 250, &world.objects[100 + i]});
  }
  game.nearby = crowd;
  SidePanelModel model = build();  // 700 high: ten rows start above 700 + 4 × 12
  std::vector<std::string> names;
  for (const NearbyPlayerRow& row : model.nearby) names.push_back(row.name);
  EXPECT_THAT(names, ElementsAre("p250", "p7", "p0", "p100", "p200", "p73", "p173", "p273", "p46", "p146"));
  for (size_t k = 0; k < model.nearby.size(); ++k) {
    const UiRect& row = model.regions[3 + k].rect;
    EXPECT_EQ(hit_test(model.regions, row.x + 1, row.y + row.h / 2),
              (PanelAction{PanelActionTag::NearbyPlayer, 0, 0, model.nearby[k].id}))
        << "row " << k;
  }

  const FrameLayout tall{1000, 900, 1, 800};
  model = build(tall);
  EXPECT_EQ(model.nearby.size(), 24u);
  EXPECT_EQ(hit_test(model.regions, 800 + 100, 899.5).tag, PanelActionTag::NearbyPlayer);
}

TEST_F(PanelModel, ThePlayerMenuStaysFourPixelsInsideTheWindow) {
  world.objects[5] = object_at(5, 1, 40, 40, {{62, std::string("")}});
  player().stats = {{63, 20}};
  game.player_menu = {true, 5, 990, 690};
  game.menu_target_locked = true;
  SidePanelModel model = build();
  ASSERT_TRUE(model.player_menu);
  const float height = 34 + 28 * 7;  // GuildInvite: the player is an officer, the target has no guild
  EXPECT_FLOAT_EQ(model.player_menu->x, 1000 - 160 - 4);
  EXPECT_FLOAT_EQ(model.player_menu->y, 700 - height - 4);
  EXPECT_THAT(player_menu_entries(player(), world.objects[5], true, false),
              ElementsAre(PlayerMenuAction::Teleport, PlayerMenuAction::GuildInvite, PlayerMenuAction::Unlock,
                          PlayerMenuAction::Whisper, PlayerMenuAction::Trade, PlayerMenuAction::Party,
                          PlayerMenuAction::Ignore));
  const PanelHitRegion& second = model.regions[model.regions.size() - 6];
  EXPECT_EQ(second.action, (PanelAction{PanelActionTag::PlayerMenuChoice, 1, 0, 5}));
  EXPECT_FLOAT_EQ(second.rect.y, model.player_menu->y + 30 + 28);

  // A window smaller than the menu: it sticks to (4, 4).
  model = build(FrameLayout{100, 100, 1, 50});
  EXPECT_FLOAT_EQ(model.player_menu->x, 4);
  EXPECT_FLOAT_EQ(model.player_menu->y, 4);

  // A target that left the world: no menu.
  game.player_menu.target = 77;
  EXPECT_FALSE(build().player_menu);
}

TEST_F(PanelModel, TheNearestInteractionFillsTheCard) {
  world.objects[3] = object_at(3, 7, 32.6, 32, {{8, 0xA01}});
  world.objects[4] = object_at(4, 2, 32.3, 32, {{31, std::string("Way Home")}});
  SidePanelModel model = build();
  ASSERT_TRUE(model.interaction);
  EXPECT_EQ(model.interaction->kind, PanelInteractionKind::Portal);
  EXPECT_EQ(model.interaction->title, "Way Home");
  EXPECT_EQ(model.regions.back().action, (PanelAction{PanelActionTag::EnterPortal, 0, 0, 4}));

  world.objects.erase(4);
  model = build();
  EXPECT_EQ(model.interaction->title, "Chest");  // the trailing number and space go
  ASSERT_EQ(model.slots.size(), 14u + 8u);
  EXPECT_EQ(model.slots[14].kind, PanelSlotKind::Container);
  EXPECT_EQ(model.slots[14].owner, 3u);
  EXPECT_EQ(model.slots[14].item, 0xA01);
  EXPECT_FLOAT_EQ(model.slots[21].rect.y, 612 + 44);

  // An NPC whose header offers no button (the rank is not reached) gets no region.
  world.objects.erase(3);
  world.objects[6] = object_at(6, 9, 32.5, 32, {{45, 5}});
  model = build();
  EXPECT_EQ(model.interaction->kind, PanelInteractionKind::Npc);
  EXPECT_EQ(model.regions.back().action.tag, PanelActionTag::MinimapZoom);
}

TEST_F(PanelModel, OtherPlayersInsideTheMinimapBecomeMarkers) {
  world.objects[5] = object_at(5, 1, 34, 32, {{31, std::string("Near")}});
  world.objects[6] = object_at(6, 1, 60, 60);
  world.objects[7] = object_at(7, 2, 33, 32);  // not a player
  const SidePanelModel model = build();
  ASSERT_TRUE(model.minimap);
  ASSERT_EQ(model.markers.size(), 1u);
  EXPECT_EQ(model.markers[0].name, "Near");
  EXPECT_FLOAT_EQ(model.markers[0].x, model.minimap->x + 93 + 2 * 4);
  EXPECT_FLOAT_EQ(model.markers[0].y, model.minimap->y + 93);
}

// The marker shares its name with the stats it was taken from: neither a new name nor the
// player's leaving changes or frees what the frame's marker shows.
TEST_F(PanelModel, AMarkerKeepsTheNameItWasMadeWith) {
  world.objects[5] = object_at(5, 1, 34, 32, {{31, std::string("Near the fountain")}});
  const SidePanelModel model = build();
  ASSERT_EQ(model.markers.size(), 1u);
  world.objects[5].stats.set(31, std::string("Renamed"));
  EXPECT_EQ(model.markers[0].name, "Near the fountain");
  world.objects.erase(5);
  EXPECT_EQ(model.markers[0].name, "Near the fountain");
  EXPECT_EQ(build().markers.size(), 0u);
}

}  // namespace
}  // namespace qlm::app
