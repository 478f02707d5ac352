/*
 * Checks the offers of world objects and the splitting of slot type lists. The interaction tests
 * share one set of definitions and place objects around a player, varying type, position and
 * stats. The slot type test parses small XML elements and also steps the splitter by hand.
 */
#include "hud/interaction.hpp"

#include "data/element.hpp"
#include "hud/hud_fixture.hpp"

namespace qlm::app {
namespace {

using testing::object_at;

// Built once and kept for the whole run, so the definition pointers held in an Interaction stay
// valid and can be compared between calls.
const data::Definitions& defs() {
  static const data::Definitions d = testing::objects_from(R"(
    <Object type="1" id="Hero"><Class>Player</Class><Player/><SlotTypes>1, 5</SlotTypes></Object>
    <Object type="2" id="Gate"><Class>Portal</Class></Object>
    <Object type="3" id="Stall"><Class>Merchant</Class></Object>
    <Object type="4" id="Vault Stall"><Class>GuildMerchant</Class></Object>
    <Object type="5" id="Scribe"><Class>NameChanger</Class></Object>
    <Object type="6" id="Stranger"><Class>FortuneTeller</Class></Object>
    <Object type="7" id="Chest"><Class>Container</Class></Object>
    <Object type="8" id="Wall"><Class>Wall</Class></Object>
    <Object type="9" id="Seller"><Class>MarketNPC</Class></Object>)");
  return d;
}

// Covers both sides of the distance limit: 0.99 units gives the portal, exactly 1 gives nothing.
TEST(FindInteraction, OffersOnlyStrictlyWithinOneUnit) {
  const auto player = object_at(1, 1, 10, 10);
  const auto near = object_at(2, 2, 10.99, 10);
  const auto at_one = object_at(3, 2, 11, 10);
  const Interaction portal = find_interaction(defs(), player, near);
  EXPECT_EQ(portal.kind, InteractionKind::Portal);
  EXPECT_EQ(portal.object, &near);
  EXPECT_EQ(portal.definition, defs().object(2));
  EXPECT_NEAR(portal.distance, 0.99, 1e-9);
  EXPECT_EQ(find_interaction(defs(), player, at_one).kind, InteractionKind::None);
  // A NaN coordinate makes the distance NaN, which must count as out of reach.
  EXPECT_EQ(find_interaction(defs(), player, object_at(4, 2, NAN, 10)).kind, InteractionKind::None);
  // At distance 0 only the class can rule out an offer, as here and for the wall below.
  EXPECT_EQ(find_interaction(defs(), player, player).kind, InteractionKind::None);  // a Player
  EXPECT_EQ(find_interaction(defs(), player, object_at(5, 7, 10, 10)).kind, InteractionKind::Container);
  EXPECT_EQ(find_interaction(defs(), player, object_at(6, 8, 10, 10)).kind, InteractionKind::None);
  EXPECT_EQ(find_interaction(defs(), player, object_at(7, 99, 10, 10)).kind, InteractionKind::None);  // unknown
}

// The objects stand within reach, so the results depend on class and stats alone.
TEST(FindInteraction, ReadsMerchantsAndNpcs) {
  const auto player = object_at(1, 1, 0, 0);
  // Stat 34 is read as the item, 36 as the price, 40 as the currency and 45 as the needed rank.
  const auto stall = object_at(2, 3, 0.5, 0, {{34, 0x1000}, {36, 250}, {40, 1}, {45, 3}});
  const Interaction merchant = find_interaction(defs(), player, stall);
  EXPECT_EQ(merchant.kind, InteractionKind::Merchant);
  EXPECT_EQ(merchant.first, 0x1000);
  EXPECT_EQ(merchant.price, 250);
  EXPECT_EQ(merchant.currency, 1);
  EXPECT_EQ(merchant.rank_needed, 3);
  EXPECT_EQ(find_interaction(defs(), player, object_at(3, 3, 0, 0)).first, -1);
  // A text value in the item stat counts as no item, just like a missing stat.
  EXPECT_EQ(find_interaction(defs(), player, object_at(3, 3, 0, 0, {{34, std::string("x")}})).first, -1);
  // The guild merchant has stat 34 set to 7, yet `first` must stay -1 while the price is still
  // read.
  const Interaction guild = find_interaction(defs(), player, object_at(4, 4, 0, 0, {{34, 7}, {36, 9}}));
  EXPECT_EQ(guild.kind, InteractionKind::Merchant);
  EXPECT_EQ(guild.first, -1);
  EXPECT_EQ(guild.price, 9);

  // The same stat 45 that fills `rank_needed` for a merchant arrives in `first` for an NPC.
  const Interaction scribe = find_interaction(defs(), player, object_at(5, 5, 0, 0, {{45, 2}}));
  EXPECT_EQ(scribe.kind, InteractionKind::Npc);
  EXPECT_EQ(scribe.npc_kind, 2);
  EXPECT_EQ(scribe.first, 2);
  EXPECT_EQ(find_interaction(defs(), player, object_at(6, 9, 0, 0)).npc_kind, 7);
  // A class that npc_kind does not know makes no offer, even at distance 0.
  EXPECT_EQ(find_interaction(defs(), player, object_at(7, 6, 0, 0)).kind, InteractionKind::None);
}

// Bad pieces must keep their place as 0, so that later numbers do not shift to another slot.
TEST(ParseSlotTypes, SplitsAtEveryCommaAndReadsBadPiecesAsZero) {
  const auto types_of = [](const std::string& xml) {
    auto elements = data::parse_xml_children("<Objects>" + xml + "</Objects>", "Object");
    EXPECT_TRUE(elements.ok());
    return parse_slot_types(&elements->front());
  };
  using V = std::vector<int32_t>;
  EXPECT_EQ(types_of("<Object><SlotTypes> 1, 2 ,x,,-3</SlotTypes></Object>"), (V{1, 2, 0, 0, -3}));
  EXPECT_EQ(types_of("<Object><SlotTypes>1,2,</SlotTypes></Object>"), (V{1, 2, 0}));
  // A leading plus is accepted; a number beyond 32 bits and a minus parted from its digit both
  // give 0.
  EXPECT_EQ(types_of("<Object><SlotTypes>+4,99999999999,- 1</SlotTypes></Object>"), (V{4, 0, 0}));
  EXPECT_EQ(types_of("<Object><SlotTypes></SlotTypes></Object>"), (V{0}));
  EXPECT_EQ(types_of("<Object><Other>1</Other></Object>"), V{});
  EXPECT_EQ(parse_slot_types(nullptr), V{});

  // The trailing comma leaves one empty piece, which must come out as 0 before the splitter
  // reports the end.
  SlotTypesSplit split{"7,"};
  EXPECT_EQ(slot_types_next(split), 7);
  EXPECT_EQ(slot_types_next(split), 0);
  EXPECT_EQ(slot_types_next(split), std::nullopt);
}

}  // namespace
}  // namespace qlm::app
