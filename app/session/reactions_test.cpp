// The session's reactions to server packets.

#include <gmock/gmock.h>

#include <numbers>

#include "session/session_fixture.hpp"

namespace qlm::app {
namespace {

using namespace testing;
using ::testing::DoubleNear;
using ::testing::ElementsAre;

using Reactions = SessionFixture;

// Fires a fan that crosses pi, so that the folding of the angles is tested along with ids, owner
// and damage.
TEST_F(Reactions, EnemyShootFansOutFromTheAngleWithConsecutiveBulletIds) {
  enter(0);
  add_object(20, kSlimeType, 12, 12);
  deliver(proto::server::EnemyShoot{100, 20, 0, 12, 12, 3.1f, 15, proto::server::ShotSpread{3, 0.1f}}, 50);
  ASSERT_EQ(game.world->projectiles.size(), 3u);
  // The packet holds floats, so the expected values are widened from the same floats. The literal
  // 3.1 as a double differs by about 1e-7 and would fail the 1e-12 tolerance.
  const double base = double(3.1f), step = double(0.1f);
  // The first angle lies below pi and stays; 3.2 and 3.3 lose one full turn and become about
  // -3.083 and -2.983.
  const double expected[] = {base, base + step - 2 * std::numbers::pi, base + 2 * step - 2 * std::numbers::pi};
  for (int k = 0; k < 3; ++k) {
    const world::LiveProjectile& p = game.world->projectiles[size_t(k)];
    EXPECT_EQ(p.bullet_id, 100 + k);
    EXPECT_NEAR(p.angle, expected[k], 1e-12);
    EXPECT_EQ(p.owner_type, kSlimeType);
    EXPECT_EQ(p.enemy, 1);
    EXPECT_EQ(p.damage, 15);
  }
  EXPECT_NEAR(game.world->find(20)->attack_angle, base + step, 1e-12);  // not folded
  EXPECT_EQ(game.world->find(20)->attack_time, 50);
}

// Takes the timer through its states in order: fixed, counting from that value, repeated, then
// none after a new map. Each step relies on what the one before left.
TEST_F(Reactions, WaveTimerKeepsCountingFromAFixedValue) {
  enter(0);
  deliver(proto::server::WaveTimer{65999, 2, 0}, 1000);
  EXPECT_EQ(game.wave.mode, WaveMode::Fixed);
  // A fixed value ignores the clock: 65999 was cut to 65 at 1000 and still reads 65 at 50000.
  EXPECT_EQ(game.wave.shown_seconds(50000), 65);
  deliver(proto::server::WaveTimer{0, 3, 1}, 2000);
  EXPECT_EQ(game.wave.mode, WaveMode::Counting);
  // 65 held seconds plus the 2500 since the stamp at 2000, cut to 2, give 67.
  EXPECT_EQ(game.wave.shown_seconds(4500), 67);
  EXPECT_EQ(game.wave.shown_seconds(1000), 65);  // a negative difference counts as 0
  deliver(proto::server::WaveTimer{0, 4, 1}, 9000);
  EXPECT_EQ(game.wave.stamp, 2000);  // already counting: unchanged
  EXPECT_EQ(game.wave.wave, 4);

  deliver(map_info(), 10000);  // a fresh map: counting starts at 0
  EXPECT_EQ(game.wave.mode, WaveMode::None);
  EXPECT_FALSE(game.wave.shown_seconds(10000));
  // From no timer the count starts at 0, and the 5000 in this packet has no effect because mode 1
  // does not read the time.
  deliver(proto::server::WaveTimer{5000, 1, 1}, 11000);
  EXPECT_EQ(game.wave.shown_seconds(11000), 0);
}

TEST_F(Reactions, ChatFromIgnoredAccountsIsDropped) {
  enter(0);
  // Stat 38 ties object 30 to the account that the next packet puts on the ignore list.
  add_object(30, kPlayerType, 11, 11, {{38, std::string("acc-9")}});
  deliver(proto::server::AccountList{1, {"acc-9"}}, 0);
  deliver(proto::server::ChatMessage{"Pest", 30, 1, 5, "", "spam", "", 0, 0}, 10);
  EXPECT_TRUE(game.chat.empty());
  EXPECT_TRUE(game.speech.empty());

  // The same sender out of sight is shown, without a balloon.
  deliver(proto::server::ChatMessage{"Pest", 31, 1, 5, "", "hello", "", 0, 0}, 20);
  ASSERT_EQ(game.chat.size(), 1u);
  EXPECT_TRUE(game.speech.empty());
}

// Object 30 is no enemy and object 40 is one, so both ways of choosing the colours are met.
TEST_F(Reactions, SpeechBalloonsReplaceAndTakeTheirColours) {
  enter(0);
  add_object(30, kPlayerType, 11, 11);
  add_object(40, kSlimeType, 12, 12);
  deliver(proto::server::ChatMessage{"Ann", 30, 1, 3, "", "one", "", 0, 0}, 10);
  // The second message takes the place of the first balloon and, by its recipient, the party
  // colours; its time of 3 becomes 3000.
  deliver(proto::server::ChatMessage{"Ann", 30, 1, 3, "*Party*", "two", "", 0, 0}, 20);
  ASSERT_EQ(game.speech.size(), 1u);
  EXPECT_EQ(game.speech[0].text, "two");
  EXPECT_EQ(game.speech[0].fill, 0x78A0FFu);
  EXPECT_EQ(game.speech[0].duration, 3000);
  deliver(proto::server::ChatMessage{"Ann", 30, 1, 0, "", "three", "", 0, 0}, 30);
  EXPECT_EQ(game.speech[0].text, "two");  // bubble time 0 keeps the old balloon
  deliver(proto::server::ChatMessage{"Slime", 40, 0, 2, "*Guild*", "blub", "", 0, 0}, 40);
  ASSERT_EQ(game.speech.size(), 2u);
  EXPECT_EQ(game.speech[1].fill, 0x561F1Cu);  // enemy colours first
  // All four messages reach the chat, the one without a balloon time too.
  EXPECT_EQ(game.chat.size(), 4u);
}

TEST_F(Reactions, AoeBurstsGoToTheEffectsAndAreAcknowledged) {
  enter(0);
  deliver(proto::server::Aoe{5, 6, 3, 10, 0, 0, 0, int32_t(0xFF123456u)}, 100);
  // A huge radius is passed on as it came, neither cut nor refused.
  deliver(proto::server::Aoe{5, 5, 1e9f, 10, 0, 0, 0, 0}, 100);
  ASSERT_EQ(recorded_effects.aoes.size(), 2u);
  EXPECT_EQ(recorded_effects.aoes[0].x, 5);
  EXPECT_EQ(recorded_effects.aoes[0].y, 6);
  EXPECT_EQ(recorded_effects.aoes[0].radius, 3);
  // The colour keeps its top byte on the way to the effects, unlike that of an ObjectNotice.
  EXPECT_EQ(recorded_effects.aoes[0].colour, int32_t(0xFF123456u));
  EXPECT_EQ(recorded_effects.aoes[1].radius, 1e9f);
  // Both bursts are answered, one AoeAck for each, beside being handed to the effects.
  EXPECT_EQ(link().sent_of<proto::client::AoeAck>().size(), 2u);
}

TEST_F(Reactions, VisualEffectsAndNewMapsGoToTheEffects) {
  enter(0);
  // Entering brings the first map, which is counted already; the map_info further down makes it
  // two.
  EXPECT_EQ(recorded_effects.new_maps, 1);
  deliver(proto::server::VisualEffect{15, kPlayerId, 0.5f, 4, 0, 0, 0x00FF00, 0, 0}, 40);
  ASSERT_EQ(recorded_effects.visual_effects.size(), 1u);
  EXPECT_EQ(recorded_effects.visual_effects[0].first.effect_type, 15);
  EXPECT_EQ(recorded_effects.visual_effects[0].first.target_id, kPlayerId);
  // The effect is passed on with the time of delivery.
  EXPECT_EQ(recorded_effects.visual_effects[0].second, 40);
  deliver(map_info(), 50);
  EXPECT_EQ(recorded_effects.new_maps, 2);
}

TEST_F(Reactions, WithoutAnEffectSinkTheEffectsAreLeftOut) {
  // The sink is taken away before entering, so that the first map too is met without one.
  game.effects = nullptr;
  enter(0);
  add_object(40, kSlimeType, 12, 12);
  deliver(proto::server::VisualEffect{15, 40, 0.5f, 4, 0, 0, 0x00FF00, 0, 0}, 10);
  deliver(proto::server::Aoe{5, 5, 3, 10, 0, 0, 0, 0}, 20);
  deliver(proto::server::ObjectDamage{40, {}, 25, true, 1, 99, false}, 30);
  // The hit's number does not depend on the sink, so it is the one visible trace of the three
  // packets.
  EXPECT_EQ(game.floating_texts.size(), 1u);
  // The answer to an Aoe is sent even when nothing draws it.
  EXPECT_EQ(link().sent_of<proto::client::AoeAck>().size(), 1u);
  deliver(map_info(), 40);
  EXPECT_TRUE(game.world);
  EXPECT_EQ(recorded_effects.new_maps, 0);
  EXPECT_TRUE(recorded_effects.hits.empty() && recorded_effects.aoes.empty() &&
              recorded_effects.visual_effects.empty());
}

// Tells the two cases apart by the shooter: first the player's own id, then 99.
TEST_F(Reactions, ObjectDamageShowsOnlyHitsThePlayerDidNotMake) {
  enter(0);
  add_object(40, kSlimeType, 12, 12);
  deliver(proto::server::ObjectDamage{40, {}, 25, false, 1, kPlayerId, false}, 10);
  EXPECT_TRUE(game.floating_texts.empty());
  EXPECT_TRUE(recorded_effects.hits.empty());
  deliver(proto::server::ObjectDamage{40, {}, 25, true, 1, 99, false}, 20);
  ASSERT_EQ(game.floating_texts.size(), 1u);
  EXPECT_EQ(game.floating_texts[0].text, "-25");
  ASSERT_EQ(recorded_effects.hits.size(), 1u);
  EXPECT_EQ(recorded_effects.hits[0].target, 40u);
  EXPECT_TRUE(recorded_effects.hits[0].kill);
  EXPECT_THAT(sound_names(), ElementsAre(""));  // an empty DeathSound plays nothing
  // Object 41 was never added: there is no definition to find a sound by, yet the text is still
  // pushed.
  deliver(proto::server::ObjectDamage{41, {}, 5, false, 1, 99, false}, 30);
  EXPECT_EQ(game.floating_texts.size(), 2u);  // the number floats even over an unknown object
}

// Follows one trade from request to end; the calls build on each other, since changes and
// acceptances are ignored while no trade is open.
TEST_F(Reactions, TradeFollowsTheServer) {
  enter(0);
  deliver(proto::server::TradeRequested{"Ann"}, 5);
  ASSERT_TRUE(game.invite);
  EXPECT_EQ(game.chat.back().text, "Ann wants to trade with you.");
  proto::server::TradeStart start;
  start.partner_name = "Ann";
  // The fourth value of each item is its included flag, from which the offers {true, false} and
  // {false} are made.
  start.my_items = {{1, 0, true, true, ""}, {2, 0, true, false, ""}};
  start.partner_items = {{3, 0, true, false, ""}};
  deliver(start, 10);
  EXPECT_FALSE(game.invite);
  ASSERT_TRUE(game.trade);
  EXPECT_THAT(game.trade->my_offer, ElementsAre(true, false));
  deliver(proto::server::TradeAccepted{{true, false}, {false}}, 20);
  EXPECT_TRUE(game.trade->partner_accepted);
  // The first offer is shorter than the one held, so the two differ and the acceptance given just
  // before is taken back.
  deliver(proto::server::TradeAccepted{{true}, {false}}, 20);
  EXPECT_FALSE(game.trade->partner_accepted);
  // The time of the last change moves from 10 to 30 with the partner's new offer.
  deliver(proto::server::TradeChanged{{true}}, 30);
  EXPECT_EQ(game.trade->last_change, 30);
  deliver(proto::server::TradeDone{0, "Trade done."}, 40);
  EXPECT_FALSE(game.trade);
  EXPECT_EQ(game.chat.back().text, "Trade done.");
}

// One session runs through all of these, so the sound list grows from check to check and each
// expectation names the earlier sounds again.
TEST_F(Reactions, TablesOfSmallReactions) {
  enter(0);
  deliver(proto::server::ColorAdded{0, "red"}, 0);
  deliver(proto::server::ColorAdded{0, "Red"}, 0);
  deliver(proto::server::ColorAdded{0, "red"}, 0);
  deliver(proto::server::ColorAdded{0, "purple"}, 0);
  // "Red" matches no word and the second "red" is already held, which leaves two colours in order
  // of arrival.
  EXPECT_THAT(game.colours, ElementsAre(0xE04040u, 0xA060E0u));

  // The id belongs to another character, so the session must go on.
  deliver(proto::server::PlayerDeath{1, kCharId + 1, "a slime"}, 0);
  EXPECT_FALSE(game.ended);
  deliver(proto::server::Notice{1, "Bad"}, 0);
  EXPECT_EQ(game.chat.back().name, "*Error*");
  deliver(proto::server::ItemResult{1}, 0);
  EXPECT_THAT(sound_names(), ElementsAre("error"));

  // A level gained after the first Tick plays the sound.
  proto::server::Tick tick{1, 100, {proto::ObjectStatus{kPlayerId, 10.5f, 10.5f, {{7, 5}}}}};
  // Level 5 comes while no level is known, so it is stored without a sound; the step to 6 in the
  // next Tick is heard.
  deliver(tick, 100);
  EXPECT_THAT(sound_names(), ElementsAre("error"));
  tick = {2, 100, {proto::ObjectStatus{kPlayerId, 10.5f, 10.5f, {{7, 6}}}}};
  deliver(tick, 200);
  EXPECT_THAT(sound_names(), ElementsAre("error", "level_up"));

  add_object(40, kSlimeType, 12, 12);
  deliver(proto::server::ObjectSound{40, 2}, 300);
  // No Sound of the slime has index 3, so this one adds nothing to the list.
  deliver(proto::server::ObjectSound{40, 3}, 300);
  EXPECT_THAT(sound_names(), ElementsAre("error", "level_up", "monster/slime_gurgle"));

  deliver(proto::server::PlayerDeath{1, kCharId, "a slime"}, 400);
  EXPECT_TRUE(game.ended);
  EXPECT_TRUE(game.died);
  EXPECT_EQ(game.status, "You died, killed by a slime.");
}

// Sends a market answer both before and after entering, to show that the early one is dropped and
// not kept for later.
TEST_F(Reactions, WorldPacketsBeforeTheMapAreLost) {
  deliver(proto::server::MusicChange{"battle"}, 0);
  deliver(proto::server::MarketAddResult{0, "ok"}, 0);
  EXPECT_FALSE(game.music);
  EXPECT_TRUE(game.market_replies.empty());
  enter(10);
  deliver(proto::server::MarketAddResult{0, "ok"}, 20);
  EXPECT_EQ(game.market_replies.size(), 1u);
}

// Covers a type with its own sounds, one that falls back to the defaults, one of another class and
// one without a definition.
TEST(Sounds, MonsterSoundsAndSoundsByIndex) {
  const data::Definitions defs = testing::test_definitions();
  EXPECT_EQ(monster_sound(defs, testing::kSlimeType, false), "monster/slime_hit");
  EXPECT_EQ(monster_sound(defs, 0x0601, true), "monster/default_death");
  EXPECT_EQ(monster_sound(defs, 0x0601, false), "monster/default_hit");
  EXPECT_EQ(monster_sound(defs, 0x0110, false), std::nullopt);  // not a character
  EXPECT_EQ(monster_sound(defs, 0x7777, false), std::nullopt);
  // A player type is let in by its player flag and has a hit sound of its own.
  EXPECT_EQ(monster_sound(defs, testing::kPlayerType, false), "player/knight_hit");
  const auto& children = defs.object(testing::kSlimeType)->element.children;
  EXPECT_EQ(object_sound_by_index(2, children), "monster/slime_gurgle");
  EXPECT_EQ(object_sound_by_index(0, children), std::nullopt);  // an element without "id" is passed over
}

TEST(Sounds, LootNearThePlayer) {
  const data::Definitions defs = testing::test_definitions();
  EXPECT_TRUE(has_loot_near({testing::new_object(5, 0x0500, 9.9f, 0)}, defs, 0, 0));
  // Exactly 10 away is out of reach, since the limit is exclusive.
  EXPECT_FALSE(has_loot_near({testing::new_object(5, 0x0500, 10, 0)}, defs, 0, 0));
  // This object is near enough at 1 but is no loot container, so the distance does not help it.
  EXPECT_FALSE(has_loot_near({testing::new_object(5, 0x0110, 1, 0)}, defs, 0, 0));
}

}  // namespace
}  // namespace qlm::app
