// Where a dragged item may be dropped: the slot types of the equipment, the quick slots, the
// containers and the world.

#include <gtest/gtest.h>

#include "hud/hud_fixture.hpp"
#include "hud/slot_actions.hpp"

namespace qlm::app {
namespace {

using namespace slot_action;

constexpr uint32_t kPlayer = 7, kBag = 40;
constexpr int32_t kSword = 0xB01, kPotion = 0xA22, kMagicPotion = 0xA23;

// Each slot is a 10 by 10 square at the top edge with its left side at x, so a test can name a
// slot by its x alone.
PanelSlot slot(PanelSlotKind kind, uint32_t owner, uint8_t number, int32_t item, float x, int32_t value = 0) {
  return PanelSlot{kind, 0, value, owner, item, UiRect{x, 0, 10, 10}, number};
}

// The slots stand 20 apart with gaps of 10 between them, and tests name a source by its index in
// the list. Only the sword and the health potion have definitions; the potion's lacks a
// `SlotType`, so its type reads as 0.
struct Drops : ::testing::Test {
  data::Definitions definitions = testing::objects_from(
      testing::item_xml(kSword, "<SlotType>1</SlotType>") + testing::item_xml(kPotion, ""));
  SidePanelModel model;
  Drops() {
    model.slots = {
        slot(PanelSlotKind::Equipment, kPlayer, 0, kSword, 0, 1),       // the weapon slot, holding a sword
        slot(PanelSlotKind::Equipment, kPlayer, 1, -1, 20, 6),          // the armour slot
        slot(PanelSlotKind::Equipment, kPlayer, 2, -1, 40, 0),          // a slot the class gives no type
        slot(PanelSlotKind::Inventory, kPlayer, 4, kPotion, 60),        // a potion
        slot(PanelSlotKind::Inventory, kPlayer, 5, -1, 80),             // empty
        slot(PanelSlotKind::Inventory, kPlayer, 6, 0xBAD, 100),         // an item without a definition
        slot(PanelSlotKind::QuickPotion, kPlayer, 254, kPotion, 120, 2),
        slot(PanelSlotKind::QuickPotion, kPlayer, 255, kMagicPotion, 140, 0),
        slot(PanelSlotKind::Container, kBag, 0, kSword, 160),
    };
  }
  // Releases in the middle of the slot that starts at x. An x of 500 lies beyond the last slot,
  // which ends at 170.
  std::optional<SlotAction> drop(size_t source, double x, bool over_panel = true) {
    return drop_action(model, definitions, model.slots[source], x + 5, 5,
                       over_panel ? ReleaseArea::SidePanel : ReleaseArea::World);
  }
};

// Covers both directions of a swap: the dragged item must fit the target, and the target's item
// must fit the slot that the drag leaves.
TEST_F(Drops, SlotTypesDecideWhatMoves) {
  struct Case {
    const char* what;
    size_t source;
    double x;
    bool moves;
  };
  for (const Case& c : {
           Case{"the sword onto the armour slot", 0, 20, false},
           Case{"the sword onto an untyped equipment slot", 0, 40, true},
           Case{"the sword onto an empty inventory slot", 0, 80, true},
           Case{"the sword onto the potion: the potion does not fit the weapon slot", 0, 60, false},
           Case{"the potion onto the weapon slot", 3, 0, false},
           Case{"an item without a definition onto the untyped slot", 5, 40, true},
           Case{"an item without a definition onto the weapon slot", 5, 0, false},
           Case{"a bag's sword onto the weapon slot", 8, 0, true},
           Case{"a quick slot onto an inventory slot", 6, 80, false},
       }) {
    // Names the failing row, as all rows share the same expectations.
    SCOPED_TRACE(c.what);
    const std::optional<SlotAction> action = drop(c.source, c.x);
    EXPECT_EQ(action.has_value(), c.moves);
    if (c.moves) {
      EXPECT_TRUE(std::holds_alternative<MoveSlot>(*action));
    }
  }
}

TEST_F(Drops, PotionsGoToTheirOwnQuickSlot) {
  // The quick slot at 120 shows the same item as inventory slot 4, which is what makes the drop a
  // store.
  EXPECT_EQ(drop(3, 120), SlotAction(StorePotion{model.slots[3]}));
  EXPECT_EQ(drop(3, 140), std::nullopt) << "the magic potions' slot";
  EXPECT_EQ(drop(6, 140), std::nullopt) << "one quick slot onto the other";
  EXPECT_EQ(drop(3, 60), std::nullopt) << "onto its own slot";
}

TEST_F(Drops, OutsideTheSlotsTheWorldTakesAndThePanelTakesFromContainers) {
  EXPECT_EQ(drop(3, 500, false), SlotAction(DropOutside{model.slots[3]}));
  EXPECT_EQ(drop(3, 500, true), std::nullopt);
  EXPECT_EQ(drop(8, 500, true), SlotAction(TakeFromContainer{model.slots[8]}));
  EXPECT_EQ(drop(8, 500, false), std::nullopt);
  EXPECT_EQ(drop(6, 500, false), std::nullopt) << "a quick slot is never dropped";
}

TEST_F(Drops, AWindowTakesTheReleaseEvenOverASlot) {
  // 85 lies in the empty slot at 80, which would accept the potion if no window were there; 505
  // lies in no slot, where the world would take it.
  for (const double x : {85.0, 505.0}) {
    EXPECT_EQ(drop_action(model, definitions, model.slots[3], x, 5, ReleaseArea::Window), std::nullopt) << x;
  }
}

TEST(SlotItems, EmptySlotsAreMissingTextOrBelowOne) {
  // Inventory slot n is stat n + 8, so these are slots 4, 5 and 6: an item, a zero and a text.
  world::WorldObject player = testing::object_at(kPlayer, 0x300, 0, 0, {{12, kSword}, {13, 0}, {14, std::string("x")}});
  EXPECT_EQ(slot_item(player, 4), kSword);
  EXPECT_EQ(slot_item(player, 5), std::nullopt);
  EXPECT_EQ(slot_item(player, 6), std::nullopt);
  EXPECT_EQ(first_empty_inventory_slot(player), 5);
  // Fills stats 13 to 19, the slots 5 to 11, over the zero and the text set before.
  for (uint8_t n = 5; n < 12; ++n) player.stats[uint8_t(n + 8)] = kSword;
  EXPECT_EQ(first_empty_inventory_slot(player), std::nullopt) << "a full inventory without a backpack";
  // Stat 75 is the backpack flag. It extends the search to slot 19, and slot 12 has no stat yet.
  player.stats[75] = 1;
  EXPECT_EQ(first_empty_inventory_slot(player), 12) << "the backpack's first slot, stat 67";
  // The backpack's slots start again at stat 67 instead of following on from stat 19, so this
  // fills slot 12.
  player.stats[67] = kSword;
  EXPECT_EQ(first_empty_inventory_slot(player), 13);
}

}  // namespace
}  // namespace qlm::app
