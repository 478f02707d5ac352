// Which overlay the pointer shows, over a hand-made side panel model, and what one draws.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hud/hud_fixture.hpp"
#include "hud/pointer_overlay.hpp"

namespace qlm::app {
namespace {

using world::testing::int_stat;
using world::testing::text_stat;

constexpr uint16_t kOverlayKnight = 0x0300, kOverlaySword = 0x1000, kOverlayPotion = 0x0A22;

struct PointerOverlays : ::testing::Test {
  data::Definitions defs = testing::objects_from(
      R"(<Object type="0x0300" id="Knight"><Class>Player</Class><Player/></Object>)" +
      testing::item_xml(kOverlaySword, "<SlotType>1</SlotType>") + testing::item_xml(kOverlayPotion, "<Consumable/>"));
  world::World world = world::testing::make_world(32, 32);
  SidePanelModel model;
  std::optional<PanelSlot> dragged;

  void SetUp() override {
    world::testing::add_objects(world, defs,
                                {world::testing::new_object(1, kOverlayKnight, 10, 10),
                                 world::testing::new_object(2, kOverlayKnight, 12, 10, {text_stat(31, "Brin")}),
                                 world::testing::new_object(3, kOverlayKnight, 14, 10, {text_stat(31, "Cael")})});
    world.player_id = 1;
    // An empty sword slot, an inventory slot with a potion, an empty inventory slot.
    model.slots = {{PanelSlotKind::Equipment, 0, 1, 1, -1, {100, 100, 40, 40}, 0},
                   {PanelSlotKind::Inventory, 1, 0, 1, kOverlayPotion, {150, 100, 40, 40}, 4},
                   {PanelSlotKind::Inventory, 2, 0, 1, -1, {200, 100, 40, 40}, 5},
                   {PanelSlotKind::Inventory, 3, 0, 1, 0x10000 + kOverlayPotion, {250, 100, 40, 40}, 6}};
    model.regions = {{{PanelActionTag::NearbyPlayer, 0, 0, 2}, {100, 300, 180, 20}},
                     {{PanelActionTag::NearbyPlayer, 0, 0, 99}, {100, 320, 180, 20}}};
    model.markers = {{"Brin", 2, 400, 50}, {"Cael", 3, 408, 50}, {"Gone", 98, 500, 50}};
    model.merchant_item = MerchantItemBox{{300, 200, 40, 40}, kOverlaySword};
  }

  PointerOverlay at(double x, double y) {
    return choose_pointer_overlay({&model, &world, &dragged, x, y, 1.0f});
  }
};

std::string describe(const PointerOverlay& overlay) {
  return std::visit(
      [](const auto& o) -> std::string {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, overlay::None>) return "none";
        if constexpr (std::is_same_v<T, overlay::DraggedItem>) return "dragged " + std::to_string(o.item);
        if constexpr (std::is_same_v<T, overlay::PlayerCard>) return "card " + std::to_string(o.player->id);
        if constexpr (std::is_same_v<T, overlay::ItemTooltip>)
          return "tooltip " + std::to_string(o.item) + " kind " + std::to_string(o.slot_kind);
        if constexpr (std::is_same_v<T, overlay::EmptySlot>) return o.text;
        if constexpr (std::is_same_v<T, overlay::PlayerList>) {
          std::string all = "players";
          for (const std::string& name : o.names) all += " " + name;
          return all;
        }
      },
      overlay);
}

TEST_F(PointerOverlays, TheFirstCaseThatAppliesIsShown) {
  struct Case {
    double x, y;
    const char* shown;
  };
  const Case cases[] = {
      {110, 310, "card 2"},                 // a nearby-player row
      {110, 330, "none"},                   // the row of a player who has left, over nothing else
      {404, 50, "players Brin Cael"},       // two dots within 6 of the pointer
      {398, 46, "card 2"},                  // one dot (Cael is 10 away)
      {503, 55, "players Gone"},            // one dot of a player no longer in the world
      {500, 57, "none"},                    // 7 below the dot
      {310, 210, "tooltip 4096 kind 4"},    // the merchant's item, as seen from the player
      {100, 100, "Empty Sword Slot"},       // an empty equipment slot names its type
      {160, 139.9, "tooltip 2594 kind 1"},  // an inventory slot's item
      {150, 140, "none"},                   // the slot's lower edge lies outside it
      {239, 100, "Empty item Slot"},        // an empty inventory slot
      {260, 110, "tooltip 68130 kind 1"},   // a type above 16 bits is not the potion of its low bits
  };
  for (const Case& c : cases) EXPECT_EQ(describe(at(c.x, c.y)), c.shown) << c.x << "," << c.y;
}

TEST_F(PointerOverlays, ADraggedItemHidesEverythingElse) {
  dragged = model.slots[1];
  EXPECT_EQ(describe(at(110, 310)), "dragged 2594");
  EXPECT_EQ(describe(choose_pointer_overlay({nullptr, nullptr, &dragged, 110, 310, 1.0f})), "dragged 2594");
  dragged.reset();
  EXPECT_EQ(describe(choose_pointer_overlay({nullptr, &world, &dragged, 110, 310, 1.0f})), "none")
      << "without a model there is nothing to point at";
}

TEST_F(PointerOverlays, TheMarkerReachGrowsWithTheScale) {
  EXPECT_EQ(describe(choose_pointer_overlay({&model, &world, &dragged, 500, 62, 2.0f})), "players Gone");
  EXPECT_EQ(describe(choose_pointer_overlay({&model, &world, &dragged, 500, 63, 2.0f})), "none");
}

}  // namespace
}  // namespace qlm::app
