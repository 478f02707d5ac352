// The player's actions: what each sends, when it refuses, and what it changes locally.

#include <gmock/gmock.h>

#include "session/session_fixture.hpp"

namespace qlm::app {
namespace {

using namespace testing;
using ::testing::ElementsAre;

using Actions = SessionFixture;

// The teleport at 0 sets the next one for 10000. At 1000 there are 9000 ms left, at 9001 there are
// 999, which round up to 1, and at 10000 exactly it goes through. Refused attempts add a chat line
// but are not counted as sent.
TEST_F(Actions, TeleportWaitsTenSeconds) {
  enter(0);
  game.teleport(30, 0);
  game.teleport(30, 1000);
  EXPECT_EQ(game.chat.back().text, "You can't teleport for 9 more seconds.");
  EXPECT_EQ(game.chat.back().name, "*Error*");
  game.teleport(30, 9001);
  EXPECT_EQ(game.chat.back().text, "You can't teleport for 1 more seconds.");
  game.teleport(30, 10000);
  EXPECT_EQ(link().sent_of<proto::client::Teleport>().size(), 2u);
  EXPECT_EQ(game.sent_counts.at("Teleport"), 2u);
}

// One trade to accept: how many items the partner offers, how many of my slots from index 5 on are
// empty, and whether the accept should go out.
struct TradeCase {
  int partner_offers;
  int empty_slots;
  bool accepted;
};

TEST_F(Actions, AcceptingATradeNeedsRoomAndThreeQuietSeconds) {
  enter(0);
  for (const TradeCase c : {TradeCase{3, 1, false}, TradeCase{3, 2, true}}) {
    SCOPED_TRACE(c.empty_slots);
    TradeSession trade;
    // The first four slots never count as room, so only the ones added after them matter.
    trade.my_items.assign(4, {1, 0, true, false, ""});
    trade.my_items.push_back({5, 0, true, false, ""});
    for (int i = 0; i < 4; ++i) trade.my_items.push_back({i < c.empty_slots ? -1 : 9, 0, true, false, ""});
    // The partner has no empty slot but gives three items and gets one, so that side has room in
    // both cases and mine decides.
    trade.partner_items.assign(8, {7, 0, true, false, ""});
    trade.my_offer.assign(trade.my_items.size(), false);
    // Offering slot 4 vacates it: three incoming items need two more slots, so one empty slot is
    // too few and two are enough.
    trade.my_offer[4] = true;
    trade.partner_offer.assign(8, false);
    for (int i = 0; i < c.partner_offers; ++i) trade.partner_offer[size_t(4 + i)] = true;
    // Four seconds before the accept at 5000, so the quiet time has passed and only room is tested
    // here.
    trade.last_change = 1000;
    game.trade = trade;
    // The link keeps packets from earlier rounds, so each round compares counts.
    const size_t before = link().sent_of<proto::client::AcceptTrade>().size();
    game.send_accept_trade(5000);
    EXPECT_EQ(link().sent_of<proto::client::AcceptTrade>().size() - before, c.accepted ? 1u : 0u);
    EXPECT_EQ(game.trade->i_accepted, c.accepted);
  }
  // Reuses the trade from the second case, which has room, so only time can refuse: 2999 ms is too
  // early and 3000 ms is enough.
  game.trade->i_accepted = false;
  game.trade->last_change = 10000;
  game.send_accept_trade(12999);
  EXPECT_FALSE(game.trade->i_accepted);
  game.send_accept_trade(13000);
  EXPECT_TRUE(game.trade->i_accepted);
}

TEST_F(Actions, TogglingAcceptsOnlyTradeableFilledSlots) {
  enter(0);
  TradeSession trade;
  trade.my_items = {{5, 0, false, false, ""}, {0, 0, true, false, ""}, {-1, 0, true, false, ""}, {6, 0, true, false, ""}};
  trade.my_offer.assign(4, false);
  trade.partner_accepted = true;
  game.trade = trade;
  // Not tradeable, type 0, type -1 and an index past the end: each is ignored and must leave the
  // partner's acceptance standing.
  for (size_t slot : {0u, 1u, 2u, 9u}) game.toggle_trade_slot(slot, 50);
  EXPECT_TRUE(link().sent_of<proto::client::ChangeTrade>().empty());
  EXPECT_TRUE(game.trade->partner_accepted);
  game.toggle_trade_slot(3, 60);
  EXPECT_THAT(link().sent_of<proto::client::ChangeTrade>().at(0).my_offer, ElementsAre(false, false, false, true));
  EXPECT_FALSE(game.trade->partner_accepted);
  EXPECT_EQ(game.trade->last_change, 60);
  game.cancel_trade();
  // The trade is already closed, so this second cancel sends nothing.
  game.cancel_trade();
  EXPECT_EQ(link().sent_of<proto::client::CancelTrade>().size(), 1u);
}

TEST_F(Actions, AbilityChecksManaCooldownAndPause) {
  // Stat 9 is slot 1, which holds the ability item, and stat 4 is the magic, one point short of
  // the cost of 50.
  enter(0, map_info(), {{9, 0x1030}, {4, 49}});
  game.use_ability(0, 12, 12, 0, defs);
  EXPECT_THAT(sound_names(), ElementsAre("no_mana"));
  EXPECT_TRUE(link().sent_of<proto::client::UseItem>().empty());

  // Exactly the cost is enough. The use also shows that the refusal at 0 started no cooldown.
  game.world->player()->stats[4] = 50;
  game.use_ability(100, 12, 12, 0.5, defs);
  ASSERT_EQ(link().sent_of<proto::client::UseItem>().size(), 1u);
  EXPECT_EQ(link().sent_of<proto::client::UseItem>()[0].slot.slot_id, 1);
  EXPECT_EQ(link().sent_of<proto::client::PlayerShoot>().size(), 1u);  // "Activate" Shoot after another Activate
  EXPECT_EQ(game.ability_ready, 600);
  game.use_ability(599, 12, 12, 0.5, defs);  // cooling down: nothing at all
  EXPECT_EQ(sound_names().size(), 1u);
  EXPECT_EQ(link().sent_of<proto::client::UseItem>().size(), 1u);

  game.world->player()->stats[9] = 0x1031;  // Cooldown 1.25
  // 600 is the first moment allowed again, and 600 + 1250 gives 1850. This item does not shoot, so
  // the PlayerShoot count stays at one.
  game.use_ability(600, 0, 0, 0, defs);
  EXPECT_EQ(game.ability_ready, 1850);
  EXPECT_EQ(link().sent_of<proto::client::PlayerShoot>().size(), 1u);

  // Stat 29 supplies the condition bits. At 2000 the cooldown is over, so the pause is what
  // refuses, and it does so with a sound.
  game.world->player()->stats[29] = int32_t(world::condition_bit(world::ConditionEffect::Paused));
  game.use_ability(2000, 0, 0, 0, defs);
  EXPECT_THAT(sound_names(), ElementsAre("no_mana", "error"));
}

TEST_F(Actions, ActionsThatMustSendNothing) {
  // Before the map: nothing needs the player yet.
  game.drink_quick_potion(0, 0);
  game.swap_items(0, {kPlayerId, 4, 1}, {kPlayerId, 5, 2});
  game.shoot(0, 0, defs);
  game.use_ability(0, 0, 0, 0, defs);
  game.escape();
  game.say("   ");
  game.answer_invite(true);
  game.cancel_trade();
  game.toggle_trade_slot(0, 0);
  game.send_accept_trade(0);
  EXPECT_EQ(link().sent.size(), 1u);  // only the Hello
  EXPECT_TRUE(game.sounds.empty());

  // Stat 65 is the count checked for quick potion 0.
  enter(0, map_info(), {{65, 0}});
  const size_t after_join = link().sent.size();
  game.drink_quick_potion(10, 0);  // no health potions
  game.escape();                   // already in the Nexus
  game.use_item(10, kPlayerId, 4, 0x7777, defs);  // unknown item
  game.answer_invite(false);
  // Compared with the count after joining, since entering the map sends packets of its own.
  EXPECT_EQ(link().sent.size(), after_join);
  EXPECT_TRUE(game.sounds.empty());
}

TEST_F(Actions, EscapeGoesByTheMapNameNotItsDisplayName) {
  // The name is "Realm" and only the display name says "Nexus", so the escape must go out.
  enter(0, map_info("Realm", "Nexus"));
  game.escape();
  EXPECT_EQ(link().sent_of<proto::client::Escape>().size(), 1u);
  EXPECT_TRUE(game.sent_counts.empty());  // uncounted
}

TEST_F(Actions, ItemsAndInventory) {
  // Stats 12, 13 and 14 are inventory slots 4, 5 and 6, since a slot below 12 is stat 8 + slot.
  enter(0, map_info(), {{12, 0x0A22}, {13, 0x1032}, {14, 0x1033}, {38, std::string("acc-1")}, {65, 2}});
  game.use_item(5, kPlayerId, 4, 0x0A22, defs);  // consumable: emptied locally
  EXPECT_EQ(game.world->player()->stat_int(12), -1);
  game.use_item(6, kPlayerId, 5, 0x1032, defs);  // InvUse only: kept
  EXPECT_EQ(game.world->player()->stat_int(13), 0x1032);
  game.use_item(7, kPlayerId, 6, 0x1033, defs);  // neither
  EXPECT_EQ(link().sent_of<proto::client::UseItem>().size(), 2u);
  EXPECT_THAT(sound_names(), ElementsAre("use_potion", "use_potion", "error"));

  const uint64_t revision_before_swap = game.world->player()->revision;
  // Slot 12 had no stat before the swap; its item type comes from the argument alone.
  game.swap_items(8, {kPlayerId, 5, 0x1032}, {kPlayerId, 12, 0x1033});
  EXPECT_EQ(game.world->player()->stat_int(13), 0x1033);
  EXPECT_NE(game.world->player()->revision, revision_before_swap)
      << "what is kept of the object must see the move";
  EXPECT_EQ(game.world->player()->stat_int(67), 0x1032);  // slot 12 is stat 67
  // Slot 200 is the last with a stat (255); from 201 on the number would wrap onto stat 0 and up.
  game.set_inventory_slot(kPlayerId, 200, 0x0A22);
  EXPECT_EQ(game.world->player()->stat_int(255), 0x0A22);
  // A full copy, so a write that wrapped onto any other stat would show up.
  const auto stats_before = game.world->player()->stats;
  for (const uint8_t slot : {uint8_t{201}, uint8_t{210}, uint8_t{255}}) game.set_inventory_slot(kPlayerId, slot, 0x1033);
  EXPECT_EQ(game.world->player()->stats, stats_before);

  // Allowed because stat 65 holds 2. The quick slot has its own id, 254, which is not an inventory
  // slot.
  game.drink_quick_potion(9, 0);
  const auto potion = link().sent_of<proto::client::UseItem>().back();
  EXPECT_EQ(potion.slot.slot_id, 254);
  EXPECT_EQ(potion.slot.item_type, 0x0A22);
  EXPECT_EQ(potion.use_type, 1);

  // The packet names an object, while the local list stores the account id "acc-1" from its stat
  // 38.
  game.edit_account_list(1, true, kPlayerId);
  EXPECT_TRUE(game.ignored_accounts.contains("acc-1"));
  game.edit_account_list(0, true, kPlayerId);
  game.edit_account_list(0, false, kPlayerId);
  EXPECT_FALSE(game.locked_accounts.contains("acc-1"));
  // All three edits go out as packets, including the removal.
  EXPECT_EQ(game.sent_counts.at("EditAccountList"), 3u);
}

TEST_F(Actions, InvitationsAreAnsweredOnce) {
  enter(0);
  deliver(proto::server::PartyInvited{"Ann", 42}, 0);
  game.answer_invite(true);
  const auto join = link().sent_of<proto::client::JoinParty>();
  ASSERT_EQ(join.size(), 1u);
  // The value from the invitation is echoed back in the join.
  EXPECT_EQ(join[0].value, 42);
  deliver(proto::server::GuildInvited{"Ann", "Owls"}, 0);
  game.answer_invite(true);
  EXPECT_EQ(link().sent_of<proto::client::JoinGuild>().at(0).guild_name, "Owls");
  // Answering clears the pending invitation, so a further answer would have nothing to send.
  EXPECT_FALSE(game.invite);
  game.say("  hello  ");
  EXPECT_EQ(link().sent_of<proto::client::PlayerText>().at(0).text, "hello");
  // Unicode white space: a no-break space, an ideographic space, a line separator.
  game.say("\u00A0\u3000hi there\u2028 ");
  EXPECT_EQ(link().sent_of<proto::client::PlayerText>().at(1).text, "hi there");
  // Only white space, U+0085 included, so nothing is left after trimming and the count stays at
  // two.
  game.say("\u00A0\u3000\u0085");
  EXPECT_EQ(link().sent_of<proto::client::PlayerText>().size(), 2u);
}

}  // namespace
}  // namespace qlm::app
